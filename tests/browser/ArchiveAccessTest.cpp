// The site's archive: folder-up steps, mapping references to stored names,
// expanding entries, and a site that fails to open.
#include <filesystem>

#include "BrowserTestUtil.h"
#include "SampleBytes.h"
#include "SamplePictures.h"
#include "SiteBytes.h"

namespace {

class ArchiveAccess : public BrowserFixture {
protected:
    // The record of the program file (relative to the test's folder).
    TBrowserConfig ArchiveOf(const std::string& rel)
    {
        TCompressor arc;
        TFileStream exe(Dir.Dos(rel), fmOpenRead);
        return ReadSiteConfig(exe, arc);
    }
    // The site program with its record stored again, changed.
    TSiteProgram WithRecord(TSiteProgram site, const std::function<void(TBrowserConfig&)>& change)
    {
        change(site.Config);
        std::string bytes = ReadHostFile(site.ExeHost);
        PutRawRecord(bytes, site.ConfigOffset, site.Config);
        Dir.Write("out/SITE.EXE", bytes);
        return site;
    }
    std::string ExeSize() { return std::to_string(ReadHostFile(Dir.Host("out/SITE.EXE")).size()); }

    // Fills in the default files only when none are given, but always replaces the options. A test
    // that needs its own options has to call WriteSiteProgram itself.
    TSiteProgram Site(TSiteContents contents = {})
    {
        if (contents.Files.empty())
            contents.Files = {
                {"INDEX.HTM", HtmlPage("Home", "<p>Start")},
                {"PAGE.HTM", HtmlPage("Top page", "<p>top")},
                {"SUB/PAGE.HTM", HtmlPage("Sub page", "<p>sub")},
                {"IMG/A.GIF", "GIF89a-not-really"},
                {"EMPTY.HTM", ""},
            };
        contents.Options = AllOptions();
        return WriteSiteProgram(Dir, "SITE.EXE", contents);
    }
};

} // namespace

TEST(RemoveDotDot, FolderUpStepsAreRemovedUntilNoFolderIsLeftBeforeOne)
{
    // The rows fix what happens when steps outnumber folders: a path that begins with a step loses
    // it, while steps left over after a folder was removed stay. So ..\X.HTM gives X.HTM, but
    // SUB\..\..\X.HTM gives ..\X.HTM.
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"SUB\\..\\PAGE.HTM", "PAGE.HTM"},
        {"A\\B\\..\\C.GIF", "A\\C.GIF"},
        {"A\\B\\..\\..\\X.HTM", "X.HTM"},
        {"..\\X.HTM", "X.HTM"},
        {"SUB\\..\\..\\X.HTM", "..\\X.HTM"},
        {"A\\B\\C.HTM", "A\\B\\C.HTM"},
        {"", ""},
        {"A\\..\\..\\..\\B", "..\\..\\B"},
        {"A\\B\\C\\..\\..\\D\\..\\E.HTM", "A\\E.HTM"},
        {"A\\\\..\\B", "B"},
        {"..", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(browser::TfrmMain::RemoveDotDot(c.In), c.Out) << c.In;
}

