#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "Classes.h"
#include "SysUtils.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A temporary host tree with mixed-case names and long extensions; the
// working folder is restored afterwards.
class DosTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = Folder.Path();
        DosRoot = HostToDosPath(Root);
        SavedDir = GetCurrentDir();
        for (const char* d : {"Site", "Site/Pics", "site2", "Other"})
            fs::create_directory(Root + "/" + d);
        for (const char* f :
             {"Site/Index.htm", "Site/index.HTM", "Site/page.html", "Site/two.html", "Site/two.htmx",
              "Site/long.htm", "Site/long.html", "Site/Pics/Logo.GIF", "Site/caf\xC3\xA9.txt",
              "Site/\xE6\x97\xA5\xE6\x9C\xAC.txt", "Other/readme.TXT", "Site/.hidden"})
            Write(f, f);
    }
    void TearDown() override { ChDir(SavedDir); }
    // Gives the folders (below the root, "" the root) a modification time
    // that long past, so their names are kept between look-ups.
    void Settle(std::initializer_list<const char*> folders)
    {
        const std::time_t past = std::time(nullptr) - 60;
        const struct timespec times[2] = {{past, 0}, {past, 0}};
        for (const char* f : folders)
            ASSERT_EQ(::utimensat(AT_FDCWD, (Root + "/" + f).c_str(), times, 0), 0) << f;
    }
    void Write(const std::string& rel, const std::string& text)
    {
        std::ofstream(Root + "/" + rel, std::ios::binary) << text;
    }
    std::string Dos(const std::string& rel) const { return DosRoot + "\\" + rel; }

    TempFolder Folder;
    std::string Root, DosRoot, SavedDir;
};

} // namespace

TEST_F(DosTree, ResolvesComponentsWithoutCase)
{
    struct Case {
        const char* dos;  // below the tree's DOS root
        const char* host; // below the host root; nullptr: not found
    };
    const Case cases[] = {
        {"Site\\index.HTM", "Site/index.HTM"}, // exact match wins
        {"Site\\Index.htm", "Site/Index.htm"},
        {"SITE\\INDEX.HTM", "Site/Index.htm"}, // first in byte order
        {"site\\index.htm", "Site/Index.htm"},
        {"SITE\\PAGE.HTM", "Site/page.html"}, // 8.3 alias
        {"Site\\page.html", "Site/page.html"},
        {"SITE\\TWO.HTM", nullptr},                   // alias not unique
        {"SITE\\LONG.HTM", "Site/long.htm"},          // a real match beats the alias
        {"site/pics/logo.gif", "Site/Pics/Logo.GIF"}, // slashes accepted
        {"Site\\Pics\\..\\..\\OTHER\\.\\README.txt", "Other/readme.TXT"},
        {"SITE2", "site2"},
        {"Site\\caf\xE9.txt", "Site/caf\xC3\xA9.txt"},   // host UTF-8 seen in Windows-1252
        {"Site\\CAF\xC9.TXT", nullptr},                  // only A to Z fold
        {"Site\\\xE6\x97\xA5\xE6\x9C\xAC.txt", nullptr}, // no Windows-1252 form
        {"Site\\Index.ht?", nullptr},                    // wildcards never resolve
        {"Site\\Nope\\..\\Index.htm", "Site/Index.htm"}, // ".." is lexical
        {"Site\\Missing.htm", nullptr},
        {"Site\\Index.htm\\x", nullptr},
    };
    // Folders read afresh, folders whose names are kept, and names a look-up
    // scope has validated answer alike.
    for (const char* how : {"fresh", "settled", "scope"}) {
        if (std::string(how) == "settled")
            Settle({"", "Site", "Site/Pics", "Other"});
        std::optional<TLookupScope> scope;
        if (std::string(how) == "scope")
            scope.emplace();
        for (int pass = 0; pass < 2; ++pass)
            for (const Case& c : cases) {
                std::string got = HostPathOf(Dos(c.dos));
                EXPECT_EQ(got, c.host ? Root + "/" + c.host : std::string()) << how << " " << c.dos;
            }
        EXPECT_EQ(HostPathOf("C:\\"), "/");
        EXPECT_EQ(HostPathOf("D:\\"), "");
    }
}

