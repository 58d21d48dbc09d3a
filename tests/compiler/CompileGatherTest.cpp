// Gathering a site: which names the run lists, in which order, which pages
// it opens, and where it reports the pages that cannot be loaded.
#include <QLabel>
#include <QPlainTextEdit>

#include "CompileRunTestUtil.h"
#include "DosPath.h"
#include "Gauges.h"
#include "QtString.h"

namespace {

// Writes small sites into a temporary folder, runs the compile dialog over them and compares the
// gathered names, the messages and the boxes shown with exact lists. Compile takes the start page,
// whether to follow links through the entire site, whether to check only, and a script that
// answers the window ending the run: a box, or a form when there are messages. A test using the
// shared site must call WriteSite first, and S gives its names in the full DOS form the list
// holds. The last test drives the name list by itself, without the dialog.
class Gather : public CompileFixture {
protected:
    void WriteSite()
    {
        // Mixes links that must add nothing with links that must: a bare fragment, page2.htm in
        // two spellings, a web address, a text file, and a mail address ending in .gif that would
        // pass a look at the extension alone. Neither missing.htm nor lost/four.htm is ever
        // written.
        Tmp.Write(
            "site/index.htm",
            "<html><body background=\"img/bg.gif\"><img src=\"img/logo.gif\">"
            "<a href=\"#top\">top</a> <a href=\"page2.htm#part\">two</a> <a href=\"PAGE2.HTM\">again</a> "
            "<a href=\"sub/three.htm\">three</a> <a href=\"http://example.com/web.htm\">web</a> "
            "<a href=\"mailto:ann@example.com.gif\">mail</a> <a href=\"missing.htm\">gone</a> "
            "<a href=\"notes.txt\">notes</a></body></html>");
        Tmp.Write("site/page2.htm",
                  "<p><img src=\"img/Logo.GIF\"><a href=\"index.htm\">home</a> <a href=\"doc.HTML\">doc</a>"
                  "<p><img src=\"img/two.png\">");
        Tmp.Write("site/sub/three.htm",
                  "<img src=\"../img/three.jpg\"><a href=\"../page2.htm\">two</a>"
                  "<a href=\"../lost/four.htm\">four</a>");
        // A page with this ending is listed but not opened: never.htm appears in no expected list.
        Tmp.Write("site/doc.HTML", "<a href=\"never.htm\">never opened</a>");
        for (const char* f :
             {"site/img/bg.gif", "site/img/logo.gif", "site/img/two.png", "site/img/three.jpg"})
            Tmp.Write(f, f);
    }
    std::string S(const std::string& rel) const { return Tmp.Dos("site") + "\\" + rel; }
};

} // namespace

TEST_F(Gather, EntireSiteBreadthFirstEachNameOnce)
{
    WriteSite();
    Compile(S("INDEX.HTM"), true, true, [](TDialogScript& s) { s.Form(mrOk); });
    // The start page's own names come first, up to MISSING.HTM. PAGE2.HTM then adds only DOC.HTML
    // and TWO.PNG, since its logo and home link are already held, and SUB\THREE.HTM adds the last
    // two.
    const std::vector<std::string> expected = {
        S("INDEX.HTM"),   S("IMG\\BG.GIF"), S("IMG\\LOGO.GIF"), S("PAGE2.HTM"),      S("SUB\\THREE.HTM"),
        S("MISSING.HTM"), S("DOC.HTML"),    S("IMG\\TWO.PNG"),  S("IMG\\THREE.JPG"), S("LOST\\FOUR.HTM"),
    };
    EXPECT_EQ(Names(), expected);
    // Each failure stands under the page holding the link, not under the
    // last page the viewer showed.
    const std::vector<std::string> messages = {
        S("INDEX.HTM"),
        "Could not find file " + S("MISSING.HTM"),
        S("SUB\\THREE.HTM"),
        "Could not find file " + S("LOST\\FOUR.HTM"),
    };
    EXPECT_EQ(Messages(), messages);
    // The count includes the start page and the two pages that could not be found.
    EXPECT_EQ(Form->lblCount->text(), QStringLiteral("10 unique links"));
    EXPECT_FALSE(Form->Result().CompiledOK);
}

