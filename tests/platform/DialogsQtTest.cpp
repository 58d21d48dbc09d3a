// The Qt widgets behind the dispatch point, answered by a timer that finds the modal window.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "DosPath.h"
#include "QtString.h"

namespace {

// Puts the Qt dispatcher in charge while it lives.
class RealDialogs {
public:
    // SetModalDispatcher hands back the dispatcher it replaces, which the destructor puts back, so
    // the script of the surrounding test program is in force again afterwards.
    RealDialogs() : FPrevious(SetModalDispatcher(&QtModalDispatcher())) {}
    ~RealDialogs() { SetModalDispatcher(FPrevious); }

private:
    TModalDispatcher* FPrevious;
};

// Once a modal window of type W is up, Act handles it. A window that is not
// answered in time is closed, so that the test fails instead of hanging.
template <class W>
void WhenShown(std::function<void(W*)> act, bool& acted)
{
    // Call this before the dialog is opened: the modal call blocks, and the timer fires from the
    // event loop that runs inside it. The flag is held by reference and must outlive the timer.
    auto* timer = new QTimer;
    // The counter lives on the heap because the lambda is not mutable and can't change its own
    // copies.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act, &acted] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (w && !acted) {
            // Set before the action runs, so that a tick arriving while the action handles events
            // doesn't answer a second time.
            acted = true;
            act(w);
        }
        // With a tick every 10 ms, 300 tries allow about three seconds. After that an open dialog
        // is rejected and the flag stays false, which the caller then checks.
        if (acted || ++*tries > 300) {
            if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                if (!acted)
                    left->done(QDialog::Rejected);
            // The timer has no parent, so it must free itself. Deletion waits for the event loop,
            // as this code still runs inside the timer's own signal.
            timer->deleteLater();
            timer->stop();
        }
    });
    timer->start(10);
}

// The text must match exactly, with the ampersand of its shortcut: "&Yes", not "Yes". Null when no
// button has it.
QAbstractButton* ButtonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Sorted, because the order in which a message box lists its buttons is no part of what is tested.
QStringList ButtonTexts(QMessageBox* box)
{
    QStringList out;
    for (QAbstractButton* b : box->buttons())
        out << b->text();
    out.sort();
    return out;
}

// Clicks the button of that text, or presses Esc when Press is null; a
// button asked for but missing fails the test.
void PressButtonOrEsc(QMessageBox* box, const char* press)
{
    if (!press) {
        // The event is delivered directly to the box, so no keyboard focus or active window is
        // needed.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &esc);
        return;
    }
    QAbstractButton* b = ButtonNamed(box, QString::fromLatin1(press));
    ASSERT_NE(b, nullptr) << press;
    b->click();
}

TEST(QtDialogs, MessageBoxButtonsIconsAndAnswers)
{
    struct Case {
        uint32_t Flags;
        QStringList Buttons; // sorted
        QMessageBox::Icon Icon;
        const char* Default; // text of the default button
        const char* Press;   // nullptr: Esc
        int Result;
    };
    // The default button counts from the first one, so MB_DEFBUTTON2 on Yes and No is No, and
    // without such a flag it is the first, as with Abort. Esc answers Cancel where there is such a
    // button, and OK where OK is the only one.
    const Case cases[] = {
        // clang-format off
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {"&No", "&Yes"}, QMessageBox::Question, "&No", "&Yes", IDYES},
        {MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2, {"&No", "&Yes"}, QMessageBox::Information, "&No", "&No", IDNO},
        {MB_OK | MB_ICONSTOP, {"OK"}, QMessageBox::Critical, "OK", nullptr, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, {"Cancel", "OK"}, QMessageBox::Warning, "OK", nullptr, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {"&Abort", "&Ignore", "&Retry"}, QMessageBox::NoIcon, "&Abort", "&Ignore", IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {"&No", "&Yes", "Cancel"}, QMessageBox::NoIcon, "Cancel", nullptr, IDCANCEL},
        // clang-format on
    };
    RealDialogs real;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Flags);
        bool acted = false;
        WhenShown<QMessageBox>(
            [&](QMessageBox* box) {
                EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Compile Results"));
                // The caller passes the single byte E9 for the accented letter, and the box must
                // show that same letter, written here as its two UTF-8 bytes.
                EXPECT_EQ(box->text(), QString::fromUtf8("Caf\xC3\xA9 done"));
                EXPECT_EQ(ButtonTexts(box), c.Buttons);
                EXPECT_EQ(box->icon(), c.Icon);
                ASSERT_NE(box->defaultButton(), nullptr);
                EXPECT_EQ(box->defaultButton()->text(), QString::fromLatin1(c.Default));
                PressButtonOrEsc(box, c.Press);
            },
            acted);
        // Blocks until the action above has closed the box, so the checks inside it have run by
        // the time the result is compared.
        EXPECT_EQ(MessageBox("Caf\xE9 done", "Compile Results", c.Flags), c.Result);
        EXPECT_TRUE(acted);
    }
}

