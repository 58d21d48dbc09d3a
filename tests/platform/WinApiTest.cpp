/*
 * Exercises the Windows-style calls on a POSIX host: version and folder queries, temporary files,
 * library loading, program launching and exit work. Tests that need files build a real temporary
 * folder, name it to the calls by DOS path and check the outcome through the host path. TEnvFor
 * objects set or unset the environment variables a case depends on. Launches are captured by a
 * recording launcher, except in one test that starts a real program. The working folder, reported
 * version and launcher are process-wide, and tests that move the working folder put it back at
 * their end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "EnvFor.h"
#include "RecordingLauncher.h"
#include "SysUtils.h"
#include "TempFolder.h"
#include "WinApi.h"

namespace fs = std::filesystem;

namespace {

// The test's temporary folder by host path and by DOS path in its own case.
struct TempDir {
    TempFolder Folder;
    // Members are initialised in the order they are declared, so Folder has to come first: Path is
    // taken from it, and Dos is converted from Path.
    std::string Path{Folder.Path()};
    std::string Dos{HostToDosPath(Path)};
};

} // namespace

TEST(Kernel, TickCountAdvances)
{
    uint32_t a = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    uint32_t b = GetTickCount();
    // Unsigned subtraction gives the right elapsed time even if the counter wraps between the two
    // reads. The lower bound allows the 30 ms sleep to read up to 5 ms short, and the wide upper
    // bound tolerates a busy machine.
    EXPECT_GE(b - a, 25u);
    EXPECT_LT(b - a, 5000u);
}

TEST(Kernel, VersionIsLaterThan31UnlessAsked)
{
    // The low byte is the major version and the byte above it the minor one, so 3.10 reads as
    // 0x0A03: 10 is 0x0A in the high byte, 3 in the low.
    auto minor = [] { return (GetVersion() >> 8) & 0xFF; };
    EXPECT_EQ(GetVersion() & 0xFF, 3u);
    // These look at the version before this test overrides it, so they must stay ahead of
    // SetReportedWindowsVersion.
    EXPECT_NE(minor(), 10u);
    EXPECT_NE(minor(), 11u);
    SetReportedWindowsVersion(3, 10);
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x0A03u);
    SetReportedWindowsVersion(3, 95);
    EXPECT_EQ(minor(), 95u);
}

TEST(Kernel, WindowsFolderFromTheEnvironment)
{
    TempDir t;
    {
        // The value ends in a slash and names a folder that does not exist yet. The query has to
        // drop the slash and create the folder.
        TEnvFor w("QRV_WINDOWS_DIR", t.Path + "/Win/");
        EXPECT_EQ(GetWindowsDirectory(), t.Dos + "\\Win");
        EXPECT_TRUE(fs::is_directory(t.Path + "/Win"));
        char small[4];
        // A buffer that is too small yields the size needed with the terminating null, hence the +
        // 1. A large enough one yields the length without it.
        EXPECT_EQ(GetWindowsDirectory(small, sizeof small), (t.Dos + "\\Win").size() + 1);
        char buf[260];
        EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), (t.Dos + "\\Win").size());
        EXPECT_EQ(std::string(buf), t.Dos + "\\Win");
    }
    {
        TEnvFor w("QRV_WINDOWS_DIR", std::nullopt);
        TEnvFor x("XDG_DATA_HOME", t.Path + "/data");
        EXPECT_EQ(GetWindowsDirectory(), t.Dos + "\\data\\QRV");
        // With both variables unset, HOME is the base and .local/share comes between it and the
        // QRV folder.
        TEnvFor y("XDG_DATA_HOME", std::nullopt);
        TEnvFor h("HOME", t.Path);
        EXPECT_EQ(GetWindowsDirectory(), t.Dos + "\\.local\\share\\QRV");
        EXPECT_TRUE(fs::is_directory(t.Path + "/.local/share/QRV"));
    }
}

TEST(Kernel, TempFilesAreNewAndPrivate)
{
    TempDir t;
    TEnvFor tmp("TMPDIR", t.Path);
    // Only the first three characters of a prefix are used, so "QRVX" and "QRV" both lead to names
    // that begin with QRV.
    std::string a = GetTempFileName("QRVX");
    std::string b = GetTempFileName("QRV");
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        EXPECT_EQ(name.substr(0, t.Dos.size()), t.Dos) << name;
        std::string file = ExtractFileName(name);
        // Eleven characters are 3 of prefix, 4 that tell the files apart and 4 of ".TMP".
        EXPECT_EQ(file.size(), 11u) << file;
        EXPECT_EQ(file.substr(0, 3), "QRV");
        EXPECT_EQ(ExtractFileExt(file), ".TMP");
        EXPECT_TRUE(FileExists(name));
        EXPECT_EQ(fs::file_size(HostPathOf(name)), 0u);
    }
    struct stat st {};
    std::string folder = HostPathOf(ExtractFileDir(a));
    // lstat does not follow symbolic links, so S_ISDIR holds only for a real directory, not for a
    // link to one. Mode 0700 keeps group and others out.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ExtractFileDir(a), ExtractFileDir(b));
    DeleteFile(a);
    DeleteFile(b);

    // A TMPDIR that does not exist is an error; the folder is neither created nor replaced by
    // another.
    TEnvFor bad("TMPDIR", t.Path + "/missing");
    EXPECT_THROW(GetTempFileName("QRV"), EInOutError);
}

TEST(Libraries, LoadedFromTheWindowsFolderOnly)
{
    TempDir t;
    TEnvFor w("QRV_WINDOWS_DIR", t.Path + "/win");
    // Called for its side effect of creating the win folder, since copy_file does not make missing
    // parent folders.
    GetWindowsDirectory();
    Dl_info info{};
    // dladdr names the shared library that holds cos, which gives the test a real loadable file to
    // copy. The inner cast picks the double overload of std::cos.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &info), 0);
    fs::copy_file(info.dli_fname, t.Path + "/win/MathLib.dll");
    fs::create_directory(t.Path + "/work");
    fs::copy_file(info.dli_fname, t.Path + "/work/ONLYHERE.DLL");
    std::ofstream(t.Path + "/win/BROKEN.DLL") << "not a library";

    std::string saved = GetCurrentDir();
    ChDir(t.Dos + "\\work");
    HINSTANCE h = LoadLibrary("MATHLIB.DLL");
    // A handle of 32 or more means success and smaller values are error codes. The failures below
    // use 2 for a file not found and 11 for a file that is no valid library.
    ASSERT_GE(h, 32u);
    auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(h, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(h, "no_such_symbol"), nullptr);
    FreeLibrary(h);
    h = LoadLibrary("mathlib"); // ".DLL" added
    EXPECT_GE(h, 32u);
    FreeLibrary(h);

    struct Case {
        std::string name;
        HINSTANCE result;
    };
    const Case failures[] = {
        {"ONLYHERE.DLL", 2}, // the working folder is not searched
        {"MISSING.DLL", 2},
        {"BROKEN.DLL", 11},
    };
    for (const Case& c : failures)
        EXPECT_EQ(LoadLibrary(c.name), c.result) << c.name;
    // A name with a path is taken from that path, so the library that the bare name could not find
    // now loads, whatever the case of its name.
    HINSTANCE byPath = LoadLibrary(t.Dos + "\\work\\onlyhere.dll");
    EXPECT_GE(byPath, 32u);
    FreeLibrary(byPath);
    // An error code passed on as if it were a handle finds no symbol.
    EXPECT_EQ(GetProcAddress(2, "cos"), nullptr);
    ChDir(saved);
}

TEST(Shell, ParametersSplitAtBlanksWithQuotes)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        V args;
    };
    // Quotes keep blanks together and are themselves removed, even in mid-word: x"y z"w becomes
    // the single argument xy zw. An empty pair still counts as an argument, and characters special
    // to a shell, such as ; and |, are plain text.
    const Case cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"C:\\My Site\\index.htm\" TESTING", {"C:\\My Site\\index.htm", "TESTING"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\" after", {"", "after"}},
        {"a;b|c > d", {"a;b|c", ">", "d"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitParameters(c.text), c.args) << c.text;
}

TEST(Shell, ExecutablesStartDirectlyAndDocumentsThroughTheDesktop)
{
    TempDir t;
    fs::create_directory(t.Path + "/Prog");
    // The stream is a temporary that closes at the end of its statement, so the text is written
    // before the mode is set. fs::permissions replaces the whole mode, so the umask has no say in
    // it.
    const auto write = [&](const std::string& rel, const char* text, fs::perms perms) {
        std::ofstream(t.Path + "/Prog/" + rel) << text;
        fs::permissions(t.Path + "/Prog/" + rel, perms);
    };
    const auto rwx = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
        fs::perms::others_read | fs::perms::others_exec; // 0755, as on FAT or CIFS
    const auto rw = fs::perms::owner_read | fs::perms::owner_write;
    write("Help.exe", "x", rwx);
    write("tool", "x", rwx);
    write("Readme.htm", "x", rw);
    write("Page.htm", "#!/bin/sh\ntouch pwned\n", rwx);
    write("Run.BAT", "x", rwx);
    write("tool.com", "x", rwx);
    write("noexec.exe", "x", rw);
    fs::create_directory(t.Path + "/Prog/Dir.exe");
    std::string saved = GetCurrentDir();
    ChDir(t.Dos + "\\prog");

    // Launches are recorded in Starts instead of run. A launch's result comes from the recorder,
    // while the 2 and 3 in the table come from ShellExecute itself, before anything is launched.
    TRecordingLauncher rec;
    struct Case {
        std::string file, params, dir;
        HINSTANCE result;
        std::string program; // empty: nothing launched
        std::vector<std::string> args;
        std::string workDir;
    };
    const std::string prog = t.Path + "/Prog";
    // Names match without regard to case, and the launcher receives the spelling on disk: HELP.EXE
    // gives Prog/Help.exe. The single byte E9 in the parameters reaches the program as the UTF-8
    // pair C3 A9. A document opened through xdg-open gets its host path as the sole argument, and
    // the parameters are dropped. Result 2 is a missing file, 3 a missing folder.
    const Case cases[] = {
        {"HELP.EXE", "", "", 42, prog + "/Help.exe", {}, prog},
        // clang-format off
        {"help.exe", "\"caf\xE9 page.htm\" -x", "", 42, prog + "/Help.exe", {"caf\xC3\xA9 page.htm", "-x"}, prog},
        {"RUN.BAT", "a b", t.Dos, 2, "", {}, ""},  // relative to the given folder
        // clang-format on
        {"PROG\\RUN.BAT", "a b", t.Dos, 42, prog + "/Run.BAT", {"a", "b"}, t.Path},
        {"Tool.Com", "", "", 42, prog + "/tool.com", {}, prog},
        {"readme.htm", "ignored", "", 42, "xdg-open", {prog + "/Readme.htm"}, prog},
        // Only a program extension makes a program: executable data files
        // and programs without one are opened, never run with page text.
        {"page.htm", "-c pwned", "", 42, "xdg-open", {prog + "/Page.htm"}, prog},
        {"TOOL", "a b", "", 42, "xdg-open", {prog + "/tool"}, prog},
        {"NOEXEC.EXE", "a", "", 42, "xdg-open", {prog + "/noexec.exe"}, prog},
        {"DIR.EXE", "a", "", 42, "xdg-open", {prog + "/Dir.exe"}, prog},
        {"http://example.org/a b", "", "", 42, "xdg-open", {"http://example.org/a b"}, prog},
        {"MISSING.EXE", "", "", 2, "", {}, ""},
        {"NoDir\\X.EXE", "", "", 3, "", {}, ""},
        {"HELP.EXE", "", t.Dos + "\\nodir", 3, "", {}, ""},
    };
    for (const Case& c : cases) {
        rec.Starts.clear();
        EXPECT_EQ(ShellExecute(nullptr, "open", c.file, c.params, c.dir, SW_SHOWNORMAL), c.result) << c.file;
        if (c.program.empty()) {
            EXPECT_TRUE(rec.Starts.empty()) << c.file;
            continue;
        }
        // An assertion rather than an expectation, because the lines below index the first entry.
        ASSERT_EQ(rec.Starts.size(), 1u) << c.file;
        EXPECT_EQ(rec.Starts[0].Program, c.program);
        EXPECT_EQ(rec.Starts[0].Arguments, c.args) << c.file;
        EXPECT_EQ(rec.Starts[0].WorkingFolder, c.workDir) << c.file;
    }
    // The print verb gets 31 for the same document that the open verb accepts.
    EXPECT_EQ(ShellExecute(nullptr, "print", "readme.htm", "", "", SW_SHOW), 31u);
    // The launcher's own failure code comes back unchanged, and an empty verb reaches the launcher
    // as "open" does.
    rec.Result = 2;
    EXPECT_EQ(ShellExecute(nullptr, "", "HELP.EXE", "", "", SW_SHOW), 2u);
    ChDir(saved);
}

TEST(Shell, DefaultLauncherStartsDetached)
{
    TempDir t;
    // This test means to start a real program: touch, through a link with a
    // program extension, with a quoted argument, in the folder given to
    // ShellExecute. The test main's failing launcher comes back after it.
    struct TRealLauncher {
        // A null launcher selects the real one. The destructor restores the previous launcher even
        // when an assertion below returns from the test early.
        TLauncher* Previous = SetLauncher(nullptr);
        ~TRealLauncher() { SetLauncher(Previous); }
    } real;
    ASSERT_NE(real.Previous, nullptr) << "the test main installs a failing launcher";
    std::string touch;
    for (const char* p : {"/usr/bin/touch", "/bin/touch"})
        if (fs::exists(p)) {
            touch = p;
            break;
        }
    ASSERT_FALSE(touch.empty());
    const std::string dos = t.Dos;
    // The link gives touch a name ending in .exe, without which it would be opened as a document
    // instead of started.
    fs::create_symlink(touch, t.Path + "/touch.exe");
    // If the quotes were lost, touch would make two files, "started" and "here"; the loop below
    // waits for one named "started here".
    HINSTANCE r = ShellExecute(nullptr, "open", dos + "\\touch.exe", "\"started here\"", dos, SW_SHOW);
    EXPECT_GE(r, 32u);
    bool seen = false;
    // ShellExecute does not wait for the program to finish, so the file is polled for up to 500 x
    // 10 ms, or 5 seconds.
    for (int i = 0; i < 500 && !seen; ++i) {
        seen = fs::exists(t.Path + "/started here");
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen);

    // Extension and mode are those of a program but the content is not, so the failure comes from
    // the start itself and is reported as 11.
    std::ofstream(t.Path + "/garbage.exe") << "plain text";
    fs::permissions(t.Path + "/garbage.exe", fs::perms::owner_all);
    EXPECT_EQ(ShellExecute(nullptr, "", dos + "\\garbage.exe", "", "", SW_SHOW), 11u);
}

TEST(ExitWork, RunsOnceLastRegisteredFirst)
{
    std::string order;
    AddExitProc([&] { order += "a"; });
    AddExitProc([&] {
        order += "b";
        throw Exception("failed exit work");
    });
    AddExitProc([&] {
        order += "c";
        AddExitProc([&] { order += "d"; });
    });
    // c runs first and registers d, which is then the newest and runs next. b follows, and its
    // exception does not keep a from running, which gives "cdba". The second call finds nothing
    // left to run.
    RunExitProcs();
    EXPECT_EQ(order, "cdba");
    RunExitProcs();
    EXPECT_EQ(order, "cdba");
}

// Each way out removes the temporary files the process made, also those in
// the folder of a $TMPDIR it has since left; Halt ends at once, without the
// registered exit work.
TEST(ExitWork, EveryEndRemovesTheTemporaryFilesAndHaltRunsNoExitWork)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* Name;
        void (*End)();
        int Code;
    } ends[] = {
        {"Halt", [] { Halt(7); }, 7},
        {"exit", [] { std::exit(3); }, 3},
    };
    // The death test's child runs this test again from its start, so it
    // takes the parent's folder from the environment.
    const char* inherited = std::getenv("KVX_END_TEST_DIR");
    std::optional<TempFolder> own;
    // Only the parent makes and owns the folder. In the child own stays empty, so the child uses
    // the folder without being the one to remove it.
    if (!inherited)
        own.emplace();
    const std::string root = inherited ? std::string(inherited) : own->Path();
    TEnvFor share("KVX_END_TEST_DIR", root);
    for (const auto& end : ends) {
        SCOPED_TRACE(end.Name);
        const std::string first = root + "/" + end.Name + "-first",
                          second = root + "/" + end.Name + "-second";
        // create_directories accepts a folder that already exists, which the child relies on as it
        // passes here again.
        fs::create_directories(first);
        fs::create_directories(second);
        // The second file gets the extension .GIF, so the clean-up must also take files whose
        // names GetTempFileName did not return. "ending" on stderr proves that the child got as
        // far as its end.
        EXPECT_EXIT(
            {
                AddExitProc([] { std::fputs("exit work ran\n", stderr); });
                TEnvFor a("TMPDIR", first);
                std::ofstream(HostPathOf(GetTempFileName("QRV"))) << "picture";
                TEnvFor b("TMPDIR", second);
                std::ofstream(HostPathOf(ChangeFileExt(GetTempFileName("QRV"), ".GIF"))) << "picture";
                std::fputs("ending\n", stderr);
                end.End();
            },
            ::testing::ExitedWithCode(end.Code),
            ::testing::AllOf(::testing::HasSubstr("ending"),
                             ::testing::Not(::testing::HasSubstr("exit work"))));
        // Checked in the parent after the child has ended. An empty folder means that the private
        // folder inside it has gone too, not only its files.
        EXPECT_TRUE(fs::is_empty(first)) << first;
        EXPECT_TRUE(fs::is_empty(second)) << second;
    }
}

// A folder put in place of the private one is not the process's to remove.
TEST(Kernel, TheTemporaryFolderGoesOnlyWhileItIsTheOneMade)
{
    TempDir t;
    TEnvFor tmp("TMPDIR", t.Path);
    const std::string folder = HostPathOf(ExtractFileDir(GetTempFileName("QRV")));
    RemoveTempFolders();
    EXPECT_FALSE(fs::exists(folder));

    const std::string again = HostPathOf(ExtractFileDir(GetTempFileName("QRV")));
    ASSERT_TRUE(fs::is_directory(again));
    // The mode goes from 0700 to 0750, which is enough for RemoveTempFolders to leave the folder,
    // so the test has to remove it itself.
    fs::permissions(again, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    RemoveTempFolders();
    EXPECT_TRUE(fs::exists(again)) << "no longer private: left alone";
    fs::remove_all(again);
}
