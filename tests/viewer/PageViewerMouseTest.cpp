// The viewer's mouse: hover and click on links, following links, selecting
// by dragging, auto-scroll, anchors, link names and form submission.
#include "PageViewerTestUtil.h"

namespace {

using PageViewerMouse = ViewerFixture;

// "aaaa" links to a.htm, "bbbb" to b.htm, then plain text.
const char* const TwoLinks = "<p><a href=\"a.htm\">aaaa</a> <a href=\"b.htm\">bbbb</a> plain text here";

// TwoLinks lays out as "aaaa bbbb plain text here", so characters 0 to 3 are the first link, 5 to
// 8 the second, and 10 onwards plain text. The character numbers in the tests that use this page
// rest on that.
TEST_F(PageViewerMouse, HoverReportsEachLinkChange)
{
    V->OpenHtmlFile(Write("page.htm", TwoLinks));
    V->show();
    Paint();
    const TSection& s = *FirstText();
    std::vector<std::string> covered;
    V->OnHotSpotCovered = [&](TPageViewer&, const std::string& src) { covered.push_back(src); };
    Hover(CharPoint(s, 1));
    // The link cursor, read when a link is first under the pointer.
    EXPECT_EQ(V->PaintPanel->cursor().hotSpot(), QPoint(13, 9));
    EXPECT_EQ(V->PaintPanel->cursor().pixmap().size(), QSize(32, 32));
    Hover(CharPoint(s, 2));
    Hover(CharPoint(s, 6));
    Hover(CharPoint(s, 12));
    Hover(CharPoint(s, 13));
    // Five moves give three reports. Characters 1 and 2 share a link and 12 and 13 share none, so
    // only a change of link is reported, and leaving a link reports the empty name.
    EXPECT_EQ(covered, (std::vector<std::string>{"a.htm", "b.htm", ""}));
    EXPECT_EQ(V->GetLinkUrl(), "");
}

TEST_F(PageViewerMouse, ClickRaisesHotSpotClickAndFollows)
{
    const std::string page = Write("page.htm", TwoLinks);
    const std::string b = Write("b.htm", "<title>B</title><p>Page b.");
    V->OpenHtmlFile(page);
    V->show();
    Paint();
    std::vector<std::string> clicked;
    bool take = true;
    // The handler holds take by reference, so the test can switch between an owner that handles
    // the click and one that leaves it to the viewer without setting a new handler.
    V->OnHotSpotClick = [&](TPageViewer&, const std::string& src, bool& handled) {
        clicked.push_back(src);
        handled = take;
    };
    const QPoint link = CharPoint(*FirstText(), 6);
    // The first click only focuses the viewer, but it still follows the link.
    Press(link);
    Release(link);
    EXPECT_EQ(clicked, std::vector<std::string>{"b.htm"});
    EXPECT_EQ(V->GetCurrentFile(), UpperCase(page)) << "the owner took it";
    take = false;
    Press(link);
    Release(link);
    EXPECT_EQ(clicked.size(), 2u);
    EXPECT_EQ(V->GetCurrentFile(), UpperCase(b));
    EXPECT_EQ(V->GetPageTitle(), "B");
}

TEST_F(PageViewerMouse, DragSelectsInAFocusedViewer)
{
    V->OpenHtmlFile(Write("page.htm", "<p>some words to select with the mouse"));
    V->OnHotSpotClick = [](TPageViewer&, const std::string&, bool& handled) { handled = true; };
    V->show();
    Paint();
    const TSection& s = *FirstText();
    // The selection and the caret count characters through the whole document, while CharPoint
    // takes an offset in the block. Adding FirstChar turns one into the other.
    const int32_t first = s.FirstChar;
    // Unfocused: the click focuses, the drag selects nothing.
    V->clearFocus();
    Press(CharPoint(s, 0));
    Drag(CharPoint(s, 8));
    Release(CharPoint(s, 8));
    EXPECT_EQ(V->Document->SelEnd, V->Document->SelStart);

    ShowFocused();
    ASSERT_TRUE(V->hasFocus());
    Press(CharPoint(s, 5));
    Drag(CharPoint(s, 11));
    Release(CharPoint(s, 11));
    EXPECT_EQ(V->Document->SelStart, first + 5);
    EXPECT_EQ(V->Document->SelEnd, first + 11);
    // The caret goes to the end that was dragged, not to the start of the selection.
    EXPECT_EQ(V->GetCaretIndex(), first + 11);
    // Backwards: the fixed end is where the button went down.
    Press(CharPoint(s, 11));
    Drag(CharPoint(s, 2));
    Release(CharPoint(s, 2));
    // The drag ran from 11 down to 2, yet SelStart is the smaller position: the two ends are kept
    // in order whichever way the mouse went.
    EXPECT_EQ(V->Document->SelStart, first + 2);
    EXPECT_EQ(V->Document->SelEnd, first + 11);

    // Turning selection off also drops the selection made above, which is why SelStart is -1
    // before the next press.
    V->SetNoSelect(true);
    EXPECT_EQ(V->Document->SelStart, -1);
    Press(CharPoint(s, 0));
    Drag(CharPoint(s, 9));
    Release(CharPoint(s, 9));
    // Only the emptiness of the selection is checked here, not the values that stand for it.
    EXPECT_LE(V->Document->SelEnd - V->Document->SelStart, 0);
}

TEST_F(PageViewerMouse, DragOverALinkSelectsAndDoesNotFollow)
{
    V->OpenHtmlFile(Write("page.htm", TwoLinks));
    Write("a.htm", "<p>a");
    ShowFocused();
    Paint();
    const TSection& s = *FirstText();
    int clicks = 0;
    V->OnHotSpotClick = [&](TPageViewer&, const std::string&, bool&) { ++clicks; };
    // The press lands on plain text and the release on the first link, so the release alone would
    // look like a click on aaaa. The drag between them has to rule that out.
    Press(CharPoint(s, 12));
    Drag(CharPoint(s, 2));
    Release(CharPoint(s, 2));
    EXPECT_EQ(clicks, 0);
    EXPECT_GE(V->Document->SelEnd - V->Document->SelStart, 2);
}

TEST_F(PageViewerMouse, AutoScrollWhileDraggingPastTheEdges)
{
    V->OpenHtmlFile(Write("long.htm", Paragraphs(60)));
    ShowFocused();
    Paint();
    uint32_t clock = 1000;
    QPoint pointer(20, 20);
    // The viewer reads time and pointer through these two hooks. Both capture by reference, so
    // changing clock or pointer here drives the auto-scroll without real waiting or a real mouse.
    V->TickCount = [&] { return clock; };
    V->PointerPos = [&] { return pointer; };
    const int start = 40;
    // SetViewTop takes pixels and the scroll bar counts units of 16, so unit 40 is pixel 640. The
    // steps below go up by 18 units at most, so the top of the page never cuts one short.
    V->SetViewTop(start * 16);
    Paint();
    Press(QPoint(20, 40));
    // The pointer is moved before the drag event is sent, so the event and PointerPos agree when
    // the posted start runs.
    pointer = QPoint(20, -20);
    Drag(pointer);
    EXPECT_TRUE(V->AutoScrolling);
    QApplication::processEvents(); // the posted start: the first step at once
    EXPECT_EQ(V->VScrollBar->value(), start - 8);
    EXPECT_EQ(V->Document->ScrollY, (start - 8) * 16);
    struct Step {
        uint32_t Advance;
        int PointerY;
        int Expected;
    };
    const int below = V->height() + 20;
    const int justBelow = V->height() + 10;
    // A tick 50 after the first step is too early and moves nothing; 51 more makes 101 and moves.
    // The distance past the edge sets the size: 20 pixels out moves 8 units, 10 or 0 moves one.
    // The values add up from row to row: 32, 24, 23, 22, 30, 31.
    for (const Step st :
         {Step{50, -20, start - 8}, Step{51, -20, start - 16}, Step{101, -10, start - 17},
          Step{101, 0, start - 18}, Step{101, below, start - 10}, Step{101, justBelow, start - 9}}) {
        clock += st.Advance;
        pointer = QPoint(20, st.PointerY);
        V->AutoScrollTick();
        EXPECT_EQ(V->VScrollBar->value(), st.Expected) << st.PointerY;
    }
    // Back inside: the auto-scroll ends.
    pointer = QPoint(20, 30);
    clock += 200;
    V->AutoScrollTick();
    EXPECT_FALSE(V->AutoScrolling);
    // The clock had advanced by 200, enough for another step, but with the pointer inside the bar
    // stays at 31.
    EXPECT_EQ(V->VScrollBar->value(), start - 9);
    Release(pointer);
}

TEST_F(PageViewerMouse, GoToAnchor)
{
    V->OpenHtmlFile(Write("long.htm", Paragraphs(40)));
    int index = 0;
    ASSERT_TRUE(V->Anchors->Find("PARA12", index));
    const int32_t top = static_cast<TSection*>(V->Anchors->Objects(index))->PaintTop;
    // A Qt scroll bar clamps its value to its range, so the maximum is raised first to let the 30
    // stand.
    V->HScrollBar->setMaximum(50);
    V->HScrollBar->setValue(30);
    struct Case {
        const char* Dest;
        bool Found;
    };
    // The leading # is optional and letter case does not count. An unknown or empty name answers
    // false.
    for (const Case c :
         {Case{"Para12", true}, Case{"#pArA12", true}, Case{"#para99", false}, Case{"", false}}) {
        SCOPED_TRACE(c.Dest);
        // Each case starts from 32, so a failed search is seen to leave the view alone and an
        // earlier jump cannot pass for a later one.
        V->SetViewTop(32);
        EXPECT_EQ(V->GoToAnchor(c.Dest), c.Found);
        EXPECT_EQ(V->Document->ScrollY, c.Found ? top : 32);
    }
    EXPECT_EQ(V->HScrollBar->value(), 0);
}

// Of equal names the earliest on the page is the one gone to, whatever the
// letter case; an anchor made before BODY goes to the block BODY makes.
TEST_F(PageViewerMouse, GoToAnchorTakesTheEarliestOfEqualNames)
{
    // The name head is given twice, here before BODY and again after paragraph 40. Twice stands in
    // paragraphs 20, 35 and 50, with other letter case in 35.
    std::string page = "<a name=head>x<body>First words";
    for (int i = 1; i <= 60; ++i) {
        page += "<p>Para " + std::to_string(i) + " some words of text in a line.";
        if (i == 20 || i == 35 || i == 50)
            page += std::string("<a name=") + (i == 35 ? "Twice" : "twice") + ">here</a>";
        if (i == 40)
            page += "<a name=head>again</a>";
    }
    V->OpenHtmlFile(Write("dup.htm", page));
    // The top of the first text block whose text begins with Text.
    const auto topOf = [&](const std::string& text) {
        // The text is built from CharCount characters, so the buffer needs no ending zero, and
        // rfind from position 0 tests the beginning only.
        for (int i = 0; i < V->Document->Count(); ++i)
            if (auto* s = dynamic_cast<TSection*>(V->Document->Block(i)); s && s->TextBuffer &&
                std::string(s->TextBuffer.get(), std::size_t(s->CharCount)).rfind(text, 0) == 0)
                return s->PaintTop;
        // ASSERT macros need a function returning void, so a missing block is recorded as a
        // failure and -1 is returned.
        ADD_FAILURE() << text;
        return -1;
    };
    struct Case {
        const char* Dest;
        int32_t Top;
    };
    for (const Case c : {Case{"#TWICE", topOf("Para 20 ")}, Case{"twice", topOf("Para 20 ")},
                         Case{"head", topOf("First")}}) {
        SCOPED_TRACE(c.Dest);
        // Paragraph 30 lies between the first two anchors named twice. A search for the next one
        // from the view would stop at 35, not at 20.
        V->SetViewTop(topOf("Para 30 "));
        ASSERT_TRUE(V->GoToAnchor(c.Dest));
        EXPECT_EQ(V->Document->ScrollY, c.Top);
    }
}

TEST_F(PageViewerMouse, ExpandLinkNameWithBase)
{
    V->OpenHtmlFile(Write("sub/page.htm", "<p>x"));
    const std::string folder = DosDir() + "SUB\\";
    // Blanks around the name are dropped, and a relative name is taken from the folder of the page
    // shown.
    EXPECT_EQ(UpperCase(V->ExpandLinkName(" other.htm ")), UpperCase(folder + "other.htm"));
    EXPECT_EQ(V->ExpandLinkName("d:\\x\\y.htm"), "d:\\x\\y.htm");
    // Slashes become backslashes. The link's own part comes out in lower case while the folder
    // stays in upper case.
    EXPECT_EQ(V->ExpandLinkName("pics/a.GIF"), UpperCase(folder) + "pics\\a.gif");
    // A Base that is set replaces the page's folder.
    V->Base = "c:\\base\\";
    EXPECT_EQ(V->ExpandLinkName("other.htm"), "c:\\base\\other.htm");
    // This Base, in whatever case it is written here, adds no folder at all; the name only has its
    // extension cut to three letters.
    V->Base = "dOSpATH";
    EXPECT_EQ(V->ExpandLinkName("other.html"), "other.htm");
}

// Link forms that are followed, and how they land.
TEST_F(PageViewerMouse, FollowLinkForms)
{
    const std::string page = Write("page.htm", Paragraphs(30));
    // On the host the page is a .html file; links reach it by either name.
    Write("other.html", "<title>Other</title>" + Paragraphs(30, "Part"));
    const std::string other = DosDir() + "OTHER.HTM";
    const std::string hostOther = Dir.filePath("other.html").toStdString();
    TBitmap pic;
    pic.SetSize(3, 3);
    pic.SaveToFile(DosDir() + "pic.bmp");
    struct Case {
        std::string Link;
        std::string File; // the file shown afterwards
        TPageKind Kind;
        bool AtAnchor; // PART20 of other.htm at the top
    };
    // The fragment is split off before the file is looked for, even for a picture, where it has no
    // effect. The last two rows are not followed to another place: the first page stays shown.
    const Case cases[] = {
        {"other.htm", other, pkHtml, false},
        {"OTHER.HTML", other, pkHtml, false},
        {"Other.Html#part20", other, pkHtml, true},
        {"file:other.htm", other, pkHtml, false},
        {"FILE:other.htm#Part20", other, pkHtml, true},
        {"file:///C|" + hostOther, other, pkHtml, false},
        {"file://c|" + hostOther + "#part20", other, pkHtml, true},
        {"pic.bmp#x", DosDir() + "pic.bmp", pkImage, false},
        {"notes.txt", page, pkHtml, false},
        {"#nothere", page, pkHtml, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Link);
        // Loading the page again gives each relative link the same folder to start from and clears
        // away what the last case showed.
        V->OpenHtmlFile(page);
        V->SetViewTop(0);
        V->LinkUrl = c.Link;
        V->FollowLink();
        EXPECT_EQ(V->GetCurrentFile(), UpperCase(c.File));
        EXPECT_EQ(V->PageKind, c.Kind);
        if (c.AtAnchor) {
            // The anchor list is searched again after the jump because it belongs to the page now
            // loaded.
            int index = 0;
            ASSERT_TRUE(V->Anchors->Find("PART20", index));
            EXPECT_EQ(V->Document->ScrollY, static_cast<TSection*>(V->Anchors->Objects(index))->PaintTop);
        }
    }
}

// A jump within the shown page, whatever the form of its name, is one
// history entry and no reload.
TEST_F(PageViewerMouse, SamePageJumpKeepsItsHistoryEntry)
{
    const std::string page = Write("page.htm", Paragraphs(30));
    // With a maximum of 0 no entries are kept, so this comes before the load. Ten leaves room for
    // the four entries made here.
    V->SetHistoryMaxCount(10);
    V->OpenHtmlFile(page);
    ASSERT_EQ(V->HistoryFiles->Count(), 1);
    // A reload would build new blocks, so the address of the first one serves as a mark that the
    // document was kept. It is only compared.
    const TSectionBase* firstBlock = V->Document->Block(0);
    for (const char* link : {"page.htm#para10", "PAGE.HTML#para20", "#para5"}) {
        SCOPED_TRACE(link);
        const int before = V->HistoryFiles->Count();
        V->LinkUrl = link;
        V->FollowLink();
        EXPECT_EQ(V->HistoryFiles->Count(), before + 1);
        EXPECT_EQ(V->Document->Block(0), firstBlock) << "not loaded again";
        // Entry 0 is the newest. It holds the file's name without the fragment, whichever form the
        // link had.
        EXPECT_EQ(V->HistoryFiles->Strings(0), UpperCase(page));
    }
    // An anchor that is not there records nothing.
    V->LinkUrl = "page.htm#none";
    V->FollowLink();
    // One entry from the load and three from the jumps.
    EXPECT_EQ(V->HistoryFiles->Count(), 4);
}

TEST_F(PageViewerMouse, FormSubmissionIsPosted)
{
    TDocumentHost& host = *V;
    EXPECT_FALSE(host.CanSubmit());
    std::vector<std::string> got;
    // The handler is given ownership of the results, and they are freed when it returns.
    V->SetOnFormSubmit([&](TPageViewer&, const std::string& action, const std::string& method,
                           std::unique_ptr<TStringList> results) {
        got = {action, method, results->Text()};
    });
    EXPECT_TRUE(host.CanSubmit());
    auto first = std::make_unique<TStringList>();
    first->Add("a=1");
    // SubmitForm takes the list over and returns before the handler has run; the call waits for
    // the event loop.
    host.SubmitForm("first.htm", "Get", std::move(first));
    auto second = std::make_unique<TStringList>();
    second->Add("b=2");
    host.SubmitForm("second.htm", "Post", std::move(second));
    EXPECT_TRUE(got.empty()) << "after the click has been handled";
    QApplication::processEvents();
    // Each call overwrites got, so this shows the last delivery. Text() ends each line with a
    // carriage return and line feed, the last one included.
    EXPECT_EQ(got, (std::vector<std::string>{"second.htm", "Post", "b=2\r\n"}));
    // The stored action is emptied once the submission has been handed over.
    EXPECT_EQ(V->FormAction, "");
}

} // namespace
