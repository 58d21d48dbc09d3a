// The dispatcher that shows Qt widgets, and the find dialog's window.
#include "Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <map>
#include <memory>

#include "DosPath.h"
#include "QtString.h"

namespace {

// The active window stands in for a missing owner; if there is none either, the dialog has no
// parent.
QWidget* OwnerOf(const TModalRequest& r)
{
    return r.Owner ? r.Owner : QApplication::activeWindow();
}

QString HostDir(const std::string& dosDir)
{
    // An empty folder bypasses the path conversion and leaves the starting place to QFileDialog.
    if (dosDir.empty())
        return QString();
    return QString::fromStdString(HostPathOf(dosDir));
}

// "Text|*.txt;*.doc|All|*.*" as Qt's name filters.
QStringList NameFilters(const std::string& filter)
{
    QStringList out;
    const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    // Takes parts in pairs: "Text|*.txt;*.doc|All|*.*" becomes "Text (*.txt *.doc)" and "All
    // (*.*)". The bound i + 1 skips a last name without patterns, and an empty filter, which
    // splits into one empty part, gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

TModalAnswer RunMessageDlg(const TModalRequest& r)
{
    // Buttons are added in table order, which also decides the default button below. Help has
    // mrNone because pressing it does not end the dialog.
    static const struct {
        TMsgDlgBtn Button;
        const char* Text;
        QMessageBox::ButtonRole Role;
        TModalResult Result;
    } buttons[] = {
        {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
        {mbNo, "&No", QMessageBox::NoRole, mrNo},
        {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
        {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
        {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
        {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
        {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
        {mbAll, "&All", QMessageBox::AcceptRole, mrAll},
        {mbHelp, "&Help", QMessageBox::HelpRole, mrNone},
    };
    QMessageBox box(OwnerOf(r));
    box.setWindowTitle(ToQString(r.Caption));
    box.setText(ToQString(r.Text));
    // Under Qt's automatic format a message containing tags could be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    switch (r.DlgType) {
    // clang-format off
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case mtCustom: box.setIcon(QMessageBox::NoIcon); break;
        // clang-format on
    }
    std::map<QAbstractButton*, TModalResult> results;
    QAbstractButton* help = nullptr;
    QPushButton* defaultButton = nullptr;
    QPushButton* escape = nullptr;
    for (const auto& b : buttons) {
        if (!r.Buttons.Contains(b.Button))
            continue;
        QPushButton* button = box.addButton(QString::fromLatin1(b.Text), b.Role);
        results[button] = b.Result;
        if (b.Button == mbHelp)
            help = button;
        // The first match in table order wins, so a box with both Yes and OK defaults to Yes.
        // Without either, the choice is left to Qt.
        if (!defaultButton && (b.Button == mbOK || b.Button == mbYes))
            defaultButton = button;
        // Cancel takes precedence over No: it overwrites a No found earlier, while No is taken
        // only if nothing was found yet. Yes/No/Cancel therefore escapes to Cancel, and Yes/No to
        // No.
        if (b.Button == mbCancel || (b.Button == mbNo && !escape))
            escape = button;
    }
    // An empty button set still gets one button, so that the user can answer the box.
    if (results.empty())
        results[box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole)] = mrOk;
    if (defaultButton)
        box.setDefaultButton(defaultButton);
    if (escape)
        box.setEscapeButton(escape);
    // A click on Help ends exec like any other button, so the same box is run again. Its buttons
    // live on, which keeps the pointers in the map valid.
    for (;;) {
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        // In a box without Help, help is null, and clicked can be null as well. Testing clicked
        // first keeps that case from passing for a press of Help and looping.
        if (clicked && clicked == help) {
            if (Application)
                Application->HelpContext(r.HelpCtx);
            continue;
        }
        TModalAnswer a;
        auto it = results.find(clicked);
        a.Result = it != results.end() ? it->second : mrCancel;
        return a;
    }
}

// Works like RunMessageDlg, but the buttons, icon and default are decoded from bit fields in
// Flags, and the answer is an ID code such as IDYES.
TModalAnswer RunMessageBox(const TModalRequest& r)
{
    struct Button {
        const char* Text;
        QMessageBox::ButtonRole Role;
        int Id;
    };
    // The order of each list matters: the default button is chosen by its position here.
    std::vector<Button> buttons;
    switch (r.Flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {{"OK", QMessageBox::AcceptRole, IDOK}, {"Cancel", QMessageBox::RejectRole, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{"&Abort", QMessageBox::RejectRole, IDABORT},
                   {"&Retry", QMessageBox::AcceptRole, IDRETRY},
                   {"&Ignore", QMessageBox::AcceptRole, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{"&Yes", QMessageBox::YesRole, IDYES},
                   {"&No", QMessageBox::NoRole, IDNO},
                   {"Cancel", QMessageBox::RejectRole, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{"&Yes", QMessageBox::YesRole, IDYES}, {"&No", QMessageBox::NoRole, IDNO}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{"&Retry", QMessageBox::AcceptRole, IDRETRY},
                   {"Cancel", QMessageBox::RejectRole, IDCANCEL}};
        break;
    // MB_OK is zero and has no case of its own; it arrives here together with values that name no
    // known button set.
    default:
        buttons = {{"OK", QMessageBox::AcceptRole, IDOK}};
        break;
    }
    QMessageBox box(OwnerOf(r));
    box.setWindowTitle(ToQString(r.Caption));
    box.setText(ToQString(r.Text));
    box.setTextFormat(Qt::PlainText);
    // The icon field is a number, not a set of bits: 0x0030 is the exclamation icon, not hand plus
    // question. It has to be compared as a whole.
    switch (r.Flags & MB_ICONMASK) {
    // clang-format off
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
        // clang-format on
    }
    std::map<QAbstractButton*, int> ids;
    std::vector<QPushButton*> made;
    // Zero means that no button stands for closing the box; the ID codes start at 1.
    int closeId = 0;
    QPushButton* escape = nullptr;
    for (const Button& b : buttons) {
        QPushButton* button = box.addButton(QString::fromLatin1(b.Text), b.Role);
        ids[button] = b.Id;
        made.push_back(button);
        // Cancel or a lone button answers for closing, so a box with OK alone gives IDOK. Yes/No
        // and Abort/Retry/Ignore leave escape null.
        if (b.Id == IDCANCEL || buttons.size() == 1) {
            escape = button;
            closeId = b.Id;
        }
    }
    // Flags 0x0124 ask for Yes/No with the second button as default: 0x0100 >> 8 is 1, which picks
    // No. MB_DEFBUTTON3 on the same box gives 2, past the end, and falls back to the first button.
    const std::size_t def = ((r.Flags & MB_DEFMASK) >> 8) < made.size() ? ((r.Flags & MB_DEFMASK) >> 8) : 0;
    box.setDefaultButton(made[def]);
    box.setEscapeButton(escape);
    box.exec();
    TModalAnswer a;
    auto it = ids.find(box.clickedButton());
    // If no known button was clicked, closeId answers, or IDCANCEL where the set has no closing
    // button.
    a.Result = it != ids.end() ? it->second : (closeId ? closeId : IDCANCEL);
    return a;
}

TModalAnswer RunOpenFile(const TModalRequest& r)
{
    QFileDialog dlg(OwnerOf(r), ToQString(r.Caption.empty() ? std::string("Open") : r.Caption),
                    HostDir(r.InitialDir));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile also accepts a name that does not exist yet; ExistingFile refuses it.
    dlg.setFileMode((r.Flags & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (r.Flags & ofReadOnly)
        dlg.setOption(QFileDialog::ReadOnly);
    const QStringList filters = NameFilters(r.Filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FilterIndex counts from 1 and the list from 0, so index 2 selects filters[1]. An index
        // out of range selects nothing here.
        if (r.FilterIndex >= 1 && r.FilterIndex <= filters.size())
            dlg.selectNameFilter(filters[r.FilterIndex - 1]);
    }
    if (!r.DefaultExt.empty())
        dlg.setDefaultSuffix(ToQString(r.DefaultExt));
    if (!r.FileName.empty()) {
        const std::string host = HostPathOf(r.FileName);
        // A name that has no host path is offered as it was given.
        dlg.selectFile(host.empty() ? ToQString(r.FileName) : QString::fromStdString(host));
    }
    TModalAnswer a;
    // The untouched answer holds mrCancel and an empty path, which TOpenDialog::Execute reports as
    // false.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return a;
    a.Result = mrOk;
    // toStdString gives UTF-8, the encoding that DosFormOf expects when it has to fall back.
    a.Path = dlg.selectedFiles().first().toStdString();
    // Converted back to counting from 1. With no filters the search gives -1 and the requested
    // index is returned; of two identical filters the first is reported.
    const qsizetype index = filters.indexOf(dlg.selectedNameFilter());
    a.FilterIndex = index >= 0 ? static_cast<int>(index) + 1 : r.FilterIndex;
    return a;
}

// The options in Flags are not read here; SelectDirectory applies them to the returned path.
TModalAnswer RunSelectDirectory(const TModalRequest& r)
{
    QFileDialog dlg(OwnerOf(r), QStringLiteral("Select Directory"), HostDir(r.InitialDir));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    dlg.setFileMode(QFileDialog::Directory);
    TModalAnswer a;
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return a;
    a.Result = mrOk;
    a.Path = dlg.selectedFiles().first().toStdString();
    return a;
}

TModalAnswer RunPrint(const TModalRequest& r)
{
    // Declared before the dialog so that it is destroyed after it, as the dialog works on this
    // printer. Settings made on it are lost on return, while those made on r.Printer stay with the
    // caller's printer.
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = r.Printer;
    if (!printer) {
        own = std::make_unique<QPrinter>();
        printer = own.get();
    }
    QPrintDialog dlg(printer, OwnerOf(r));
    // Printing to a file is offered unless disabled, page range and selection only on request.
    // setOptions replaces the whole set, so the options are collected first.
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    if (!(r.Flags & poDisablePrintToFile))
        options |= QAbstractPrintDialog::PrintToFile;
    if (r.Flags & poPageNums)
        options |= QAbstractPrintDialog::PrintPageRange;
    if (r.Flags & poSelection)
        options |= QAbstractPrintDialog::PrintSelection;
    dlg.setOptions(options);
    TModalAnswer a;
    a.Result = dlg.exec() == QDialog::Accepted ? mrOk : mrCancel;
    return a;
}

class TQtModalDispatcher : public TModalDispatcher {
public:
    TModalAnswer Run(const TModalRequest& r) override
    {
        switch (r.Kind) {
        // clang-format off
        case TModalKind::MessageDlg: return RunMessageDlg(r);
        case TModalKind::MessageBox: return RunMessageBox(r);
        case TModalKind::OpenFile: return RunOpenFile(r);
        case TModalKind::SelectDirectory: return RunSelectDirectory(r);
        case TModalKind::Print: return RunPrint(r);
        // clang-format on
        case TModalKind::Find:
        case TModalKind::Form:
            break;
        }
        // Find and form requests get no window here: ShowWindow tells the caller to show its own.
        // Result keeps its default mrCancel and carries no decision.
        TModalAnswer a;
        a.ShowWindow = true;
        return a;
    }
};

} // namespace

TModalDispatcher& QtModalDispatcher()
{
    // Created on first use. It has no fields, so a dialog opened from within another can go
    // through the same object.
    static TQtModalDispatcher dispatcher;
    return dispatcher;
}

namespace {

// Holds only widgets and layout; ShowWindow fills them in and connects Find Next. Each widget has
// a parent within the window, so Qt deletes them along with it.
class TFindWindow : public QDialog {
public:
    explicit TFindWindow(QWidget* owner) : QDialog(owner)
    {
        setWindowTitle(QStringLiteral("Find"));
        auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
        // Edit and the other widgets already exist, as member initializers run before the
        // constructor body.
        label->setBuddy(Edit);
        auto* dirLayout = new QHBoxLayout(Direction);
        dirLayout->addWidget(Up);
        dirLayout->addWidget(Down);
        FindNext->setDefault(true);
        FindNext->setEnabled(false);

        auto* left = new QVBoxLayout;
        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(Edit);
        left->addLayout(row);
        auto* options = new QHBoxLayout;
        auto* checks = new QVBoxLayout;
        checks->addWidget(WholeWord);
        checks->addWidget(MatchCase);
        options->addLayout(checks);
        options->addWidget(Direction);
        left->addLayout(options);
        auto* right = new QVBoxLayout;
        right->addWidget(FindNext);
        right->addWidget(Cancel);
        right->addStretch();
        auto* layout = new QHBoxLayout(this);
        layout->addLayout(left);
        layout->addLayout(right);

        // Keeps Find Next off while there is nothing to search for. The signal also comes when
        // ShowWindow sets a different text, so a preset text enables the button.
        connect(Edit, &QLineEdit::textChanged, FindNext,
                [this](const QString& t) { FindNext->setEnabled(!t.isEmpty()); });
        // Hiding keeps the window and its connections for the next Execute.
        connect(Cancel, &QPushButton::clicked, this, &QDialog::hide);
    }

    QLineEdit* Edit = new QLineEdit(this);
    QCheckBox* WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    QCheckBox* MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    // Must be declared before Up and Down, which take it as parent. That shared parent is also
    // what makes the two radio buttons exclude each other.
    QGroupBox* Direction = new QGroupBox(QStringLiteral("Direction"), this);
    QRadioButton* Up = new QRadioButton(QStringLiteral("&Up"), Direction);
    QRadioButton* Down = new QRadioButton(QStringLiteral("&Down"), Direction);
    QPushButton* FindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    QPushButton* Cancel = new QPushButton(QStringLiteral("Cancel"), this);
};

} // namespace

void TFindDialog::ShowWindow()
{
    // Made on the first call, and again if the owner has deleted the earlier window, since the
    // QPointer is then null.
    if (!FWindow) {
        auto* w = new TFindWindow(FOwner);
        QObject::connect(w->FindNext, &QPushButton::clicked, w, SafeHandler([w, this] {
                             // Only the three bits the user can change are rebuilt; the hide and
                             // disable bits stay. From 0x0019 with Up and whole word chosen,
                             // masking leaves 0x0018 and the result is 0x001A.
                             uint32_t o = Options & ~(frDown | frWholeWord | frMatchCase);
                             if (w->Down->isChecked())
                                 o |= frDown;
                             if (w->WholeWord->isChecked())
                                 o |= frWholeWord;
                             if (w->MatchCase->isChecked())
                                 o |= frMatchCase;
                             // This stores the new options in the dialog, so the next press and
                             // the next Execute start from them.
                             PressFindNext(FromQString(w->Edit->text()), o);
                         }));
        FWindow = w;
    }
    // The cast relies on FWindow being assigned nothing but a TFindWindow, as done just above.
    auto* w = static_cast<TFindWindow*>(FWindow.data());
    // The fields are loaded again on every call, so changes the program made to FindText or
    // Options since the last one appear in a reused window.
    w->Edit->setText(ToQString(FindText));
    w->Edit->selectAll();
    w->Edit->setFocus();
    w->WholeWord->setChecked(Options & frWholeWord);
    // A hidden or disabled box keeps its check mark, and the click handler still reads it. An
    // option the user cannot change thus still reaches OnFind.
    w->WholeWord->setVisible(!(Options & frHideWholeWord));
    w->WholeWord->setEnabled(!(Options & frDisableWholeWord));
    w->MatchCase->setChecked(Options & frMatchCase);
    w->MatchCase->setVisible(!(Options & frHideMatchCase));
    w->MatchCase->setEnabled(!(Options & frDisableMatchCase));
    ((Options & frDown) ? w->Down : w->Up)->setChecked(true);
    w->Direction->setVisible(!(Options & frHideUpDown));
    w->Direction->setEnabled(!(Options & frDisableUpDown));
    // Unlike exec, show returns at once and the program goes on running. Activating the window
    // matters when it was already open behind another.
    w->show();
    w->activateWindow();
}