TEST(QtDialogs, MessageDlgButtonsAndAnswers)
{
    struct Case {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        QStringList Texts; // sorted
        const char* Press; // nullptr: Esc
        TModalResult Result;
    };
    // The same kinds of button sets, now given as sets and answered with mr values. The last case
    // has a button outside the usual groups, and Esc gives mrCancel where Cancel is offered.
    const Case cases[] = {
        {mtConfirmation, {mbYes, mbNo}, {"&No", "&Yes"}, "&Yes", mrYes},
        {mtConfirmation, mbYesNoCancel, {"&No", "&Yes", "Cancel"}, nullptr, mrCancel},
        {mtWarning, {mbOK}, {"OK"}, "OK", mrOk},
        {mtError, mbAbortRetryIgnore, {"&Abort", "&Ignore", "&Retry"}, "&Retry", mrRetry},
        {mtInformation, {mbOK, mbAll}, {"&All", "OK"}, "&All", mrAll},
    };
    RealDialogs real;
    for (const Case& c : cases) {
        bool acted = false;
        WhenShown<QMessageBox>(
            [&](QMessageBox* box) {
                EXPECT_EQ(ButtonTexts(box), c.Texts);
                PressButtonOrEsc(box, c.Press);
            },
            acted);
        EXPECT_EQ(MessageDlg("Question", c.Type, c.Buttons, 0), c.Result);
        EXPECT_TRUE(acted);
    }
}

TEST(QtDialogs, OpenDialogGivesTheChosenFileInDosForm)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The file must really exist, since the dialog is told to accept existing files only. The
    // block closes it before the dialog opens.
    const QString file = tmp.path() + QStringLiteral("/index.html");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TOpenDialog dlg;
    dlg.Filter = "HTML|*.htm;*.html|All files|*.*";
    // Filters count from 1, so 2 selects "All files", the second name and pattern pair of the
    // string.
    dlg.FilterIndex = 2;
    dlg.InitialDir = HostToDosPath(tmp.path().toStdString());
    dlg.Options = ofFileMustExist;

    RealDialogs real;
    bool acted = false;
    WhenShown<QFileDialog>(
        [&](QFileDialog* fd) {
            // Each pair becomes one Qt filter, with the semicolons between patterns turned into
            // spaces.
            EXPECT_EQ(fd->nameFilters(), (QStringList{"HTML (*.htm *.html)", "All files (*.*)"}));
            EXPECT_EQ(fd->selectedNameFilter(), QStringLiteral("All files (*.*)"));
            // Compared in canonical form, because the temporary folder may be reached through a
            // symbolic link.
            EXPECT_EQ(QDir(fd->directory()).canonicalPath(), QDir(tmp.path()).canonicalPath());
            fd->selectFile(file);
            // QFileDialog makes accept protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(fd)->accept();
        },
        acted);
    ASSERT_TRUE(dlg.Execute());
    EXPECT_TRUE(acted);
    EXPECT_EQ(dlg.FileName, HostToDosPath(file.toStdString()));
    EXPECT_EQ(dlg.FilterIndex, 2);

    // Must be reset: with the flag still true, WhenShown would stop at its first tick without
    // touching the new dialog.
    acted = false;
    WhenShown<QFileDialog>([](QFileDialog* fd) { fd->reject(); }, acted);
    EXPECT_FALSE(dlg.Execute());
    EXPECT_TRUE(acted);
}

