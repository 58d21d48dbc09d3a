// Modal boxes and common dialogs.
//
// Every box and dialog goes through one dispatch point, the current
// TModalDispatcher: in a program it shows Qt widgets, in a test a
// TDialogScript answers from its queue and records what was asked, and an
// unscripted window fails the test at once instead of waiting for a user.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Forms.h"

class QObject;
class QPrinter;

// ---- Message dialogs --------------------------------------------------------

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp };

// A set of buttons.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            FBits |= static_cast<uint16_t>(1u << b);
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return (FBits >> b) & 1u; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
    uint16_t FBits = 0;
};

inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The box's answer: mrOk, mrCancel, mrYes, ... (mrCancel when closed).
TModalResult MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int32_t helpCtx);
// An information-less box with the application's title and an OK button.
void ShowMessage(const std::string& msg);

// ---- MessageBox -------------------------------------------------------------

constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_OKCANCEL = 0x0001;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x0002;
constexpr uint32_t MB_YESNOCANCEL = 0x0003;
constexpr uint32_t MB_YESNO = 0x0004;
constexpr uint32_t MB_RETRYCANCEL = 0x0005;
constexpr uint32_t MB_TYPEMASK = 0x000F;
constexpr uint32_t MB_ICONHAND = 0x0010;
constexpr uint32_t MB_ICONSTOP = MB_ICONHAND;
constexpr uint32_t MB_ICONERROR = MB_ICONHAND;
constexpr uint32_t MB_ICONQUESTION = 0x0020;
constexpr uint32_t MB_ICONEXCLAMATION = 0x0030;
constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr uint32_t MB_ICONASTERISK = 0x0040;
constexpr uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr uint32_t MB_ICONMASK = 0x00F0;
constexpr uint32_t MB_DEFBUTTON1 = 0x0000;
constexpr uint32_t MB_DEFBUTTON2 = 0x0100;
constexpr uint32_t MB_DEFBUTTON3 = 0x0200;
constexpr uint32_t MB_DEFMASK = 0x0F00;
constexpr uint32_t MB_APPLMODAL = 0x0000;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_TASKMODAL = 0x2000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// IDOK, IDYES, ... (IDCANCEL when closed, IDOK for a box with OK alone).
int MessageBox(const std::string& text, const std::string& caption, uint32_t flags);

// ---- The dispatch point -----------------------------------------------------

enum class TModalKind { MessageDlg, MessageBox, OpenFile, SelectDirectory, Print, Find, Form };

// What the system asked for. Paths are in DOS form.
struct TModalRequest {
    TModalKind Kind = TModalKind::MessageBox;
    std::string Text;    // message; the find text of a find dialog
    std::string Caption; // caption of the box, dialog or form
    TMsgDlgType DlgType = mtCustom;
    TMsgDlgButtons Buttons;
    uint32_t Flags = 0; // MessageBox flags; dialog options
    int32_t HelpCtx = 0;
    std::string FileName; // open dialog: initial file name
    std::string Filter;   // open dialog: "Text|*.txt|All|*.*"
    int FilterIndex = 1;
    std::string InitialDir; // open dialog; start folder of the folder dialog
    std::string DefaultExt;
    QPrinter* Printer = nullptr;
    TForm* Form = nullptr;
    QWidget* Owner = nullptr; // the window the dialog belongs to, if given
};

// The user's answer. Paths are host paths, as the host's dialogs give them.
struct TModalAnswer {
    int Result = mrCancel; // a modal result (mrOk ...) or IDOK ...
    std::string Path;      // chosen file or folder
    std::string FindText;
    uint32_t Options = 0; // find options
    int FilterIndex = 1;
    // Forms and the find dialog: show the real window; a form runs its own
    // loop, given up after TimeLimitMs when that is above 0.
    bool ShowWindow = false;
    int TimeLimitMs = 0;
    std::function<void(TForm&)> Action; // forms only: runs before the answer is given
};

class TModalDispatcher {
public:
    virtual ~TModalDispatcher() = default;
    virtual TModalAnswer Run(const TModalRequest& request) = 0;
};

// The dispatcher in charge; Qt's widgets unless another is installed. Once
// the application is asked to quit, one that closes every box and form at
// once: Cancel (IDOK for a box with OK alone), no window shown.
TModalDispatcher& ModalDispatcher();
// Installs Dispatcher (nullptr: Qt's widgets again); answers the previous one.
TModalDispatcher* SetModalDispatcher(TModalDispatcher* dispatcher);

// The dispatcher that shows Qt widgets.
TModalDispatcher& QtModalDispatcher();

const char* ModalKindName(TModalKind kind);
// Text of a request for failure reports: kind, caption and text.
std::string DescribeModalRequest(const TModalRequest& request);

// ---- Scripted answers for tests ----------------------------------------------

// Installed while it lives. Each box or dialog takes the next queued answer,
// which must be of its kind; anything unscripted is reported to the failure
// handler and answered with cancel. Answers left unused at the end are
// reported too.
class TDialogScript : public TModalDispatcher {
public:
    TDialogScript();
    ~TDialogScript() override;
    TDialogScript(const TDialogScript&) = delete;
    TDialogScript& operator=(const TDialogScript&) = delete;

    // The next message box or message dialog answers Result.
    void Box(int result);
    // The next open dialog chooses HostPath; an empty path cancels it.
    void OpenFile(const std::string& hostPath);
    // The next folder dialog chooses HostPath; an empty path cancels it.
    void Folder(const std::string& hostPath);
    void Print(bool ok);
    // The next find dialog: Find Next is pressed with this text and these options.
    void Find(const std::string& findText, uint32_t options);
    // The next modal form takes Result without showing, after Action ran.
    void Form(TModalResult result, std::function<void(TForm&)> action = {});
    // The next modal form runs its own loop; past TimeLimitMs the test fails
    // and the form is cancelled.
    void RunForm(int timeLimitMs = 20000);