// Inside a scope a folder's names are read once, however recently it
// changed, and a name they lack is missing; what the host shows otherwise
// wins: a file the scope's thread creates, a name gone.
TEST_F(DosTree, LookupScopeTrustsNamesOnceRead)
{
    EXPECT_EQ(HostPathOf(Dos("SITE\\LATE.GIF")), "");
    {
        TLookupScope scope;
        EXPECT_EQ(HostPathOf(Dos("SITE\\LATE.GIF")), "");
        const uint64_t before = FolderListingReads();
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(HostPathOf(Dos("SITE\\NONE" + std::to_string(i) + ".GIF")), "");
        EXPECT_EQ(FolderListingReads(), before);

        Write("Site/late.gif", "x");
        EXPECT_EQ(HostPathOf(Dos("SITE\\LATE.GIF")), ""); // not seen until the scope ends
        {
            TLookupScope inner;
        }
        EXPECT_EQ(HostPathOf(Dos("SITE\\LATE.GIF")), ""); // an inner scope's end forgets nothing

        {
            TFileStream made(Dos("Site\\made.gif"), fmCreate);
        }
        EXPECT_EQ(HostPathOf(Dos("SITE\\MADE.GIF")), Root + "/Site/made.gif");

        EXPECT_EQ(HostPathOf(Dos("SITE\\INDEX.HTM")), Root + "/Site/Index.htm");
        fs::remove(Root + "/Site/Index.htm");
        EXPECT_EQ(HostPathOf(Dos("SITE\\INDEX.HTM")), Root + "/Site/index.HTM");
    }
    EXPECT_EQ(HostPathOf(Dos("SITE\\LATE.GIF")), Root + "/Site/late.gif");
}

// A folder that has not changed lately is read once for many names; a
// change shows at once, also one that keeps a recent modification time.
TEST_F(DosTree, FolderNamesAreReadOnceWhileTheFolderStands)
{
    fs::create_directories(Root + "/Many");
    for (int i = 0; i < 50; ++i)
        Write("Many/pic" + std::to_string(i) + ".gif", "x");
    const auto setModified = [&](std::time_t when) {
        struct timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (Root + "/Many").c_str(), times, 0), 0);
    };
    setModified(std::time(nullptr) - 60);
    HostPathOf(Dos("Many\\MISSING.GIF"));
    // The folders above (in the busy temporary folder) may be read each time.
    uint64_t before = FolderListingReads();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(HostPathOf(Dos("Many")), Root + "/Many");
    const uint64_t above = FolderListingReads() - before;
    before = FolderListingReads();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(HostPathOf(Dos("Many\\PIC" + std::to_string(i) + ".GIF")),
                  Root + "/Many/pic" + std::to_string(i) + ".gif");
        EXPECT_EQ(HostPathOf(Dos("Many\\NONE" + std::to_string(i) + ".GIF")), "");
    }
    EXPECT_LE(FolderListingReads() - before, above);
    // A new file changes the folder's time: it is found.
    Write("Many/New.gif", "x");
    EXPECT_EQ(HostPathOf(Dos("MANY\\NEW.GIF")), Root + "/Many/New.gif");
    // A folder changed within the last two seconds is read each time, so a
    // change in the same tick of its time is seen too.
    const std::time_t now = std::time(nullptr);
    setModified(now);
    EXPECT_EQ(HostPathOf(Dos("MANY\\LATE.GIF")), "");
    Write("Many/Late.gif", "x");
    setModified(now);
    EXPECT_EQ(HostPathOf(Dos("MANY\\LATE.GIF")), Root + "/Many/Late.gif");
    // A build renames files in folders whose names are kept: a rename shows
    // at once, also within the same tick.
    setModified(std::time(nullptr) - 60);
    EXPECT_EQ(HostPathOf(Dos("MANY\\PIC1.GIF")), Root + "/Many/pic1.gif");
    fs::rename(Root + "/Many/pic1.gif", Root + "/Many/Moved.gif");
    EXPECT_EQ(HostPathOf(Dos("MANY\\PIC1.GIF")), "");
    EXPECT_EQ(HostPathOf(Dos("MANY\\MOVED.GIF")), Root + "/Many/Moved.gif");
    const std::time_t tick = std::time(nullptr);
    setModified(tick);
    EXPECT_EQ(HostPathOf(Dos("MANY\\PIC2.GIF")), Root + "/Many/pic2.gif");
    fs::rename(Root + "/Many/pic2.gif", Root + "/Many/Other.gif");
    setModified(tick);
    EXPECT_EQ(HostPathOf(Dos("MANY\\PIC2.GIF")), "");
    EXPECT_EQ(HostPathOf(Dos("MANY\\OTHER.GIF")), Root + "/Many/Other.gif");
}

