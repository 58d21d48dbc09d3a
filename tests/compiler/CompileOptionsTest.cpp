// The Compile Options dialog: its start from the settings, the output
// name's normalising and refusal, the defaults, and the ways it closes.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

#include "AppPaths.h"
#include "Dialogs.h"
#include "F_comopt.h"
#include "QtString.h"
#include "Settings.h"
#include "TempFolder.h"

namespace {

// Checks the options dialog against the global settings it starts from and writes back to. A form
// reads those settings when it is constructed, so tests change them, or add files to the program
// folder, before creating one. The fixture points the program paths into a temporary folder and
// resets the settings around each test. Modal runs are answered through the fixture's script,
// whose callbacks act on the open dialog and whose list of requests keeps growing through a test.
void SetDefaults()
{
    SeperateEXE = false;
    CompileEntireSite = false;
    CompressionType = 4;
    for (bool* b : {&MaximizedWindow, &ShowNavigationButtons, &ShowMenus, &ShowWindowFrame, &BackButton,
                    &ForwardButton, &HomeButton, &RefreshButton, &PrintButton, &FontButton})
        *b = true;
}

std::string Text(const QLineEdit* edit)
{
    return FromQString(edit->text());
}

// Each test gets a new temporary folder and script, but the settings are globals shared by the
// whole test program.
class CompileOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmp.Write("prog/KORVANIX", "");
        ComputeProgramPaths(tmp.Dos("prog/KORVANIX"));
        ChDirToProgramFolder();
        IniFileName = tmp.Dos("prog") + "\\KORVANIX.INI";
        // Comes last, so the tests start from these values whatever the steps above did.
        SetDefaults();
    }
    // Keeps a test's changed settings from reaching tests that run later in the same process.
    void TearDown() override { SetDefaults(); }

    // The six boxes that chkNavButtons enables and disables as a group.
    std::vector<QCheckBox*> ButtonBoxes(TfrmCompOpts& f)
    {
        return {f.chkBack, f.chkForward, f.chkRefresh, f.chkHome, f.chkPrint, f.chkFont};
    }

    TempFolder tmp;
    TDialogScript script;
};

TEST_F(CompileOptions, AsDesignedOnAFreshInstallation)
{
    TfrmCompOpts f;
    EXPECT_EQ(f.Caption(), "Compile Options");
    EXPECT_EQ(f.size(), QSize(454, 364));
    // tmp.Dos gives the folder without a closing backslash, so ExtractFilePath drops "prog" itself
    // and keeps the parent with its backslash.
    EXPECT_EQ(Text(f.edtDir), ExtractFilePath(tmp.Dos("prog"))) << "the program folder's parent";
    EXPECT_TRUE(f.edtDir->isReadOnly());
    EXPECT_EQ(Text(f.edtFileName), "demo");
    EXPECT_TRUE(f.rbThisPage->isChecked());
    EXPECT_TRUE(f.rbLZH->isChecked());
    EXPECT_FALSE(f.chkSeperate->isChecked());
    for (QCheckBox* box : {f.chkMaximize, f.chkNavButtons, f.chkMenus, f.chkFrame})
        EXPECT_TRUE(box->isChecked());
    for (QCheckBox* box : ButtonBoxes(f)) {
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(box->isEnabled());
    }
    // The temporary program folder has no BROWSER\BROWSER.EXE, so there is nothing to offer.
    EXPECT_FALSE(f.chkCustomBrowser->isEnabled());
    EXPECT_EQ(f.btnBuild->Hint(), "Build your site into a browser");
    EXPECT_EQ(f.btnCheck->Hint(), "Check for missing links");
    EXPECT_EQ(f.btnDefault->Hint(), "Save Options As Defaults");
    // QRect's right() is the last column inside the button: 449 of columns 0 to 453, which leaves
    // four pixels free.
    EXPECT_EQ(f.btnDefault->geometry().right(), 454 - 5) << "at the bar's right end";
    EXPECT_EQ(f.btnBrowse->Caption(), "Browse...");
    EXPECT_EQ(f.chkSeperate->text(), QStringLiteral("Generate seperate EXE and DB files"));
    EXPECT_EQ(f.grpCompile->title(), QStringLiteral(" Compile Pages "));
}

