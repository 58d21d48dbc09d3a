// Cells and the document root: layout with failing blocks, block look-ups,
// spacing blocks and rules.
#include "DocModelTestUtil.h"

#include "Screen.h"

namespace {

// A block of a given height and character count; it may fail its layout.
class TestBlock : public TSectionBase {
public:
    // Process throws the error the document answers by dropping the block; Other throws one that
    // it lets through.
    enum Mode { Ok, Process, Other };
    TestBlock(int32_t height, int32_t chars, Mode mode = Ok, int32_t width = 0)
        : FMode(mode), FChars(chars), FWidth(width)
    {
        BlockHeight = height;
    }
    TSectionBase* Clone(TSectionList*) const override { return new TestBlock(*this); }
    int32_t Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                   int32_t& cursor) override
    {
        // Both throws come before LaidOutAt is set, so a block that failed keeps its -1.
        if (FMode == Process)
            throw EProcessError("Table has too many Columns");
        if (FMode == Other)
            throw EConvertError("bad");
        LaidOutAt = y;
        // The base layout runs first because the block's own character count and width must
        // replace what it set. The cursor then moves by the same count, which gives the next block
        // its FirstChar. A width of 0 leaves the base's answer alone.
        TSectionBase::Layout(canvas, y, indents, maxWidth, cursor);
        CharCount = FChars;
        cursor += FChars;
        if (FWidth)
            maxWidth = FWidth;
        return BlockHeight;
    }
    bool UrlAt(TCanvas&, int16_t, int32_t y, std::unique_ptr<TUrlTarget>& url) override
    {
        // Every point is a hit, and the link text holds the y that was passed in. Tests read from
        // it which row of the block the cell worked out.
        url = std::make_unique<TUrlTarget>();
        url->Href = "at " + IntToStr(y);
        return true;
    }
    // One "b" line per call, so the clipboard text shows how many blocks were visited.
    void CopySelection() override { WriteTextLine(*Document->ClipBuffer, "b", 1); }
    int32_t LaidOutAt = -1;

private:
    Mode FMode;
    int32_t FChars;
    int32_t FWidth;
};

class Cell : public DocFixture {
protected:
    TestBlock* Add(int32_t height, int32_t chars, TestBlock::Mode mode = TestBlock::Ok, int32_t w = 0)
    {
        auto* b = new TestBlock(height, chars, mode, w);
        Doc.AppendSection(b);
        return b;
    }
    // Lays the document out from row 0 and character 0; the width and cursor results are dropped,
    // for tests that only need the blocks placed.
    int32_t LayOut(int32_t width = 600)
    {
        int32_t maxWidth = 0, cursor = 0;
        return Doc.Layout(Canvas(), 0, width, maxWidth, cursor);
    }
    TCanvas& Canvas() { return Bitmap.Canvas(); }
    TBitmap Bitmap;
};

TEST_F(Cell, DropsBlocksWhoseLayoutFailsAndGoesOn)
{
    TestBlock* first = Add(10, 3);
    TestBlock* bad1 = Add(5, 0, TestBlock::Process);
    TestBlock* bad2 = Add(5, 0, TestBlock::Process);
    TestBlock* last = Add(20, 4, TestBlock::Ok, 350);
    int32_t maxWidth = 0, cursor = 7;
    // Starting at row 100 and character 7, the first block takes 10 rows and 3 characters. The two
    // failing ones take nothing, so the last lands at row 110 with FirstChar 10. The height is 10
    // + 20, the cursor ends at 7 + 3 + 4 = 14, and CharCount holds the document's own 7.
    int32_t h = Doc.Layout(Canvas(), 100, 600, maxWidth, cursor);
    EXPECT_EQ(h, 30);
    ASSERT_EQ(Doc.Count(), 2);
    EXPECT_EQ(Doc.Block(0), first);
    EXPECT_EQ(Doc.Block(1), last);
    EXPECT_EQ(last->LaidOutAt, 110);
    EXPECT_EQ(last->FirstChar, 10);
    EXPECT_EQ(cursor, 14);
    EXPECT_EQ(Doc.CharCount, 7);
    // The full 600 is expected, not the 350 the last block asks for.
    EXPECT_EQ(maxWidth, 600);
    // The host is told each error; the document shows no box itself.
    EXPECT_EQ(Host.Errors,
              (std::vector<std::string>{"Table has too many Columns", "Table has too many Columns"}));
    // The dropped blocks are compared by address only; they must not be dereferenced after the
    // layout.
    EXPECT_EQ(Host.Removed, (std::vector<TSectionBase*>{bad1, bad2}));
}

