// Line layout of text blocks: breaks, alignment, floats, list indents,
// BR CLEAR, width ranges and preformatted blocks, with exact metrics.
#include "TextLayoutUtil.h"

namespace {

using Strings = std::vector<std::string>;

class TextLayout : public TextLayoutFixture {};

TEST_F(TextLayout, LineBreaksAtSeveralWidths)
{
    // aaa, bbb and ccc are 30 wide, a blank 6: the whole text is 102.
    struct Case {
        int width;
        Strings lines;
    } cases[] = {
        {200, {"aaa bbb ccc"}},        {102, {"aaa bbb ccc"}},
        {101, {"aaa bbb ", "ccc"}},    {72, {"aaa bbb ", "ccc"}}, // the blank fills the line exactly
        {66, {"aaa ", "bbb ccc"}},                                // bbb fits, its blank does not
        {46, {"aaa ", "bbb ", "ccc"}},                            // aaa, the blank and one b
        {20, {"aaa ", "bbb ", "ccc"}},                            // every word wider than the line
    };
    for (const Case& c : cases) {
        Doc.Clear();
        TSection* s = Add(Para("aaa bbb ccc"));
        int32_t height = Lay(c.width, 7);
        EXPECT_EQ(Lines(*s), c.lines) << c.width;
        EXPECT_EQ(height, LineH * static_cast<int>(c.lines.size())) << c.width;
        EXPECT_EQ(s->FirstChar, 7);
        EXPECT_EQ(Doc.CharCount, 11);
        for (int i = 0; i < s->TextLines.Count(); ++i) {
            EXPECT_EQ(Line(*s, i).TextHeight, LineH);
            EXPECT_EQ(Line(*s, i).Descent, 4);
        }
    }
}

TEST_F(TextLayout, WordWiderThanTheLineStaysWholeWithItsBlanks)
{
    TSection* s = Add(Para("aaaaaaaaaa   bb cc"));
    Lay(50);
    EXPECT_EQ(Lines(*s), (Strings{"aaaaaaaaaa   ", "bb cc"}));
}

TEST_F(TextLayout, Alignment)
{
    struct Case {
        TParaAlign align;
        const char* text;
        int16_t indent;
    } cases[] = {
        {paLeft, "ab cd", 0},
        {paCenter, "ab cd", 77}, // (200 - 46) div 2
        {paRight, "ab cd", 154},
        {paCenter, "ab cd   ", 77}, // trailing blanks do not count
        {paRight, "ab cd   ", 154},
        {paCenter, "aaaaaaaaaaaaaaaaaaaaaaaa", 0}, // 240 wide: never left of the border
        {paRight, "aaaaaaaaaaaaaaaaaaaaaaaa", -40},
    };
    for (const Case& c : cases) {
        Doc.Clear();
        TSection* s = Add(Para(c.text, 0, c.align));
        Lay(200);
        ASSERT_EQ(s->TextLines.Count(), 1) << c.text;
        EXPECT_EQ(Line(*s, 0).Indent, c.indent) << int(c.align) << " " << c.text;
    }
}

TEST_F(TextLayout, TextFlowsAroundFloatsOnBothSides)
{
    TSection* s = Para("");
    TImageObj* left = AddImage(*s, "left", 50, 40);
    TImageObj* right = AddImage(*s, "right", 30, 60);
    Append(*s, "aaa bbb ccc ddd eee fff ggg hhh kkk nnn ooo ppp qqq rrr sss ttt uuu vvv xxx yyy");
    Add(s);
    Lay(200);
    EXPECT_EQ(left->Indent, 0);
    EXPECT_EQ(right->Indent, 170);
    // Beside both floats 110 are free; beside the right one only 165.
    // clang-format off
    const Strings lines = {"\x04\x04" "aaa bbb ccc ", "ddd eee fff ", "ggg hhh kkk ",
                           "nnn ooo ppp qqq ", "rrr sss ttt uuu vvv ", "xxx yyy"};
    // clang-format on
    const int16_t indents[] = {55, 55, 55, 0, 0, 0};
    ASSERT_EQ(Lines(*s), lines);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Line(*s, i).Indent, indents[i]) << i;
    EXPECT_EQ(Line(*s, 0).CoverHeight, 60);
    EXPECT_EQ(s->MarkerX, 0);
    EXPECT_EQ(s->BlockHeight, 6 * LineH);
    EXPECT_EQ(Doc.Indents->FloatBottom(), 60);
}