TEST_F(CompileOptions, StartsFromTheSettings)
{
    struct Case {
        const char* Name;
        uint8_t Compression;
        bool NavButtons;
        bool EntireSite;
        // A pointer to member lets a row name the radio button it expects before any form exists.
        QRadioButton* TfrmCompOpts::*Method;
    };
    const Case cases[] = {
        {"none", 0, true, false, &TfrmCompOpts::rbNone},
        {"RLE", 1, false, true, &TfrmCompOpts::rbRLE},
        {"any other value is LZH", 7, true, true, &TfrmCompOpts::rbLZH},
    };
    for (const Case& c : cases) {
        CompressionType = c.Compression;
        ShowNavigationButtons = c.NavButtons;
        CompileEntireSite = c.EntireSite;
        // Home is off in every round, which separates a box's tick from its enabled state: with
        // NavButtons true it is enabled but still unticked.
        HomeButton = false;
        TfrmCompOpts f;
        EXPECT_TRUE((f.*c.Method)->isChecked()) << c.Name;
        EXPECT_EQ(f.rbEntireSite->isChecked(), c.EntireSite) << c.Name;
        EXPECT_EQ(f.chkNavButtons->isChecked(), c.NavButtons) << c.Name;
        EXPECT_FALSE(f.chkHome->isChecked()) << c.Name;
        for (QCheckBox* box : ButtonBoxes(f))
            EXPECT_EQ(box->isEnabled(), c.NavButtons) << c.Name << " " << box->objectName().toStdString();
        // Ticking it from code runs its click handling too.
        f.chkNavButtons->setChecked(!c.NavButtons);
        for (QCheckBox* box : ButtonBoxes(f))
            EXPECT_EQ(box->isEnabled(), !c.NavButtons) << c.Name;
        HomeButton = true;
    }
}

TEST_F(CompileOptions, CustomBrowserOfferedWhenItsFileExists)
{
    // Written before the form is made, since the form looks for the file as it is constructed. The
    // box is then offered, but not ticked.
    tmp.Write("prog/BROWSER/BROWSER.EXE", "");
    TfrmCompOpts f;
    EXPECT_TRUE(f.chkCustomBrowser->isEnabled());
    EXPECT_FALSE(f.chkCustomBrowser->isChecked());
}

TEST_F(CompileOptions, FolderAndNameNormalisedAfterEveryAnswer)
{
    struct Case {
        const char* Typed;
        TModalResult Result;
        const char* Name;
        bool Returned;
    };
    // An extension is replaced, a missing one added, and the whole name put in upper case:
    // "site.htm" becomes "SITE.EXE". Every row cancels, so normalising can't depend on the dialog
    // being accepted.
    const Case cases[] = {
        {"site.htm", mrCancel, "SITE.EXE", false},
        {"noext", mrCancel, "NOEXT.EXE", false},
        {"Mixed.Exe", mrCancel, "MIXED.EXE", false},
        // Longer than the 12 characters one may type, and kept whole.
        {"abcdefghi", mrCancel, "ABCDEFGHI.EXE", false},
        {"abcdefghijkl", mrCancel, "ABCDEFGHIJKL.EXE", false},
        {"abcdefghijkl.htm", mrCancel, "ABCDEFGHIJKL.EXE", false},
    };
    for (const Case& c : cases) {
        TfrmCompOpts f;
        // Given without a closing backslash; the run must add it.
        f.edtDir->setText(ToQString(tmp.Dos("out")));
        // The name is set while the dialog is open, as a user would, and normalised after the
        // dialog has been answered.
        script.Form(c.Result, [&](TForm&) { f.edtFileName->setText(QString::fromLatin1(c.Typed)); });
        EXPECT_EQ(f.RunCompileOptions(), c.Returned) << c.Typed;
        EXPECT_EQ(Text(f.edtFileName), c.Name) << c.Typed;
        EXPECT_EQ(Text(f.edtDir), tmp.Dos("out") + "\\") << c.Typed;
    }
}