TEST_F(Cell, OtherLayoutErrorsPassToTheCaller)
{
    Add(10, 0);
    Add(10, 0, TestBlock::Other);
    // The failing block stays in the list: only an EProcessError removes one.
    EXPECT_THROW(LayOut(), EConvertError);
    EXPECT_EQ(Doc.Count(), 2);
}

TEST_F(Cell, EmptyCellAnswersNothing)
{
    TCell cell(&Doc);
    // The non-zero start value shows that the layout of an empty cell writes 0 to maxWidth and
    // does not just leave it alone.
    int32_t maxWidth = 5, cursor = 3;
    EXPECT_EQ(cell.Layout(Canvas(), 40, 300, maxWidth, cursor), 0);
    EXPECT_EQ(maxWidth, 0);
    // With nothing to draw, the y passed in comes back unchanged, so whatever follows the cell
    // starts at the same row.
    EXPECT_EQ(cell.Draw(Canvas(), Rect(0, 0, 100, 100), 1300, 0, 40), 40);
    std::unique_ptr<TUrlTarget> url;
    EXPECT_FALSE(cell.UrlAt(Canvas(), 0, 0, url));
    int16_t cx = 0, lh = 0;
    int32_t ly = 0;
    TCell* found = nullptr;
    EXPECT_EQ(cell.CharAtPoint(Canvas(), 0, 0, cx, ly, lh, found), -1);
    EXPECT_EQ(cell.SearchText(0, "x", false), -1);
    int16_t x = 0;
    int32_t y = 0;
    EXPECT_FALSE(cell.CharToPoint(Canvas(), 0, x, y));
}

// A block that paints below its height (a float) still hands the rows
// after its height to the next block, which starts at that height.
TEST_F(Cell, UrlAtCountsBlocksByTheirHeight)
{
    TestBlock* first = Add(10, 0);
    Add(20, 0);
    LayOut();
    // Set after the layout, so that nothing in it can change the value again. Row 12 is below the
    // first block's height of 10 but inside its painted 25, so that block still answers, with 12.
    // Row 27 is past both and goes to the second block, whose top is 10: 27 - 10 = 17.
    first->PaintHeight = 25;
    std::unique_ptr<TUrlTarget> url;
    ASSERT_TRUE(Doc.UrlAt(Canvas(), 5, 12, url));
    EXPECT_EQ(url->Href, "at 12");
    ASSERT_TRUE(Doc.UrlAt(Canvas(), 5, 27, url));
    EXPECT_EQ(url->Href, "at 17");
}

TEST_F(Cell, FindBlockAtYAndUrlAtSkipZeroHeightBlocks)
{
    Add(10, 0);
    Add(0, 0); // a page break
    Add(20, 0);
    LayOut();
    // The blocks cover rows 0 to 9, none, and 10 to 29. Row 10 therefore belongs to index 2, not
    // to the empty block that shares its top, and row 30 is the first one past the end.
    struct Case {
        int32_t y;
        int index; // -1: none
        int32_t top;
    } cases[] = {{0, 0, 0}, {9, 0, 0}, {10, 2, 10}, {29, 2, 10}, {30, -1, 0}, {100, -1, 0}};
    for (const Case& c : cases) {
        int index = -1;
        int32_t top = -1;
        TSectionBase* b = Doc.FindBlockAtY(c.y, index, top);
        EXPECT_EQ(b != nullptr, c.index >= 0) << c.y;
        if (b) {
            EXPECT_EQ(index, c.index) << c.y;
            EXPECT_EQ(top, c.top) << c.y;
        } else {
            EXPECT_EQ(index, -1);
        }
        // The same rows asked through UrlAt must find the same block, and the row it reports must
        // be counted from that block's top.
        std::unique_ptr<TUrlTarget> url;
        EXPECT_EQ(Doc.UrlAt(Canvas(), 5, c.y, url), c.index >= 0) << c.y;
        if (url) {
            EXPECT_EQ(url->Href, "at " + IntToStr(c.y - c.top));
        }
    }
}

