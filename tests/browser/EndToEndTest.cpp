// Site programs run as real child processes through the test hook: a copy
// of the built browser with a site appended, its own Windows, temporary and
// runtime folders, the parent's environment.
#include <QImage>

#include "BrowserTestUtil.h"
#include "HookChild.h"
#include "HookPictures.h"
#include "VisualCheck.h"

namespace {

using TFields = THookChild::TFields;

// Fixture for runs of the whole program. A test writes a site into its own Dir, points a child at
// the folders there, starts it and then talks to it in lines of fields. Files are checked from
// outside, so what a child leaves behind is seen as well.
class EndToEnd : public ::testing::Test {
protected:
    static TSiteContents Site(const TBrowserConfig& options)
    {
        TSiteContents contents;
        // The built browser itself stands in front of the archive, which makes the file a program
        // that can run.
        contents.Front = ReadHostFile(StrippedBrowser());
        contents.Options = options;
        contents.Files = {
            {"INDEX.HTM",
             HtmlPage("Home page",
                      "<h1>Home</h1><p><a href=\"sub/a.htm\">Go to page A</a>"
                      "<p><img src=\"img/red.png\"><p>More text below the picture.")},
            {"SUB/A.HTM", HtmlPage("Page A", "<h1>Page A</h1><p><a href=\"../index.htm\">Back home</a>")},
            {"IMG/RED.PNG", RedPicture()},
        };
        return contents;
    }

    // To be called before Start. Children of one test get the same folders, which the test with
    // two programs relies on.
    void Configure(THookChild& child) { child.UseFoldersIn(Dir.Host()); }

    // Waits for the page event of File and its first paint.
    static void ExpectPage(THookChild& child, const std::string& file, const std::string& title)
    {
        // Field 1 is the page as the archive names it, such as SUB\A.HTM, and field 2 its title.
        // The size is tested before the field is read, since a line may be shorter.
        const auto page = child.WaitFor("page",
                                        [&](const TFields& f) { return f.size() > 1 && f[1] == file; });
        // A failed assertion leaves only this helper; the transcript is printed so that the
        // child's side can be read.
        ASSERT_TRUE(page) << child.Transcript();
        ASSERT_GE(page->size(), 3u);
        EXPECT_EQ((*page)[2], title);
        // The page event alone doesn't mean that anything is on the screen. A grab taken after
        // this wait shows the page.
        ASSERT_TRUE(child.WaitFor("painted", [&](const TFields& f) { return f.size() > 1 && f[1] == file; }))
            << child.Transcript();
    }
    static TFields State(THookChild& child)
    {
        const std::vector<TFields> s = child.Ask("state", "state");
        // No answer gives an empty list, so the size has to be checked before a field is read.
        return s.empty() ? TFields() : s[0];
    }
    // The control line of Name.
    static TFields Control(THookChild& child, const std::string& name)
    {
        // Takes the first line with this name; a control that isn't listed gives an empty list,
        // not a failure.
        for (const TFields& f : child.Ask("controls", "control"))
            if (f.size() > 1 && f[1] == name)
                return f;
        return {};
    }
    QImage Grab(THookChild& child, const std::string& name)
    {
        // The picture is written into Dir under the given name, so each grab of a test gets a name
        // of its own.
        return GrabWindow(child, Dir.Host(name + ".png"), name);
    }

    TempFolder Dir;
};

} // namespace

