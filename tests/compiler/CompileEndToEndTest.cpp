// The user's whole path as real processes: korvanix opens a home page,
// checks and builds the site through its dialogs, driven through the test
// hook; the site program it wrote then runs as a child of its own and
// shows the site.
#include <QImage>
#include <filesystem>
#include <thread>

#include "DosPath.h"
#include "HookChild.h"
#include "HookPictures.h"
#include "KorvanixCopy.h"
#include "PlaceFile.h"
#include "PrivateMount.h"
#include "SampleBytes.h"
#include "TempFolder.h"
#include "VisualCheck.h"

namespace {

using TFields = THookChild::TFields;

class CompileEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program = CopyKorvanix(Tmp);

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

    void Configure(THookChild& child) { ConfigureBuildChild(child, Tmp.Path()); }

    // Starts korvanix (through the command Wrapper, which gets the program
    // as its last argument), declines the first-run offer and opens Page.
    void StartAndOpen(const std::string& pageHost, std::vector<std::string> wrapper = {})
    {
        Configure(Korvanix);
        if (wrapper.empty()) {
            Korvanix.Start(Program, {}, Tmp.Host("prog"));
        } else {
            const std::string command = wrapper.front();
            wrapper.erase(wrapper.begin());
            wrapper.push_back(Program);
            Korvanix.Start(command, wrapper, Tmp.Host("prog"));
        }
        OpenPageInKorvanix(Korvanix, pageHost);
    }

    // Opens Compile Options, sets the entire site and the output folder,
    // then presses Button ("btnCheck" or "btnBuild").
    void Compile(const std::string& button, bool separate = false)
    {
        StartCompile(Korvanix, Tmp.Host(OutFolder), button, separate);
    }

    static std::string HostToDos(const std::string& host) { return ExpandFileName(HostToDosPath(host)); }

    QImage Grab(THookChild& child, const std::string& name)
    {
        return GrabWindow(child, Tmp.Host(name + ".png"), name);
    }

    static void ExpectPage(THookChild& child, const std::string& file)
    {
        ASSERT_TRUE(child.WaitFor("page", [&](const TFields& f) { return FieldIs(f, 1, file); }))
            << child.Transcript();
        ASSERT_TRUE(child.WaitFor("painted", [&](const TFields& f) { return FieldIs(f, 1, file); }))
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
                                       [](const TFields& f) { return FieldIs(f, 1, "sub/a.htm"); });
        ASSERT_NE(link, links.end()) << site.Transcript();
        site.Send("click " + (*link)[2] + " " + (*link)[3]);
        ExpectPage(site, "SUB\\A.HTM");
        EXPECT_GT(RedPixels(Grab(site, name + "-a")), 50 * 30);
        site.Send("key Escape");
        EXPECT_EQ(site.Wait(), 0) << site.Transcript();
    }

    // A build answered No; the output folder's files afterwards.
    std::vector<std::string> BuildOK(bool separate = false)
    {
        Korvanix.Send("answer box No");
        Compile("btnBuild", separate);
        const auto done = Korvanix.WaitFor("box",
                                           [](const TFields& f) { return FieldIs(f, 2, "Compile Results"); });
        EXPECT_TRUE(done) << Korvanix.Transcript();
        return Tmp.List(OutFolder);
    }
    // A build that ends with the error box whose text holds Part; the
    // compile dialog is then closed.
    void BuildFails(const std::string& part)
    {
        Korvanix.Send("answer box OK");
        Compile("btnBuild");
        const auto box = Korvanix.WaitFor(
            "box", [&](const TFields& f) { return f.size() > 3 && f[3].find(part) != std::string::npos; });
        EXPECT_TRUE(box) << Korvanix.Transcript();
        Korvanix.Send("click BitBtn1");
    }
    std::string Out(const std::string& name) const { return Tmp.Read(OutFolder + "/" + name); }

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
    const auto checked = Korvanix.WaitFor("box",
                                          [](const TFields& f) { return FieldIs(f, 2, "Site Check"); });
    ASSERT_TRUE(checked) << Korvanix.Transcript();
    EXPECT_TRUE(FieldIs(*checked, 3, "Checked OK")) << Korvanix.Transcript();
    EXPECT_FALSE(std::filesystem::exists(Tmp.Host(OutFolder + "/DEMO.EXE")));

    // Build, Yes: the launcher gets the program's exact path.
    Korvanix.Send("answer box Yes");
    Compile("btnBuild");
    const auto done = Korvanix.WaitFor("box",
                                       [](const TFields& f) { return FieldIs(f, 2, "Compile Results"); });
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
    ASSERT_TRUE(Korvanix.WaitFor("box", [](const TFields& f) { return FieldIs(f, 2, "Compile Messages"); }))
        << Korvanix.Transcript();
    const QImage shot = Grab(Korvanix, "messages");
    EXPECT_FALSE(shot.isNull());
    const std::vector<TFields> controls = Korvanix.Ask("controls", "control");
    const auto run = std::find_if(controls.begin(), controls.end(),
                                  [](const TFields& f) { return FieldIs(f, 1, "btnRun"); });
    ASSERT_NE(run, controls.end()) << Korvanix.Transcript();
    EXPECT_EQ((*run)[3], "0") << "Run stays disabled after a check";
    Korvanix.Send("click btnOK");
    Korvanix.Send("quit");
    EXPECT_EQ(Korvanix.Finish(), 0) << Korvanix.Transcript();
}

