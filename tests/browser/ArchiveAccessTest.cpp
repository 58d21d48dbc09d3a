// The site's archive: folder-up steps, mapping references to stored names,
// expanding entries, and a site that fails to open.
#include "BrowserTestUtil.h"

namespace {

class ArchiveAccess : public BrowserFixture {
protected:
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
    ASSERT_NE(f.IndexList, nullptr);
    const std::string root = f.BrowserConfig.SiteRoot;
    // Some links below are built from the root, so a wrong root would make those rows meaningless.
    ASSERT_EQ(root, ExpandFileName(Dir.Dos("site")) + "\\");
    const struct {
        const char* Folder;
        // A std::string, since some rows are put together at run time: root.substr(2) cuts off the
        // drive letter and colon so that the row can write C| instead.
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
        {"", root + "SUB\\PAGE.HTM", "SUB\\PAGE.HTM"}, // a full path inside the root
        {"SUB\\", "gone.htm", "GONE.HTM"},             // not stored: the last candidate
        {"SUB\\", "../../gone.htm", "..\\GONE.HTM"},
    };
    for (const auto& c : cases) {
        f.CurrentFolder = c.Folder;
        EXPECT_EQ(f.ResolveName(c.Link), c.Want) << c.Folder << " + " << c.Link;
    }
    // A look-up ignores the case of the name.
    EXPECT_TRUE(f.IsStored("sub\\page.htm"));
    // Unlike ResolveName, which maps page.html to PAGE.HTM, this look-up does not try the other
    // extension.
    EXPECT_FALSE(f.IsStored("SUB\\PAGE.HTML"));
}

TEST_F(ArchiveAccess, EntriesExpandAndUnknownNamesWriteNothing)
{
    const TSiteProgram site = Site();
    browser::TfrmMain& f = Start(site);
    // Five is the number of default files in Site; the loop then indexes StoredNames with the same
    // positions.
    ASSERT_EQ(f.IndexList->Count(), 5);
    for (int i = 0; i < f.IndexList->Count(); ++i)
        EXPECT_EQ(f.IndexList->Strings(i), site.StoredNames[static_cast<std::size_t>(i)]);
    // The object slot holds the entry's offset as a plain integer, not a pointer to an object.
    EXPECT_EQ(reinterpret_cast<intptr_t>(f.IndexList->Objects(0)), FirstEntryOffset);

    TMemoryStream page;
    f.ExtractEntry("sub\\page.htm", page);
    EXPECT_EQ(StreamText(page), HtmlPage("Sub page", "<p>sub"));
    TMemoryStream none;
    // Two bytes are put in first, so that a call which cleared the stream would be noticed too.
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
    // The archive must really be in its own file, or the checks below would pass without testing
    // that case.
    ASSERT_TRUE(Dir.Exists("out/SITE.DB"));
    browser::TfrmMain& f = Start(site);
    EXPECT_EQ(f.BrowserConfig.ArchiveName, "SITE.DB");
    EXPECT_EQ(Shown(), "INDEX.HTM");
    EXPECT_EQ(Viewer().GetPageTitle(), "Home");
}

TEST_F(ArchiveAccess, AfterAFailedOpenEveryNameIsNotAvailable)
{
    const struct {
        const char* What;
        // A function, so that each site is written just before it is started: both cases use
        // SITE.EXE in the same folder, and writing them up front would let the second replace the
        // first.
        std::function<TSiteProgram()> Make;
        std::function<std::string()> Message; // the one box
    } cases[] = {
        {"the data file is gone",
         [this] {
             TSiteContents contents;
             contents.Separate = true;
             const TSiteProgram site = Site(contents);
             // Removed after the site is written and before it is started, so the program file
             // still names a data file that is gone.
             QFile::remove(QString::fromStdString(Dir.Host("out/SITE.DB")));
             return site;
         },
         [] { return std::string("Cannot open file SITE.DB"); }},
        {"the start page is not stored",
         [this] {
             TSiteContents contents;
             contents.Files = {{"INDEX.HTM", HtmlPage("Home", "<a href=\"other.htm\">x</a>")},
                               {"OTHER.HTM", HtmlPage("Other", "o")}};
             contents.Options = AllOptions();
             contents.Options.StartPage = "MISSING.HTM";
             // Not through Site, which would put the standard options back and lose the start page
             // set above.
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
        // The script and the launcher must exist before Start, which already runs the posted open
        // and so brings up the box.
        TDialogScript script;
        script.Box(IDOK);
        TRecordingLauncher launcher;
        browser::TfrmMain& f = Start(site);
        // More turns than Start gives, so that a late second box would also be caught by the
        // comparison of the whole list.
        Pump(10);
        EXPECT_EQ(Boxes(script), std::vector<std::string>{c.Message()});
        EXPECT_EQ(f.IndexList, nullptr);
        EXPECT_EQ(f.ArchiveStream, nullptr);
        EXPECT_EQ(Shown(), "") << "nothing shown";
        // Commands and links find nothing and write nothing.
        EXPECT_EQ(f.ResolveName("other.htm"), "OTHER.HTM");
        EXPECT_FALSE(f.IsStored("OTHER.HTM"));
        EXPECT_FALSE(f.Navigate("other.htm", false));
        f.ControlClick(f.btnHome);
        f.ControlClick(f.btnRefresh);
        std::string file;
        EXPECT_EQ(f.RequestImage("img/a.gif", file), nullptr);
        EXPECT_EQ(Shown(), "");
        // The window goes first, while the script and launcher it may use still live, and so that
        // the check of the temporary folder sees what remains after it has closed.
        Form.reset();
        EXPECT_TRUE(launcher.Starts.empty());
        EXPECT_TRUE(Dir.List("tmp").empty());
    }
}