TEST_F(Gather, ThisPageOnlyTakesImagesAndBackgroundButNoLinks)
{
    WriteSite();
    Compile(S("INDEX.HTM"), false, true, [](TDialogScript& s) { s.Box(IDOK); });
    // A body background counts as a picture, so it stays when links are left out. MISSING.HTM is
    // not reached, hence no messages.
    const std::vector<std::string> expected = {S("INDEX.HTM"), S("IMG\\BG.GIF"), S("IMG\\LOGO.GIF")};
    EXPECT_EQ(Names(), expected);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Site Check|Checked OK"});
}

TEST_F(Gather, WorkingFolderIsRestoredAndTheViewerFreed)
{
    WriteSite();
    const std::string before = GetCurrentDir();
    // Starting in a subfolder, with links that climb out of it, gives the run a reason to leave
    // the folder it began in.
    Compile(S("SUB\\THREE.HTM"), true, true, [](TDialogScript& s) { s.Form(mrOk); });
    EXPECT_EQ(GetCurrentDir(), before);
    EXPECT_FALSE(Form->HasViewer());
    EXPECT_FALSE(Form->gSpin->isVisible());
}

TEST_F(Gather, WebLinksAreLoggedInTestingModeAndKeptOut)
{
    WriteSite();
    const char* argv[] = {"korvanix", "TESTING"};
    SetCommandLine(2, argv);
    // The destructor puts back a bare command line however the test body is left, so that testing
    // mode does not carry over into later tests.
    struct TRestore {
        ~TRestore()
        {
            const char* none[] = {"korvanix"};
            SetCommandLine(1, none);
        }
    } restore;
    // In testing mode the dialog stays open after the run; a click on its
    // top-left corner maximises it, Cancel closes it.
    bool maximized = false;
    int heightAfterRun = 0;
    CancelWhen([this, &maximized, &heightAfterRun] {
        // Returning false keeps the dialog waiting. The run counts as over once the viewer is gone
        // and the label shows the ten names.
        if (Form->HasViewer() || !Form->lblCount->text().startsWith("10"))
            return false;
        // Read before the click, because maximising changes the height.
        heightAfterRun = Form->height();
        ClickWidget(Form->lblTesting);
        // Lets the click's window change take effect before the state is read.
        QApplication::processEvents();
        maximized = Form->isMaximized();
        return true;
    });
    EXPECT_FALSE(Compile(S("INDEX.HTM"), true, true, [](TDialogScript& s) { s.Form(mrOk); }));
    EXPECT_TRUE(Form->Testing());
    const std::string log = FromQString(Form->mmoMsg->toPlainText());
    EXPECT_NE(log.find("http://example.com/web.htm"), std::string::npos) << log;
    EXPECT_NE(log.find("mailto:ann@example.com.gif"), std::string::npos) << log;
    // Listed names are in upper case, so a web address let in would show as HTTP.
    for (const std::string& n : Names())
        EXPECT_EQ(n.find("HTTP"), std::string::npos);
    // The enlarged dialog shows the count; the corner maximises it.
    EXPECT_EQ(heightAfterRun, Form->lblCount->geometry().bottom() + 1 + 8);
    EXPECT_TRUE(maximized);
}