TEST_F(EndToEnd, ASiteProgramShowsItsPagesAndPicturesAndCleansUp)
{
    const TSiteProgram site = WriteSiteProgram(Dir, "MYSITE.EXE", Site(AllOptions()));
    THookChild child;
    Configure(child);
    child.Start(site.ExeHost, {}, site.Folder);
    ExpectPage(child, "INDEX.HTM", "Home page");

    TFields state = State(child);
    // Fields up to index 10 are read below, which takes eleven.
    ASSERT_GE(state.size(), 11u) << child.Transcript();
    EXPECT_EQ(state[1], "frmMain");
    EXPECT_EQ(state[2], "QRV Browser - Home page");
    EXPECT_EQ(state[3], "INDEX.HTM");
    EXPECT_EQ(state[5], "1");
    EXPECT_EQ(state[8], "maximized");
    EXPECT_EQ(state[9], "1");
    EXPECT_EQ(state[10], "1");
    EXPECT_TRUE(Dir.Exists("win/PIXLOADR.DLL")) << "written while it runs";
    // Compared byte for byte with the built library, so a file cut short or badly expanded would
    // show.
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), ReadHostFile(BuiltLibraryPath()));

    // The picture by its pixels.
    const QImage home = Grab(child, "home");
    EXPECT_GT(RedPixels(home), 50 * 30);

    // A real click on the link.
    std::vector<TFields> links = child.Ask("links", "link");
    // Field 1 of a link line is its target as written in the page; fields 2 and 3 are passed on as
    // the place to click.
    const auto link = std::find_if(links.begin(), links.end(),
                                   [](const TFields& f) { return f[1] == "sub/a.htm"; });
    ASSERT_NE(link, links.end()) << child.Transcript();
    child.Send("click " + (*link)[2] + " " + (*link)[3]);
    ExpectPage(child, "SUB\\A.HTM", "Page A");
    EXPECT_EQ(State(child)[2], "QRV Browser - Page A");

    child.Send("click btnBack");
    ExpectPage(child, "INDEX.HTM", "Home page");
    state = State(child);
    // Back moves within the two entries without adding one. Field 6 is then 1, the same as
    // GetHistoryCurrent after one step back in the navigation tests.
    EXPECT_EQ(state[5], "2");
    EXPECT_EQ(state[6], "1");
    child.Send("click btnForward");
    ExpectPage(child, "SUB\\A.HTM", "Page A");
    child.Send("click btnHome");
    ExpectPage(child, "INDEX.HTM", "Home page");
    // Home is a navigation of its own: from SUB\A.HTM, the newest of two entries, it adds a third.
    EXPECT_EQ(State(child)[5], "3");
    child.Send("click btnRefresh");
    ExpectPage(child, "INDEX.HTM", "Home page");
    state = State(child);
    EXPECT_EQ(state[5], "3") << "Refresh records nothing";
    EXPECT_GT(RedPixels(Grab(child, "refreshed")), 50 * 30);

    child.Send("key Escape");
    // The child must have ended before the folders are looked at, because the library and the
    // temporary files go away as it closes.
    EXPECT_EQ(child.Wait(), 0) << child.Transcript();
    EXPECT_FALSE(Dir.Exists("win/PIXLOADR.DLL")) << "removed by the run that wrote it";
    EXPECT_TRUE(Dir.List("tmp").empty()) << testing::PrintToString(Dir.List("tmp"));
}

TEST_F(EndToEnd, TheRecordsWindowOptionsWithADataFileBeside)
{
    // All options but the Font button stay at their defaults, and the checks below show what that
    // gives: a normal, frameless window without a menu bar.
    TBrowserConfig options;
    options.FontButton = true;
    TSiteContents contents = Site(options);
    // Puts the site in a data file of its own beside the program, MYSITE.DB, instead of behind it.
    contents.Separate = true;
    const TSiteProgram site = WriteSiteProgram(Dir, "MYSITE.EXE", contents);
    ASSERT_TRUE(Dir.Exists("out/MYSITE.DB"));
    THookChild child;
    Configure(child);
    child.Start(site.ExeHost, {}, site.Folder);
    ExpectPage(child, "INDEX.HTM", "Home page");
    const TFields state = State(child);
    ASSERT_GE(state.size(), 11u) << child.Transcript();
    EXPECT_EQ(state[8], "normal");
    EXPECT_EQ(state[9], "0") << "frameless";
    EXPECT_EQ(state[10], "0") << "no menu bar";
    const TFields font = Control(child, "btnFont");
    ASSERT_GE(font.size(), 9u) << child.Transcript();
    // Field 2 is 1 for the button that was switched on and 0 for Back, which was not.
    EXPECT_EQ(font[2], "1");
    const TFields back = Control(child, "btnBack");
    ASSERT_GE(back.size(), 3u);
    EXPECT_EQ(back[2], "0");
    const TFields panel = Control(child, "pnlButtons");
    ASSERT_GE(panel.size(), 9u);
    // The difference of the two x values gives the button's place in the panel wherever the window
    // stands.
    EXPECT_EQ(std::stoi(font[5]) - std::stoi(panel[5]), 2) << "Font at x = 2";
    EXPECT_GT(RedPixels(Grab(child, "options")), 50 * 30);
    child.Send("key Escape");
    EXPECT_EQ(child.Wait(), 0) << child.Transcript();
    EXPECT_TRUE(Dir.List("tmp").empty());
    EXPECT_TRUE(Dir.List("win").empty());
}

