// The compiler's main window: as designed, its commands, its buttons over
// the history, the image library it writes, the first run, and the mended
// opening of a home page.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

#include "AppPaths.h"
#include "Dialogs.h"
#include "F_main.h"
#include "Fixtures.h"
#include "ImageDll.h"
#include "MainRoutines.h"
#include "QtString.h"
#include "RecordingLauncher.h"
#include "Settings.h"
#include "TempFolder.h"
#include "VisualCheck.h"
#include "WinApi.h"

namespace {

using korvanix::TfrmMain;

// Builds the main window inside the test process and drives it by clicks, menu commands and direct
// calls, while a script answers its dialogs and a recorder takes the programs it would start. The
// window is made at the first call of Form, so a test first sets what the constructor reads, such
// as Installed or the Windows version, and queues its answers. Much of the state is global and
// outlives a test, so SetUp sets it anew. CloseForm ends the window, and with it the image library
// that window wrote. This page's links cover a site file, a program with an argument and a name
// holding a semicolon.
const char* const HomePageText = "<html><head><title>Home</title></head><body>"
                                 "<p><a href=\"next.htm\">Next page</a></p>"
                                 "<p><a href=\"Tool.EXE Arg\">Run the tool</a></p>"
                                 "<p><a href=\"x.exe;touch y\">Odd link</a></p>"
                                 "</body></html>";

// Members are destroyed in reverse order, so the form would go before the script and the folder it
// depends on. TearDown closes it earlier still, while the recent pages exist.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty file is enough: it gives the path from which the program's folder is worked
        // out.
        tmp.Write("prog/KORVANIX", "");
        tmp.Write("site/home.htm", HomePageText);
        tmp.Write("site/next.htm",
                  "<html><head><title>Next</title></head><body><p>Next.</p>"
                  "<p><a href=\"home.htm\">Home</a></p></body></html>");
        // The paths must be worked out before the change of folder, which goes to the folder they
        // name.
        ComputeProgramPaths(tmp.Dos("prog/KORVANIX"));
        ChDirToProgramFolder();
        IniFileName = tmp.Dos("prog") + "\\KORVANIX.INI";
        RecentPages = std::make_unique<TStringList>();
        // With Installed set, building the form asks no first-run question; tests of the first run
        // clear it before calling Form.
        Installed = true;
        FontSizeIndex = 1;
        // A library already there would be left alone by the form, and the tests that expect it to
        // be written would fail.
        DeleteFile(WindowsDir + "PIXLOADR.DLL");
    }
    void TearDown() override
    {
        // The form goes first, since it works with the list of recent pages that is released next.
        CloseForm();
        RecentPages.reset();
        // The reported version outlives the test. IsWin31 follows at the next ComputeProgramPaths,
        // which SetUp calls.
        SetReportedWindowsVersion(3, 95);
    }

    // Makes the form at the first call and hands out the same one until CloseForm, so a bare
    // "Form();" in a test means "build it now".
    TfrmMain& Form()
    {
        if (!form)
            form = std::make_unique<TfrmMain>();
        return *form;
    }
    // Does nothing when there is no form, so it may be called at the start of a loop. Close comes
    // before the release because closing is the step that tidies up, the image library included.
    void CloseForm()
    {
        if (form) {
            form->Close();
            form.reset();
        }
    }
    // Copies the program folder's pages beside the program.
    void InstallReadme()
    {
        const std::filesystem::path from = FixturePath("../../resources/program");
        for (const auto& entry : std::filesystem::directory_iterator(from))
            std::filesystem::copy_file(entry.path(),
                                       tmp.Host("prog") + "/" + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void OpenHome() { Form().OpenHomePage(tmp.Dos("site/home.htm")); }
    void FollowLink(const std::string& url)
    {
        Form().HTML->LinkUrl = url;
        // The viewer's own way of following a clicked link.
        bool handled = false;
        // Stands in for a click: the window's handler is asked first, and the viewer opens the
        // file if the handler leaves it alone. A link that starts a program therefore opens no
        // page.
        Form().HTMLHotSpotClick(Form().HTML, url, handled);
        if (!handled)
            Form().HTML->OpenHtmlFile(url);
        // The click is imitated by direct calls, so the buttons are brought up to date by hand.
        Form().UpdateButtons();
    }

    TempFolder tmp;
    TDialogScript script;
    std::unique_ptr<TfrmMain> form;
};

TEST_F(MainWindow, AsDesigned)
{
    TfrmMain& f = Form();
    EXPECT_EQ(f.Caption(), "QRV korvanix");
    EXPECT_EQ(f.size(), QSize(595, 421));
    EXPECT_EQ(Application->HintPause(), 300);
    EXPECT_EQ(f.pnlTop->height(), 48);
    EXPECT_EQ(f.pnlTop->BevelInner(), bvRaised);
    EXPECT_EQ(f.pnlTop->BevelOuter(), bvLowered);
    EXPECT_EQ(f.lblSpacerTop->height(), 2);
    EXPECT_EQ(f.lblHint->height(), 15);
    EXPECT_EQ(f.pnlHTML->BevelInner(), bvLowered);
    EXPECT_EQ(f.imgLogo->size(), QSize(44, 44));
    const struct {
        TqrvWebBtn* Button;
        const char* Caption;
        QSize Size;
    } buttons[] = {{f.btnBack, "Back", {47, 40}},         {f.btnForward, "Forward", {47, 40}},
                   {f.btnRefresh, "Refresh", {47, 40}},   {f.btnHome, "Home", {47, 40}},
                   {f.btnPrint, "Print", {47, 40}},       {f.btnFont, "Font", {47, 40}},
                   {f.btnCompile, "Compile..", {47, 40}}, {f.btnShowImages, "", {24, 22}}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.Button->Caption(), b.Caption);
        EXPECT_EQ(b.Button->size(), b.Size) << b.Caption;
        EXPECT_EQ(b.Button->NumGlyphs(), 2) << b.Caption;
        EXPECT_FALSE(b.Button->Enabled()) << "no page yet: " << b.Caption;
        EXPECT_FALSE(b.Button->ButtonImage().Empty()) << b.Caption;
    }
    EXPECT_TRUE(f.btnShowImages->isHidden());
    EXPECT_EQ(f.btnShowImages->Hint(), "Show Images");
    EXPECT_EQ(f.dlgOpen.Filter, "HTML|*.htm;*.html");
    EXPECT_EQ(f.dlgOpen.DefaultExt, "htm");
    EXPECT_EQ(f.HTML->GetHistoryMaxCount(), 20);
    EXPECT_EQ(f.HTML->GetDefFontName(), "Times New Roman");
    EXPECT_EQ(f.HTML->GetDefPreFontName(), "Courier New");
    EXPECT_FALSE(f.HTML->GetNoSelect());
    EXPECT_EQ(f.HTML->Cursor, crIBeam);
    EXPECT_TRUE(f.mnuShowImages->Checked());
    EXPECT_EQ(f.mnuOpen->Caption(), "Open Home Page...");
    EXPECT_EQ(f.mnuAbout->Caption(), "About korvanix");
    EXPECT_FALSE(f.mnuMRU->isEnabled()) << "no recent pages";
}

