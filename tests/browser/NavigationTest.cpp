// Going through the archive's pages: Navigate's result and the history it
// records, Back and Forward with their view positions, the size limit,
// Refresh, Home, and pages that fail.
#include "BrowserTestUtil.h"
#include "C_webbtn.h"
#include "LinkForms.h"

namespace {

// A long page whose paragraphs carry anchors p1 ... pN.
std::string LongPage(const std::string& title, int n, const std::string& extra = "")
{
    // The extra text, a link in these tests, stands above the first paragraph.
    std::string body = extra;
    for (int i = 1; i <= n; ++i)
        body += "<p><a name=\"p" + std::to_string(i) + "\">Paragraph " + std::to_string(i) +
            "</a> with some words of text in it.";
    return HtmlPage(title, body);
}

// Each test hands over its list of files. The order matters, because the first one is the start
// page.
class Navigation : public BrowserFixture {
protected:
    browser::TfrmMain& StartSite(std::vector<TSiteFile> files)
    {
        TSiteContents contents;
        contents.Files = std::move(files);
        contents.Options = AllOptions();
        browser::TfrmMain& f = Start(WriteSiteProgram(Dir, "SITE.EXE", contents));
        // A small fixed size, so that sixty paragraphs overflow the window and there is a view
        // position to lose.
        f.resize(500, 300);
        Pump();
        return f;
    }
    browser::TfrmMain& StartDefault()
    {
        // The start page and A are long enough to scroll. SUB/ gives relative links a folder to
        // resolve against, and EMPTY.HTM is an entry of zero bytes.
        return StartSite({{"INDEX.HTM", LongPage("Home", 60, "<a href=\"sub/a.htm\">A</a>")},
                          {"SUB/A.HTM", LongPage("Page A", 60, "<a href=\"../index.htm\">home</a>")},
                          {"SUB/B.HTM", LongPage("Page B", 5)},
                          {"C.HTM", LongPage("Page C", 5)},
                          {"EMPTY.HTM", ""}});
    }
};

} // namespace

TEST_F(Navigation, TheStartPageIsTheFirstEntry)
{
    browser::TfrmMain& f = StartDefault();
    EXPECT_EQ(Shown(), "INDEX.HTM");
    // The start page is recorded like any other, so the history begins with one entry and neither
    // button has anywhere to go.
    EXPECT_EQ(History(), std::vector<std::string>{"INDEX.HTM"});
    // Empty stands for the archive's root; in a folder the value ends in a backslash, as in SUB\.
    EXPECT_EQ(Inner(f).CurrentFolder, "");
    EXPECT_EQ(f.Caption(), "QRV Browser - Home");
    EXPECT_EQ(Application->Title(), "QRV Browser - Home");
    EXPECT_FALSE(f.btnBack->isEnabled());
    EXPECT_FALSE(f.btnForward->isEnabled());
}

TEST_F(Navigation, TheResultSaysWhetherPageTitleOrPlaceChanged)
{
    browser::TfrmMain& f = StartDefault();
    // The steps build on each other: each starts from the page the one before left. So b.htm is
    // found beside A in SUB\, and "../" is needed to leave that folder.
    const struct {
        const char* Url;
        bool Changed;
        const char* Shown;
        std::size_t Entries;
    } steps[] = {
        {"sub/a.htm", true, "SUB\\A.HTM", 2},
        {"b.htm", true, "SUB\\B.HTM", 3},  // relative to SUB\ first
        {"b.htm", false, "SUB\\B.HTM", 3}, // the page shown, at its top
        {"missing.htm", false, "SUB\\B.HTM", 3},
        {"../empty.htm", false, "SUB\\B.HTM", 3}, // an empty entry loads nothing
        {"../c.htm", true, "C.HTM", 4},
        {"#nowhere", false, "C.HTM", 4},
        {"", false, "C.HTM", 4},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(f.Navigate(s.Url, false), s.Changed) << s.Url;
        EXPECT_EQ(Shown(), s.Shown) << s.Url;
        EXPECT_EQ(History().size(), s.Entries) << s.Url;
    }
    EXPECT_EQ(Inner(f).CurrentFolder, "");
    // From the history nothing is recorded and the result is false.
    EXPECT_FALSE(f.Navigate("SUB\\A.HTM", true));
    EXPECT_EQ(Shown(), "SUB\\A.HTM");
    EXPECT_EQ(History().size(), 4u);
}

TEST_F(Navigation, AnAnchorOfThePageShownMovesTheViewAndRecordsIt)
{
    browser::TfrmMain& f = StartDefault();
    const int32_t top = Viewer().GetViewPosition();
    EXPECT_TRUE(f.Navigate("#p40", false));
    const int32_t there = Viewer().GetViewPosition();
    EXPECT_NE(there, top);
    // Both entries name the same page, because an entry stands for a place on a page and not just
    // for the page.
    EXPECT_EQ(History(), (std::vector<std::string>{"INDEX.HTM", "INDEX.HTM"}));
    EXPECT_FALSE(f.Navigate("#p40", false)) << "the view is there already";
    EXPECT_EQ(History().size(), 2u);
    // A page with an anchor: loaded, then scrolled there.
    EXPECT_TRUE(f.Navigate("sub/a.htm#p30", false));
    EXPECT_EQ(Shown(), "SUB\\A.HTM");
    // A scroll position above zero shows that the anchor was applied after the new page was laid
    // out.
    EXPECT_GT(Viewer().GetScrollPos(), 0);
}