TEST_F(Cell, BlockTopStopsAtTheLastBlock)
{
    // An empty document answers 0 for any index asked here, and with a single block index 1 still
    // gives that block's top.
    EXPECT_EQ(Doc.BlockTop(3), 0);
    Add(10, 0);
    EXPECT_EQ(Doc.BlockTop(1), 0);
    Add(20, 0);
    Add(30, 0);
    // Heights 10, 20 and 30 put the tops at 0, 10 and 30. An index past the end gives the top of
    // the last block, 30, and not the total height of 60; a negative one gives 0.
    struct {
        int16_t n;
        int32_t top;
    } cases[] = {{-1, 0}, {0, 0}, {1, 10}, {2, 30}, {3, 30}, {50, 30}};
    for (auto c : cases)
        EXPECT_EQ(Doc.BlockTop(c.n), c.top) << c.n;
}

TEST_F(Cell, CopySelectionVisitsOnlyBlocksInTheRange)
{
    Add(10, 5);
    Add(10, 5);
    Add(10, 5);
    Add(10, 5);
    LayOut();
    TStringSink sink;
    Doc.ClipBuffer = &sink;
    // With five characters each, the blocks start at 0, 5, 10 and 15. The range 5 to 15 covers the
    // second and third exactly; the first ends where it starts and the fourth starts where it
    // ends, so neither is copied.
    Doc.SelStart = 5;
    Doc.SelEnd = 15;
    Doc.CopySelection();
    EXPECT_EQ(sink.Text, "b\r\nb\r\n");
    sink.Text.clear();
    // Start and end are now equal, which selects nothing even though the position lies on a
    // block's edge.
    Doc.SelEnd = 5;
    Doc.CopySelection();
    EXPECT_EQ(sink.Text, "");
}

TEST_F(Cell, ClearKeepsScrollAndCache)
{
    Add(10, 0);
    // Clear must reset the selection, forms and background name set up here, while the scroll
    // position and the image cache outlive the content.
    Doc.SetScrollY(40);
    Doc.SelStart = 1;
    Doc.SelEnd = 3;
    Doc.SetBackgroundName(std::string("bg.gif"));
    new ThtmlForm(&Doc, nullptr);
    Doc.Clear();
    EXPECT_EQ(Doc.Count(), 0);
    EXPECT_EQ(Doc.Forms.Count(), 0);
    EXPECT_EQ(Doc.SelEnd, 0);
    EXPECT_FALSE(Doc.BackgroundName.has_value());
    EXPECT_EQ(Doc.ScrollY, 40);
    EXPECT_NE(Doc.ImageCache, nullptr);
}

TEST_F(Cell, BackgroundColourReachesTheHost)
{
    // Emptied first, so that a colour reported earlier cannot blur the single report expected
    // here.
    Host.Backgrounds.clear();
    Doc.SetBackColor(clNavy);
    EXPECT_EQ(Host.Backgrounds, (std::vector<TColor>{clNavy}));
}

// ---- Spacing blocks ------------------------------------------------------------