TEST_F(CompileOptions, TheUserTypesAtMostTwelveCharactersOfTheName)
{
    TfrmCompOpts f;
    f.show();
    // Qt's codes for letter keys are those of the capitals, so 'b' is sent as key 'B' with the
    // text "b"; the edit inserts the text. Backspace carries no text and works by its key alone.
    // sendEvent returns after the key is handled, so each key sees the result of the one before.
    const auto type = [&f](const std::string& keys) {
        for (char c : keys) {
            const int key = c == '\b' ? Qt::Key_Backspace : c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
            const QString text = c == '\b' ? QString() : QString(QChar(c));
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(f.edtFileName, &press);
        }
    };
    struct Case {
        const char* Name;
        const char* Before; // the edit's text, normalised first when Normalise
        bool Normalise;
        const char* Keys;   // typed at the end; \b deletes
        const char* Pasted; // inserted at the end afterwards
        const char* After;
    };
    // The limit counts the whole text. After "abc" there is room for nine more, so the paste stops
    // at "l". "ABCDEFGHIJKL.EXE" already has 16 characters and refuses both "x" and "y", yet isn't
    // cut. Five deletions bring it to 11, "ABCDEFGHIJK", which leaves room for just the "z".
    const Case cases[] = {
        {"typed past the limit", "", false, "abcdefghijklmno", "", "abcdefghijkl"},
        {"a paste cut to the room left", "abc", false, "", "defghijklmnop", "abcdefghijkl"},
        {"the full name takes no more", "abcdefghijkl", true, "x", "y", "ABCDEFGHIJKL.EXE"},
        {"but can be shortened", "abcdefghijkl", true, "\b\b\b\b\bz", "", "ABCDEFGHIJKz"},
    };
    for (const Case& c : cases) {
        f.edtFileName->setText(QString::fromLatin1(c.Before));
        if (c.Normalise) {
            script.Form(mrCancel);
            f.RunCompileOptions();
            EXPECT_EQ(Text(f.edtFileName), "ABCDEFGHIJKL.EXE") << c.Name;
        }
        type(c.Keys);
        // insert() works at the cursor, which setText and the typing leave at the end, and obeys
        // the same limit as a paste.
        f.edtFileName->insert(QString::fromLatin1(c.Pasted));
        EXPECT_EQ(Text(f.edtFileName), c.After) << c.Name;
    }
    f.hide();
}

// The last name is written as two literals because a hex escape takes every hex digit that
// follows: in one literal the "b" would become part of the character code.
TEST_F(CompileOptions, BuildRefusesANameThatIsNoFileInTheFolder)
{
    // clang-format off
    const char* const refused[] = {"",     ".htm", "a\\b",  "a/b", "c:x", "a*b", "a?b",
                                   "a\"b", "a<b",  "a>b",   "a|b", "a\x01" "b"};
    // clang-format on
    for (const char* name : refused) {
        // A second dialog, cancelled, supplies the normalised form of the name. Comparing with it
        // shows that a refused Build leaves the same text as any other answer.
        const QString normalised = [&] {
            TfrmCompOpts g;
            g.edtFileName->setText(ToQString(name));
            script.Form(mrCancel);
            g.RunCompileOptions();
            return g.edtFileName->text();
        }();
        TfrmCompOpts f;
        f.edtFileName->setText(ToQString(name));
        // Queued before the click, which returns only after the box is answered.
        script.Box(mrOk);
        f.btnBuild->click();
        // mrNone keeps the dialog open, so the user can correct the name.
        EXPECT_EQ(f.ModalResult(), mrNone) << name;
        // back() on an empty list is undefined, so the test has to stop if no box came.
        ASSERT_FALSE(script.Asked().empty());
        const TModalRequest& box = script.Asked().back();
        EXPECT_EQ(box.Text, "Enter an output filename without a folder or any of \\ / : * ? \" < > |.")
            << name;
        EXPECT_EQ(box.DlgType, mtInformation);
        EXPECT_EQ(box.Buttons, TMsgDlgButtons{mbOK});
        EXPECT_EQ(f.edtFileName->text(), normalised) << "the choices stay: " << name;
        // Check writes nothing and is not refused.
        const std::size_t asked = script.Asked().size();
        f.btnCheck->click();
        EXPECT_EQ(f.ModalResult(), mrCheck) << name;
        EXPECT_EQ(script.Asked().size(), asked);
    }
    // The counterpart: a usable name goes through without a box, and the click itself has already
    // normalised it.
    TfrmCompOpts f;
    f.edtFileName->setText(QStringLiteral("site.htm"));
    f.btnBuild->click();
    EXPECT_EQ(f.ModalResult(), mrBuild);
    EXPECT_EQ(Text(f.edtFileName), "SITE.EXE");
}