TEST_F(Navigation, BackAndForwardReturnWhereEachPageWasLeft)
{
    browser::TfrmMain& f = StartDefault();
    // Scrolled before leaving, so that going back has a place other than the top to restore.
    Viewer().SetScrollPos(12);
    // The position is read back and compared later, not taken to equal the 12 that was set.
    const int32_t atHome = Viewer().GetViewPosition();
    ASSERT_TRUE(f.Navigate("sub/a.htm", false));
    EXPECT_TRUE(f.btnBack->isEnabled());
    EXPECT_FALSE(f.btnForward->isEnabled());
    // A different scroll value from the one at home, so mixing up the two entries' positions would
    // be noticed.
    Viewer().SetScrollPos(5);
    const int32_t atA = Viewer().GetViewPosition();

    f.ControlClick(f.btnBack);
    EXPECT_EQ(Shown(), "INDEX.HTM");
    EXPECT_EQ(Viewer().GetViewPosition(), atHome);
    EXPECT_EQ(Inner(f).CurrentFolder, "") << "links resolve against the page shown";
    EXPECT_FALSE(f.btnBack->isEnabled());
    EXPECT_TRUE(f.btnForward->isEnabled());
    EXPECT_EQ(f.Caption(), "QRV Browser - Home");

    f.ControlClick(f.btnForward);
    EXPECT_EQ(Shown(), "SUB\\A.HTM");
    EXPECT_EQ(Viewer().GetViewPosition(), atA);
    EXPECT_EQ(f.Caption(), "QRV Browser - Page A");
    EXPECT_TRUE(f.btnBack->isEnabled());
    EXPECT_FALSE(f.btnForward->isEnabled());

    // Declined moves do nothing: forward from the newest, back past the oldest.
    f.MoveInHistory(THistoryDirection::Forward);
    EXPECT_EQ(Shown(), "SUB\\A.HTM");
    f.ControlClick(f.btnBack);
    f.MoveInHistory(THistoryDirection::Back);
    EXPECT_EQ(Shown(), "INDEX.HTM");
    // The newest entry has index 0, so with two entries the oldest is 1. Going back past it must
    // leave the index there.
    EXPECT_EQ(Viewer().GetHistoryCurrent(), 1);

    // A new page from the middle drops the newer entry.
    ASSERT_TRUE(f.Navigate("c.htm", false));
    // SUB\A.HTM was ahead of the current entry, so it is gone and Forward cannot reach it.
    EXPECT_EQ(History(), (std::vector<std::string>{"C.HTM", "INDEX.HTM"}));
}

TEST_F(Navigation, TheTwentyFirstPageDropsTheOldest)
{
    std::vector<TSiteFile> files;
    for (int i = 0; i <= 21; ++i)
        files.push_back({"P" + std::to_string(i) + ".HTM", LongPage("P" + std::to_string(i), 2)});
    browser::TfrmMain& f = StartSite(files);
    // The start page P0 and twenty more make 21 visits, one above the limit of 20.
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(f.Navigate("p" + std::to_string(i) + ".htm", false));
    EXPECT_EQ(History().size(), 20u);
    EXPECT_EQ(History().back(), "P1.HTM") << "P0 dropped";
    EXPECT_EQ(History().front(), "P20.HTM");
}

TEST_F(Navigation, RefreshRebuildsThePageInPlaceAndRecordsNothing)
{
    browser::TfrmMain& f = StartDefault();
    ASSERT_TRUE(f.Navigate("sub/a.htm", false));
    Viewer().SetScrollPos(9);
    const int32_t pos = Viewer().GetViewPosition();
    const std::vector<std::string> before = History();
    int changes = 0;
    // The viewer's handler is kept and called from the counting one, so the window still hears of
    // changes.
    const auto old = Viewer().OnHistoryChange;
    Viewer().OnHistoryChange = [&](TPageViewer& v) {
        ++changes;
        old(v);
    };
    f.ControlClick(f.btnRefresh);
    EXPECT_EQ(Shown(), "SUB\\A.HTM");
    // The page is built anew from its entry, which would start at the top if the position were not
    // put back.
    EXPECT_EQ(Viewer().GetViewPosition(), pos);
    EXPECT_EQ(Viewer().GetPageTitle(), "Page A");
    EXPECT_EQ(History(), before);
    // Beyond an unchanged list, not even a notice of change may be sent.
    EXPECT_EQ(changes, 0);
}