TEST_F(MainWindow, ToolButtonsFollowTheHistory)
{
    struct Case {
        const char* Name;
        int Links; // links followed after opening home
        int Backs; // then Back presses
        bool Back, Forward;
    };
    const Case cases[] = {
        {"one entry", 0, 0, false, false},
        {"two pages", 1, 0, true, false},
        {"back again", 1, 1, false, true},
        {"three pages, one back", 2, 1, true, true},
    };
    for (const Case& c : cases) {
        // A new form gives each case an empty history; otherwise the pages of the case before
        // would decide which buttons are enabled.
        CloseForm();
        OpenHome();
        // Even steps go to next.htm and odd ones to home.htm, so a link leads to the other page.
        // Two links make home, next, home; one Back then stands on next with a neighbour on both
        // sides, so both buttons are enabled.
        for (int i = 0; i < c.Links; ++i)
            FollowLink(i % 2 == 0 ? "next.htm" : "home.htm");
        for (int i = 0; i < c.Backs; ++i)
            Form().btnBack->click();
        EXPECT_EQ(Form().btnBack->Enabled(), c.Back) << c.Name;
        EXPECT_EQ(Form().btnForward->Enabled(), c.Forward) << c.Name;
        for (TqrvWebBtn* b : {Form().btnHome, Form().btnRefresh, Form().btnFont, Form().btnPrint,
                              Form().btnCompile, Form().btnShowImages})
            EXPECT_TRUE(b->Enabled()) << c.Name;
    }
}

