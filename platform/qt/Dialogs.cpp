/*
 * Turns each box and common dialog into a TModalRequest, hands it to the dispatcher that
 * ModalDispatcher picks, and turns the TModalAnswer into a result or into the caller's fields. The
 * dispatcher is looked up afresh for each request, so installing another, or a request to quit,
 * takes effect from the next window on. Chosen paths arrive in host form and are converted to DOS
 * form before the caller sees them. The find dialog differs: its Execute returns before any
 * search, and presses come in later through PressFindNext.
 */
#include "Dialogs.h"

#include <QObject>
#include <QPrinter>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <system_error>

#include "DosPath.h"
#include "QtString.h"

namespace {

// Null stands for the Qt dispatcher. The pointer is not owned: replacing it deletes nothing.
TModalDispatcher* CurrentDispatcher = nullptr;
// Called at each TPrintDialog::Execute, so the printer is the one current at that moment.
std::function<QPrinter*()> PrintDialogPrinter;

std::string DlgCaption(TMsgDlgType type)
{
    switch (type) {
    // clang-format off
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirmation";
    case mtCustom: break;
        // clang-format on
    }
    // Reached for mtCustom, and so for ShowMessage. Without an Application the caption is empty.
    return Application ? Application->Title() : std::string();
}

// A host path from a dialog in DOS form; a name that the code page cannot
// hold keeps '?' in its place, so that it is not found.
std::string DosFormOf(const std::string& hostPath)
{
    std::string dos = HostToDosPath(hostPath);
    if (dos.empty())
        dos = FromQString(QString::fromUtf8(hostPath.data(), static_cast<qsizetype>(hostPath.size())));
    return dos;
}

// While the program quits, every box and form is closed at once: what a
// box closed without a choice answers.
class TQuittingAnswers : public TModalDispatcher {
public:
    TModalAnswer Run(const TModalRequest& request) override
    {
        TModalAnswer a;
        // The mask drops icon and default-button bits: MB_OK with MB_ICONHAND is 0x0010, which
        // masks to 0 and still counts as OK alone. A MessageDlg gets mrCancel even if OK is its
        // only button.
        const bool okAlone = request.Kind == TModalKind::MessageBox && (request.Flags & MB_TYPEMASK) == MB_OK;
        a.Result = okAlone ? IDOK : mrCancel;
        return a;
    }
};

} // namespace

TModalDispatcher& ModalDispatcher()
{
    static TQuittingAnswers quitting;
    // Tested before CurrentDispatcher, so quitting overrides an installed dispatcher as well.
    if (Application && Application->QuitRequested())
        return quitting;
    return CurrentDispatcher ? *CurrentDispatcher : QtModalDispatcher();
}

// Passing the answer back in later restores the earlier state, also when it is null.
TModalDispatcher* SetModalDispatcher(TModalDispatcher* dispatcher)
{
    TModalDispatcher* previous = CurrentDispatcher;
    CurrentDispatcher = dispatcher;
    return previous;
}

const char* ModalKindName(TModalKind kind)
{
    switch (kind) {
    // clang-format off
    case TModalKind::MessageDlg: return "message dialog";
    case TModalKind::MessageBox: return "message box";
    case TModalKind::OpenFile: return "open dialog";
    case TModalKind::SelectDirectory: return "folder dialog";
    case TModalKind::Print: return "print dialog";
    case TModalKind::Find: return "find dialog";
    case TModalKind::Form: return "form";
        // clang-format on
    }
    // Reached only by a value outside the enumeration, as each named kind returns above.
    return "window";
}

// A message box with caption "Save" and text "Done" gives: message box "Save": Done. A request
// without text, such as an open dialog's, ends after the quoted caption.
std::string DescribeModalRequest(const TModalRequest& r)
{
    std::string s = ModalKindName(r.Kind);
    s += " \"" + r.Caption + "\"";
    if (!r.Text.empty())
        s += ": " + r.Text;
    return s;
}

TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int32_t helpCtx)
{
    TModalRequest request;
    request.Kind = TModalKind::MessageDlg;
    request.Text = msg;
    request.Caption = DlgCaption(type);
    request.DlgType = type;
    request.Buttons = buttons;
    request.HelpCtx = helpCtx;
    return ModalDispatcher().Run(request).Result;
}

void ShowMessage(const std::string& msg)
{
    MessageDlg(msg, mtCustom, {mbOK}, 0);
}

int MessageBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    TModalRequest request;
    request.Kind = TModalKind::MessageBox;
    request.Text = text;
    request.Caption = caption;
    request.Flags = flags;
    return ModalDispatcher().Run(request).Result;
}