TEST_F(Gather, StartPageThatIsNoPageWritesNothing)
{
    WriteSite();
    Tmp.Write(OutFolder + "/SITE.EXE", "old program");
    struct Case {
        const char* Name;
        std::string Start;
    };
    // NOTES.TXT does not exist, yet the expected message is about the kind of page and not a
    // missing file: the start page's kind is judged before the file is looked for.
    const Case cases[] = {
        {"picture", S("IMG\\LOGO.GIF")},
        {"text file", S("NOTES.TXT")},
        {"upper-case .HTML", S("DOC.HTML")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The build pass matters most here, as it is the one that could replace the old program.
        for (bool check : {true, false}) {
            Compile(c.Start, true, check, [](TDialogScript& s) { s.Form(mrOk); });
            EXPECT_EQ(Messages(),
                      (std::vector<std::string>{c.Start, "Start page is not an HTML page: " + c.Start}));
            EXPECT_FALSE(Form->Result().CompiledOK);
            EXPECT_TRUE(Boxes().empty());
            EXPECT_EQ(Out("SITE.EXE"), "old program");
            EXPECT_EQ(OutFiles(), std::vector<std::string>{"SITE.EXE"});
        }
    }
}

TEST_F(Gather, TablesNestedAndTheirCaptionsAreWalked)
{
    Tmp.Write("t/index.htm",
              "<p>before<img src=\"a.gif\">"
              "<table border><caption><img src=\"cap.gif\"><a href=\"capt.htm\">caption</a></caption>"
              "<tr><td><img src=\"c1.gif\"><a href=\"t1.htm\">one</a></td>"
              "<td><table><tr><td><img src=\"n.gif\"><a href=\"n.htm\">nested</a></td></tr></table></td></tr>"
              "</table><p><a href=\"after.htm\">after</a>");
    // Only the pages are written. The pictures are absent, and the check still ends in a box
    // instead of the message form.
    for (const char* f : {"t/capt.htm", "t/t1.htm", "t/n.htm", "t/after.htm"})
        Tmp.Write(f, "<p>page");
    const std::string t = Tmp.Dos("t") + "\\";
    Compile(t + "INDEX.HTM", true, true, [](TDialogScript& s) { s.Box(IDOK); });
    // Names follow document order: the caption comes before the cells, and the nested table is
    // walked inside its cell, before the link after the outer table.
    const std::vector<std::string> expected = {t + "INDEX.HTM", t + "A.GIF",  t + "CAP.GIF",
                                               t + "CAPT.HTM",  t + "C1.GIF", t + "T1.HTM",
                                               t + "N.GIF",     t + "N.HTM",  t + "AFTER.HTM"};
    EXPECT_EQ(Names(), expected);
    // This page only: the tables' pictures, no links.
    Compile(t + "INDEX.HTM", false, true, [](TDialogScript& s) { s.Box(IDOK); });
    EXPECT_EQ(
        Names(),
        (std::vector<std::string>{t + "INDEX.HTM", t + "A.GIF", t + "CAP.GIF", t + "C1.GIF", t + "N.GIF"}));
}

TEST_F(Gather, ImageMapAreasAreFollowedForTheEntireSite)
{
    Tmp.Write("m/index.htm",
              "<p><img src=\"map.gif\" usemap=\"#nav\">"
              "<map name=\"nav\"><area shape=rect coords=\"0,0,10,10\" href=\"one.htm\">"
              "<area shape=rect coords=\"10,0,20,10\" nohref>"
              "<area shape=circle coords=\"30,5,5\" href=\"two.htm#top\">"
              "<area shape=rect coords=\"40,0,50,10\" href=\"ONE.HTM\"></map>");
    Tmp.Write("m/one.htm", "<p><img src=\"pic1.gif\">");
    Tmp.Write("m/two.htm", "<p>two");
    const std::string m = Tmp.Dos("m") + "\\";
    Compile(m + "INDEX.HTM", true, true, [](TDialogScript& s) { s.Box(IDOK); });
    // ONE.HTM is held once despite its two areas, and the area without a target adds nothing.
    // PIC1.GIF comes last because one.htm is opened only after the start page has been walked.
    EXPECT_EQ(Names(),
              (std::vector<std::string>{m + "INDEX.HTM", m + "MAP.GIF", m + "ONE.HTM", m + "TWO.HTM",
                                        m + "PIC1.GIF"}));
    // Areas count as links, so for this page only the map's picture remains.
    Compile(m + "INDEX.HTM", false, true, [](TDialogScript& s) { s.Box(IDOK); });
    EXPECT_EQ(Names(), (std::vector<std::string>{m + "INDEX.HTM", m + "MAP.GIF"}));
}

TEST_F(Gather, MissingStartPageIsReportedWithoutHeading)
{
    Compile(S("NOPE.HTM"), true, true, [](TDialogScript& s) { s.Form(mrOk); });
    // No page holds a link to the start page, so the heading above the message is empty.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"", "Could not find file " + S("NOPE.HTM")}));
}

TEST_F(Gather, TheNameAfterTheLimitEndsTheRun)
{
    std::string page = "<p>";
    // The start page takes one place itself. With a limit of 16000, f0 to f15998 fill the list and
    // f15999 is the name that ends the run.
    for (int i = 0; i <= TSiteFileList::MaxNames; ++i)
        page += "<a href=\"f" + std::to_string(i) + ".gif\">x</a>";
    Tmp.Write("big/index.htm", page);
    const std::string start = Tmp.Dos("big") + "\\INDEX.HTM";
    // The exception's box follows the run; the dialog then waits for Cancel.
    CancelWhen([this] { return Script && Script->Asked().size() >= 2; });
    Compile(start, true, true, [](TDialogScript& s) { s.Box(IDOK); });
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("|Too many files - 16000 file lmit reached"), std::string::npos);
    // The refused name is not added, and the names gathered before it stay.
    EXPECT_EQ(Form->Files().Count(), TSiteFileList::MaxNames);
}