// A folder this process fills is read once where its changes are watched,
// and every name it gains is found, whoever made it: this process (a new
// file, a rename), another means right after, or a child process; a name
// another means takes away is gone at once.
TEST_F(DosTree, FolderBeingFilledKeepsItsNamesTrue)
{
    fs::create_directories(Root + "/Fill");
    struct statfs fsInfo {};
    ASSERT_EQ(::statfs(Root.c_str(), &fsInfo), 0);
    const auto type = static_cast<unsigned long>(fsInfo.f_type);
    const bool watched = type == 0xEF53 || type == 0x58465342 || type == 0x9123683E || type == 0x01021994;
    EXPECT_EQ(HostPathOf(Dos("FILL\\NONE.HTM")), "");
    const uint64_t before = FolderListingReads();
    constexpr int count = 200;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        {
            TFileStream made(Dos("Fill\\page" + n + ".html"), fmCreate);
        }
        EXPECT_EQ(HostPathOf(Dos("FILL\\PAGE" + n + ".HTML")), Root + "/Fill/page" + n + ".html");
        EXPECT_EQ(HostPathOf(Dos("FILL\\PAGE" + n + ".HTM")), Root + "/Fill/page" + n + ".html");
        if (i % 10 == 0) {
            ASSERT_TRUE(RenameFile(Dos("Fill\\page" + n + ".html"), Dos("Fill\\Moved" + n + ".gif")));
            EXPECT_EQ(HostPathOf(Dos("FILL\\PAGE" + n + ".HTM")), "");
            EXPECT_EQ(HostPathOf(Dos("FILL\\MOVED" + n + ".GIF")), Root + "/Fill/Moved" + n + ".gif");
        }
    }
    if (watched) {
        EXPECT_LT(FolderListingReads() - before, static_cast<uint64_t>(count / 10));
    }

    {
        TFileStream made(Dos("Fill\\own.txt"), fmCreate);
    }
    Write("Fill/other.txt", "x");
    EXPECT_EQ(HostPathOf(Dos("FILL\\OWN.TXT")), Root + "/Fill/own.txt");
    EXPECT_EQ(HostPathOf(Dos("FILL\\OTHER.TXT")), Root + "/Fill/other.txt");
    EXPECT_EQ(HostPathForCreate(Dos("FILL\\OTHER.TXT")), Root + "/Fill/other.txt");
    const std::string child = "echo x > '" + Root + "/Fill/child.txt'";
    ASSERT_EQ(std::system(child.c_str()), 0);
    EXPECT_EQ(HostPathOf(Dos("FILL\\CHILD.TXT")), Root + "/Fill/child.txt");

    // Of two names that differ in case the first in byte order wins; once
    // another means deletes or renames it, the other one.
    Write("Fill/Case.txt", "x");
    Write("Fill/case.TXT", "x");
    EXPECT_EQ(HostPathOf(Dos("FILL\\CASE.TXT")), Root + "/Fill/Case.txt");
    fs::remove(Root + "/Fill/Case.txt");
    EXPECT_EQ(HostPathOf(Dos("FILL\\CASE.TXT")), Root + "/Fill/case.TXT");
    fs::rename(Root + "/Fill/case.TXT", Root + "/Fill/other.htmx");
    EXPECT_EQ(HostPathOf(Dos("FILL\\CASE.TXT")), "");
    // other.htmx shares its alias with nothing: OTHER.HTM finds it.
    EXPECT_EQ(HostPathOf(Dos("FILL\\OTHER.HTM")), Root + "/Fill/other.htmx");
    EXPECT_TRUE(DeleteFile(Dos("FILL\\OWN.TXT")));
    {
        TFileStream made(Dos("Fill\\OWN.txt"), fmCreate);
    }
    EXPECT_EQ(HostPathOf(Dos("FILL\\own.TXT")), Root + "/Fill/OWN.txt");
}

