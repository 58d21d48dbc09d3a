// The compiler as a user starts it: a copy of the program and its read-me
// pages in a fresh folder, run as a child process with folders of its own
// and driven through its test hook.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "HookChild.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using TFields = THookChild::TFields;

class KorvanixEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path built(KVX_KORVANIX);
        fs::create_directories(tmp.Host("prog"));
        // A copy, not a link: the program folder is where /proc/self/exe leads.
        for (const char* name : {"korvanix", "Readme.htm", "readme2.htm", "korvanix.gif"})
            fs::copy_file(built.parent_path() / name, tmp.Host("prog") + "/" + name);
        tmp.Write("site/home.htm",
                  "<html><head><title>Fixture home</title></head>"
                  "<body bgcolor=\"#FFE0C0\"><p><a href=\"next.htm\">The next page</a></p>"
                  "<p>Some words below the link.</p></body></html>");
        tmp.Write("site/next.htm",
                  "<html><head><title>Fixture next</title></head>"
                  "<body bgcolor=\"#C0E0FF\"><p>The second page.</p></body></html>");
    }

    void Start(THookChild& child)
    {
        child.UseFoldersIn(tmp.Path());
        child.Start(tmp.Host("prog/korvanix"));
    }

    // The page event of that file (its DOS name ends so).
    static auto PageOf(const std::string& suffix)
    {
        return [suffix](const TFields& f) {
            return f.size() >= 2 && f[1].size() >= suffix.size() &&
                f[1].compare(f[1].size() - suffix.size(), suffix.size(), suffix) == 0;
        };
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
    child.Send("click mnuOpen");
    auto home = child.WaitFor("page", PageOf("\\HOME.HTM"));
    ASSERT_TRUE(home) << child.Transcript();
    EXPECT_EQ((*home)[2], "Fixture home");
    ASSERT_TRUE(child.WaitFor("painted", PageOf("\\HOME.HTM")));

    // A real click on the link the viewer shows.
    std::vector<TFields> links = child.Ask("links", "link");
    ASSERT_EQ(links.size(), 1u) << child.Transcript();
    EXPECT_EQ(links[0][1], "next.htm");
    child.Send("click " + links[0][2] + " " + links[0][3]);
    ASSERT_TRUE(child.WaitFor("page", PageOf("\\NEXT.HTM"))) << child.Transcript();
    std::vector<TFields> state = child.Ask("state", "state");
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0][2], "QRV korvanix - Fixture next");
    EXPECT_EQ(state[0][5], "2") << "two pages in the history";
    EXPECT_EQ(state[0][6], "0");

    child.Send("click btnBack");
    ASSERT_TRUE(child.WaitFor("page", PageOf("\\HOME.HTM"))) << child.Transcript();
    ASSERT_TRUE(child.WaitFor("painted", PageOf("\\HOME.HTM")));
    state = child.Ask("state", "state");
    EXPECT_EQ(state[0][6], "1");

    // The grab shows the page: its background, and the link's blue text.
    const std::string grab = tmp.Host("main.png");
    child.Send("grab " + grab);
    ASSERT_TRUE(child.WaitFor("grab")) << child.Transcript();
    const QImage picture(QString::fromStdString(grab));
    ASSERT_FALSE(picture.isNull());
    int background = 0, blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            background += p == qRgb(0xFF, 0xE0, 0xC0);
            blue += qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80;
        }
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
    child.UseFoldersIn(tmp.Path());
    child.Start(folder + "/korvanix");
    ASSERT_TRUE(child.WaitFor("box")) << child.Transcript();
    child.Send("answer box Yes");
    ASSERT_TRUE(child.WaitFor("page", PageOf("\\README.HTM"), 20000)) << child.Transcript();
    child.Send("quit");
    EXPECT_EQ(child.Wait(), 0) << child.Transcript();
    EXPECT_TRUE(fs::exists(tmp.Host("data/desktop-directories/Q.R.V.directory")));
    EXPECT_TRUE(fs::exists(tmp.Host("config/menus/applications-merged/Q.R.V.menu")));
    std::ifstream in(tmp.Host("data/applications/Q.R.V-korvanix.desktop"));
    const std::string entry((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(entry.find("Exec=\"" + tmp.Host("my \\\\$site 100%%") + "/korvanix\"\n"), std::string::npos)
        << entry;
}

TEST_F(KorvanixEndToEnd, AProgramFolderThatCannotBeEnteredEndsWithAnError)
{
    // Past a short string's 255 characters the folder's name is cut, and
    // the cut name names no folder.
    const std::string deep = tmp.Host(std::string(120, 'a') + "/" + std::string(120, 'b'));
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
    EXPECT_FALSE(fs::exists(tmp.Host("win/PIXLOADR.DLL")));
}

} // namespace