TEST_F(Gather, TheSpinnerSwapsItsColoursEach200Steps)
{
    std::string page = "<p>";
    // Each of the 125 names occurs twice, which separates steps from names: 251 steps, but 126
    // names with the start page.
    for (int i = 0; i < 250; ++i)
        page += "<img src=\"i" + std::to_string(i % 125) + ".gif\">";
    Tmp.Write("spin/index.htm", page);
    EXPECT_EQ(Form->gSpin->ForeColor(), clWhite);
    EXPECT_EQ(Form->gSpin->BackColor(), clNavy);
    Compile(Tmp.Dos("spin") + "\\INDEX.HTM", false, true, [](TDialogScript& s) { s.Box(IDOK); });
    // 251 steps (the start page and every picture, also a repeated one):
    // 200 fill the pie, the 201st swaps the colours, 50 more.
    EXPECT_EQ(Form->gSpin->ForeColor(), clNavy);
    EXPECT_EQ(Form->gSpin->BackColor(), clWhite);
    EXPECT_EQ(Form->gSpin->Progress(), 50);
    EXPECT_EQ(Form->Files().Count(), 126);
}

TEST_F(Gather, CancelStopsGatheringWhileTheLoopTurnsOnlyNowAndThen)
{
    // A chain of pages, one link each: every page opened adds one name.
    constexpr int Pages = 1500;
    for (int i = 0; i < Pages; ++i)
        Tmp.Write("chain/p" + std::to_string(i) + ".htm",
                  "<p>" + std::string(200, 'w') + "<a href=\"p" + std::to_string(i + 1) + ".htm\">on</a>");
    // Uses the request's default period in place of the fixture's. It must be above zero, or the
    // test would not cover a loop that turns only now and then.
    Request.TurnPeriod = TCompileRequest().TurnPeriod;
    ASSERT_GT(Request.TurnPeriod.count(), 0);
    int atClick = 0;
    CancelWhen([this, &atClick] {
        // Overwritten at each poll, so it ends up holding the count at the moment of Cancel.
        atClick = Form->Files().Count();
        return atClick >= 50;
    });
    EXPECT_FALSE(Compile(Tmp.Dos("chain") + "\\P0.HTM", true, true, {}));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Messages().empty());
    // Gathering stops with the page it was walking when Cancel came.
    EXPECT_GE(Form->Files().Count(), atClick);
    // The page being walked may still add its single link, so a count of 50 at Cancel may end as
    // 51.
    EXPECT_LE(Form->Files().Count(), atClick + 1);
}

TEST(SiteFileList, OrderKeptLookUpsWithoutCaseAndEveryChangeReported)
{
    TSiteFileList list;
    int changes = 0;
    list.OnChange = [&changes](TSiteFileList&) { ++changes; };
    list.Add("C:\\A.HTM");
    list.Add("C:\\B.GIF");
    EXPECT_TRUE(list.Holds("c:\\a.htm"));
    EXPECT_EQ(list.IndexOf("C:\\B.GIF"), 1);
    // Replacing a name must also drop the old one from the look-up, or Holds would still find it.
    list.Put(0, "A.HTM");
    EXPECT_FALSE(list.Holds("C:\\A.HTM"));
    EXPECT_TRUE(list.Holds("A.HTM"));
    list.Delete(1);
    EXPECT_FALSE(list.Holds("C:\\B.GIF"));
    EXPECT_EQ(list.IndexOf("C:\\B.GIF"), -1);
    list.Clear();
    EXPECT_FALSE(list.Holds("A.HTM"));
    // Two adds, one Put, one Delete and one Clear make five. Look-ups report nothing.
    EXPECT_EQ(changes, 5);
}
