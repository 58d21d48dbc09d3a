// The compiler as a user starts it: a copy of the program and its read-me
// pages in a fresh folder, run as a child process with folders of its own
// and driven through its test hook.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "DosPath.h"
#include "HookChild.h"
#include "HookPictures.h"
#include "KorvanixCopy.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using TFields = THookChild::TFields;

// Runs a copied compiler as a child process and judges it from outside, by the events it reports,
// the files it leaves and its exit code. SetUp lays out the program and a small site in a
// temporary folder, and the tests then start a child there. Commands go in through Send. WaitFor
// and Ask bring back events as lists of text fields, where field 0 is the kind of event and the
// later ones are picked out by number. Files written at exit, such as the settings, are read after
// Wait or Finish has returned. The compile tests share OpenCompileOptions, which leaves the dialog
// open for them.
class KorvanixEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        CopyKorvanix(tmp);
        // The background colour and the single link are both part of the first test: it counts
        // pixels of exactly FF E0 C0 and expects one link, to next.htm.
        tmp.Write("site/home.htm",
                  "<html><head><title>Fixture home</title></head>"
                  "<body bgcolor=\"#FFE0C0\"><p><a href=\"next.htm\">The next page</a></p>"
                  "<p>Some words below the link.</p></body></html>");
        tmp.Write("site/next.htm",
                  "<html><head><title>Fixture next</title></head>"
                  "<body bgcolor=\"#C0E0FF\"><p>The second page.</p></body></html>");
    }

    // A process gets its environment when it is started, so the folders, and anything a caller
    // puts in Env, have to be set before the child starts.
    void Start(THookChild& child)
    {
        child.UseFoldersIn(tmp.Path());
        child.Start(tmp.Host("prog/korvanix"));
    }

    // The page event of that file (its DOS name ends so).
    static auto PageOf(const std::string& suffix)
    {
        // The suffix is captured by copy, because the predicate outlives the argument it was made
        // from. The length test must come before the subtraction: sizes are unsigned, so a name
        // shorter than the suffix would wrap round to a huge position and make compare throw.
        // Suffixes begin with a backslash, so "\HOME.HTM" does not accept "MYHOME.HTM".
        return [suffix](const TFields& f) {
            return f.size() >= 2 && f[1].size() >= suffix.size() &&
                f[1].compare(f[1].size() - suffix.size(), suffix.size(), suffix) == 0;
        };
    }

    // Declines the first-run offer, opens Page and opens Compile Options
    // for the entire site into the folder "out".
    void OpenCompileOptions(THookChild& child, const std::string& page)
    {
        // Set before Start, as the child would not see a later change. The build test relies on it
        // for its "launch" event.
        child.Env["KVX_TEST_HOOK_LAUNCH"] = "report";
        Start(child);
        OpenPageInKorvanix(child, tmp.Host(page));
        // A failed ASSERT inside a helper leaves that helper and not its caller, so the failure
        // has to be asked for here, and again in the tests that call this method.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(child.WaitFor("painted")) << child.Transcript();
        // The output folder is made before the dialog is given its name; the built program is
        // later looked for in it.
        fs::create_directories(tmp.Host("out"));
        ChooseEntireSite(child, tmp.Host("out"));
    }

    // The control's x, y, width and height in its window.
    static QRect ControlRect(THookChild& child, const std::string& name)
    {
        // Field 1 is the control's name and fields 5 to 8 its geometry, so a row needs at least
        // nine fields before f[8] may be read.
        for (const TFields& f : child.Ask("controls", "control"))
            if (f.size() > 8 && f[1] == name)
                return QRect(std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7]), std::stoi(f[8]));
        // This failure does not stop the test, but the null rectangle returned does:
        // QRect::contains is false for a null rectangle, so the caller's ASSERT ends it before a
        // pixel is read.
        ADD_FAILURE() << "no control " << name << "\n" << child.Transcript();
        return {};
    }

    TempFolder tmp;
};

