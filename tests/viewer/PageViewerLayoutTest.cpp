// The viewer's layout and scrolling: two widths, the bar and panel geometry,
// keys, view positions, the bars' user path, the wheel and pixel scrolls.
#include "PageViewerTestUtil.h"

#include <QKeyEvent>
#include <QScreen>
#include <QWheelEvent>

namespace {

using PageViewerLayout = ViewerFixture;

TEST_F(PageViewerLayout, PageAtTwoWidths)
{
    const std::string page = Write("page.htm", Paragraphs(12));
    struct Case {
        int Width;
    };
    // Starts at 0, so the first width only has to give some height; the widths must run from wide
    // to narrow for the second comparison to hold.
    int32_t previousHeight = 0;
    for (const Case c : {Case{600}, Case{300}}) {
        SCOPED_TRACE(c.Width);
        V->resize(c.Width, 300);
        V->OpenHtmlFile(page);
        const int s = V->ScrollBarWidth;
        EXPECT_EQ(V->MaxWidth, c.Width - s - 20);
        EXPECT_EQ(V->LastWidth, c.Width);
        EXPECT_GT(V->DocHeight, previousHeight) << "a narrower page is taller";
        previousHeight = V->DocHeight;
        const int panelHeight = V->PaintPanel->height();
        // The vertical bar counts units of 16 pixels and may run two units past the end. A page
        // 1000 high in a panel of 298 gives 702 / 16 = 43, plus 2, so 45.
        EXPECT_EQ(V->VScrollBar->maximum(), std::max(0, (V->DocHeight - panelHeight) / 16 + 2));
        // A page step is one unit short of the panel, so a strip of the old view stays visible:
        // 298 / 16 - 1 = 17.
        EXPECT_EQ(V->VScrollBar->pageStep(), panelHeight / 16 - 1);
        EXPECT_EQ(V->HScrollBar->maximum(), 0);
        EXPECT_TRUE(V->VScrollBar->isVisibleTo(V.get()));
        EXPECT_FALSE(V->HScrollBar->isVisibleTo(V.get()));
    }
}

// Writes DocHeight and MaxWidth directly and calls LayoutScrollBars, so a case can sit exactly on
// a limit without a page that has to measure just so.
TEST_F(PageViewerLayout, BarAndPanelGeometry)
{
    const int w = 200, h = 200;
    V->resize(w, h);
    const int s = V->ScrollBarWidth;
    using SS = TScrollStyle;
    struct Case {
        const char* Name;
        SS Bars;
        THTMLBorderStyle Border;
        int32_t Doc; // DocHeight
        int16_t Max; // MaxWidth
        bool Vertical, Horizontal;
        QRect Panel;
        int HMax; // horizontal range
    };
    // Height 197 still fits the inner 198, while 198 already brings the vertical bar. Across, 20
    // pixels are added to MaxWidth: 300 becomes 320, which leaves 120 to scroll at a width of 200.
    // In "wide takes the room" the page would fit until the horizontal bar takes its strip, and
    // then the vertical bar appears too. A bar that the style rules out stays hidden, but the
    // horizontal range is still set.
    const Case cases[] = {
        {"fits", SS::ssBoth, htSingle, 100, 100, false, false, {1, 1, w - 2, h - 2}, 0},
        {"one pixel short", SS::ssBoth, htSingle, h - 3, 100, false, false, {1, 1, w - 2, h - 2}, 0},
        {"exactly H-2 tall", SS::ssBoth, htSingle, h - 2, 100, true, false, {1, 1, w - s - 2, h - 2}, 0},
        {"wide", SS::ssBoth, htSingle, 100, 300, false, true, {1, 1, w - 2, h - 2 - s}, 320 - w},
        // clang-format off
        {"wide takes the room", SS::ssBoth, htSingle, h - 2 - s, 190, true, true,
         {1, 1, w - s - 2, h - 2 - s}, 210 - (w - s)},
        {"vertical only", SS::ssVertical, htSingle, 500, 300, true, false,
         {1, 1, w - s - 2, h - 2}, 320 - (w - s)},
        {"no bars", SS::ssNone, htSingle, 500, 300, false, false, {1, 1, w - 2, h - 2}, 320 - w},
        {"horizontal only", SS::ssHorizontal, htSingle, 500, 300, false, true,
         {1, 1, w - 2, h - 2 - s}, 320 - w},
        // clang-format on
        {"no frame", SS::ssBoth, htNone, 500, 100, true, false, {0, 0, w - s, h}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        V->SetScrollBars(c.Bars);
        V->SetBorderStyle(c.Border);
        V->DocHeight = c.Doc;
        V->MaxWidth = c.Max;
        V->LayoutScrollBars();
        EXPECT_EQ(V->VScrollBar->isVisibleTo(V.get()), c.Vertical);
        EXPECT_EQ(V->HScrollBar->isVisibleTo(V.get()), c.Horizontal);
        EXPECT_EQ(V->PaintPanel->geometry(), c.Panel);
        EXPECT_EQ(V->HScrollBar->maximum(), c.HMax);
        const int b = c.Border == htNone ? 0 : 1;
        const int p = c.Vertical ? w - s : w;
        EXPECT_EQ(V->VScrollBar->geometry(), QRect(w - s - b, b, s, c.Panel.height()));
        EXPECT_EQ(V->HScrollBar->geometry(), QRect(b, h - s - b, p - b, s));
        EXPECT_EQ(V->HScrollBar->pageStep(), std::max(1, p - 20));
    }
}

TEST_F(PageViewerLayout, KeysMoveTheView)
{
    V->OpenHtmlFile(Write("long.htm", Paragraphs(60)));
    const int max = V->VScrollBar->maximum();
    const int page = V->VScrollBar->pageStep();
    // Page Down from 3 and Page Up from page + 5 need this room, or the end of the range would cut
    // the moves short.
    ASSERT_GT(max, 2 * page);
    // Wrapped paragraphs leave the horizontal range at 0, so it is widened by hand for the Left
    // and Right keys below.
    V->HScrollBar->setMaximum(100);
    struct Case {
        const char* Name;
        int Start;
        uint16_t Key;
        int Expected;
    };
    const Case cases[] = {
        {"page down", 3, VK_NEXT, 3 + page},
        {"page up", page + 5, VK_PRIOR, 5},
        {"page up at the top", 2, VK_PRIOR, 0},
        {"down", 4, VK_DOWN, 5},
        {"up", 4, VK_UP, 3},
        {"up at the top", 0, VK_UP, 0},
        {"down at the end", max, VK_DOWN, max},
        {"home", 9, VK_HOME, 0},
        {"end", 0, VK_END, std::min(V->DocHeight / 16, max)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        V->SetViewTop(c.Start * 16);
        Key(c.Key);
        EXPECT_EQ(V->VScrollBar->value(), c.Expected);
        EXPECT_EQ(V->Document->ScrollY, c.Expected * 16);
    }
    // The last case was End and the bar still stands there. DocHeight / 16 ignores the panel's
    // height, so for a panel of this size it exceeds the range and the maximum decides.
    EXPECT_EQ(V->VScrollBar->value(), max) << "End is two units past the end";

    V->HScrollBar->setValue(0);
    Key(VK_RIGHT);
    EXPECT_EQ(V->HScrollBar->value(), 15);
    Key(VK_LEFT);
    Key(VK_LEFT);
    EXPECT_EQ(V->HScrollBar->value(), 0);

    // The widget's key events take the same path.
    V->SetViewTop(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(V.get(), &down);
    EXPECT_EQ(V->VScrollBar->value(), page);

    // An owner that takes Page Down stops the viewer.
    V->OnKeyDown = [](TPageViewer&, uint16_t& key, TShiftState) {
        // Setting the key to 0 tells the viewer that it is used up. Other keys pass unchanged,
        // which is why Down still moves one unit at the end.
        if (key == VK_NEXT)
            key = 0;
    };
    V->SetViewTop(0);
    Key(VK_NEXT);
    EXPECT_EQ(V->VScrollBar->value(), 0);
    Key(VK_DOWN);
    EXPECT_EQ(V->VScrollBar->value(), 1);
}

TEST_F(PageViewerLayout, ViewPositionSurvivesAnotherWidth)
{
    // Qt holds back the resize event of a hidden widget until it is shown, and the new layout
    // below depends on that event.
    V->show();
    V->OpenHtmlFile(Write("long.htm", Paragraphs(40)));
    const int32_t top = V->BlockTopOf(20);
    V->SetViewTop(top + 7);
    const int32_t pos = V->GetViewPosition();
    // The block index sits in the upper 16 bits and the pixel offset into that block in the lower
    // 16: block 20 and offset 7 give 1,310,727.
    EXPECT_EQ(pos, 20 * 65536 + 7);
    V->resize(220, 300);
    QApplication::processEvents();
    EXPECT_EQ(V->LastWidth, 220);
    EXPECT_EQ(V->GetViewPosition(), pos) << "the same block stays at the top";
    // The block's top is asked for again, because the narrower layout moves it; the block and the
    // offset survive, not the pixel position.
    EXPECT_EQ(V->Document->ScrollY, V->BlockTopOf(20) + 7);

    V->SetViewTop(0);
    V->SetViewPosition(pos);
    EXPECT_EQ(V->Document->ScrollY, V->BlockTopOf(20) + 7);
    V->SetViewTop(40);
    V->SetViewPosition(V->Document->Count() * 65536);
    EXPECT_EQ(V->Document->ScrollY, 40) << "a block past the end changes nothing";
    V->SetViewTop(-5);
    EXPECT_EQ(V->Document->ScrollY, 0);
    V->SetViewTop(1 << 24);
    EXPECT_EQ(V->Document->ScrollY, V->VScrollBar->maximum() * 16);

    // A window that holds the whole page scrolls back to the top.
    V->resize(800, 4000);
    QApplication::processEvents();
    EXPECT_EQ(V->Document->ScrollY, 0);
}

// Block indexes from 32,768 on (a long text file has one block per line).
TEST_F(PageViewerLayout, ViewPositionOfFarBlocks)
{
    // 66,000 lines take the block index past both 32,767, after which the packed position has its
    // sign bit set, and 65,535, the largest index 16 bits can hold.
    std::string text;
    for (int i = 0; i < 66000; ++i)
        text += "l" + std::to_string(i) + "\r\n";
    V->OpenTextFile(Write("big.txt", text));
    ASSERT_GT(V->Document->Count(), 66000);
    struct Case {
        int Block;
        int Offset;
        // The block the saved position names. For block 65,800 it is 65,535, and the height of the
        // 265 blocks between them goes into the offset.
        int SavedBlock;
    };
    for (const Case c :
         {Case{32768, 3, 32768}, Case{40000, 0, 40000}, Case{65535, 5, 65535}, Case{65800, 2, 65535}}) {
        SCOPED_TRACE(c.Block);
        const int32_t y = V->BlockTopOf(c.Block) + c.Offset;
        V->SetViewTop(y);
        ASSERT_EQ(V->Document->ScrollY, y);
        const int32_t pos = V->GetViewPosition();
        // From block 32,768 on the packed value is negative as an int32_t; the unsigned shift
        // gives the index back without a sign.
        EXPECT_EQ(static_cast<uint32_t>(pos) >> 16, static_cast<uint32_t>(c.SavedBlock));
        V->SetViewTop(0);
        V->SetViewPosition(pos);
        // Below block 65,535 the offset counts from that block: the same row.
        EXPECT_EQ(V->Document->ScrollY, y);
    }

    // Past 32,767 bar units (524,272 pixels) the position stays exact.
    ASSERT_GT(V->BlockTopOf(65900), 524272);
    V->SetScrollPos(40000);
    EXPECT_EQ(V->GetScrollPos(), 40000);
    EXPECT_EQ(V->Document->ScrollY, 40000 * 16);

    // Find brings a match far down into view...
    V->SetViewTop(0);
    const auto shown = [this](int block) {
        const int32_t y = V->BlockTopOf(block);
        return y >= V->Document->ScrollY && y < V->Document->ScrollY + V->height();
    };
    ASSERT_TRUE(V->Find("l65900", true));
    EXPECT_TRUE(shown(65900)) << V->Document->ScrollY;
    // ... and after End, a match already shown keeps the view.
    Key(VK_END);
    const int32_t endY = V->Document->ScrollY;
    ASSERT_TRUE(shown(65995));
    V->SetCaretIndex(0);
    ASSERT_TRUE(V->Find("l65995", true));
    EXPECT_EQ(V->Document->ScrollY, endY);
}

// The bars' own moves scroll the document; moves made by code do not.
TEST_F(PageViewerLayout, BarActionsAndTheWheel)
{
    V->show();
    V->OpenHtmlFile(Write("long.htm", Paragraphs(40)));
    QApplication::processEvents();
    // setValue changes the bar without the action signal that a user's move sends, so bar and
    // document now disagree: 5 against 0.
    V->VScrollBar->setValue(5);
    EXPECT_EQ(V->Document->ScrollY, 0);
    // The document follows the bar's new value and not the size of the step: 6 units make 96
    // pixels, although it stood at 0.
    V->VScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(V->VScrollBar->value(), 6);
    EXPECT_EQ(V->Document->ScrollY, 96);

    V->SetViewTop(0);
    QWheelEvent wheel(QPointF(20, 20), V->PaintPanel->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(V->PaintPanel, &wheel);
    const int lines = QApplication::wheelScrollLines();
    EXPECT_EQ(V->VScrollBar->value(), lines);
    EXPECT_EQ(V->Document->ScrollY, lines * 16);
}

// A one-unit key scroll moves the pixels by the distance the view really moved.
TEST_F(PageViewerLayout, OneStepScrollMovesByTheTrueDistance)
{
    V->OpenHtmlFile(Write("long.htm", Paragraphs(40)));
    V->RecordOnly = true;
    struct Case {
        int32_t Start;
        uint16_t Key;
        int Dy; // 0: the whole panel is repainted instead
    };
    // The keys step to whole units. From 100, inside unit 6, Down goes to unit 7 at 112 and shifts
    // the pixels by -12; Up goes to unit 5 at 80 and shifts them by 20. From 96 both steps are a
    // full 16.
    for (const Case c : {Case{96, VK_DOWN, -16}, Case{100, VK_DOWN, -12}, Case{100, VK_UP, 20},
                         Case{96, VK_UP, 16}, Case{96, VK_NEXT, 0}}) {
        SCOPED_TRACE(c.Start);
        // Cleared before SetViewTop, so the count of one also shows that this jump records no
        // scroll.
        V->Scrolls.clear();
        V->SetViewTop(c.Start);
        Key(c.Key);
        if (c.Dy == 0) {
            EXPECT_TRUE(V->Scrolls.empty());
        } else {
            ASSERT_EQ(V->Scrolls.size(), 1u);
            EXPECT_EQ(V->Scrolls[0].Dx, 0);
            EXPECT_EQ(V->Scrolls[0].Dy, c.Dy);
        }
    }
}

// What the screen shows after a scroll that moved pixels equals a fresh paint.
TEST_F(PageViewerLayout, ScrolledPixelsMatchAFreshPaint)
{
    V->OpenHtmlFile(Write("long.htm", Paragraphs(40)));
    ShowFocused();
    V->SetViewTop(100);
    QApplication::processEvents();
    Key(VK_DOWN);
    QApplication::processEvents();
    QScreen* screen = V->screen();
    ASSERT_NE(screen, nullptr);
    const QRect panel(V->PaintPanel->mapTo(V.get(), QPoint(0, 0)), V->PaintPanel->size());
    // Reads the pixels that are on the screen, shifted part and repainted strip together, while
    // grab() below has the panel drawn anew.
    const QImage shown = screen->grabWindow(V->winId(), panel.x(), panel.y(), panel.width(), panel.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = V->PaintPanel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), fresh.size());
    TVisualGuard guard([&] { return shown; }, "shown");
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

} // namespace