TEST_F(ArchiveAccess, ReferencesMapToStoredNames)
{
    browser::TfrmMain& f = Start(Site());
    ASSERT_NE(Inner(f).IndexList, nullptr);
    const std::string root = Inner(f).BrowserConfig.SiteRoot;
    ASSERT_EQ(root, ExpandFileName(Dir.Dos("site")) + "\\");
    const struct {
        const char* Folder;
        std::string Link;
        const char* Want;
    } cases[] = {
        {"SUB\\", "page.htm", "SUB\\PAGE.HTM"}, // relative to the page shown first
        {"", "page.htm", "PAGE.HTM"},
        {"SUB\\", "../page.htm", "PAGE.HTM"},
        {"SUB\\", "../img/a.gif", "IMG\\A.GIF"},
        {"SUB\\", "index.htm", "INDEX.HTM"}, // not under SUB: root-relative
        {"", "file:///C|" + root.substr(2) + "IMG/A.GIF", "IMG\\A.GIF"},
        {"SUB\\", "FILE:page.htm", "SUB\\PAGE.HTM"},
        {"SUB\\", "File:page.htm", "SUB\\PAGE.HTM"},
        {"", "page.html", "PAGE.HTM"},
        {"", "Page.Htm", "PAGE.HTM"},
        {"", root + "SUB\\PAGE.HTM", "SUB\\PAGE.HTM"},    // a full path inside the root
        {"SUB\\", "./page.htm", "SUB\\PAGE.HTM"},         // folded from the page shown first
        {"", root + "SUB\\.\\PAGE.HTM", "SUB\\PAGE.HTM"}, // folded inside the root
        {"SUB\\", "gone.htm", "GONE.HTM"},                // not stored: the last candidate
        {"SUB\\", "./gone.htm", ".\\GONE.HTM"},
        {"SUB\\", "../../gone.htm", "..\\GONE.HTM"},
    };
    for (const auto& c : cases) {
        Inner(f).CurrentFolder = c.Folder;
        EXPECT_EQ(f.ResolveName(c.Link), c.Want) << c.Folder << " + " << c.Link;
    }
    // A look-up ignores the case of the name.
    EXPECT_TRUE(f.IsStored("sub\\page.htm"));
    EXPECT_FALSE(f.IsStored("SUB\\PAGE.HTML"));
}

TEST_F(ArchiveAccess, EntriesExpandAndUnknownNamesWriteNothing)
{
    const TSiteProgram site = Site();
    browser::TfrmMain& f = Start(site);
    ASSERT_EQ(Inner(f).IndexList->Count(), 5);
    for (int i = 0; i < Inner(f).IndexList->Count(); ++i)
        EXPECT_EQ(Inner(f).IndexList->Strings(i), site.StoredNames[static_cast<std::size_t>(i)]);
    EXPECT_EQ(reinterpret_cast<intptr_t>(Inner(f).IndexList->Objects(0)), FirstEntryOffset);

    TMemoryStream page;
    f.ExtractEntry("sub\\page.htm", page);
    EXPECT_EQ(StreamText(page), HtmlPage("Sub page", "<p>sub"));
    TMemoryStream none;
    none.WriteBuffer("xy", 2);
    f.ExtractEntry("NOWHERE.HTM", none);
    EXPECT_EQ(none.Size(), 2) << "left untouched";
    TMemoryStream empty;
    f.ExtractEntry("EMPTY.HTM", empty);
    EXPECT_EQ(empty.Size(), 0);
}

TEST_F(ArchiveAccess, ASeparateDataFileHoldsTheArchive)
{
    TSiteContents contents;
    contents.Separate = true;
    contents.Method = coRLE;
    const TSiteProgram site = Site(contents);
    ASSERT_TRUE(Dir.Exists("out/SITE.DB"));
    browser::TfrmMain& f = Start(site);
    EXPECT_EQ(Inner(f).BrowserConfig.ArchiveName, "SITE.DB");
    EXPECT_EQ(Shown(), "INDEX.HTM");
    EXPECT_EQ(Viewer().GetPageTitle(), "Home");
}