TEST_F(TextLayout, FloatThatDoesNotFitBesideAnotherIsPlacedOnce)
{
    TSection* s = Para("");
    TImageObj* first = AddImage(*s, "left", 70, 30);
    TImageObj* second = AddImage(*s, "left", 70, 30);
    Append(*s, "aa");
    Add(s);
    Lay(140); // each float takes 75
    // The second goes below the first, at the margin, not past the edge.
    EXPECT_EQ(first->Indent, 0);
    EXPECT_EQ(second->Indent, 0);
    EXPECT_EQ(first->FloatTop, 0);
    EXPECT_EQ(second->FloatTop, 31);
    EXPECT_EQ(Doc.Indents->LeftRecs.Count(), 2);
    EXPECT_EQ(Doc.Indents->LeftAt(0), 75);
    EXPECT_EQ(Doc.Indents->LeftAt(31), 75);
    EXPECT_EQ(Doc.Indents->LeftAt(62), 0);
    EXPECT_EQ(Lines(*s),
              (Strings{"\x04",
                       "\x04"
                       "aa"}));
    EXPECT_EQ(Line(*s, 1).Indent, 75);

    // A float wider than the cell still goes below the others, at the margin.
    TSection* t = Para("");
    AddImage(*t, "left", 70, 30);
    TImageObj* wide = AddImage(*t, "left", 200, 10);
    Add(t);
    Lay(140);
    EXPECT_EQ(wide->Indent, 0);
    EXPECT_GE(wide->FloatTop, 31);
}

TEST_F(TextLayout, FloatAfterTextIsPlacedBelowItsLine)
{
    TSection* s = Para("aa ");
    TImageObj* img = AddImage(*s, "left", 40, 50);
    Append(*s, "bb");
    Add(s);
    Lay(300);
    ASSERT_EQ(s->TextLines.Count(), 1);
    auto* rec = Doc.Indents->LeftRecs.At<IndentRec>(0);
    EXPECT_EQ(rec->Top, LineH);
    EXPECT_EQ(rec->Bottom, LineH + 50);
    EXPECT_EQ(img->Indent, 0);
    EXPECT_EQ(Line(*s, 0).Indent, 0);
    EXPECT_EQ(Line(*s, 0).CoverHeight, 50 + LineH);
    EXPECT_EQ(s->PaintHeight, LineH + 50);
}

TEST_F(TextLayout, InlineImagesAndTheirSpace)
{
    struct Case {
        const char* align;
        int16_t above, below;
    } cases[] = {
        {"", 40 - 15, 0}, // on the baseline: 15 of the text above it
        {"top", 0, 40 - 19},
        {"middle", 40 - 19 - 10, 10},
    };
    for (const Case& c : cases) {
        Doc.Clear();
        TSection* s = Para("ab ");
        AddImage(*s, c.align, 20, 40);
        Add(s);
        Lay(300);
        ASSERT_EQ(s->TextLines.Count(), 1);
        EXPECT_EQ(Line(*s, 0).SpaceAbove, c.above) << c.align;
        EXPECT_EQ(Line(*s, 0).SpaceBelow, c.below) << c.align;
        EXPECT_EQ(s->BlockHeight, LineH + c.above + c.below) << c.align;
    }
    // A line of one marker has no text height; the image sits on its bottom.
    Doc.Clear();
    TSection* only = Para("");
    AddImage(*only, "", 20, 40);
    Add(only);
    Lay(300);
    EXPECT_EQ(Line(*only, 0).TextHeight, 0);
    EXPECT_EQ(Line(*only, 0).SpaceAbove, 40);
}

