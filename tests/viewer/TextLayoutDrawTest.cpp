// Text blocks after layout: drawing with the selection and while printing,
// links and characters under a point, character positions, search and copy.
// The fixed-metric font paints each character as a block from 12 pixels
// above the baseline to the baseline, one pixel narrower than its advance.
#include <QColor>
#include <QImage>

#include "TextLayoutUtil.h"
#include "VisualCheck.h"

namespace {

class TextDraw : public TextLayoutFixture {
protected:
    TextDraw()
    {
        Bitmap.SetSize(300, 80);
        Clear();
    }
    void Clear()
    {
        Bitmap.Canvas().Brush().SetColor(clWhite);
        Bitmap.Canvas().FillRect(Rect(0, 0, 300, 80));
    }
    // aaa, then bbb linking to u.htm, then ccc.
    TSection* LinkPara()
    {
        TSection* s = Para("aaa ");
        Link(*s, "u.htm");
        Append(*s, "bbb");
        Link(*s, nullptr);
        Append(*s, " ccc");
        return Add(s);
    }
    void Draw(int16_t x = 10, int32_t clipBottom = 80)
    {
        Doc.Draw(Bitmap.Canvas(), Rect(0, 0, 300, clipBottom), 1300, x, 0);
    }
    QRgb Px(int x, int y) const { return Bitmap.Image().pixel(x, y) & 0xFFFFFFu; }

