// New files placed only when complete: unnamed or privately named until
// then, replacing in one step or never replacing, also on a file system
// without hard links; and the hold on an output's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Classes.h"
#include "DosPath.h"
#include "PlaceFile.h"
#include "SysUtils.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A file system without unnamed files or hard links, as link(2) and
// open(O_TMPFILE) answer there.
const TPlaceCalls NoHardLinks = {
    [](const char*, unsigned) {
        errno = EOPNOTSUPP;
        return -1;
    },
    [](const char*, const char*) {
        errno = EPERM;
        return -1;
    },
};

// Each PlaceFile test runs once per TFileSystem, with the host's own calls and with the failing
// pair, so both ways of making and placing a file are held to the same results.
struct TFileSystem {
    const char* Name;
    const TPlaceCalls* Calls;
};
// Found by gtest through argument-dependent lookup, so it must stay in the namespace of
// TFileSystem; without it a failing test would print the parameter as raw bytes.
void PrintTo(const TFileSystem& fs, std::ostream* os)
{
    *os << fs.Name;
}

class PlaceFile : public ::testing::TestWithParam<TFileSystem> {
protected:
    std::string Dos(const std::string& rel) const { return Tmp.Dos() + "\\" + rel; }
    const TPlaceCalls& Calls() const { return *GetParam().Calls; }
    // The file comes back written but not placed. A test that uses the result only within one
    // statement destroys it at the end of that statement, placed or not.
    std::unique_ptr<TNewFile> New(const std::string& rel, const std::string& text)
    {
        auto file = std::make_unique<TNewFile>(Dos(rel), "~KVX", Calls());
        file->Stream().WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
        return file;
    }
    std::vector<std::string> Files() const { return Tmp.List(""); }

    // A new fixture object, and so a new folder, is made for each test, which lets Files() be
    // compared with complete lists.
    TempFolder Tmp;
};

} // namespace