TEST_F(DosTree, WorkingFolderAndRelativeNames)
{
    ChDir(Dos("site\\pics"));
    // The working folder is reported in upper case, whatever case was passed to ChDir or stands on
    // the host.
    EXPECT_EQ(GetCurrentDir(), UpperCase(Dos("Site\\Pics")));
    std::string d;
    // Drive 0 is the current one, 1 is A: and 3 is C:. A drive without a working folder of its own
    // answers with its root, as A: does below.
    GetDir(0, d);
    EXPECT_EQ(d, GetCurrentDir());
    GetDir(3, d);
    EXPECT_EQ(d, GetCurrentDir());
    GetDir(1, d);
    EXPECT_EQ(d, "A:\\");
    EXPECT_TRUE(FileExists("logo.gif"));
    // Relative names get the same treatment as full ones: from Site\Pics this goes up to Site and
    // finds page.html by its 8.3 alias.
    EXPECT_TRUE(FileExists("..\\PAGE.HTM"));
    // A drive letter without a backslash is still relative: two steps up from Site\Pics reach the
    // tree's root, then Other/readme.TXT.
    EXPECT_TRUE(FileExists("C:..\\..\\other\\readme.txt"));
    // ChDir moves the host process as well, so host calls with relative paths see the same folder.
    EXPECT_EQ(fs::current_path().string(), Root + "/Site/Pics");
    // Neither a missing folder nor a file can become the working folder, and a failed change
    // leaves the old one in force, as the check after these two shows.
    EXPECT_THROW(ChDir(Dos("nowhere")), EInOutError);
    EXPECT_THROW(ChDir(Dos("Other\\readme.TXT")), EInOutError);
    EXPECT_EQ(GetCurrentDir(), UpperCase(Dos("Site\\Pics")));
    // SetCurrentDir reports failure by its result, where ChDir throws.
    EXPECT_FALSE(SetCurrentDir("D:\\"));
    // The first three characters of the DOS root are the drive's root, "C:\".
    ChDir(DosRoot.substr(0, 3));
    EXPECT_EQ(GetCurrentDir(), "C:\\");
}

TEST_F(DosTree, ExpandFileName)
{
    ChDir(Dos("Site"));
    const std::string wd = UpperCase(Dos("Site"));
    struct Case {
        const char* in;
        std::string out;
    };
    // Expansion works on the text alone: the names need not exist, page.htm is not turned into
    // page.html, and the result is in upper case with \xE9 left as it is. Steps above the root are
    // dropped, so c:\a\b\..\..\..\c uses up both folders, ignores the third ".." and gives C:\C. A
    // trailing separator stays, a doubled one shrinks to one, and an empty name gives the working
    // folder.
    const Case cases[] = {
        {"page.htm", wd + "\\PAGE.HTM"},
        {".\\a\\..\\b.htm", wd + "\\B.HTM"},
        {"..", UpperCase(DosRoot)},
        {"\\x\\y.txt", "C:\\X\\Y.TXT"},
        {"c:\\a\\b\\..\\..\\..\\c", "C:\\C"},
        {"C:sub\\", wd + "\\SUB\\"},
        {"d:\\Tmp\\.\\f.TXT", "D:\\TMP\\F.TXT"},
        {"/usr//lib/", "C:\\USR\\LIB\\"},
        {"caf\xE9", wd + "\\CAF\xE9"},
        {"", wd},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandFileName(c.in), c.out) << c.in;
}