TEST_F(Cell, SpacingHeightsFollowTheFontSize)
{
    // The heights scale with the font size: size 24 doubles the row for 12, and size 9 takes three
    // quarters of it, where 14 becomes 10.5 and is expected as 11.
    struct Case {
        int16_t size;
        int32_t para, h1, h6, h0, rule;
    } cases[] = {{12, 14, 16, 4, 8, 20}, {9, 11, 12, 3, 6, 15}, {24, 28, 32, 8, 16, 40}};
    for (const Case& c : cases) {
        Doc.Clear();
        auto* para = new TParagraphSpace;
        auto* h1 = new THeadingSpace(1);
        auto* h6 = new THeadingSpace(6);
        auto* h0 = new THeadingSpace(0);
        auto* h7 = new THeadingSpace(7);
        auto none = Attrs({});
        auto* rule = new THorzLine(*none);
        for (TSectionBase* b : std::initializer_list<TSectionBase*>{para, h1, h6, h0, h7, rule})
            Doc.AppendSection(b);
        // The blocks have to be in the document before this call, since it is what gives them
        // their heights; no layout runs in this test.
        Doc.SetDefaultStyle("Times New Roman", "Courier New", c.size, clBlack, clBlue, clWhite);
        EXPECT_EQ(para->BlockHeight, c.para) << c.size;
        EXPECT_EQ(h1->BlockHeight, c.h1) << c.size;
        EXPECT_EQ(h6->BlockHeight, c.h6) << c.size;
        EXPECT_EQ(h0->BlockHeight, c.h0) << c.size;
        // Level 7 is outside the heading range and must come out as high as level 0.
        EXPECT_EQ(h7->BlockHeight, c.h0) << c.size;
        EXPECT_EQ(rule->BlockHeight, c.rule) << c.size;
        EXPECT_EQ(para->CharCount, 0);
    }
}

TEST_F(Cell, RuleAttributes)
{
    // A size from 1 to 20 is taken and anything else falls back to 2; of two sizes the first wins.
    // A RuleWidth of -1 stands for no usable width. A percentage over 100 loses its number but
    // keeps the percent flag, while 0% loses both.
    struct Case {
        std::vector<AttrSpec> attrs;
        int16_t thickness;
        int16_t width;
        bool percent;
    } cases[] = {
        {{}, 2, -1, false},
        {{{atSize, 0, "0"}}, 2, -1, false},
        {{{atSize, 21, "21"}}, 2, -1, false},
        {{{atSize, -3, "-3"}}, 2, -1, false},
        {{{atSize, 20, "20"}}, 20, -1, false},
        {{{atSize, 1, "1"}}, 1, -1, false},
        {{{atSize, 5, "5"}, {atSize, 9, "9"}}, 5, -1, false},
        {{{atWidth, 150, "150%"}}, 2, -1, true},
        {{{atWidth, 50, "50%"}}, 2, 50, true},
        {{{atWidth, 0, "0%"}}, 2, -1, false},
        {{{atWidth, 300, "300"}}, 2, 300, false},
    };
    for (const Case& c : cases) {
        TAttributeList list;
        for (const AttrSpec& a : c.attrs)
            list.Add(new TAttribute(a.Which, a.Value, a.Text));
        THorzLine rule(list);
        EXPECT_EQ(rule.Thickness, c.thickness);
        EXPECT_EQ(rule.RuleWidth, c.width);
        EXPECT_EQ(rule.WidthIsPercent, c.percent);
        // The copy must carry the width worked out from the attributes, as it is made without the
        // attribute list.
        THorzLine copy(rule);
        EXPECT_EQ(copy.RuleWidth, c.width);
    }
}

TEST_F(Cell, SpacingBlocksCopyAsEmptyLines)
{
    Doc.AppendSection(new TParagraphSpace);
    Doc.AppendSection(new THeadingSpace(2));
    auto none = Attrs({});
    Doc.AppendSection(new THorzLine(*none));
    TStringSink sink;
    Doc.ClipBuffer = &sink;
    // CopySelection is called on each block directly, so no selection range is needed for them to
    // write their line.
    for (int i = 0; i < Doc.Count(); ++i)
        Doc.Block(i)->CopySelection();
    EXPECT_EQ(sink.Text, "\r\n\r\n\r\n");
}