TEST_F(KorvanixEndToEnd, FirstRunReadmeOpenFollowBackAndExit)
{
    THookChild child;
    Start(child);
    auto question = child.WaitFor("box");
    ASSERT_TRUE(question) << child.Transcript();
    EXPECT_EQ(*question,
              (TFields{"box", "box", "Confirmation", "Do You want to add KORVANIX to your start menu?"}));
    child.Send("answer box No");
    auto readme = child.WaitFor("page");
    ASSERT_TRUE(readme) << child.Transcript();
    EXPECT_TRUE(PageOf("\\PROG\\README.HTM")(*readme)) << (*readme)[1];
    EXPECT_EQ((*readme)[2], "Welcome to korvanix");
    ASSERT_TRUE(child.WaitFor("painted", PageOf("\\README.HTM"))) << child.Transcript();
    EXPECT_TRUE(fs::exists(tmp.Host("win/PIXLOADR.DLL")));

    // File > Open of a fixture page.
    child.Send("answer open OK " + tmp.Host("site/home.htm"));
    // The answer is sent ahead of the click, so it is already waiting when the Open dialog asks
    // for a file.
    child.Send("click mnuOpen");
    auto home = child.WaitFor("page", PageOf("\\HOME.HTM"));
    ASSERT_TRUE(home) << child.Transcript();
    EXPECT_EQ((*home)[2], "Fixture home");
    ASSERT_TRUE(child.WaitFor("painted", PageOf("\\HOME.HTM")));

    // A real click on the link the viewer shows.
    std::vector<TFields> links = child.Ask("links", "link");
    ASSERT_EQ(links.size(), 1u) << child.Transcript();
    EXPECT_EQ(links[0][1], "next.htm");
    // Fields 2 and 3 of the link's row are the point to click, so the test needs no knowledge of
    // the page's layout.
    child.Send("click " + links[0][2] + " " + links[0][3]);
    ASSERT_TRUE(child.WaitFor("page", PageOf("\\NEXT.HTM"))) << child.Transcript();
    std::vector<TFields> state = child.Ask("state", "state");
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0][2], "QRV korvanix - Fixture next");
    EXPECT_EQ(state[0][5], "2") << "two pages in the history";
    // Field 6 is the place in the history, counted from the newest page: 0 after following the
    // link, and 1 once Back has returned to the older page.
    EXPECT_EQ(state[0][6], "0");

    child.Send("click btnBack");
    ASSERT_TRUE(child.WaitFor("page", PageOf("\\HOME.HTM"))) << child.Transcript();
    ASSERT_TRUE(child.WaitFor("painted", PageOf("\\HOME.HTM")));
    state = child.Ask("state", "state");
    EXPECT_EQ(state[0][6], "1");

    // The grab shows the page: its background, and the link's blue text.
    const std::string grab = tmp.Host("main.png");
    child.Send("grab " + grab);
    // The file is read after the event has come; loading it earlier could find no picture or half
    // of one.
    ASSERT_TRUE(child.WaitFor("grab")) << child.Transcript();
    const QImage picture(QString::fromStdString(grab));
    ASSERT_FALSE(picture.isNull());
    int background = 0, blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // Each comparison adds 0 or 1. The background must match exactly, while the link's
            // blue is given a range, since the edges of drawn letters can be blended with the
            // background.
            background += p == qRgb(0xFF, 0xE0, 0xC0);
            blue += qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80;
        }
    // The page has to fill more than a third of the window; a picture of 595 by 421 pixels would
    // need more than 83498 matching ones.
    EXPECT_GT(background, picture.width() * picture.height() / 3) << grab;
    EXPECT_GT(blue, 20) << grab;

    // Print into a PDF and a search that finds nothing, answered through the hook.
    child.Send("answer print OK " + tmp.Host("page.pdf"));
    child.Send("click btnPrint");
    child.Send("answer find OK zebra");
    child.Send("answer box OK");
    child.Send("click mnuFind");
    auto notFound = child.WaitFor("box", [](const TFields& f) { return f.size() > 3 && f[1] == "box"; });
    ASSERT_TRUE(notFound) << child.Transcript();
    EXPECT_EQ((*notFound)[3], "'zebra' not found");
    // The reply is not used. Asking makes the test wait until the program has dealt with one more
    // command before the PDF is looked for.
    child.Ask("state", "state");
    EXPECT_TRUE(fs::exists(tmp.Host("page.pdf")));

    child.Send("click mnuExit");
    EXPECT_EQ(child.Wait(), 0) << child.Transcript();
    std::ifstream ini(tmp.Host("prog/KORVANIX.INI"));
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_NE(text.find("Installed=1"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(tmp.Host("win/PIXLOADR.DLL"))) << "the run that wrote it deletes it";

    // The second start asks nothing and shows no page.
    THookChild again;
    Start(again);
    state = again.Ask("state", "state");
    ASSERT_EQ(state.size(), 1u) << again.Transcript();
    EXPECT_EQ(state[0][1], "frmMain");
    EXPECT_EQ(state[0][3], "");
    again.Send("quit");
    EXPECT_EQ(again.Wait(), 0);
    // Searching backwards from position 0 can match at the line's start and nowhere else, so a
    // line that merely contains "box" passes. The check comes after Wait, when the whole run has
    // been collected.
    for (const std::string& line : again.Lines)
        EXPECT_NE(line.rfind("box", 0), 0u) << line;
}

