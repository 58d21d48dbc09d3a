// The user's whole path as real processes: korvanix opens a home page,
// checks and builds the site through its dialogs, driven through the test
// hook; the site program it wrote then runs as a child of its own and
// shows the site.
#include <QImage>
#include <filesystem>

#include "DosPath.h"
#include "HookChild.h"
#include "HookPictures.h"
#include "TempFolder.h"
#include "VisualCheck.h"

namespace {

using TFields = THookChild::TFields;

bool Is(const TFields& f, std::size_t i, const std::string& value)
{
    return f.size() > i && f[i] == value;
}

class CompileEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // A copy of the program and its folder: the program folder (and
        // its settings file) is the one the running file lies in.
        const fs::path built = fs::path(KVX_KORVANIX).parent_path();
        Tmp.Write("prog/.keep", "");
        for (const auto& e : fs::directory_iterator(built)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() &&
                (name == "korvanix" || name.ends_with(".htm") || name.ends_with(".gif")))
                fs::copy_file(e.path(), Tmp.Host("prog/" + name));
        }
        Program = Tmp.Host("prog/korvanix");

        Tmp.Write("site/index.htm",
                  "<html><head><title>Home page</title></head><body><h1>Home</h1>"
                  "<p><a href=\"sub/a.htm\">Go to page A</a><p><img src=\"img/red.png\">"
                  "<p>More text below the picture.</body></html>");
        Tmp.Write("site/sub/a.htm",
                  "<html><head><title>Page A</title></head><body><h1>Page A</h1>"
                  "<p><a href=\"../index.htm\">Back home</a><p><img src=\"../img/red.png\">"
                  "</body></html>");
        Tmp.Write("site/img/red.png", RedPicture());
        Tmp.Write("broken/index.htm", "<p><a href=\"gone.htm\">gone</a>");
        Tmp.Write(OutFolder + "/.keep", "");
    }

    void Configure(THookChild& child)
    {
        child.UseFoldersIn(Tmp.Path());
        // The parent's platform (offscreen under ctest, or a display).
        if (const char* platform = std::getenv("QT_QPA_PLATFORM"))
            child.Env["QT_QPA_PLATFORM"] = platform;
        child.Env["KVX_TEST_HOOK_LAUNCH"] = "report";
        child.TimeLimitMs = 60000;
    }

    // Starts korvanix, declines the first-run offer and opens Page.
    void StartAndOpen(const std::string& pageHost)
    {
        Configure(Korvanix);
        Korvanix.Start(Program, {}, Tmp.Host("prog"));
        Korvanix.Send("answer box No");
        ASSERT_TRUE(Korvanix.WaitFor("page")) << Korvanix.Transcript();
        Korvanix.Send("answer open OK " + pageHost);
        Korvanix.Send("click mnuOpen");
        ASSERT_TRUE(Korvanix.WaitFor("page", [&](const TFields& f) { return Is(f, 1, HostToDos(pageHost)); }))
            << Korvanix.Transcript();
    }

    // Opens Compile Options, sets the entire site and the output folder,
    // then presses Button ("btnCheck" or "btnBuild").
    void Compile(const std::string& button, bool separate = false)
    {
        Korvanix.Send("click btnCompile");
        ASSERT_TRUE(Korvanix.WaitFor("box", [](const TFields& f) { return Is(f, 2, "Compile Options"); }))
            << Korvanix.Transcript();
        Korvanix.Send("click rbEntireSite");
        if (separate)
            Korvanix.Send("click chkSeperate");
        Korvanix.Send("answer folder OK " + Tmp.Host(OutFolder));
        Korvanix.Send("click btnBrowse");
        ASSERT_TRUE(Korvanix.WaitFor("box", [](const TFields& f) { return Is(f, 1, "folder"); }))
            << Korvanix.Transcript();
        Korvanix.Send("click " + button);
        ASSERT_TRUE(Korvanix.WaitFor("box", [](const TFields& f) { return Is(f, 2, "Compiling..."); }))
            << Korvanix.Transcript();
    }

    static std::string HostToDos(const std::string& host) { return ExpandFileName(HostToDosPath(host)); }

    QImage Grab(THookChild& child, const std::string& name)
    {
        return GrabWindow(child, Tmp.Host(name + ".png"), name);
    }

    static void ExpectPage(THookChild& child, const std::string& file)
    {
        ASSERT_TRUE(child.WaitFor("page", [&](const TFields& f) { return Is(f, 1, file); }))
            << child.Transcript();
        ASSERT_TRUE(child.WaitFor("painted", [&](const TFields& f) { return Is(f, 1, file); }))
            << child.Transcript();
    }

    // The site program as a child: start page, a link clicked, the picture
    // by its pixels, Esc.
    void RunSiteProgram(const std::string& exeHost, const std::string& name)
    {
        THookChild site;
        Configure(site);
        site.Start(exeHost, {}, Tmp.Host(OutFolder));
        ExpectPage(site, "INDEX.HTM");
        EXPECT_GT(RedPixels(Grab(site, name + "-home")), 50 * 30);
        const std::vector<TFields> links = site.Ask("links", "link");
        const auto link = std::find_if(links.begin(), links.end(),
                                       [](const TFields& f) { return Is(f, 1, "sub/a.htm"); });
        ASSERT_NE(link, links.end()) << site.Transcript();
        site.Send("click " + (*link)[2] + " " + (*link)[3]);
        ExpectPage(site, "SUB\\A.HTM");
        EXPECT_GT(RedPixels(Grab(site, name + "-a")), 50 * 30);
        site.Send("key Escape");
        EXPECT_EQ(site.Wait(), 0) << site.Transcript();
    }

    TempFolder Tmp;
    const std::string OutFolder = "out dir $x";
    std::string Program;
    THookChild Korvanix;
};

} // namespace