bool TOpenDialog::Execute()
{
    TModalRequest request;
    request.Kind = TModalKind::OpenFile;
    request.Caption = Title;
    request.FileName = FileName;
    request.Filter = Filter;
    request.FilterIndex = FilterIndex;
    request.InitialDir = InitialDir;
    request.DefaultExt = DefaultExt;
    request.Flags = Options;
    request.Owner = FOwner;
    TModalAnswer answer = ModalDispatcher().Run(request);
    // OK without a path counts as cancelled. FileName and FilterIndex are written only after this
    // test, so a cancelled dialog keeps its earlier values.
    if (answer.Result != mrOk || answer.Path.empty())
        return false;
    FileName = DosFormOf(answer.Path);
    FilterIndex = answer.FilterIndex;
    return true;
}

bool SelectDirectory(std::string& directory, uint32_t options, int32_t helpCtx)
{
    TModalRequest request;
    request.Kind = TModalKind::SelectDirectory;
    request.InitialDir = directory;
    request.Flags = options;
    request.HelpCtx = helpCtx;
    TModalAnswer answer = ModalDispatcher().Run(request);
    if (answer.Result != mrOk || answer.Path.empty())
        return false;

    const std::filesystem::path host(answer.Path);
    std::error_code ec;
    const std::string chosen = DosFormOf(answer.Path);
    // With ec, a path that cannot be examined gives false instead of an exception and is treated
    // like a missing folder.
    if (!std::filesystem::is_directory(host, ec)) {
        if (!(options & sdAllowCreate))
            return false;
        // The options act separately once sdAllowCreate is set. 0x05 asks, and on Yes accepts the
        // name without making the folder; 0x03 makes it without asking; 0x07 asks first and then
        // makes it.
        if ((options & sdPrompt) &&
            MessageDlg("The folder " + chosen + " does not exist. Create it?", mtConfirmation, {mbYes, mbNo},
                       0) != mrYes)
            return false;
        if (options & sdPerformCreate) {
            // Makes missing parent folders too. On failure the exception carries the system's
            // error number.
            std::filesystem::create_directories(host, ec);
            if (ec)
                throw EInOutError("Unable to create folder " + chosen, ec.value());
        }
    }
    // The only write to directory, so a cancel, a No or a failed creation leaves the caller's
    // folder as it was.
    directory = DosFormOf(answer.Path);
    return true;
}

void SetPrintDialogPrinter(std::function<QPrinter*()> printer)
{
    PrintDialogPrinter = std::move(printer);
}

bool TPrintDialog::Execute()
{
    TModalRequest request;
    request.Kind = TModalKind::Print;
    request.Flags = Options;
    request.Printer = PrintDialogPrinter ? PrintDialogPrinter() : nullptr;
    request.Owner = FOwner;
    return ModalDispatcher().Run(request).Result == mrOk;
}

TFindDialog::TFindDialog(QWidget* owner) : FOwner(owner), FContext(std::make_unique<QObject>())
{
}

TFindDialog::~TFindDialog()
{
    // FWindow turns null by itself if Qt has already deleted the window, for instance with its
    // parent, so nothing is deleted twice.
    delete FWindow.data();
}

bool TFindDialog::Execute()
{
    TModalRequest request;
    request.Kind = TModalKind::Find;
    request.Text = FindText;
    request.Flags = Options;
    TModalAnswer answer = ModalDispatcher().Run(request);
    // Tested before Result, which plays no part when the real window is shown.
    if (answer.ShowWindow) {
        ShowWindow();
        return true;
    }
    if (answer.Result != mrOk)
        return false;
    // Find Next comes later, as the user's press would.
    QTimer::singleShot(0, FContext.get(), [this, text = answer.FindText, options = answer.Options] {
        // Runs from the event loop, after Execute has returned. The text and options are copied
        // because answer is gone by then. FContext is the timer's context: destroying the dialog
        // drops a pending press, so this never dangles.
        PressFindNext(text, options);
    });
    return true;
}

void TFindDialog::CloseDialog()
{
    // Hidden, not deleted, so the window can be shown again. There may be none, as after a
    // scripted answer.
    if (FWindow)
        FWindow->hide();
}

void TFindDialog::PressFindNext(const std::string& findText, uint32_t options)
{
    FindText = findText;
    // Both fields are set before OnFind runs, so the handler reads this press's values. frDown
    // with frMatchCase, 0x0005, becomes 0x000D.
    Options = options | frFindNext;
    if (OnFind)
        Guard([this] { OnFind(*this); });
}