TEST(QtDialogs, FolderDialog)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString sub = tmp.path() + QStringLiteral("/Output");
    ASSERT_TRUE(QDir().mkpath(sub));
    RealDialogs real;
    bool acted = false;
    WhenShown<QFileDialog>(
        [&](QFileDialog* fd) {
            EXPECT_EQ(fd->fileMode(), QFileDialog::Directory);
            fd->setDirectory(sub);
            static_cast<QDialog*>(fd)->accept();
        },
        acted);
    // The string goes in as the starting folder and comes out as the chosen one, in DOS form both
    // times.
    std::string dir = HostToDosPath(tmp.path().toStdString());
    ASSERT_TRUE(SelectDirectory(dir, sdAllowCreate | sdPerformCreate | sdPrompt, 0));
    EXPECT_TRUE(acted);
    EXPECT_EQ(dir, HostToDosPath(sub.toStdString()));
}

} // namespace

namespace {

TEST(QtDialogs, FindWindowFollowsTheOptionsAndPressesFindNext)
{
    RealDialogs real;
    TFindDialog dlg;
    dlg.FindText = "needle";
    dlg.Options = frDown | frHideWholeWord | frDisableUpDown;
    std::vector<std::pair<std::string, uint32_t>> finds;
    dlg.OnFind = [&](TFindDialog& d) { finds.emplace_back(d.FindText, d.Options); };
    // This dialog isn't modal, so Execute returns with the window open and the test can work on it
    // directly, without a timer.
    ASSERT_TRUE(dlg.Execute());

    // The window is looked up by its title among the visible top-level ones.
    QDialog* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Find"))
            window = qobject_cast<QDialog*>(w);
    ASSERT_NE(window, nullptr);
    auto* edit = window->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("needle"));
    // Tells the two boxes apart by the word "whole" in the text; a box without it is taken for the
    // match case one.
    QCheckBox* wholeWord = nullptr;
    QCheckBox* matchCase = nullptr;
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        (box->text().contains(QStringLiteral("whole")) ? wholeWord : matchCase) = box;
    ASSERT_TRUE(wholeWord && matchCase);
    // Asks about the box relative to its window, so the answer depends on the hide option and not
    // on the window being on screen.
    EXPECT_FALSE(wholeWord->isVisibleTo(window));
    EXPECT_TRUE(matchCase->isVisibleTo(window));
    auto* direction = window->findChild<QGroupBox*>();
    ASSERT_NE(direction, nullptr);
    // frDisableUpDown greys the direction group out, whereas frHideWholeWord above removes its box
    // from view.
    EXPECT_FALSE(direction->isEnabled());

    // Changed after Execute, so the handler must see what the window holds now, converted back to
    // the single byte E9.
    edit->setText(QString::fromUtf8("caf\xC3\xA9"));
    matchCase->setChecked(true);
    QPushButton* findNext = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Find Next"))
            findNext = b;
    ASSERT_NE(findNext, nullptr);
    findNext->click();
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].first, "caf\xE9");
    // The press adds frFindNext, and the ticked box adds frMatchCase. The direction and the
    // options that shaped the window are carried over from before.
    EXPECT_EQ(finds[0].second, frDown | frMatchCase | frFindNext | frHideWholeWord | frDisableUpDown);
    EXPECT_TRUE(window->isVisible()) << "the window stays for the next search";
    dlg.CloseDialog();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