TEST_F(MainWindow, CaptionAndApplicationTitleFollowThePage)
{
    OpenHome();
    EXPECT_EQ(Form().Caption(), "QRV korvanix - Home");
    EXPECT_EQ(Application->Title(), "QRV korvanix - Home");
    // The title belongs to the application and would outlast this form, so it is put back by hand.
    Application->SetTitle("QRV korvanix");
    // Calls the viewer's event directly, once as if the mouse came onto a link and once as if it
    // left, so no real mouse position matters.
    Form().HTML->OnHotSpotCovered(*Form().HTML, "next.htm");
    EXPECT_EQ(Form().lblHint->Caption(), "next.htm");
    Form().HTML->OnHotSpotCovered(*Form().HTML, "");
    EXPECT_EQ(Form().lblHint->Caption(), "");
}

TEST_F(MainWindow, HomeOnTheHomePageKeepsItAsEntryZero)
{
    // Opening the page shown, then Home on it: the history still holds it,
    // so Back from the next page returns home.
    OpenHome();
    Form().OpenHomePage(tmp.Dos("site/home.htm"));
    Form().btnHome->click();
    // The second opening and Home must not have added entries; the count is asserted because entry
    // 0 is read next.
    ASSERT_EQ(Form().HTML->HistoryFiles->Count(), 1);
    EXPECT_EQ(Form().HTML->HistoryFiles->Strings(0), tmp.Dos("site/home.htm"));
    FollowLink("next.htm");
    EXPECT_TRUE(Form().btnBack->Enabled());
    Form().btnBack->click();
    EXPECT_EQ(Form().HTML->CurrentFile, tmp.Dos("site/home.htm"));
}

TEST_F(MainWindow, AMissingHomePageChangesNothing)
{
    OpenHome();
    FollowLink("next.htm");
    // The folder and the history length are noted before the failing calls, because opening a page
    // may change both.
    const std::string dir = GetCurrentDir();
    const int entries = Form().HTML->HistoryFiles->Count();
    const struct {
        std::string Name;
        std::string Message;
    } cases[] = {
        {tmp.Dos("site/gone.htm"), "Can't locate file: " + tmp.Dos("site/gone.htm")},
        {tmp.Dos("nofolder/page.htm"), ""},
    };
    // The first name fails in a folder that exists, the second because its folder does not. Where
    // the table gives no message, the kind of exception is all that is checked. Either way the
    // window must still stand on next.htm, with home.htm as its home page and as the one recent
    // page.
    for (const auto& c : cases) {
        try {
            Form().OpenHomePage(c.Name);
            ADD_FAILURE() << "no error for " << c.Name;
        } catch (const EInOutError& e) {
            if (!c.Message.empty()) {
                EXPECT_EQ(e.Message, c.Message);
            }
        }
        EXPECT_EQ(Form().HomePage, tmp.Dos("site/home.htm")) << c.Name;
        EXPECT_EQ(GetCurrentDir(), dir) << c.Name;
        EXPECT_EQ(Form().HTML->HistoryFiles->Count(), entries) << c.Name;
        EXPECT_EQ(Form().HTML->CurrentFile, tmp.Dos("site/next.htm")) << c.Name;
        EXPECT_TRUE(Form().btnBack->Enabled()) << c.Name;
        ASSERT_EQ(RecentPages->Count(), 1) << c.Name;
        EXPECT_EQ((*RecentPages)[0], tmp.Dos("site/home.htm"));
    }
}

TEST_F(MainWindow, AnHtmlAliasOpens)
{
    tmp.Write("site/long name.html", "<html><head><title>Alias</title></head><body>x</body></html>");
    // The file on disk is "long name.html", yet it is asked for in capitals and with a
    // three-letter extension, so both the case and the longer ending have to be resolved.
    Form().OpenHomePage(tmp.Dos("site") + "\\LONG NAME.HTM");
    EXPECT_EQ(Form().HTML->PageTitle, "Alias");
}