TEST_F(Navigation, RefreshWithAnEmptyHistoryDoesNothing)
{
    TSiteContents contents;
    contents.Files = {{"INDEX.HTM", LongPage("Home", 3)}};
    contents.Options = AllOptions();
    const TSiteProgram site = WriteSiteProgram(Dir, "SITE.EXE", contents);
    // No answer is scripted, since a refresh with nothing to show must not open a box.
    TDialogScript script;
    browser::TfrmMain& f = Start(site);
    // Both are emptied, so Refresh finds neither an entry nor a page to rebuild.
    Viewer().EmptyHistory();
    Viewer().Clear();
    f.ControlClick(f.btnRefresh);
    Pump();
    EXPECT_TRUE(script.Asked().empty()) << "no list-index error";
    EXPECT_EQ(History().size(), 0u);
}

TEST_F(Navigation, HomeResolvesTheStartPageAgainstThePageShownFirst)
{
    // SUB\INDEX.HTM shadows the start page INDEX.HTM while a page in SUB\ is shown.
    browser::TfrmMain& f = StartSite({{"INDEX.HTM", LongPage("Home", 3)},
                                      {"SUB/A.HTM", LongPage("A", 3)},
                                      {"SUB/INDEX.HTM", LongPage("Sub home", 3)}});
    ASSERT_TRUE(f.Navigate("sub/a.htm", false));
    f.ControlClick(f.btnHome);
    EXPECT_EQ(Shown(), "SUB\\INDEX.HTM");
    // Goes up to the root page by its path, because Home alone would stay in SUB\.
    ASSERT_TRUE(f.Navigate("../index.htm", false));
    f.ControlClick(f.btnHome);
    EXPECT_EQ(Shown(), "INDEX.HTM");
}

TEST_F(Navigation, NothingIsFollowedWhileAPageIsBuilt)
{
    TRecordingLauncher launcher;
    TDialogScript script;
    browser::TfrmMain& f = StartDefault();
    // Sets by hand the state the viewer is in during a build, when events can still bring clicks
    // to the window.
    Viewer().SetProcessing(true);
    EXPECT_FALSE(f.Navigate("sub/a.htm", false));
    Click("sub/a.htm");
    // At another time this link would open a box and the next one would start xdg-open, so silence
    // here shows that neither was looked at.
    Click("missing.htm");
    Click("http://host/p.htm");
    f.ControlClick(f.btnRefresh);
    f.ControlClick(f.btnHome);
    // Cleared before the results are read, so the window is back in its normal state when the test
    // ends.
    Viewer().SetProcessing(false);
    EXPECT_EQ(Shown(), "INDEX.HTM");
    EXPECT_EQ(History().size(), 1u);
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_TRUE(launcher.Starts.empty());
}

TEST_F(Navigation, APageEndingInsideACommentIsShownWithWhatItHolds)
{
    browser::TfrmMain& f = StartSite(
        {{"INDEX.HTM", LongPage("Home", 3)},
         {"SUB/OPEN.HTM", HtmlPage("Open", "<p>kept text") + "<!-- never closed"},
         {"SUB/NEXT.HTM", LongPage("Next", 3)}});
    TDialogScript script;
    // Such a page counts as loaded, and the change of page is recorded like any other.
    EXPECT_TRUE(f.Navigate("sub/open.htm", false));
    Pump();
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_EQ(Shown(), "SUB\\OPEN.HTM");
    EXPECT_EQ(Inner(f).CurrentFolder, "SUB\\");
    EXPECT_EQ(Viewer().GetPageTitle(), "Open");
    EXPECT_GT(Viewer().DocHeight, 0);
    // Its links resolve against its own folder.
    EXPECT_TRUE(f.Navigate("next.htm", false));
    EXPECT_EQ(Shown(), "SUB\\NEXT.HTM");
    EXPECT_EQ(History(), (std::vector<std::string>{"SUB\\NEXT.HTM", "SUB\\OPEN.HTM", "INDEX.HTM"}));
}

// Every link whose target the compile run stores is followed from the page
// that holds it, whatever "." and ".." steps and letter case it is written
// with.
TEST_F(Navigation, LinksInEveryFormTheCompileRunStoresReachTheirPages)
{
    std::vector<TSiteFile> files;
    for (const TLinkFormPage& p : LinkFormPages())
        files.push_back({p.Rel, p.Html});
    browser::TfrmMain& f = StartSite(files);
    TDialogScript script; // "That link is not available" would be a box
    for (const TLinkForm& form : LinkForms()) {
        SCOPED_TRACE(std::string(form.Page) + " + " + form.Link);
        // Opens the page holding the link directly, so each form is tried from its own folder
        // whatever the one before did.
        ASSERT_TRUE(f.LoadPage(form.Page));
        // Resolving is checked apart from the click, so a failure tells a wrong name from a page
        // that did not load.
        EXPECT_EQ(f.ResolveName(form.Link), form.Stored);
        Click(form.Link);
        EXPECT_EQ(Shown(), form.Stored);
        // Each of these pages has its stored name as its title, so this shows that the right
        // contents were loaded, not just the right name set.
        EXPECT_EQ(Viewer().GetPageTitle(), form.Stored);
    }
    EXPECT_TRUE(script.Asked().empty());
}