TEST_F(ArchiveAccess, AfterAFailedOpenEveryNameIsNotAvailable)
{
    const struct {
        const char* What;
        std::function<TSiteProgram()> Make;
        std::function<std::string()> Message; // the one box
    } cases[] = {
        {"the data file is gone",
         [this] {
             TSiteContents contents;
             contents.Separate = true;
             const TSiteProgram site = Site(contents);
             QFile::remove(QString::fromStdString(Dir.Host("out/SITE.DB")));
             return site;
         },
         [] { return std::string("Cannot open file SITE.DB"); }},
        {"the archive starts past the end of the program",
         [this] { return WithRecord(Site(), [](TBrowserConfig& c) { c.ArchiveStart = 1 << 20; }); },
         [this] {
             return HostToDosPath(Dir.Host("out/SITE.EXE")) +
                 ": the archive start 1048576 lies outside the file of " + ExeSize() + " bytes";
         }},
        {"a negative archive start",
         [this] { return WithRecord(Site(), [](TBrowserConfig& c) { c.ArchiveStart = -21; }); },
         [this] {
             return HostToDosPath(Dir.Host("out/SITE.EXE")) +
                 ": the archive start -21 lies outside the file of " + ExeSize() + " bytes";
         }},
        {"an index past the program's end",
         [this] { return WithRecord(Site(), [](TBrowserConfig& c) { c.IndexOffset += 1 << 20; }); },
         [this] {
             const TBrowserConfig c = ArchiveOf("out/SITE.EXE");
             return HostToDosPath(Dir.Host("out/SITE.EXE")) + ": Archive index offset " +
                 std::to_string(c.IndexOffset) + " lies outside the archive of " +
                 std::to_string(std::stoll(ExeSize()) - c.ArchiveStart) + " bytes";
         }},
        {"the data file of another build",
         [this] {
             TSiteContents contents;
             contents.Separate = true;
             const TSiteProgram site = Site(contents);
             contents.Files = {{"INDEX.HTM", HtmlPage("Other", "o")}};
             WriteSiteProgram(Dir, "SITE.EXE", contents, "other", "site2");
             std::filesystem::copy_file(Dir.Host("other/SITE.DB"), Dir.Host("out/SITE.DB"),
                                        std::filesystem::copy_options::overwrite_existing);
             return site;
         },
         [this] {
             return Dir.Dos("out/SITE.DB") + " is not the archive of " +
                 HostToDosPath(Dir.Host("out/SITE.EXE")) + ": Archive index offset " +
                 std::to_string(ArchiveOf("out/SITE.EXE").IndexOffset) + " lies outside the archive of " +
                 std::to_string(Dir.Read("out/SITE.DB").size()) + " bytes";
         }},
        {"the start page is not stored",
         [this] {
             TSiteContents contents;
             contents.Files = {{"INDEX.HTM", HtmlPage("Home", "<a href=\"other.htm\">x</a>")},
                               {"OTHER.HTM", HtmlPage("Other", "o")}};
             contents.Options = AllOptions();
             contents.Options.StartPage = "MISSING.HTM";
             return WriteSiteProgram(Dir, "SITE.EXE", contents);
         },
         [this] {
             return ExpandFileName(Dir.Dos("out/SITE.EXE")) +
                 ": the start page MISSING.HTM is not in the archive";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TSiteProgram site = c.Make();
        TDialogScript script;
        script.Box(IDOK);
        TRecordingLauncher launcher;
        browser::TfrmMain& f = Start(site);
        Pump(10);
        EXPECT_EQ(Boxes(script), std::vector<std::string>{c.Message()});
        EXPECT_EQ(Inner(f).IndexList, nullptr);
        EXPECT_EQ(Inner(f).ArchiveStream, nullptr);
        EXPECT_EQ(Shown(), "") << "nothing shown";
        // Commands and links find nothing and write nothing.
        EXPECT_EQ(f.ResolveName("other.htm"), "OTHER.HTM");
        EXPECT_FALSE(f.IsStored("OTHER.HTM"));
        EXPECT_FALSE(f.Navigate("other.htm", false));
        f.ControlClick(f.btnHome);
        f.ControlClick(f.btnRefresh);
        std::string file;
        EXPECT_EQ(Inner(f).RequestImage("img/a.gif", file), nullptr);
        EXPECT_EQ(Shown(), "");
        Form.reset();
        EXPECT_TRUE(launcher.Starts.empty());
        EXPECT_TRUE(Dir.List("tmp").empty());
    }
}

// A new build renamed over the program between the reading of its record and
// the opening of its site (a start while the compiler rebuilds it): the
// archive is read from the file the record came from. The program is
// started under its name in either case.
TEST_F(ArchiveAccess, AProgramReplacedWhileItStartsReadsTheFileItStartedFrom)
{
    for (const char* started : {"SITE.EXE", "site.exe"}) {
        SCOPED_TRACE(started);
        const TSiteProgram old = Site();
        const std::string exe = Dir.Host(std::string("out/") + started);
        if (exe != old.ExeHost)
            std::filesystem::rename(old.ExeHost, exe);
        TSiteContents contents;
        contents.Front = std::string(3000, 'Q');
        contents.Files = {{"INDEX.HTM", HtmlPage("New home", "<p>new")}, {"NEW.HTM", HtmlPage("New", "n")}};
        contents.Options = AllOptions();
        WriteSiteProgram(Dir, "SITE.EXE", contents, "new", "site2");

        TDialogScript script; // no box
        ComputeProgramPaths(HostToDosPath(exe));
        SetCurrentDir(HostToDosPath(old.Folder));
        Form = std::make_unique<browser::TfrmMain>(exe);
        // The new build takes the name the record gives.
        std::filesystem::rename(Dir.Host("new/SITE.EXE"), Dir.Host("out/SITE.EXE"));
        Pump();
        EXPECT_EQ(Shown(), "INDEX.HTM");
        EXPECT_EQ(Viewer().GetPageTitle(), "Home");
        EXPECT_TRUE(Form->IsStored("SUB\\PAGE.HTM"));
        EXPECT_EQ(Inner(*Form).ProgramFile, nullptr) << "taken over by the archive";
        Form.reset();
        std::filesystem::remove_all(Dir.Host("out"));
    }
}

// A program renamed after its build opens the archive by the name in its
// record, in the program folder.
TEST_F(ArchiveAccess, ARenamedProgramOpensTheArchiveByItsRecordedName)
{
    const TSiteProgram site = Site();
    std::filesystem::copy_file(site.ExeHost, Dir.Host("out/OTHER.EXE"));
    TSiteProgram renamed = site;
    renamed.ExeHost = Dir.Host("out/OTHER.EXE");
    {
        Start(renamed);
        EXPECT_EQ(Shown(), "INDEX.HTM");
        EXPECT_EQ(Inner(*Form).ArchiveStream->FileName(), "SITE.EXE");
        Form.reset();
    }
    std::filesystem::remove(site.ExeHost);
    TDialogScript script;
    script.Box(IDOK);
    Start(renamed);
    Pump(10);
    EXPECT_EQ(Boxes(script), std::vector<std::string>{"Cannot open file SITE.EXE"});
    EXPECT_EQ(Shown(), "");
}

// A picture entry is expanded straight into its temporary file: the file
// grows while the entry is still being expanded, and the picture read from
// it is whole.
TEST_F(ArchiveAccess, APictureEntryExpandsStraightIntoItsTemporaryFile)
{
    const std::string picture = RedPicture() + SampleBytes(400000, 7, TSampleKind::HalfNoise);
    TSiteContents contents;
    contents.Files = {{"INDEX.HTM", HtmlPage("Home", "<p>pictures")}, {"IMG/BIG.PNG", picture}};
    browser::TfrmMain& f = Start(Site(contents));
    std::vector<int64_t> sizes; // of the temporary file at each block read
    Inner(f).arc.OnShowProgress = [&](int32_t&) {
        sizes.push_back(std::filesystem::exists(HostPathOf(Inner(f).TempBase))
                            ? static_cast<int64_t>(std::filesystem::file_size(HostPathOf(Inner(f).TempBase)))
                            : -1);
    };
    std::string file;
    const std::unique_ptr<TBitmap> bitmap(Inner(f).RequestImage("img/big.png", file));
    Inner(f).arc.OnShowProgress = nullptr;
    ASSERT_GT(sizes.size(), 2u);
    EXPECT_TRUE(std::any_of(sizes.begin(), sizes.end(), [&](int64_t n) {
        return n > 0 && n < static_cast<int64_t>(picture.size());
    })) << testing::PrintToString(sizes);
    EXPECT_EQ(ReadHostFile(HostPathOf(file)), picture);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 60);
}