TEST_F(TextLayout, InlineImageMovesToTheNextLineOrGetsOneOfItsOwn)
{
    struct Case {
        int imageWidth;
        const char* after;
        Strings lines;
    } cases[] = {
        // clang-format off
        {40, "bb", {"aaa ", "\x04" "bb"}},         // does not fit after aaa
        {300, "bb", {"aaa ", "\x04", "bb"}},       // wider than the whole line
        {40, "bbbbb", {"aaa ", "\x04", "bbbbb"}},  // the word does not fit after it
        // clang-format on
    };
    for (const Case& c : cases) {
        Doc.Clear();
        TSection* s = Para("aaa ");
        AddImage(*s, "", c.imageWidth, 10);
        Append(*s, c.after);
        Add(s);
        Lay(60);
        EXPECT_EQ(Lines(*s), c.lines) << c.imageWidth;
    }
}

TEST_F(TextLayout, ListIndents)
{
    TSection* s = Add(Para("aaa bbb ccc", 2));
    int32_t maxWidth = 0, cursor = 0;
    Doc.Layout(Canvas, 0, 170, maxWidth, cursor);
    EXPECT_EQ(s->MarkerX, 70);
    EXPECT_EQ(Lines(*s), (Strings{"aaa bbb ", "ccc"})); // 100 free
    EXPECT_EQ(Line(*s, 0).Indent, 70);
    EXPECT_EQ(Line(*s, 1).Indent, 70);
}

TEST_F(TextLayout, ListItemReachesBelowAFloatInsideIt)
{
    TSection* item = Para("", 1);
    AddImage(*item, "left", 60, 80);
    Append(*item, "aa");
    Add(item);
    TSection* next = Add(Para("bb", 1));
    Lay(300);
    EXPECT_EQ(Line(*item, 0).Indent, 35 + 65);
    EXPECT_EQ(item->BlockHeight, 81);
    EXPECT_EQ(next->PaintTop, 81);
    EXPECT_EQ(Line(*next, 0).Indent, 35);
}

TEST_F(TextLayout, BreakClear)
{
    // A left float 30 high at 19 (below a first block's line), a right one
    // 10 high; the second block starts at 19.
    struct Case {
        TBreakClear clear;
        bool rightFloat;
        int16_t spaceAbove;
    } cases[] = {
        {bcNone, false, 0},  {bcLeft, false, 30}, {bcRight, false, -1}, // nothing at the right to clear
        {bcRight, true, 10}, {bcAll, true, 30},
    };
    for (const Case& c : cases) {
        Doc.Clear();
        TSection* first = Para("aa ");
        AddImage(*first, "left", 20, 30);
        if (c.rightFloat)
            AddImage(*first, "right", 20, 10);
        Add(first);
        TSection* second = Para("bb");
        second->BreakClear = c.clear;
        Add(second);
        Lay(300);
        ASSERT_EQ(second->TextLines.Count(), 1);
        EXPECT_EQ(Line(*second, 0).SpaceAbove, c.spaceAbove) << int(c.clear);
        EXPECT_EQ(second->BlockHeight, LineH + c.spaceAbove) << int(c.clear);
    }
    // With no float at all the offset is -1; an empty block is only that.
    Doc.Clear();
    TSection* empty = new TSection(Shared, 0, Base, nullptr, paLeft);
    empty->BreakClear = bcAll;
    Add(empty);
    int32_t maxWidth = 5, cursor = 9;
    Doc.Layout(Canvas, 0, 300, maxWidth, cursor);
    EXPECT_EQ(empty->BlockHeight, -1);
    EXPECT_EQ(empty->TextLines.Count(), 0);
    EXPECT_EQ(cursor, 9);
}