TEST_F(CompileEndToEnd, CheckBuildRunAndTheBuiltProgramShowsItsSite)
{
    StartAndOpen(Tmp.Host("site/index.htm"));

    // Check: nothing written, "Checked OK".
    Korvanix.Send("answer box OK");
    Compile("btnCheck");
    const auto checked = Korvanix.WaitFor("box", [](const TFields& f) { return Is(f, 2, "Site Check"); });
    ASSERT_TRUE(checked) << Korvanix.Transcript();
    EXPECT_TRUE(Is(*checked, 3, "Checked OK")) << Korvanix.Transcript();
    EXPECT_FALSE(std::filesystem::exists(Tmp.Host(OutFolder + "/DEMO.EXE")));

    // Build, Yes: the launcher gets the program's exact path.
    Korvanix.Send("answer box Yes");
    Compile("btnBuild");
    const auto done = Korvanix.WaitFor("box", [](const TFields& f) { return Is(f, 2, "Compile Results"); });
    ASSERT_TRUE(done) << Korvanix.Transcript();
    EXPECT_EQ((*done)[3], "Compiled OK.  Run your site?");
    const auto launch = Korvanix.WaitFor("launch");
    ASSERT_TRUE(launch) << Korvanix.Transcript();
    const std::string exe = Tmp.Host(OutFolder + "/DEMO.EXE");
    EXPECT_EQ((*launch)[1], exe);
    EXPECT_EQ(launch->size(), 2u);
    RunSiteProgram(exe, "inside");

    // Again with a separate data file, over the program while it runs: the
    // running one keeps its file, the new one takes the name.
    THookChild running;
    Configure(running);
    running.Start(exe, {}, Tmp.Host(OutFolder));
    ExpectPage(running, "INDEX.HTM");
    Korvanix.Send("answer box Yes");
    Compile("btnBuild", true);
    ASSERT_TRUE(Korvanix.WaitFor("launch")) << Korvanix.Transcript();
    EXPECT_TRUE(std::filesystem::exists(Tmp.Host(OutFolder + "/DEMO.DB")));
    running.Send("key Escape");
    EXPECT_EQ(running.Wait(), 0) << running.Transcript();
    RunSiteProgram(exe, "separate");

    Korvanix.Send("quit");
    EXPECT_EQ(Korvanix.Finish(), 0) << Korvanix.Transcript();
}

TEST_F(CompileEndToEnd, CheckOfASiteWithAMissingPageShowsTheMessages)
{
    StartAndOpen(Tmp.Host("broken/index.htm"));
    Compile("btnCheck");
    ASSERT_TRUE(Korvanix.WaitFor("box", [](const TFields& f) { return Is(f, 2, "Compile Messages"); }))
        << Korvanix.Transcript();
    const QImage shot = Grab(Korvanix, "messages");
    EXPECT_FALSE(shot.isNull());
    const std::vector<TFields> controls = Korvanix.Ask("controls", "control");
    const auto run = std::find_if(controls.begin(), controls.end(),
                                  [](const TFields& f) { return Is(f, 1, "btnRun"); });
    ASSERT_NE(run, controls.end()) << Korvanix.Transcript();
    EXPECT_EQ((*run)[3], "0") << "Run stays disabled after a check";
    Korvanix.Send("click btnOK");
    Korvanix.Send("quit");
    EXPECT_EQ(Korvanix.Finish(), 0) << Korvanix.Transcript();
}