// The rule's groove on a bitmap: dark top and left, light bottom and right.
TEST_F(Cell, RuleDrawsAGrooveCentredInTheWidth)
{
    // The white fill matters: the pixels beside and inside the groove are expected to stay white.
    Bitmap.SetSize(400, 40);
    Bitmap.Canvas().Brush().SetColor(clWhite);
    Bitmap.Canvas().FillRect(Rect(0, 0, 400, 40));
    // Half of 400 is a 200-pixel rule, centred from x 100. Its thickness of 4 in a block 22 high
    // leaves (22 - 4) / 2 = 9 rows above.
    auto attrs = Attrs({{atWidth, 50, "50%"}, {atSize, 4, "4"}});
    auto* rule = new THorzLine(*attrs);
    Doc.AppendSection(rule);
    LayOut(400);
    Doc.Draw(Canvas(), Rect(0, 0, 400, 40), 1300, 0, 0);
    // BlockHeight 22, groove from y 9 to 13, x 100 to 300.
    ASSERT_EQ(rule->BlockHeight, 22);
    const TColor shadow = TColor(ColorToRGB(clBtnShadow));
    struct {
        int x, y;
        TColor color;
    } pixels[] = {
        {100, 9, shadow},    {200, 9, shadow}, {100, 11, shadow},  {300, 10, clSilver},
        {200, 13, clSilver}, {99, 9, clWhite}, {200, 11, clWhite}, {301, 10, clWhite},
    };
    for (auto p : pixels)
        EXPECT_EQ(Bitmap.Canvas().Pixel(p.x, p.y), p.color) << p.x << "," << p.y;

    // Over a background picture the light edge is the highlight colour.
    TBitmap background;
    background.SetSize(8, 8);
    Doc.ViewImages = true;
    Doc.BackgroundBitmap = &background;
    Doc.Draw(Canvas(), Rect(0, 0, 400, 40), 1300, 0, 0);
    const TColor highlight = TColor(ColorToRGB(clBtnHighlight));
    // If both colours were equal, the checks below would pass without showing that the edge
    // changed.
    ASSERT_NE(highlight, clSilver);
    EXPECT_EQ(Bitmap.Canvas().Pixel(300, 10), highlight);
    EXPECT_EQ(Bitmap.Canvas().Pixel(200, 13), highlight);
    EXPECT_EQ(Bitmap.Canvas().Pixel(200, 9), shadow);
    // The bitmap is local and the document belongs to the fixture, so the pointer has to go before
    // the bitmap does.
    Doc.BackgroundBitmap = nullptr;
}

// Notes the palette selected while it draws.
class PaletteProbe : public TSectionBase {
public:
    TSectionBase* Clone(TSectionList*) const override { return new PaletteProbe; }
    int32_t Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t x, int32_t y) override
    {
        Seen = canvas.Handle()->Palette;
        return TSectionBase::Draw(canvas, clip, indents, x, y);
    }
    HPALETTE Seen = nullptr;
};

TEST_F(Cell, DrawSelectsTheSharedPaletteAndPutsTheOldOneBack)
{
    // The depth must be set before InitViewerBase, which is expected to make a palette at 8 bits.
    Screen.SetColorDepth(8);
    InitViewerBase();
    ASSERT_NE(ViewerPalette, nullptr);
    auto* probe = new PaletteProbe;
    Doc.AppendSection(probe);
    Bitmap.SetSize(10, 10);
    HPALETTE before = Canvas().Handle()->Palette;
    Doc.Draw(Canvas(), Rect(0, 0, 10, 10), 1300, 0, 0);
    EXPECT_EQ(probe->Seen, ViewerPalette);
    EXPECT_EQ(Canvas().Handle()->Palette, before);
    // Later tests share the screen and palette, so the depth goes back to 24 and the 8-bit palette
    // is freed before the viewer base is set up again.
    Screen.SetColorDepth(24);
    FreeViewerPalette();
    InitViewerBase();
}

} // namespace