TEST_F(TextLayout, MarkerBytesWithNothingBehindThemAreText)
{
    // Bytes 2 and 4 from text measure as letters (5 wide at K = 5 of 8).
    TSection* s = Add(Para(std::string("a\x02\x04") + "b"));
    EXPECT_EQ(s->MeasureText(Canvas, 0, 4, false), 4 * 10);
    Lay(25);
    EXPECT_EQ(Lines(*s), (Strings{std::string("a\x02\x04") + "b"})); // one word
}

TEST_F(TextLayout, WidthRange)
{
    struct Case {
        int16_t level;
        bool floatImage, inlineImage;
        int32_t min, max;
    } cases[] = {
        {0, false, false, 40, 66}, // ab cdef
        {1, false, false, 40 + 35, 66 + 35},
        {0, true, false, 40 + 55, 66 + 55}, // float 50 + 5
        {0, false, true, 60, 66 + 60},      // inline 60
        {2, true, true, 60 + 55 + 70, 66 + 60 + 55 + 70},
    };
    for (const Case& c : cases) {
        TSection* s = Para("ab ", c.level);
        if (c.floatImage)
            AddImage(*s, "right", 50, 10);
        Append(*s, "cdef");
        if (c.inlineImage)
            AddImage(*s, "", 60, 10);
        Add(s);
        int32_t mn = -1, mx = -1;
        s->WidthRange(Canvas, mn, mx);
        EXPECT_EQ(mn, c.min) << c.level << c.floatImage << c.inlineImage;
        EXPECT_EQ(mx, c.max) << c.level << c.floatImage << c.inlineImage;
    }
    std::unique_ptr<TSection> empty(new TSection(Shared, 3, Base, nullptr, paLeft));
    int32_t mn = -1, mx = -1;
    empty->WidthRange(Canvas, mn, mx);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 0);
}

TEST_F(TextLayout, WidthsOfLongParagraphsDoNotWrap)
{
    // 20000 letters are 200000 pixels: far beyond 16 bits.
    TSection* s = Add(Para(std::string(20000, 'a')));
    int32_t mn = 0, mx = 0;
    s->WidthRange(Canvas, mn, mx);
    EXPECT_EQ(mx, 200000);
    EXPECT_EQ(mn, 200000);
}

TEST_F(TextLayout, PreformattedKeepsBlanksAndIsNotWrapped)
{
    auto* pre = Add(Para<TPreFormated>("  a  b  "));
    EXPECT_EQ(std::string(pre->TextBuffer.get(), 8), "  a  b  ");
    int32_t maxWidth = 0, cursor = 0;
    Doc.Layout(Canvas, 0, 20, maxWidth, cursor);
    EXPECT_EQ(Lines(*pre), (Strings{"  a  b  "}));
    EXPECT_EQ(maxWidth, 6 * 6 + 2 * 10);
    EXPECT_EQ(Doc.Indents->LayoutWidth, 20);
}

TEST_F(TextLayout, PreformattedWidthRange)
{
    struct Case {
        int letters;
        int16_t level;
        int32_t min, max;
    } cases[] = {
        {30, 0, 300, 300},
        {30, 1, 335, 335},
        {80, 0, 500, 800},
    };
    for (const Case& c : cases) {
        auto* pre = Add(Para<TPreFormated>(std::string(c.letters, 'a'), c.level));
        int32_t mn = -1, mx = -1;
        pre->WidthRange(Canvas, mn, mx);
        EXPECT_EQ(mn, c.min) << c.letters;
        EXPECT_EQ(mx, c.max) << c.letters;
    }
}

TEST_F(TextLayout, PreformattedLineBreaksOnlyPast32000)
{
    // Words of 9 letters and a blank: 96 pixels each, 420 of them.
    std::string text;
    for (int i = 0; i < 420; ++i)
        text += "aaaaaaaaa ";
    auto* pre = Add(Para<TPreFormated>(text));
    Lay(300);
    ASSERT_EQ(pre->TextLines.Count(), 2);
    EXPECT_EQ(Line(*pre, 0).Length, 333 * 10); // 333 * 96 <= 32000 < 334 * 96
}

} // namespace