TEST_F(EndToEnd, TwoProgramsStartedAtOnceBothShowTheirPictures)
{
    // Each program has a folder of its own, but both use the same Windows and temporary folders,
    // so they meet over the library and the temporary names.
    const TSiteProgram one = WriteSiteProgram(Dir, "ONE.EXE", Site(AllOptions()), "one", "site1");
    const TSiteProgram two = WriteSiteProgram(Dir, "TWO.EXE", Site(AllOptions()), "two", "site2");
    THookChild a, b;
    Configure(a);
    Configure(b);
    // Both are started before either is waited for, so that their starts overlap.
    a.Start(one.ExeHost, {}, one.Folder);
    b.Start(two.ExeHost, {}, two.Folder);
    ExpectPage(a, "INDEX.HTM", "Home page");
    ExpectPage(b, "INDEX.HTM", "Home page");
    EXPECT_GT(RedPixels(Grab(a, "one")), 50 * 30);
    EXPECT_GT(RedPixels(Grab(b, "two")), 50 * 30);
    a.Send("key Escape");
    b.Send("key Escape");
    EXPECT_EQ(a.Wait(), 0) << a.Transcript();
    EXPECT_EQ(b.Wait(), 0) << b.Transcript();
    // Checked after both have ended, since either may be the one that wrote the library.
    EXPECT_TRUE(Dir.List("win").empty()) << "the one that wrote it removed it";
    EXPECT_TRUE(Dir.List("tmp").empty());
}

TEST_F(EndToEnd, ADamagedTailSaysSoAndTheEmptyWindowEndsWithEsc)
{
    const TSiteProgram site = WriteSiteProgram(Dir, "MYSITE.EXE", Site(AllOptions()));
    std::string bytes = ReadHostFile(site.ExeHost);
    // Adding 1 always changes the byte, even 255, which wraps to 0. The length stays the same, and
    // just one of the two offsets the browser compares is altered.
    bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] + 1);
    Dir.Write("out/MYSITE.EXE", bytes);
    THookChild child;
    Configure(child);
    child.Start(site.ExeHost, {}, site.Folder);
    const auto box = child.WaitFor("box");
    ASSERT_TRUE(box) << child.Transcript();
    ASSERT_GE(box->size(), 4u);
    // rfind from position 0 tests whether the text begins this way; what follows is left open. The
    // path is expected in its DOS form, not as the host writes it.
    EXPECT_EQ((*box)[3].rfind(
                  HostToDosPath(site.ExeHost) + " holds no site: The two configuration offsets differ", 0),
              0u)
        << (*box)[3];
    // The box is answered before the empty window is grabbed. A single red pixel there would mean
    // that the page had been opened after all.
    child.Send("answer box OK");
    const QImage empty = Grab(child, "damaged");
    EXPECT_EQ(RedPixels(empty), 0);
    child.Send("key Escape");
    EXPECT_EQ(child.Wait(), 0) << child.Transcript();
    EXPECT_TRUE(Dir.List("win").empty()) << "no library written";
    EXPECT_TRUE(Dir.List("tmp").empty()) << testing::PrintToString(Dir.List("tmp"));
    // Counts over all lines of the run, after its end, so a second message while closing would be
    // found too.
    EXPECT_EQ(std::count_if(child.Lines.begin(), child.Lines.end(),
                            [](const std::string& l) { return l.rfind("box", 0) == 0; }),
              1);
}