TEST_P(PlaceFile, ReplaceGivesTheNameOnlyToTheCompleteFile)
{
    Tmp.Write("Site.exe", "old contents");
    // Opened before the replacement, and under another case than the name on disk, so it holds the
    // old file while the name moves on to the new one.
    TFileStream reader(Dos("SITE.EXE"), fmOpenRead);
    {
        auto file = New("SITE.EXE", "new");
        EXPECT_EQ(Tmp.Read("Site.exe"), "old contents") << "nothing changes before Place";
        // An unnamed file does not show in the folder yet; a privately named one is listed beside
        // Site.exe.
        if (file->Unnamed())
            EXPECT_EQ(Files(), std::vector<std::string>{"Site.exe"});
        else
            EXPECT_EQ(Files().size(), 2u);
        // The file reads back through its private name before it is placed.
        std::ifstream in(file->PrivatePath(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
        // Asking for PrivatePath gives even an unnamed file a name in the folder, so the count is
        // two for both parameters from here on.
        EXPECT_EQ(Files().size(), 2u);
        EXPECT_TRUE(file->Place(TPlaceMode::Replace));
    }
    // The existing file's host name keeps its case; nothing else is left.
    EXPECT_EQ(Files(), std::vector<std::string>{"Site.exe"});
    EXPECT_EQ(Tmp.Read("Site.exe"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(Tmp.Host("Site.exe").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u) << "an .EXE can be run";
    char buf[12] = {};
    // "old contents" is 12 bytes and "new" only 3, so a full read of 12 proves that the old file
    // was not overwritten in place.
    EXPECT_EQ(reader.Read(buf, 12), 12) << "a reader keeps the old file";
    EXPECT_EQ(std::string(buf, 12), "old contents");

    New("B.DB", "b")->Place(TPlaceMode::Replace);
    EXPECT_EQ(Tmp.Read("B.DB"), "b");
    ASSERT_EQ(::stat(Tmp.Host("B.DB").c_str(), &st), 0);
    // The mask 0111 covers execution by owner, group and others: the mode follows the target's
    // extension, and a .DB gets none of the three.
    EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST_P(PlaceFile, NoReplacePlacesOnlyWhereNothingIs)
{
    EXPECT_TRUE(New("PIXLOADR.DLL", "first")->Place(TPlaceMode::NoReplace));
    EXPECT_EQ(Tmp.Read("PIXLOADR.DLL"), "first");
    EXPECT_EQ(Files(), std::vector<std::string>{"PIXLOADR.DLL"});

    // Taken before the file was made, or meanwhile, in any case of the name:
    // false, and the new file is gone.
    EXPECT_FALSE(New("pixloadr.dll", "second")->Place(TPlaceMode::NoReplace));
    // The name is still free when this file is made and is taken before Place, so Place itself
    // must find out; a check made in the constructor would be out of date.
    auto late = New("LATE.DLL", "late");
    Tmp.Write("LATE.DLL", "there first");
    EXPECT_FALSE(late->Place(TPlaceMode::NoReplace));
    // Runs the destructor now, since the object would otherwise live to the end of the test and
    // might still have its private file in the folder when Files() lists it.
    late.reset();
    EXPECT_EQ(Tmp.Read("PIXLOADR.DLL"), "first");
    EXPECT_EQ(Tmp.Read("LATE.DLL"), "there first");
    EXPECT_EQ(Files(), (std::vector<std::string>{"LATE.DLL", "PIXLOADR.DLL"}));
}

TEST_P(PlaceFile, AFileNotPlacedLeavesNothingAndNeverTakesAFolder)
{
    // The temporary dies at the end of this statement without Place, and its destructor has to
    // remove what was written.
    New("GONE.DLL", "never placed");
    try {
        auto file = New("HALF.DLL", "half");
        // Unwinding destroys the file before the handler is entered, the same path a failed write
        // takes in a real build.
        throw EWriteError("write failed");
    } catch (const EWriteError&) {
    }
    EXPECT_TRUE(Files().empty()) << testing::PrintToString(Files());

    fs::create_directory(Tmp.Host("DIR.EXE"));
    // ReplaceBlocker gives the reason as text, and an empty string when nothing stands in the way,
    // as for FREE.EXE, which does not exist.
    EXPECT_EQ(ReplaceBlocker(Dos("DIR.EXE")), std::strerror(EISDIR));
    EXPECT_EQ(ReplaceBlocker(Dos("FREE.EXE")), "");
    try {
        New("DIR.EXE", "x")->Place(TPlaceMode::Replace);
        ADD_FAILURE() << "placed over a folder";
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find(Dos("DIR.EXE") + ": " + std::strerror(EISDIR)),
                  std::string::npos)
            << e.what();
    }
    // The same folder that makes Replace throw is just a taken name to NoReplace, which answers
    // false.
    EXPECT_FALSE(New("DIR.EXE", "x")->Place(TPlaceMode::NoReplace));
    EXPECT_TRUE(fs::is_directory(Tmp.Host("DIR.EXE")));
    // DIR.EXE still exists here, so the listing counts files and not folders; what must be absent
    // is a private file of the refused attempts.
    EXPECT_TRUE(Files().empty()) << testing::PrintToString(Files());

    try {
        // The constructor already throws, before anything is written or placed, because the new
        // file is made in the target's own folder.
        TNewFile missing(Dos("nowhere\\X.EXE"), "~KVX", Calls());
        ADD_FAILURE() << "made in a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find("X.EXE: "), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PlaceFile,
                         ::testing::Values(TFileSystem{"Host", &HostPlaceCalls},
                                           TFileSystem{"NoHardLinks", &NoHardLinks}),
                         [](const ::testing::TestParamInfo<TFileSystem>& p) {
                             // This becomes part of the test's name, where gtest takes only
                             // letters, digits and underscores, so a row's Name must not hold
                             // blanks.
                             return std::string(p.param.Name);
                         });

// A suite name of its own is needed, as gtest does not let a plain TEST share a suite with the
// tests of a fixture class.
TEST(PlaceFileLeft, LeftPrivateFilesGoOnlyForTheirOwnTarget)
{
    // What builds killed while placing leave: private files of their own.
    TempFolder tmp;
    std::string siteLeft, otherLeft;
    {
        // The files exist only to learn the private names chosen for two targets; both are gone at
        // the end of the block, and files of those names are written again below as the leftovers.
        TNewFile site(tmp.Dos() + "\\SITE.EXE", "~KVX", NoHardLinks);
        TNewFile other(tmp.Dos() + "\\OTHER.EXE", "~KVX", NoHardLinks);
        siteLeft = fs::path(site.PrivatePath()).filename().string();
        otherLeft = fs::path(other.PrivatePath()).filename().string();
    }
    ASSERT_EQ(siteLeft.substr(0, 4), "~KVX");
    for (const std::string& name : {siteLeft, otherLeft, siteLeft + ".KEEP", std::string("SITE.EXE")})
        tmp.Write(name, "x");
    // Given in lower case though the leftover was made for SITE.EXE: the match ignores case. The
    // other target's file, the longer name ending in .KEEP and the target itself must stay.
    RemoveLeftNewFiles(tmp.Dos() + "\\site.exe");
    std::vector<std::string> kept{"SITE.EXE", otherLeft, siteLeft + ".KEEP"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(tmp.List(""), kept);
}

TEST(PlaceFileWrites, AShortWriteNamesTheFileAndTheCause)
{
    TempFolder tmp;
    TNewFile file(tmp.Dos() + "\\BIG.EXE");
    // A file size limit stands in for a full disk: the write stops short.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with EFBIG instead.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, since a process without privileges could not raise the hard
    // limit again.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        // Of the 10000 bytes the first write can store 4096 and reports no error; only the next
        // attempt returns EFBIG, so WriteBuffer has to go on after a short write to learn the
        // cause.
        const std::string bytes(10000, 'x');
        file.Stream().WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    } catch (const EWriteError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(message, tmp.Dos() + "\\BIG.EXE: " + std::strerror(EFBIG));

    // A stream without a name still gives the cause.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        THandleStream stream(full);
        // The inner handler checks the text and throws again, so that EXPECT_THROW can still check
        // the type.
        EXPECT_THROW(
            {
                try {
                    stream.WriteBuffer("x", 1);
                } catch (const EWriteError& e) {
                    EXPECT_STREQ(e.what(),
                                 (std::string("Stream write error: ") + std::strerror(ENOSPC)).c_str());
                    throw;
                }
            },
            EWriteError);
        ::close(full);
    }
}

TEST(NameHold, OneProcessAtATimeHoldsAName)
{
    TempFolder tmp;
    const std::string name = tmp.Dos() + "\\SITE.EXE";
    // Another process holds it: the name is taken until that one ends,
    // also when it is killed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    // This must stop the test when fork fails: with child at -1, the kill below would go to every
    // process the user may signal.
    ASSERT_GE(child, 0);
    // The child reports through the pipe and then sleeps with its hold until it is killed. It must
    // never return from here, or it would run the remaining tests a second time.
    if (child == 0) {
        ::close(ready[0]);
        auto hold = TNameHold::TryHold(name);
        const char answer = hold ? '1' : '0';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    // Blocks until the child has tried for the name, so the checks below cannot run ahead of it.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, '1');
    EXPECT_EQ(TNameHold::TryHold(name), nullptr);
    EXPECT_EQ(TNameHold::TryHold(tmp.Dos() + "\\site.exe"), nullptr) << "whatever the case";
    EXPECT_NE(TNameHold::TryHold(tmp.Dos() + "\\OTHER.EXE"), nullptr);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    {
        // The child has been waited for by now, so its process has ended and its hold with it.
        auto hold = TNameHold::TryHold(name);
        ASSERT_NE(hold, nullptr) << "a killed holder gives the name back";
        // Refused within one process too, so a lock that counts per process, such as an fcntl
        // record lock, would not do here.
        EXPECT_EQ(TNameHold::TryHold(name), nullptr);
    }
    EXPECT_NE(TNameHold::TryHold(name), nullptr);
    EXPECT_TRUE(tmp.List("").empty()) << "a hold leaves nothing on disk";
    EXPECT_THROW(TNameHold::TryHold(tmp.Dos() + "\\nowhere\\SITE.EXE"), EFCreateError);
}