TEST_F(MainWindow, ProgramLinksRunAsWrittenWithoutAShell)
{
    tmp.Write("prog/Tool.EXE", "");
    tmp.Write("prog/x.exe;touch", "");
    for (const char* name : {"prog/Tool.EXE", "prog/x.exe;touch"})
        std::filesystem::permissions(tmp.Host(name), std::filesystem::perms::owner_all);
    OpenHome();
    // Created after the page is open, so the list holds just the starts that the links below
    // cause.
    TRecordingLauncher starts;
    bool handled = false;
    Form().HTMLHotSpotClick(Form().HTML, "Tool.EXE Arg", handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(starts.Starts.size(), 1u);
    EXPECT_EQ(starts.Starts[0].Program, tmp.Host("prog/Tool.EXE")) << "the case written";
    EXPECT_EQ(starts.Starts[0].Arguments, std::vector<std::string>{"Arg"});

    // The command splits at its first blank; the program part is one file
    // name, never a shell's command line.
    handled = false;
    Form().HTMLHotSpotClick(Form().HTML, "x.exe;touch y", handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(starts.Starts.size(), 2u);
    const TLaunchRequest& odd = starts.Starts[1];
    EXPECT_NE(odd.Program, "sh");
    EXPECT_NE(odd.Program, "touch");
    // The file may be started directly or handed to xdg-open; in the second case its name is the
    // first argument. Either way it must be the one whole name, semicolon included.
    std::string named = odd.Program;
    if (odd.Program == "xdg-open" && !odd.Arguments.empty())
        named = odd.Arguments[0];
    EXPECT_EQ(named, tmp.Host("prog/x.exe;touch"));
    // A shell would have split the text at the semicolon and run "touch y", leaving a file of that
    // name.
    EXPECT_FALSE(std::filesystem::exists(tmp.Host("prog/y")));

    // Site files are left to the viewer.
    handled = false;
    // The flag was left true by the link before, so it had to be cleared for this check to mean
    // anything.
    Form().HTMLHotSpotClick(Form().HTML, "next.htm", handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(starts.Starts.size(), 2u);
}

TEST_F(MainWindow, RefreshKeepsTheScrollPosition)
{
    const std::filesystem::path longPage = FixturePath("viewer/long.htm");
    std::filesystem::copy_file(longPage, tmp.Host("site/long.htm"));
    Form().resize(595, 421);
    Form().OpenHomePage(tmp.Dos("site/long.htm"));
    Form().HTML->SetScrollPos(30);
    const int32_t before = Form().HTML->GetViewPosition();
    // Without a position other than 0, a Refresh that jumped to the top would pass unnoticed.
    ASSERT_NE(before, 0);
    Form().btnRefresh->click();
    EXPECT_EQ(Form().HTML->GetViewPosition(), before);
    EXPECT_EQ(Form().HTML->HistoryFiles->Count(), 1);
}

TEST_F(MainWindow, AWiderWindowLaysThePageOutAnew)
{
    std::filesystem::copy_file(FixturePath("viewer/long.htm"), tmp.Host("site/long.htm"));
    Form().OpenHomePage(tmp.Dos("site/long.htm"));
    Form().show();
    // Showing and resizing take effect through events, so the loop has to run before the height is
    // read, here and after the resize.
    Application->ProcessMessages();
    const int32_t narrow = Form().HTML->DocHeight;
    Form().resize(900, 421);
    Application->ProcessMessages();
    EXPECT_EQ(Form().HTML->width(), 900 - 2);
    // Wider lines hold more words, so the same text needs fewer of them and the document gets
    // shorter. The viewer itself is two pixels narrower than the window, 898 of 900.
    EXPECT_LT(Form().HTML->DocHeight, narrow);
    Form().hide();
}

TEST_F(MainWindow, FindSaysWhatItDidNotFind)
{
    OpenHome();
    script.Find("zebra", 0);
    Form().mnuFind->trigger();
    // The answer is queued after trigger has returned, so the message is expected from the event
    // loop and not from within the command. The loop below runs until both dialogs were asked for,
    // or gives up after two seconds.
    script.Box(mrOk);
    QElapsedTimer clock;
    clock.start();
    while (script.Asked().size() < 2 && clock.elapsed() < 2000)
        Application->ProcessMessages();
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].Text, "'zebra' not found");
    EXPECT_EQ(script.Asked()[1].DlgType, mtInformation);
}

TEST_F(MainWindow, RecentItemOpensItsKeptPath)
{
    tmp.Write("site/a&b.htm", "<html><head><title>Ampersand</title></head><body>x</body></html>");
    Form();
    AddRecentPage(Form().mnuMRU, tmp.Dos("site/a&b.htm"));
    ASSERT_EQ(Form().mnuMRU->actions().size(), 1);
    QAction* item = Form().mnuMRU->actions()[0];
    // In a Qt menu a single "&" marks the shortcut letter, so the text has it doubled. The item
    // must open the path it keeps, because its text is no longer the file's name.
    EXPECT_EQ(FromQString(item->text()), tmp.Dos("site/a&&b.htm"));
    item->trigger();
    EXPECT_EQ(Form().HTML->PageTitle, "Ampersand");
}

TEST_F(MainWindow, F1ReachesTheHelpProgram)
{
    tmp.Write("prog/KVX_HELP.EXE", "");
    std::filesystem::permissions(tmp.Host("prog/KVX_HELP.EXE"), std::filesystem::perms::owner_all);
    TRecordingLauncher starts;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the recorded start can be checked at once.
    QApplication::sendEvent(&Form(), &press);
    ASSERT_EQ(starts.Starts.size(), 1u);
    EXPECT_EQ(starts.Starts[0].Program, tmp.Host("prog/KVX_HELP.EXE"));
}

TEST_F(MainWindow, ImageLibraryWrittenAndDeletedOnlyWhenMissing)
{
    const std::string dll = WindowsDir + "PIXLOADR.DLL";
    Form();
    // DllPath holds the library's name when this window wrote it, and closing deletes the file it
    // names.
    EXPECT_EQ(Form().DllPath, dll);
    ASSERT_TRUE(FileExists(dll));
    EXPECT_NE(ImageDllHandle, 0u);
    CloseForm();
    EXPECT_FALSE(FileExists(dll)) << "this run wrote it";

    // One that is there stays, and no other file is left beside it.
    {
        // Clearing DllPath makes the window forget that it wrote the library, so closing leaves
        // the file for the second half of the test.
        TfrmMain first;
        first.DllPath.clear(); // the first run now keeps its file
        first.Close();
    }
    ASSERT_TRUE(FileExists(dll));
    Form();
    EXPECT_EQ(Form().DllPath, "");
    CloseForm();
    EXPECT_TRUE(FileExists(dll));
    // Adds one for every name that begins with "~PX", the mark this test takes for a temporary
    // file.
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(HostPathOf(WindowsDir)))
        temporaries += entry.path().filename().string().rfind("~PX", 0) == 0;
    EXPECT_EQ(temporaries, 0);
    DeleteFile(dll);
}