TEST_F(CompileOptions, DefaultThenCancelKeepsTheNewDefaultsInMemory)
{
    TfrmCompOpts f;
    // Default is pressed inside the dialog and stores the choices in the globals at once; the
    // cancel that follows must not take them back.
    script.Form(mrCancel, [&](TForm&) {
        f.chkSeperate->setChecked(true);
        f.rbEntireSite->setChecked(true);
        f.rbRLE->setChecked(true);
        f.chkMenus->setChecked(false);
        f.chkFont->setChecked(false);
        f.btnDefault->click();
    });
    EXPECT_FALSE(f.RunCompileOptions());
    EXPECT_TRUE(SeperateEXE);
    EXPECT_TRUE(CompileEntireSite);
    EXPECT_EQ(CompressionType, 1);
    EXPECT_FALSE(ShowMenus);
    EXPECT_FALSE(FontButton);
    // Its box wasn't touched, so Default must write it back unchanged.
    EXPECT_TRUE(BackButton);
    EXPECT_FALSE(FileExists(IniFileName)) << "written only when the program ends";
    // With RLE stored as 1 above, these two complete the mapping from radio button to setting.
    // They also show that Default works outside a modal run.
    for (const auto& [radio, type] : {std::pair{f.rbNone, 0}, std::pair{f.rbLZH, 4}}) {
        radio->setChecked(true);
        f.btnDefault->click();
        EXPECT_EQ(CompressionType, type);
    }
}

TEST_F(CompileOptions, EscapeAndAClickOnTheFolderOpenTheFolderDialog)
{
    TfrmCompOpts f;
    f.show();
    const std::string start = Text(f.edtDir);
    // Remembered because choosing a folder must not change the program's current one; checked at
    // the end.
    const std::string dir = GetCurrentDir();
    script.Folder("");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&f, &esc);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Kind, TModalKind::SelectDirectory);
    EXPECT_EQ(script.Asked()[0].InitialDir, start);
    EXPECT_EQ(script.Asked()[0].Flags, sdAllowCreate | sdPerformCreate | sdPrompt);
    EXPECT_TRUE(f.isVisible()) << "Esc does not cancel the dialog";

    // A click on the folder's edit; the new folder is made after the prompt.
    script.Folder(tmp.Host("new folder"));
    script.Box(mrYes);
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, f.edtDir->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The release names the left button as its cause but lists none as held, as Qt reports a real
    // one.
    QMouseEvent release(QEvent::MouseButtonRelease, at, f.edtDir->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.edtDir, &press);
    QApplication::sendEvent(f.edtDir, &release);
    // The Escape request, then the click's folder dialog and its prompt: requests add up over the
    // test.
    ASSERT_EQ(script.Asked().size(), 3u);
    EXPECT_TRUE(std::filesystem::is_directory(tmp.Host("new folder")));
    // Compared in upper case, so the letter case that the folder dialog hands back doesn't matter.
    // No closing backslash is expected yet; that comes with the normalising after a run.
    EXPECT_EQ(UpperCase(Text(f.edtDir)), tmp.Dos("new folder"));
    EXPECT_EQ(GetCurrentDir(), dir);
    f.hide();
}

TEST_F(CompileOptions, TheCloseBoxCancelsAndBuildClosesTheRealLoop)
{
    TfrmCompOpts f;
    // RunForm lets the form run its own event loop instead of having the script answer for it.
    script.RunForm(10000);
    // Has to be posted before the run, which blocks; the timer fires once the dialog's loop is
    // turning.
    QTimer::singleShot(0, &f, [&] { f.close(); });
    EXPECT_FALSE(f.RunCompileOptions());
    EXPECT_EQ(f.ModalResult(), mrCancel);

    script.RunForm(10000);
    QTimer::singleShot(0, &f, [&] {
        f.edtFileName->setText(QStringLiteral("site"));
        f.btnBuild->click();
    });
    // Calls ShowModal directly, so the normalised name below comes from the Build click and not
    // from the work RunCompileOptions does after the dialog closes.
    EXPECT_EQ(f.ShowModal(), mrBuild);
    EXPECT_EQ(Text(f.edtFileName), "SITE.EXE");
    EXPECT_FALSE(f.isVisible());
}

} // namespace
