/*
 * Checks how the program's folders and file names follow from its own path, which file types count
 * as site files, and how a command line becomes a launch. ComputeProgramPaths fills global
 * variables that the other calls then use, so each test that depends on them calls it first.
 * RunCommand is observed through a recording launcher, and so nothing is really started. The
 * globals, working folder and reported version are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AppPaths.h"
#include "DosPath.h"
#include "RecordingLauncher.h"
#include "SysUtils.h"
#include "TempFolder.h"
#include "WinApi.h"

namespace {

// A program folder with the help program and a folder whose name has a blank.
class RunCommandTest : public ::testing::Test {
protected:
    // The files get execute permission so that they count as programs. The working folder is put
    // outside the program folder, which lets the tests see RunCommand move it.
    void SetUp() override
    {
        for (const char* program : {"prog/KVX_HELP.EXE", "prog/my site/SITE.EXE", "prog/Help Me.EXE"}) {
            tmp.Write(program, "");
            std::filesystem::permissions(tmp.Host(program), std::filesystem::perms::owner_all);
        }
        tmp.Write("elsewhere/x", "");
        ComputeProgramPaths(tmp.Dos("prog/KORVANIX.EXE"));
        ASSERT_TRUE(SetCurrentDir(tmp.Dos("elsewhere")));
    }

    TempFolder tmp;
    TRecordingLauncher launcher;
};

} // namespace

TEST(IsSiteFileType, ExtensionsCutToFourCharacters)
{
    const struct {
        const char* name;
        bool want;
    } cases[] = {
        // clang-format off
        {"C:\\SITE\\INDEX.HTML", true}, {"index.htm", true},   {"PIC.JPEG", true},
        {"a.png", true},                {"A.BMP", true},       {"b.gif", true},
        {"c.jpg", true},                {"d.JPE", true},       {"PAGE.HTM#TOP", true},
        {"PAGE.HTMX", true},            {"NOTES.TXT", false},  {"SOUND.WAV", false},
        {"README", false},              {"A.HTM\\B", false},   {"C:\\DIR.HTM\\FILE", false},
        {"", false},                    {".HTM", true},        {"X.HT", false},
        {"X.H", false},                 {"SUB.GIF/PAGE", false},
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSiteFileType(c.name), c.want) << c.name;
}

TEST(AppPaths, GlobalsFromAProgramPath)
{
    TempFolder tmp;
    const char* set = std::getenv("QRV_WINDOWS_DIR");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string before = set ? set : "";
    setenv("QRV_WINDOWS_DIR", tmp.Host("win").c_str(), 1);
    // The path need not exist. It comes out in upper case, and the INI file takes the program's
    // name with the extension replaced.
    ComputeProgramPaths("c:\\Tools\\Site Kit\\korvanix.exe");
    EXPECT_EQ(ProgramDir, "C:\\TOOLS\\SITE KIT\\");
    EXPECT_EQ(CustomBrowserPath, "C:\\TOOLS\\SITE KIT\\BROWSER\\BROWSER.EXE");
    EXPECT_EQ(IniFileName, "C:\\TOOLS\\SITE KIT\\KORVANIX.INI");
    EXPECT_TRUE(SameText(WindowsDir, HostToDosPath(tmp.Host("win")) + "\\")) << WindowsDir;

    // A program in a drive's root, named relative to the working folder.
    ASSERT_TRUE(SetCurrentDir("C:\\"));
    // The bare name is completed from the working folder, and the root's backslash is not doubled.
    ComputeProgramPaths("Prog.Exe");
    EXPECT_EQ(ProgramDir, "C:\\");
    EXPECT_EQ(IniFileName, "C:\\PROG.INI");
    setenv("QRV_WINDOWS_DIR", before.c_str(), 1);
}

TEST(AppPaths, Win31FlagFollowsTheMinorVersion)
{
    const struct {
        uint8_t major, minor;
        bool want;
    } cases[] = {{3, 10, true}, {3, 11, true}, {3, 95, false}, {3, 0, false}, {4, 0, false}};
    for (const auto& c : cases) {
        SetReportedWindowsVersion(c.major, c.minor);
        // The flag is worked out together with the paths, so the version has to be set before this
        // call.
        ComputeProgramPaths("C:\\K.EXE");
        EXPECT_EQ(IsWin31, c.want) << int(c.major) << "." << int(c.minor);
    }
    SetReportedWindowsVersion(3, 95);
}

TEST(AppPaths, ChDirToProgramFolder)
{
    TempFolder tmp;
    tmp.Write("Prog Dir/K.EXE", "");
    ComputeProgramPaths(tmp.Dos("Prog Dir/K.EXE"));
    ChDirToProgramFolder();
    EXPECT_TRUE(SameText(GetCurrentDir(), tmp.Dos("Prog Dir")));

    // Computing paths for a missing folder does not fail; only changing to it does.
    ComputeProgramPaths(tmp.Dos("gone/K.EXE"));
    EXPECT_THROW(ChDirToProgramFolder(), EInOutError);
}

TEST_F(RunCommandTest, SplitsAtTheFirstBlankUnlessTheWholeLineIsAFile)
{
    // Parameters are cut to 250 characters, so of these 300 the program receives the first 250.
    const std::string longParams(300, 'p');
    const struct {
        std::string cmdLine;
        std::string program; // host path relative to the temporary folder
        std::vector<std::string> args;
    } cases[] = {
        {"KVX_HELP.EXE", "prog/KVX_HELP.EXE", {}},
        {"KVX_HELP.EXE -k topic", "prog/KVX_HELP.EXE", {"-k", "topic"}},
        {tmp.Dos("prog/my site/SITE.EXE"), "prog/my site/SITE.EXE", {}},
        // Relative to the program folder, not to the working folder before.
        {"Help Me.EXE", "prog/Help Me.EXE", {}},
        {"KVX_HELP.EXE " + longParams, "prog/KVX_HELP.EXE", {longParams.substr(0, 250)}},
    };
    for (const auto& c : cases) {
        launcher.Starts.clear();
        // The case before left the program folder as the working folder, so it is moved away again
        // to make the check at the end of the loop mean something.
        ASSERT_TRUE(SetCurrentDir(tmp.Dos("elsewhere")));
        EXPECT_TRUE(RunCommand(c.cmdLine, SW_SHOWNORMAL)) << c.cmdLine;
        ASSERT_EQ(launcher.Starts.size(), 1u) << c.cmdLine;
        const TLaunchRequest& r = launcher.Starts[0];
        EXPECT_EQ(r.Program, tmp.Host(c.program)) << c.cmdLine;
        EXPECT_EQ(r.Arguments, c.args) << c.cmdLine;
        // The program folder became the working folder before the start.
        EXPECT_EQ(r.WorkingFolder, tmp.Host("prog")) << c.cmdLine;
        EXPECT_TRUE(SameText(GetCurrentDir(), tmp.Dos("prog")));
    }
}

TEST_F(RunCommandTest, APathWithABlankThatDoesNotExistIsSplit)
{
    // "C:\...\my" is the program part; the shell finds no such file.
    EXPECT_FALSE(RunCommand(tmp.Dos("prog/my site/OTHER.EXE"), SW_SHOWNORMAL));
    EXPECT_TRUE(launcher.Starts.empty());
}

TEST_F(RunCommandTest, ResultFollowsTheShell)
{
    // The border lies at 32: SE_ERR_NOASSOC is 31 and counts as failure, while 32 itself is a
    // success.
    launcher.Result = SE_ERR_NOASSOC;
    EXPECT_FALSE(RunCommand("KVX_HELP.EXE", SW_SHOWNORMAL));
    launcher.Result = 32;
    EXPECT_TRUE(RunCommand("KVX_HELP.EXE", SW_SHOWNORMAL));

    launcher.Starts.clear();
    // An empty command line fails without reaching the launcher.
    EXPECT_FALSE(RunCommand("", SW_SHOWNORMAL));
    EXPECT_TRUE(launcher.Starts.empty());

    // A program folder that has gone is a failed start, not an exception.
    ComputeProgramPaths(tmp.Dos("gone/KORVANIX.EXE"));
    launcher.Starts.clear();
    EXPECT_FALSE(RunCommand("KVX_HELP.EXE", SW_SHOWNORMAL));
    EXPECT_TRUE(launcher.Starts.empty());
}