TEST_F(MainWindow, Windows31Look)
{
    SetReportedWindowsVersion(3, 10);
    // The version is reported first, then ComputeProgramPaths sets IsWin31 from it, and then the
    // form is built and picks its look; in another order it would get the usual one.
    ComputeProgramPaths(tmp.Dos("prog/KORVANIX"));
    ASSERT_TRUE(IsWin31);
    TfrmMain& f = Form();
    EXPECT_EQ(f.pnlTop->BevelInner(), bvNone);
    EXPECT_EQ(f.pnlTop->BevelOuter(), bvRaised);
    EXPECT_EQ(f.pnlTop->height(), 46);
    EXPECT_TRUE(f.lblSpacerTop->isHidden());
    EXPECT_EQ(f.pnlHTML->BevelInner(), bvNone);
    // QRect's bottom is the last row inside the rectangle, so one more is the row directly below:
    // the two panels touch without a gap.
    EXPECT_EQ(f.pnlHTML->geometry().top(), f.pnlTop->geometry().bottom() + 1);
}

// ---- First run ----------------------------------------------------------------

TEST_F(MainWindow, FirstRunQuestionForEachWindowsVersion)
{
    InstallReadme();
    for (const bool win31 : {false, true}) {
        CloseForm();
        SetReportedWindowsVersion(3, win31 ? 10 : 95);
        ComputeProgramPaths(tmp.Dos("prog/KORVANIX"));
        Installed = false;
        // The question comes while the form is being built, so its answer must be queued before
        // Form is called.
        script.Box(mrNo);
        Form();
        ASSERT_FALSE(script.Asked().empty());
        // The script keeps the requests of both rounds, so the newest is the one that belongs to
        // this version.
        const TModalRequest& asked = script.Asked().back();
        EXPECT_EQ(asked.Text,
                  std::string("Do You want to add KORVANIX to your ") +
                      (win31 ? "progam manager?" : "start menu?"));
        EXPECT_EQ(asked.DlgType, mtConfirmation);
        EXPECT_EQ(asked.Buttons, (TMsgDlgButtons{mbYes, mbNo}));
        EXPECT_TRUE(Installed);
    }
}