TEST(FileNames, PartsOfANames)
{
    // clang-format off
    struct Case { const char* name; const char* path; const char* dir; const char* file; const char* ext; };
    // clang-format on
    const Case cases[] = {
        {"C:\\SITE\\INDEX.HTM", "C:\\SITE\\", "C:\\SITE", "INDEX.HTM", ".HTM"},
        {"C:\\INDEX.HTM", "C:\\", "C:\\", "INDEX.HTM", ".HTM"},
        {"C:NAME", "C:", "C:", "NAME", ""},
        {"A.B\\NAME", "A.B\\", "A.B", "NAME", ""},
        {"a\\b.tar.gz", "a\\", "a", "b.tar.gz", ".gz"},
        {"plain", "", "", "plain", ""},
        {"dir\\", "dir\\", "dir", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    }
    EXPECT_EQ(ChangeFileExt("C:\\P\\KORVANIX.EXE", ".INI"), "C:\\P\\KORVANIX.INI");
    // The dot in the folder P.D is no extension, so the new one is appended to NAME instead of
    // replacing ".D\NAME".
    EXPECT_EQ(ChangeFileExt("C:\\P.D\\NAME", ".INI"), "C:\\P.D\\NAME.INI");
    EXPECT_EQ(ChangeFileExt("QRV12.TMP", ".*"), "QRV12.*");
    // An empty extension takes the dot away with the old one.
    EXPECT_EQ(ChangeFileExt("X.HTM", ""), "X");
}

TEST_F(DosTree, FileOperations)
{
    // A created name keeps its case; an existing match is reused.
    EXPECT_EQ(HostPathForCreate(Dos("SITE\\New.Htm")), Root + "/Site/New.Htm");
    // Matching without case applies to creation, but the 8.3 alias does not: PAGE.HTM below gets a
    // file of its own beside page.html, although the same name would open page.html for reading.
    EXPECT_EQ(HostPathForCreate(Dos("SITE\\INDEX.HTM")), Root + "/Site/Index.htm");
    EXPECT_EQ(HostPathForCreate(Dos("SITE\\PAGE.HTM")), Root + "/Site/PAGE.HTM");
    // Only the last component may be new. A missing parent folder or a wildcard gives an empty
    // path.
    EXPECT_EQ(HostPathForCreate(Dos("NoDir\\a.txt")), "");
    EXPECT_EQ(HostPathForCreate(Dos("Site\\a?.txt")), "");

    EXPECT_TRUE(FileExists(Dos("site\\page.htm")));
    EXPECT_FALSE(FileExists(Dos("site")));
    EXPECT_TRUE(DirectoryExists(Dos("SITE\\PICS")));
    EXPECT_FALSE(DirectoryExists(Dos("site\\page.htm")));

    EXPECT_TRUE(CreateDir(Dos("site\\NewDir")));
    EXPECT_TRUE(fs::is_directory(Root + "/Site/NewDir"));
    // The host would allow newdir beside NewDir; the DOS side sees one name, so the second
    // creation fails.
    EXPECT_FALSE(CreateDir(Dos("site\\newdir")));
    EXPECT_TRUE(RemoveDir(Dos("SITE\\NEWDIR")));
    EXPECT_FALSE(RemoveDir(Dos("SITE"))); // not empty

    EXPECT_TRUE(RenameFile(Dos("OTHER\\README.TXT"), Dos("Other\\Read.Me")));
    EXPECT_TRUE(fs::exists(Root + "/Other/Read.Me"));
    EXPECT_FALSE(RenameFile(Dos("Other\\read.me"), Dos("Site\\INDEX.HTM"))); // target exists
    // The target resolves to the source itself, so it does not count as taken, and a rename that
    // changes only the case goes through.
    EXPECT_TRUE(RenameFile(Dos("Other\\read.me"), Dos("Other\\READ.ME")));   // same file
    EXPECT_FALSE(RenameFile(Dos("Other\\gone"), Dos("Other\\x")));

    // Deleting follows the alias to page.html. The second attempt fails because that was the only
    // match.
    EXPECT_TRUE(DeleteFile(Dos("SITE\\PAGE.HTM")));
    EXPECT_FALSE(fs::exists(Root + "/Site/page.html"));
    EXPECT_FALSE(DeleteFile(Dos("SITE\\PAGE.HTM")));
    EXPECT_FALSE(DeleteFile(Dos("SITE\\PICS")));
}

TEST_F(DosTree, SymbolicLinks)
{
    // A relative link target counts from the link's own folder, so "Index.htm" means
    // Site/Index.htm, while "Site/Pics" in the root means the folder below it.
    fs::create_symlink("Index.htm", Root + "/Site/ToFile.htm");
    fs::create_symlink("Site/Pics", Root + "/ToDir");
    fs::create_symlink("Gone.htm", Root + "/Site/Dangling.htm");
    fs::create_symlink("Loop2.htm", Root + "/Site/Loop1.htm");
    fs::create_symlink("Loop1.htm", Root + "/Site/Loop2.htm");
    struct Case {
        const char* dos;
        const char* host;    // resolution below the host root; nullptr: none
        bool file, folder;   // FileExists, DirectoryExists
        const char* created; // the host file fmCreate writes; nullptr: EFCreateError
    };
    const Case cases[] = {
        // A link to a file is that file; writing goes through to it.
        {"SITE\\TOFILE.HTM", "Site/ToFile.htm", true, false, "Site/Index.htm"},
        // A link to a folder is that folder, also inside a path.
        {"TODIR", "ToDir", false, true, nullptr},
        {"todir\\LOGO.GIF", "ToDir/Logo.GIF", true, false, "Site/Pics/Logo.GIF"},
        // A dangling link names nothing that exists; creating makes its target.
        {"SITE\\DANGLING.HTM", nullptr, false, false, "Site/Gone.htm"},
        // A loop names nothing and cannot be created.
        {"SITE\\LOOP1.HTM", nullptr, false, false, nullptr},
    };
    // The lookups come before the write in each round, since fmCreate gives the dangling link a
    // target and it would then resolve.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        EXPECT_EQ(HostPathOf(Dos(c.dos)), c.host ? Root + "/" + c.host : std::string());
        EXPECT_EQ(FileExists(Dos(c.dos)), c.file);
        EXPECT_EQ(DirectoryExists(Dos(c.dos)), c.folder);
        if (!c.created) {
            EXPECT_THROW(TFileStream(Dos(c.dos), fmCreate), EFCreateError);
            continue;
        }
        {
            // The block ends the stream's life, so the file is closed before it is read back on
            // the host side.
            TFileStream f(Dos(c.dos), fmCreate);
            f.WriteBuffer("new", 3);
        }
        std::ifstream in(Root + "/" + c.created, std::ios::binary);
        // Equality also proves that fmCreate emptied the file: Site/Index.htm held the 14 bytes of
        // its own path before.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    }
}

TEST_F(DosTree, ExeFilesAreExecutable)
{
    {
        // Both streams must be closed before the modes are read. The execute permission depends on
        // the extension alone, not on what is written.
        TFileStream f(Dos("Site\\Out.EXE"), fmCreate);
        f.WriteBuffer("x", 1);
        TFileStream g(Dos("Site\\Out.txt"), fmCreate);
    }
    struct stat st {};
    ASSERT_EQ(::stat((Root + "/Site/Out.EXE").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    ASSERT_EQ(::stat((Root + "/Site/Out.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
    // An existing plain file rewritten, or renamed, as .EXE becomes executable too.
    ::chmod((Root + "/Site/Out.EXE").c_str(), 0644);
    {
        // Opening an existing file does not change its mode on the host, so after the chmod to
        // 0644 the permission has to be added explicitly. The lower-case name still finds Out.EXE.
        TFileStream f(Dos("site\\out.exe"), fmCreate);
    }
    ASSERT_EQ(::stat((Root + "/Site/Out.EXE").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    EXPECT_TRUE(RenameFile(Dos("Site\\Out.txt"), Dos("Site\\Prog.exe")));
    ASSERT_EQ(::stat((Root + "/Site/Prog.exe").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
}

TEST_F(DosTree, DatesAndAttributes)
{
    // 14 March 2025, 15:09:26 local time.
    struct tm tm {};
    // struct tm counts years from 1900 and months from 0, so 125 and 2 mean March 2025.
    tm.tm_year = 125;
    tm.tm_mon = 2;
    tm.tm_mday = 14;
    tm.tm_hour = 15;
    tm.tm_min = 9;
    // An odd second on purpose: DOS time stores seconds halved, so 27 becomes 13 and comes back as
    // 26.
    tm.tm_sec = 27;
    // Lets mktime work out whether daylight saving time applies on that day.
    tm.tm_isdst = -1;
    time_t t = ::mktime(&tm);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (Root + "/Site/page.html").c_str(), times, 0), 0);
    // The date is the upper half: years since 1980 (2025 gives 45) from bit 9, the month from bit
    // 5, then the day. The time is the lower half: hours from bit 11, minutes from bit 5, then
    // seconds divided by two.
    const int32_t expected = ((45 << 9 | 3 << 5 | 14) << 16) | (15 << 11 | 9 << 5 | 13);
    EXPECT_EQ(FileAge(Dos("SITE\\PAGE.HTM")), expected);
    EXPECT_EQ(FileAge(Dos("SITE\\GONE.HTM")), -1);
    // A folder has no age here; it gives -1 just as a missing file does.
    EXPECT_EQ(FileAge(Dos("SITE")), -1);
    EXPECT_EQ(UnixTimeOfDos(expected), t - 1);          // two-second steps
    // Times before 1980 cannot be expressed and become the earliest date, 1 January 1980: year 0,
    // month 1 at bit 21, day 1 at bit 16.
    EXPECT_EQ(DosDateTimeOf(0), (1 << 21) | (1 << 16)); // before 1980

    {
        TFileStream f(Dos("Site\\Index.htm"), fmOpenReadWrite);
        EXPECT_EQ(FileSetDate(f.Handle(), expected), 0);
        EXPECT_EQ(FileGetDate(f.Handle()), expected);
    }
    // Read again by name once the stream is closed, to see that closing did not put a newer time
    // on the file.
    EXPECT_EQ(FileAge(Dos("Site\\Index.htm")), expected);
    EXPECT_EQ(FileGetDate(-1), -1);

    ::chmod((Root + "/Other/readme.TXT").c_str(), 0444);
    struct Case {
        const char* dos;
        int attr;
    };
    // The attributes come from the host: a file without write permission is read-only, a leading
    // dot makes it hidden, and a folder carries faDirectory without faArchive.
    const Case cases[] = {
        {"Site\\page.htm", faArchive}, {"Other\\README.TXT", faArchive | faReadOnly},
        {"SITE\\PICS", faDirectory},   {"Site\\.HIDDEN", faArchive | faHidden},
        {"Site\\nothing", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileGetAttr(Dos(c.dos)), c.attr) << c.dos;
}

// Names come back in byte order, so capitals precede small letters, and in Windows-1252; the file
// whose name has no such form is left out. With faArchive hidden files and folders are skipped,
// with faAnyFile they are listed, but "." and ".." are not.
TEST_F(DosTree, FindFirstWithMasks)
{
    // clang-format off
    struct Case { const char* pattern; int attr; const char* names; };
    // clang-format on
    const Case cases[] = {
        {"Site\\*.HTM*", faArchive, "Index.htm,index.HTM,long.htm,long.html,page.html,two.html,two.htmx"},
        {"Site\\t?o.*", faArchive, "two.html,two.htmx"},
        {"Site\\*.*", faArchive,
         "Index.htm,caf\xE9.txt,index.HTM,long.htm,long.html,page.html,two.html,two.htmx"},
        {"Site\\*.*", faAnyFile,
         ".hidden,Index.htm,Pics,caf\xE9.txt,index.HTM,long.htm,long.html,page.html,two.html,two.htmx"},
        {"Site\\pics", faDirectory, "Pics"},
        {"Site\\*.gif", faArchive, ""},
    };
    for (const Case& c : cases) {
        TSearchRec r;
        std::string got;
        // Zero means that r holds an entry. FindClose is called after a search without a match
        // too.
        for (int rc = FindFirst(Dos(c.pattern), c.attr, r); rc == 0; rc = FindNext(r))
            got += (got.empty() ? "" : ",") + r.Name;
        FindClose(r);
        EXPECT_EQ(got, c.names) << c.pattern;
    }
    TSearchRec r;
    // The failures differ: 3 when the folder itself is missing, 2 when the folder exists but
    // nothing fits, and 18 from FindNext when the entries run out.
    EXPECT_EQ(FindFirst(Dos("Nowhere\\*.*"), faAnyFile, r), 3);
    EXPECT_EQ(FindFirst(Dos("Site\\*.zip"), faAnyFile, r), 2);
    ASSERT_EQ(FindFirst(Dos("Other\\*.txt"), faArchive, r), 0);
    // The file's text is its own path, "Other/readme.TXT", which is 16 bytes long.
    EXPECT_EQ(r.Size, 16);
    EXPECT_EQ(r.Attr, faArchive);
    EXPECT_EQ(FindNext(r), 18);

    // clang-format off
    struct MaskCase { const char* name; const char* mask; bool match; };
    // clang-format on
    const MaskCase masks[] = {
        // clang-format off
        {"QRV12AB.TMP", "QRV12AB.*", true}, {"QRV12AB", "QRV12AB.*", true}, {"README", "*.*", true},
        {"a.b.c", "*.c", true}, {"abc", "a?c", true}, {"ac", "a?c", false}, {"Page.HTML", "*.htm", false},
        // clang-format on
    };
    // A name without an extension fits a mask ending in ".*", and "?" needs exactly one character.
    // Masks do not use the 8.3 alias, so *.htm misses Page.HTML.
    for (const MaskCase& m : masks)
        EXPECT_EQ(MatchesMask(m.name, m.mask), m.match) << m.name << " " << m.mask;
}

TEST(HostBoundary, HostPathsInDosForm)
{
    struct Case {
        const char* host;
        const char* dos;
    };
    // Only absolute paths get the drive. U+20AC becomes 0x80, and U+0081, which has no character
    // in Windows-1252, keeps its value. What cannot be converted gives an empty string. The bytes
    // C0 AF would decode to "/" if overlong forms were accepted and so split a name in two. Some
    // literals are cut before "b" because it would otherwise be read as another digit of the hex
    // escape.
    const Case cases[] = {
        {"/home/ann/site/index.htm", "C:\\home\\ann\\site\\index.htm"},
        {"/", "C:\\"},
        {"rel/x.htm", "rel\\x.htm"},
        {"/tmp/caf\xC3\xA9", "C:\\tmp\\caf\xE9"},
        {"/tmp/\xE2\x82\xAC", "C:\\tmp\\\x80"},
        {"/tmp/\xE6\x97\xA5", ""},
        {"/tmp/\xFF", ""},
        {"/tmp/\xC2\x81", "C:\\tmp\\\x81"},
        // Overlong forms, surrogates and code points past U+10FFFF are invalid.
        // clang-format off
        {"/tmp/a\xC0\xAF" "b", ""},
        {"/tmp/a\xC0\x80" "b", ""},
        {"/tmp/a\xC1\xBF", ""},
        {"/tmp/a\xE0\x80\xAF" "b", ""},
        {"/tmp/a\xF0\x80\x80\xAF" "b", ""},
        // clang-format on
        {"/tmp/\xED\xA0\x80", ""},
        {"/tmp/\xF4\x90\x80\x80", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostToDosPath(c.host), c.dos) << c.host;
}

TEST(HostBoundary, ProgramFileAndArguments)
{
    std::string self = ParamStr(0);
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.substr(0, 3), "C:\\");
    EXPECT_TRUE(FileExists(self));
    EXPECT_EQ(HostPathOf(self), fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(ExtractFileName(self), fs::read_symlink("/proc/self/exe").filename().string());

    const char* argv[] = {"prog", "TESTING", "/tmp/caf\xC3\xA9.htm", "\xE6\x97\xA5"};
    // The count includes the program's name, so four entries make three parameters.
    SetCommandLine(4, argv);
    EXPECT_EQ(ParamCount(), 3);
    EXPECT_EQ(ParamStr(1), "TESTING");
    // An argument that is an absolute host path arrives in DOS form; plain words such as TESTING
    // pass unchanged.
    EXPECT_EQ(ParamStr(2), "C:\\tmp\\caf\xE9.htm");
    // An argument without a Windows-1252 form becomes "?". As wildcards never resolve, it cannot
    // name some other file by accident.
    EXPECT_EQ(ParamStr(3), "?");
    EXPECT_EQ(ParamStr(4), "");
    EXPECT_FALSE(FileExists(ParamStr(3)));
    SetCommandLine(1, argv);
    EXPECT_EQ(ParamCount(), 0);
}