    TModalAnswer Run(const TModalRequest& request) override;

    // Everything asked so far, answered or not.
    const std::vector<TModalRequest>& Asked() const { return FAsked; }
    std::size_t Pending() const { return FQueue.size(); }

    // Receives every failure of a script: an unscripted window, a window of
    // another kind than queued, answers left over. By default it prints the
    // failure and aborts the program.
    using TFailureHandler = std::function<void(const std::string&)>;
    static void SetFailureHandler(TFailureHandler handler);
    static void Fail(const std::string& what);

private:
    struct Entry {
        TModalKind Kind;
        TModalAnswer Answer;
    };
    void Queue(TModalKind kind, TModalAnswer answer);

    TModalDispatcher* FPrevious;
    std::deque<Entry> FQueue;
    std::vector<TModalRequest> FAsked;
};

// Installed while it lives, for programs that run without a user (renderers,
// benchmarks, fuzz targets): every box is answered with its default button
// and its caption and text are written to stderr; every other dialog and
// form is cancelled.
class TDefaultAnswers : public TModalDispatcher {
public:
    TDefaultAnswers();
    ~TDefaultAnswers() override;
    TDefaultAnswers(const TDefaultAnswers&) = delete;
    TDefaultAnswers& operator=(const TDefaultAnswers&) = delete;

    TModalAnswer Run(const TModalRequest& request) override;
    // The answer of a box's default button.
    static int DefaultResult(const TModalRequest& request);

private:
    TModalDispatcher* FPrevious;
};

// ---- Common dialogs ---------------------------------------------------------

constexpr uint32_t ofReadOnly = 0x0001;
constexpr uint32_t ofOverwritePrompt = 0x0002;
constexpr uint32_t ofHideReadOnly = 0x0004;
constexpr uint32_t ofNoChangeDir = 0x0008;
constexpr uint32_t ofShowHelp = 0x0010;
constexpr uint32_t ofNoValidate = 0x0020;
constexpr uint32_t ofAllowMultiSelect = 0x0040;
constexpr uint32_t ofExtensionDifferent = 0x0080;
constexpr uint32_t ofPathMustExist = 0x0100;
constexpr uint32_t ofFileMustExist = 0x0200;
constexpr uint32_t ofCreatePrompt = 0x0400;
constexpr uint32_t ofShareAware = 0x0800;
constexpr uint32_t ofNoReadOnlyReturn = 0x1000;
constexpr uint32_t ofNoTestFileCreate = 0x2000;

// The open-file dialog. FileName comes back in DOS form.
class TOpenDialog {
public:
    explicit TOpenDialog(QWidget* owner = nullptr) : FOwner(owner) {}
    bool Execute();

    std::string FileName;
    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir;
    std::string DefaultExt;
    std::string Title;
    uint32_t Options = 0;

private:
    QWidget* FOwner;
};

constexpr uint32_t sdAllowCreate = 0x01;
constexpr uint32_t sdPerformCreate = 0x02;
constexpr uint32_t sdPrompt = 0x04;

// The folder dialog, starting at Directory; on confirmation Directory is the
// chosen folder in DOS form. With sdAllowCreate a folder that does not exist
// may be chosen; sdPrompt asks before it is accepted, sdPerformCreate makes it.
bool SelectDirectory(std::string& directory, uint32_t options, int32_t helpCtx);

constexpr uint32_t poPrintToFile = 0x01;
constexpr uint32_t poPageNums = 0x02;
constexpr uint32_t poSelection = 0x04;
constexpr uint32_t poWarning = 0x08;
constexpr uint32_t poHelp = 0x10;
constexpr uint32_t poDisablePrintToFile = 0x20;

// The print dialog on the program's printer. The printer unit names the
// QPrinter the dialog sets up (SetPrintDialogPrinter); without it the dialog
// works on a printer of its own.
class TPrintDialog {
public:
    explicit TPrintDialog(QWidget* owner = nullptr) : FOwner(owner) {}
    bool Execute();

    uint32_t Options = 0;

private:
    QWidget* FOwner;
};

void SetPrintDialogPrinter(std::function<QPrinter*()> printer);

constexpr uint32_t frDown = 0x0001;
constexpr uint32_t frWholeWord = 0x0002;
constexpr uint32_t frMatchCase = 0x0004;
constexpr uint32_t frFindNext = 0x0008;
constexpr uint32_t frHideMatchCase = 0x0010;
constexpr uint32_t frHideWholeWord = 0x0020;
constexpr uint32_t frHideUpDown = 0x0040;
constexpr uint32_t frDisableMatchCase = 0x0080;
constexpr uint32_t frDisableUpDown = 0x0100;
constexpr uint32_t frDisableWholeWord = 0x0200;

// The find dialog. It is not modal: Execute shows it and returns; each press
// of Find Next sets FindText and Options (with frFindNext) and calls OnFind.
class TFindDialog {
public:
    explicit TFindDialog(QWidget* owner = nullptr);
    ~TFindDialog();
    TFindDialog(const TFindDialog&) = delete;
    TFindDialog& operator=(const TFindDialog&) = delete;

    bool Execute();
    void CloseDialog();

    std::string FindText;
    uint32_t Options = frDown;
    std::function<void(TFindDialog&)> OnFind;

    // Find Next with this text and these options, as the dialog's button does.
    void PressFindNext(const std::string& findText, uint32_t options);

private:
    void ShowWindow();

    QWidget* FOwner;
    std::unique_ptr<QObject> FContext; // scripted presses die with the dialog
    QPointer<QWidget> FWindow;         // the real window, made when first shown
};