    TBitmap Bitmap;
    TStringSink Sink;
};

constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Black = 0x000000;

TEST_F(TextDraw, SelectionIsDrawnInvertedOnAnOpaqueBackground)
{
    TVisualGuard guard([this] { return Bitmap.Image(); });
    LinkPara();
    Lay(300);
    Doc.SelStart = 1; // inside the first run: it draws in two stretches
    Doc.SelEnd = 3;
    Draw();
    // Baseline 15; a glyph covers rows 3 to 14, the selection rows 1 to 18.
    EXPECT_EQ(Px(12, 8), Black); // a, not selected
    EXPECT_EQ(Px(19, 8), White); // the gap after it
    EXPECT_EQ(Px(22, 8), White); // a, selected: background colour
    EXPECT_EQ(Px(29, 8), Black); // the gap: the text's colour
    EXPECT_EQ(Px(29, 1), Black);
    EXPECT_EQ(Px(29, 18), Black);
    EXPECT_EQ(Px(29, 19), White);
    EXPECT_EQ(Px(39, 8), Black);                                      // the gap after the selection's last a
    EXPECT_EQ(Px(40, 8), White);                                      // the blank: not selected
    EXPECT_EQ(QColor(Bitmap.Image().pixel(48, 8)), QColor(Qt::blue)); // link text
}

TEST_F(TextDraw, ScriptRunsAreRaisedAndLowered)
{
    struct Case {
        TSubSupMode mode;
        int lastRow; // the glyph's bottom row
    } cases[] = {
        {ssNone, 14},
        {ssSup, 10}, // 12-pixel font: 13 high, raised by 4
        {ssSub, 16}, // its descent 3: lowered by 2
    };
    for (const Case& c : cases) {
        Doc.Clear();
        Clear();
        TSection* s = Para("a");
        Shared.SubSupMode = c.mode;
        s->StartRun(Shared, &Doc, Base);
        Shared.SubSupMode = ssNone;
        Append(*s, "x");
        Add(s);
        Lay(300);
        Draw(0);
        EXPECT_EQ(Px(12, c.lastRow), Black) << int(c.mode);
        EXPECT_EQ(Px(12, c.lastRow + 1), White) << int(c.mode);
    }
}

TEST_F(TextDraw, PrintingDrawsBlackWithoutSelectionAndBreaksPages)
{
    TVisualGuard guard([this] { return Bitmap.Image(); });
    struct Case {
        int32_t clipBottom;
        int32_t pageBottom;
        int linesDrawn;
    } cases[] = {
        {80, 80, 3},
        {45, 38, 2}, // the third line (38 to 57) goes to the next page
        {10, 10, 3}, // lines taller than the page are drawn anyway
    };
    for (const Case& c : cases) {
        Doc.Clear();
        Clear();
        LinkPara();
        Lay(40); // aaa / bbb (the link) / ccc
        Doc.IsPrinting = true;
        Doc.SelStart = 0;
        Doc.SelEnd = 11;
        Draw(0, c.clipBottom);
        EXPECT_EQ(Doc.PageBottom, c.pageBottom) << c.clipBottom;
        EXPECT_EQ(Px(2, 8), Black) << c.clipBottom;         // a
        EXPECT_EQ(Px(9, 8), White) << c.clipBottom;         // no selection background
        EXPECT_EQ(Px(2, LineH + 8), Black) << c.clipBottom; // the link's b, in black
        EXPECT_EQ(Px(2, 2 * LineH + 8) == Black, c.linesDrawn == 3) << c.clipBottom;
    }
}

TEST_F(TextDraw, LinksUnderAPoint)
{
    LinkPara();
    Lay(300);
    Draw(); // the line starts at 10; bbb covers 46 to 76
    struct Case {
        int16_t x;
        int32_t y;
        bool link;
    } cases[] = {
        {5, 5, false},                   // left of the line
        {45, 5, false},                  // the blank before the link
        {46, 5, true},                   // between the runs: the link's first b
        {75, 5, true},   {76, 5, false}, // the blank after it
        {290, 5, false},                 // past the end of the text
        {50, 19, false},                 // below the line
    };
    for (const Case& c : cases) {
        std::unique_ptr<TUrlTarget> url;
        EXPECT_EQ(Doc.UrlAt(Bitmap.Canvas(), c.x, c.y, url), c.link) << c.x;
        if (c.link) {
            ASSERT_TRUE(url) << c.x;
            EXPECT_EQ(url->Href, "u.htm");
            EXPECT_EQ(url->TargetName, "main");
        }
    }
}

TEST_F(TextDraw, CharactersUnderAPoint)
{
    LinkPara();
    Lay(80, 100); // aaa bbb / ccc, numbered from 100
    Draw();
    struct Case {
        int16_t x;
        int32_t y;
        int32_t pos;
        int16_t charX; // -1: not set
        int32_t lineY;
    } cases[] = {
        {5, 5, 100, -1, 0},                                     // left of the line: its first character
        {14, 5, 100, 10, 0},                                    // left half of the first a
        {16, 5, 101, 20, 0},                                    // right half: the position after it
        {43, 5, 103, 40, 0},                                    // left half of the blank
        {44, 5, 104, 46, 0},         {200, 5, 108, 10 + 72, 0}, // past the line's end: after its blank
        {5, 25, 108, -1, 19},                                   // the second line's start
        {200, 25, 111, 10 + 30, 19}, {15, 38, -1, -1, -1},      // below the last line
    };
    for (const Case& c : cases) {
        int16_t charX = -1, lineHeight = -1;
        int32_t lineY = -1;
        TCell* cell = nullptr;
        int32_t pos = Doc.CharAtPoint(Bitmap.Canvas(), c.x, c.y, charX, lineY, lineHeight, cell);
        EXPECT_EQ(pos, c.pos) << c.x << "," << c.y;
        EXPECT_EQ(charX, c.charX) << c.x << "," << c.y;
        if (pos >= 0) {
            EXPECT_EQ(lineY, c.lineY) << c.x << "," << c.y;
            EXPECT_EQ(lineHeight, LineH);
            EXPECT_EQ(cell, &Doc);
        }
    }
}

TEST_F(TextDraw, CharacterPositions)
{
    LinkPara();
    Lay(80, 100);
    Draw();
    struct Case {
        int32_t pos;
        bool found;
        int16_t x;
        int32_t y;
    } cases[] = {
        {100, true, 0, 0},     {104, true, 36, 0},     {107, true, 66, 0}, // the line's trailing blank
        {108, true, 0, LineH}, {110, true, 20, LineH}, {111, false, 0, 0}, // just after the last character
        {99, false, 0, 0},
    };
    for (const Case& c : cases) {
        int16_t x = -7;
        int32_t y = -7;
        EXPECT_EQ(Doc.CharToPoint(Bitmap.Canvas(), c.pos, x, y), c.found) << c.pos;
        if (c.found) {
            EXPECT_EQ(x, c.x) << c.pos;
            EXPECT_EQ(y, c.y) << c.pos;
        }
    }
}

TEST_F(TextDraw, SearchWithAndWithoutCase)
{
    struct Case {
        std::string text;
        int32_t from;
        std::string what;
        bool matchCase;
        int32_t found; // relative to the block's first character, or -1
    } cases[] = {
        {"Hello World", 100, "world", false, 6},
        {"Hello World", 100, "world", true, -1},
        {"Hello World", 100, "World", true, 6},
        {"Hello World", 100, "WORLD", false, 6},
        {"Hello World", 107, "world", false, -1},
        {"Hello World", 0, "hello", false, 0}, // from before the block
        {"Hello World", 111, "d", false, -1},  // from its end
        {"Hello World", 100, "", false, -1},
        {"caf\xE9 CAF\xC9", 100, "CAF\xC9", true, 5},
        {"caf\xE9 CAF\xC9", 101, "caf\xE9", false, 5},
        {"x \xC9T\xC9", 100, "\xE9t\xE9", false, 2},
        {"\xC0\xDE", 100, "\xE0\xFE", false, 0},
        {"\x9A\x9C\x9E\xFF", 100, "\x8A\x8C\x8E\x9F", false, 0},
        {"\x9A\x9C\x9E\xFF", 100, "\x8A\x8C\x8E\x9F", true, -1},
        {"x\xF7", 100, "x\xD7", false, -1}, // division and multiplication signs
        {std::string("ab\0cd", 5), 100, "cd", true, 3},
        {std::string("ab\0cd", 5), 100, "CD", false, 3},
        {std::string(255, 'a') + "zz", 100, std::string(255, 'A') + std::string(45, 'q'), false, 0},
    };
    for (const Case& c : cases) {
        Doc.Clear();
        TSection* s = Add(Para(c.text));
        Lay(300, 100);
        ASSERT_EQ(s->FirstChar, 100);
        int32_t found = Doc.SearchText(c.from, c.what, c.matchCase);
        EXPECT_EQ(found, c.found < 0 ? -1 : 100 + c.found) << c.text << " / " << c.what;
    }
}

TEST_F(TextDraw, CopySelection)
{
    Doc.ClipBuffer = &Sink;
    struct Case {
        int32_t from, to;
        std::string copied;
    } cases[] = {
        {0, 11, "aaa bbb \r\nccc\r\n"},
        {8, 11, "ccc\r\n"}, // from the second line's start: no empty line
        {2, 6, "a bb"},     // across runs
        {5, 9, "bb \r\nc"},
        {8, 8, ""},
    };
    for (const Case& c : cases) {
        Doc.Clear();
        LinkPara();
        Lay(80); // aaa bbb / ccc
        Sink.Text.clear();
        Doc.SelStart = c.from;
        Doc.SelEnd = c.to;
        Doc.CopySelection();
        EXPECT_EQ(Sink.Text, c.copied) << c.from << "-" << c.to;
    }
}

TEST_F(TextDraw, CopyLeavesOutMarkersAndIndentsCentredLines)
{
    Doc.ClipBuffer = &Sink;
    TSection* s = Para("ab", 0, paCenter);
    AddImage(*s, "", 10, 10);
    Append(*s, "cd");
    Add(s);
    Lay(190); // 50 wide, centred: indented 70
    Doc.SelStart = 0;
    Doc.SelEnd = 5;
    Doc.CopySelection();
    EXPECT_EQ(Sink.Text, "      abcd\r\n");
}

TEST_F(TextDraw, LineTopAt)
{
    TSection* s = Para("aa ");
    AddImage(*s, "left", 20, 30); // placed below the first line
    Append(*s, "bb cc dd");
    Add(s);
    Lay(40); // aa / bb / cc / dd
    ASSERT_EQ(s->TextLines.Count(), 4);
    struct Case {
        int32_t y;
        bool found;
        int32_t top;
    } cases[] = {
        {0, true, 0},
        {48, true, 0}, // the first line covers the float: 19 + 30
        {49, true, 49},
        {49 + LineH * 2, true, 49 + LineH * 2},
        {49 + LineH * 3, false, 49 + LineH * 3},
    };
    for (const Case& c : cases) {
        int32_t top = -1;
        EXPECT_EQ(s->LineTopAt(c.y, top), c.found) << c.y;
        EXPECT_EQ(top, c.top) << c.y;
    }
}

class TextControls : public TextDraw {};

TEST_F(TextControls, ControlsStandOnTheTextBottomOrTheBaseline)
{
    TSection* s = Para("ab ");
    FakeControl* edit = AddControl(*s, 30, 25, false, false);
    FakeControl* radio = AddControl(*s, 13, 13, true, true);
    Add(s);
    Lay(300);
    ASSERT_EQ(s->TextLines.Count(), 1);
    EXPECT_EQ(Line(*s, 0).SpaceAbove, 25 - LineH);
    EXPECT_EQ(s->MeasureText(Bitmap.Canvas(), 0, 5, false), 26 + 30 + 13);

    Draw(); // text bottom at 25, baseline at 21
    EXPECT_TRUE(edit->Shown);
    EXPECT_EQ(edit->Shows, 1);
    EXPECT_EQ(edit->Left, 10 + 26);
    EXPECT_EQ(edit->Top, 0);
    EXPECT_EQ(radio->Left, 10 + 26 + 30);
    EXPECT_EQ(radio->Top, 21 - 13);

    // Printing outlines their places instead of showing the windows.
    Clear();
    Doc.IsPrinting = true;
    Draw();
    EXPECT_EQ(edit->Shows, 1);
    EXPECT_EQ(Px(36, 12), Black); // the rectangle's left edge
    EXPECT_EQ(Px(50, 12), White); // not filled
    EXPECT_EQ(Px(66 + 6, 8 + 6), White);
    bool outlined = false;
    for (int x = 66; x < 66 + 13; ++x)
        outlined = outlined || Px(x, 8) == Black || Px(x, 9) == Black;
    EXPECT_TRUE(outlined);
}

TEST_F(TextDraw, BlockOutsideTheClipIsNotDrawn)
{
    TSection* s = LinkPara();
    Lay(300);
    Doc.Draw(Bitmap.Canvas(), Rect(0, 20, 300, 80), 1300, 10, 0);
    EXPECT_EQ(Px(12, 8), White);
    EXPECT_EQ(Line(*s, 0).DrawX, 0);
    Doc.Draw(Bitmap.Canvas(), Rect(0, 18, 300, 80), 1300, 10, 0);
    EXPECT_EQ(Line(*s, 0).DrawX, 10);
}

TEST_F(TextDraw, PreformattedTextIsClippedAndSelectsOnlyItsStretch)
{
    TVisualGuard guard([this] { return Bitmap.Image(); });
    Add(Para<TPreFormated>("aaaaaaaaaa")); // 100 wide
    Lay(300);
    Doc.SelStart = 2;
    Doc.SelEnd = 4;
    Doc.Draw(Bitmap.Canvas(), Rect(0, 0, 300, 80), 70, 0, 0);
    EXPECT_EQ(Px(2, 8), Black);
    EXPECT_EQ(Px(62, 8), Black);
    EXPECT_EQ(Px(72, 8), White); // past the clip width
    // The selected stretch fills the line's box from its top, nothing more.
    EXPECT_EQ(Px(29, 0), Black);
    EXPECT_EQ(Px(22, 8), White);
    EXPECT_EQ(Px(19, 0), White);
    EXPECT_EQ(Px(45, 0), White);
}

// A block that records the list-marker calls of drawing.
class MarkedSection : public TSection {
public:
    using TSection::TSection;
    void DrawItemMarker(TCanvas&, const LineRec& line, int16_t x, int32_t y) override
    {
        Calls.push_back({&line, x, y});
    }
    struct Call {
        const LineRec* line;
        int16_t x;
        int32_t y;
    };
    std::vector<Call> Calls;
};

TEST_F(TextDraw, ListMarkerOnlyBeforeTheFirstLine)
{
    auto* s = Add(Para<MarkedSection>("aaa bbb ccc", 1));
    Lay(80); // 45 free beside the list indent: three lines
    ASSERT_EQ(s->TextLines.Count(), 3);
    Draw(10);
    ASSERT_EQ(s->Calls.size(), 1u);
    EXPECT_EQ(s->Calls[0].line, &Line(*s, 0));
    EXPECT_EQ(s->Calls[0].x, 10);
    EXPECT_EQ(s->Calls[0].y, LineH);
    EXPECT_EQ(s->MarkerX, 35);
}

} // namespace