TEST_F(MainWindow, NoGivesTheReadmeWithItsPictureDrawn)
{
    InstallReadme();
    Installed = false;
    script.Box(mrNo);
    TfrmMain& f = Form();
    EXPECT_TRUE(Installed);
    EXPECT_EQ(f.HTML->CurrentFile, ProgramDir + "README.HTM");
    // The home page stays the bare name the program asked for, while the viewer's current file is
    // the full path.
    EXPECT_EQ(f.HomePage, "Readme.htm");
    f.show();
    const QImage page = f.HTML->grab().toImage();
    TVisualGuard guard([&] { return page; });
    // The picture's darkest band, which no placeholder has.
    int band = 0;
    // Counts pixels of exactly one dark blue; antialiased or scaled neighbours do not count.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            band += page.pixel(x, y) == qRgb(0, 0, 128);
    EXPECT_GT(band, 200) << "the GIF is drawn, not a placeholder";
    f.hide();
    EXPECT_FALSE(std::filesystem::exists(tmp.Host("data/applications")));
}

TEST_F(MainWindow, AMissingReadmeShowsItsMessage)
{
    Installed = false;
    // The answers are used in order: No for the first-run question, then OK for the message that
    // the readme was not found. InstallReadme is left out so that the page is missing.
    script.Box(mrNo);
    script.Box(mrOk);
    Form();
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].Text, "Can't locate file: Readme.htm");
    // The question counts as settled although the page could not be shown, so the next start does
    // not ask it again.
    EXPECT_TRUE(Installed);
    EXPECT_EQ(Form().HTML->CurrentFile, "");
    EXPECT_FALSE(Form().btnCompile->Enabled());
}

TEST_F(MainWindow, YesWritesTheProgramGroupWhileTheLoopRuns)
{
    InstallReadme();
    // Sends the menu files into the temporary folder instead of the user's own; the variables
    // belong to the whole process and are removed at the end.
    setenv("XDG_DATA_HOME", tmp.Host("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", tmp.Host("config").c_str(), 1);
    // The wait runs the loop: a timer fires during it.
    auto f = std::make_unique<TfrmMain>();
    // Cleared after the form was built, so the constructor asks nothing and the shorter wait can
    // be set before the offer is made by hand.
    Installed = false;
    f->ProgramGroupWaitMs = 300;
    bool ticked = false;
    // Due after 50 of the 300 milliseconds; it can fire in that time only if the wait keeps the
    // event loop running.
    QTimer::singleShot(50, [&] { ticked = true; });
    QElapsedTimer clock;
    clock.start();
    script.Box(mrYes);
    f->OfferProgramGroup();
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(Installed);
    EXPECT_EQ(f->HTML->CurrentFile, ProgramDir + "README.HTM");
    // This form is a local one that TearDown does not know, so the test closes it itself.
    f->Close();
    EXPECT_TRUE(std::filesystem::exists(tmp.Host("data/desktop-directories/Q.R.V.directory")));
    EXPECT_TRUE(std::filesystem::exists(tmp.Host("config/menus/applications-merged/Q.R.V.menu")));
    const std::string entry = tmp.Read("data/applications/Q.R.V-korvanix.desktop");
    // The entry must name the executable that is really running, here the test program, and not
    // the KORVANIX path given to ComputeProgramPaths.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_NE(entry.find("Exec=\"" + self + "\""), std::string::npos) << entry;
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