TEST_F(KorvanixEndToEnd, YesAddsTheProgramGroupThenShowsTheReadme)
{
    // A program folder whose name holds a blank, a $ and a %.
    const std::string folder = tmp.Host("my $site 100%");
    fs::create_directories(folder);
    for (const char* name : {"korvanix", "Readme.htm", "readme2.htm", "korvanix.gif"})
        fs::copy_file(tmp.Host("prog") + "/" + name, folder + "/" + name);
    THookChild child;
    // Start would run the copy in "prog", so the steps are written out here for the program in the
    // oddly named folder.
    child.UseFoldersIn(tmp.Path());
    child.Start(folder + "/korvanix");
    ASSERT_TRUE(child.WaitFor("box")) << child.Transcript();
    child.Send("answer box Yes");
    // The wait names its own limit because the program pauses on the way from Yes to the readme.
    ASSERT_TRUE(child.WaitFor("page", PageOf("\\README.HTM"), 20000)) << child.Transcript();
    child.Send("quit");
    EXPECT_EQ(child.Wait(), 0) << child.Transcript();
    EXPECT_TRUE(fs::exists(tmp.Host("data/desktop-directories/Q.R.V.directory")));
    EXPECT_TRUE(fs::exists(tmp.Host("config/menus/applications-merged/Q.R.V.menu")));
    std::ifstream in(tmp.Host("data/applications/Q.R.V-korvanix.desktop"));
    const std::string entry((std::istreambuf_iterator<char>(in)), {});
    // The quotes cover the blank. A desktop entry wants "$" escaped with a backslash inside
    // quotes, and that backslash doubled once more in the file, while "%" is doubled because it
    // starts a field code. So "my $site 100%" must be stored as "my \\$site 100%%".
    EXPECT_NE(entry.find("Exec=\"" + tmp.Host("my \\\\$site 100%%") + "/korvanix\"\n"), std::string::npos)
        << entry;
}

TEST_F(KorvanixEndToEnd, AProgramFolderThatCannotBeEnteredEndsWithAnError)
{
    // Past a short string's 255 characters the folder's name is cut, and
    // the cut name names no folder.
    const std::string deep = tmp.Host(std::string(120, 'a') + "/" + std::string(120, 'b'));
    // The two names and the slash between them make 241 characters, so the path before them must
    // add at least 15 to pass 255. Each name alone stays within the usual limit for one file name.
    fs::create_directories(deep);
    fs::copy_file(tmp.Host("prog/korvanix"), deep + "/korvanix");
    THookChild child;
    child.UseFoldersIn(tmp.Path());
    child.Start(deep + "/korvanix");
    auto box = child.WaitFor("box");
    ASSERT_TRUE(box) << child.Transcript();
    EXPECT_EQ((*box)[1], "box");
    EXPECT_EQ((*box)[3], "Path not found");
    child.Send("answer box OK");
    EXPECT_EQ(child.Wait(10000), 1) << child.Transcript();
    // This holds whether the program stopped before writing the library or removed it again.
    EXPECT_FALSE(fs::exists(tmp.Host("win/PIXLOADR.DLL")));
}