TEST_F(CompileEndToEnd, AFailedOrCompetingBuildLeavesTheOldOutputAsItWas)
{
    StartAndOpen(Tmp.Host("site/index.htm"));
    const std::vector<std::string> files = BuildOK(true);
    ASSERT_EQ(files, (std::vector<std::string>{".keep", "DEMO.DB", "DEMO.EXE"})) << Korvanix.Transcript();
    const std::string oldDb = Out("DEMO.DB"), oldExe = Out("DEMO.EXE");
    // The next build would store other bytes.
    Tmp.Write("site/sub/a.htm", "<html><body><p>Page A, rewritten</body></html>");

    // Another build holds the output's name: told, with the file's name.
    {
        const auto other = TNameHold::TryHold(HostToDos(Tmp.Host(OutFolder)) + "\\DEMO.EXE");
        ASSERT_NE(other, nullptr);
        BuildFails("DEMO.EXE: in use by another build");
        EXPECT_TRUE(Out("DEMO.DB") == oldDb) << "DEMO.DB changed";
        EXPECT_TRUE(Out("DEMO.EXE") == oldExe) << "DEMO.EXE changed";
        EXPECT_EQ(Tmp.List(OutFolder), files);
    }

    // A folder where the program goes: the old data file stays.
    std::filesystem::remove(Tmp.Host(OutFolder + "/DEMO.EXE"));
    std::filesystem::create_directory(Tmp.Host(OutFolder + "/DEMO.EXE"));
    BuildFails("DEMO.EXE: " + std::string(std::strerror(EISDIR)));
    EXPECT_TRUE(Out("DEMO.DB") == oldDb) << "DEMO.DB changed";
    EXPECT_TRUE(std::filesystem::is_directory(Tmp.Host(OutFolder + "/DEMO.EXE")));
    std::vector<std::string> left = files;
    left.erase(std::find(left.begin(), left.end(), "DEMO.EXE"));
    EXPECT_EQ(Tmp.List(OutFolder), left);

    std::filesystem::remove(Tmp.Host(OutFolder + "/DEMO.EXE"));
    EXPECT_EQ(BuildOK(), files);
    EXPECT_TRUE(Out("DEMO.DB") != oldDb) << "the last build stored the new page";
    Korvanix.Send("quit");
    EXPECT_EQ(Korvanix.Finish(), 0) << Korvanix.Transcript();
}

TEST_F(CompileEndToEnd, AKilledBuildLeavesNoNewFileBehind)
{
    // A site large enough that the build is caught while it writes.
    std::string index = "<html><body>";
    for (int i = 0; i < 60; ++i) {
        const std::string name = "p" + std::to_string(i) + ".gif";
        index += "<img src=\"img/" + name + "\">";
        Tmp.Write("big/img/" + name,
                  SampleBytes(60000, static_cast<uint32_t>(i + 1), TSampleKind::HalfNoise));
    }
    Tmp.Write("big/index.htm", index + "</body></html>");
    StartAndOpen(Tmp.Host("big/index.htm"));
    const std::vector<std::string> files = BuildOK();
    const std::string oldExe = Out("DEMO.EXE");
    ASSERT_FALSE(oldExe.empty());

    Compile("btnBuild");
    // Killed while a file of the output folder is open for writing.
    const std::string folder = Tmp.Host(OutFolder) + "/";
    const std::string fds = "/proc/" + std::to_string(Korvanix.Pid()) + "/fd";
    bool writing = false;
    for (int i = 0; i < 20000 && !writing; ++i) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
            const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
            if (target.rfind(folder, 0) == 0 && target != folder + "DEMO.EXE")
                writing = true;
        }
        if (!writing)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(writing) << Korvanix.Transcript();
    ::kill(Korvanix.Pid(), SIGKILL);
    Korvanix.Wait();
    EXPECT_EQ(Tmp.List(OutFolder), files);
    EXPECT_TRUE(Out("DEMO.EXE") == oldExe) << "DEMO.EXE changed";

    // What a kill leaves where files have private names (no unnamed files
    // there) goes with the next build of that output, which holds its name.
    const TPlaceCalls named = {[](const char*, unsigned) {
                                   errno = EOPNOTSUPP;
                                   return -1;
                               },
                               HostPlaceCalls.Link};
    std::string left;
    {
        TNewFile file(HostToDos(Tmp.Host(OutFolder)) + "\\DEMO.EXE", "~KVX", named);
        left = std::filesystem::path(file.PrivatePath()).filename().string();
    }
    Tmp.Write(OutFolder + "/" + left, "left by a killed build");
    StartAndOpen(Tmp.Host("big/index.htm"));
    EXPECT_EQ(BuildOK(), files);
    Korvanix.Send("quit");
    EXPECT_EQ(Korvanix.Finish(), 0) << Korvanix.Transcript();
}

TEST_F(CompileEndToEnd, AFullDiskNamesTheFileAndTheCause)
{
    // A small memory file system over the output folder, in a mount
    // namespace of korvanix's own.
    if (!PrivateMountsWork())
        GTEST_SKIP() << "no private mounts here";
    const std::string& unshare = UnshareProgram;
    StartAndOpen(Tmp.Host("site/index.htm"),
                 {unshare, "-m", "sh", "-c", "mount -t tmpfs -o size=256k tmpfs \"$0\" && exec \"$1\"",
                  Tmp.Host(OutFolder)});
    BuildFails("DEMO.EXE: " + std::string(std::strerror(ENOSPC)));
    Korvanix.Send("quit");
    EXPECT_EQ(Korvanix.Finish(), 0) << Korvanix.Transcript();
}