TEST_F(KorvanixEndToEnd, ANineCharacterNameBuildsItsExeThatRuns)
{
    THookChild child;
    OpenCompileOptions(child, "site/home.htm");
    if (HasFatalFailure())
        return;
    // The name typed over "demo".
    child.Send("click edtFileName");
    // End puts the caret behind the last letter, so that the four Backspaces remove exactly
    // "demo".
    child.Send("key End");
    for (int i = 0; i < 4; ++i)
        child.Send("key Backspace");
    for (char c : std::string("ninechars"))
        child.Send(std::string("key ") + c);
    // This answers the "Run your site?" question in advance; it is asked as soon as the build is
    // done.
    child.Send("answer box Yes");
    child.Send("click btnBuild");
    auto done = child.WaitFor("box",
                              [](const TFields& f) { return f.size() > 3 && f[2] == "Compile Results"; });
    ASSERT_TRUE(done) << child.Transcript();
    EXPECT_EQ((*done)[3], "Compiled OK.  Run your site?");
    auto launch = child.WaitFor("launch");
    ASSERT_TRUE(launch) << child.Transcript();
    const std::string exe = tmp.Host("out/NINECHARS.EXE");
    EXPECT_EQ((*launch)[1], exe);
    child.Send("quit");
    EXPECT_EQ(child.Finish(), 0) << child.Transcript();
    ASSERT_TRUE(fs::exists(exe));

    // What the opener was given runs and shows the site.
    THookChild site;
    site.UseFoldersIn(tmp.Path());
    site.Start(exe, {}, tmp.Host("out"));
    auto home = site.WaitFor("page");
    ASSERT_TRUE(home) << site.Transcript();
    EXPECT_EQ((*home)[2], "Fixture home");
    site.Send("key Escape");
    EXPECT_EQ(site.Wait(), 0) << site.Transcript();
}

TEST_F(KorvanixEndToEnd, CompileMessagesOpenAtTheFirstHeadingAndTheStartOfEachLine)
{
    // More messages than the window shows, each wider than it.
    std::string page = "<p>";
    // Counting from 100 to 139 keeps the numbers at three digits, so every name is 106 characters
    // long. At 7 pixels a character that is 742 pixels.
    for (int i = 0; i < 40; ++i)
        page += "<a href=\"missing-" + std::to_string(100 + i) + "-" + std::string(90, 'q') + ".htm\">x</a> ";
    tmp.Write("broken/index.htm", page);
    THookChild child;
    OpenCompileOptions(child, "broken/index.htm");
    if (HasFatalFailure())
        return;
    child.Send("click btnCheck");
    ASSERT_TRUE(child.WaitFor("box", [](const TFields& f) {
        return f.size() > 2 && f[2] == "Compile Messages";
    })) << child.Transcript();
    // The rectangle is in the window's own coordinates and the picture is of that window, so the
    // two can be used together without conversion.
    const QRect memo = ControlRect(child, "MmoList");
    const QImage shot = GrabWindow(child, tmp.Host("messages.png"), "messages");
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.rect().contains(memo)) << memo.x() << "," << memo.y();
    // The text's rows: runs of rows with dark pixels inside the memo's frame.
    const QRect inside = memo.adjusted(3, 3, -20, -20);
    const auto dark = [&shot](int x, int y) { return qGray(shot.pixel(x, y)) < 100; };
    // Both ranges leave out their end, so a single row is asked for as y to y + 1.
    const auto darkIn = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (dark(x, y))
                    return true;
        return false;
    };
    std::vector<std::pair<int, int>> lines;
    // Collects the first two text rows as pairs of first row and row after the last. Dark rows 5
    // to 11 give (5, 12); y is then set to 12, which is known to be blank or past the end, and the
    // loop goes on at 13.
    for (int y = inside.top(); y < inside.bottom() && lines.size() < 2; ++y) {
        if (!darkIn(inside.left(), inside.right(), y, y + 1))
            continue;
        int end = y;
        while (end < inside.bottom() && darkIn(inside.left(), inside.right(), end, end + 1))
            ++end;
        lines.emplace_back(y, end);
        y = end;
    }
    ASSERT_EQ(lines.size(), 2u) << "picture: " << tmp.Host("messages.png");
    // "In <page>:" from the left edge; the message below it after its four
    // blanks (Courier New of 12 pixels: 7 pixels a character).
    const int left = inside.left();
    EXPECT_TRUE(darkIn(left, left + 12, lines[0].first, lines[0].second)) << "the heading's start";
    // Four blanks of 7 pixels are 28; two are given up for a letter that reaches left of its cell,
    // so columns 0 to 25 must be empty and the text must show between 26 and 41. A memo scrolled
    // to the right would have letters in the blank part.
    EXPECT_FALSE(darkIn(left, left + 4 * 7 - 2, lines[1].first, lines[1].second)) << "the four blanks";
    EXPECT_TRUE(darkIn(left + 4 * 7 - 2, left + 6 * 7, lines[1].first, lines[1].second))
        << "the message's start";
    // The message window is closed first, so that "quit" does not meet it still open.
    child.Send("click btnOK");
    child.Send("quit");
    EXPECT_EQ(child.Finish(), 0) << child.Transcript();
}

} // namespace
