// The printing copy of a document: its text blocks keep a windowless
// stand-in for each form control of the source, so that the copy lays out
// as the page and prints each control's outline, never its marker byte.
#include <QImage>

#include "TextLayoutUtil.h"
#include "VisualCheck.h"

namespace {

class PrintCopy : public TextLayoutFixture {
protected:
    static QRgb Px(const TBitmap& b, int x, int y) { return b.Image().pixel(x, y) & 0xFFFFFFu; }
};

TEST_F(PrintCopy, ControlsLeaveStandInsThatLayOutAndPrintAsOutlines)
{
    TSection* s = Para("ab ");
    AddControl(*s, 30, 25, false, false);
    AddControl(*s, 13, 13, true, true);
    Append(*s, " cd");
    Add(s);
    Lay(300);

    TSectionList copy(Doc);
    EXPECT_EQ(copy.Forms.Count(), 0) << "the copy has no forms";
    auto* c = dynamic_cast<TSection*>(copy.Block(0));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Controls->Count(), 2);
    struct Expect {
        int16_t pos;
        int32_t w, h;
        bool middle, radio;
    } expect[] = {{3, 30, 25, false, false}, {4, 13, 13, true, true}};
    for (int i = 0; i < 2; ++i) {
        const TFormControlObj* k = c->Controls->Control(i);
        const Expect& e = expect[i];
        EXPECT_EQ(k->CharPos, e.pos) << i;
        EXPECT_EQ(k->ControlWidth(), e.w) << i;
        EXPECT_EQ(k->ControlHeight(), e.h) << i;
        EXPECT_EQ(k->MiddleAlign, e.middle) << i;
        EXPECT_EQ(k->IsRadioButton(), e.radio) << i;
        EXPECT_FALSE(k->HasWindow()) << i;
        EXPECT_EQ(k->Form, nullptr) << i;
    }

    // The copy's line lays out as the source's.
    int32_t maxWidth = 0, cursor = 0;
    copy.Layout(Canvas, 0, 300, maxWidth, cursor);
    ASSERT_EQ(c->TextLines.Count(), s->TextLines.Count());
    EXPECT_EQ(Line(*c, 0).SpaceAbove, Line(*s, 0).SpaceAbove);
    EXPECT_EQ(c->BlockHeight, s->BlockHeight);
    EXPECT_EQ(c->MeasureText(Canvas, 0, c->CharCount, false), s->MeasureText(Canvas, 0, s->CharCount, false));

    // Printed: outlines where the controls stand, no marker glyphs.
    TBitmap paper;
    paper.SetSize(300, 60);
    paper.Canvas().Brush().SetColor(clWhite);
    paper.Canvas().FillRect(Rect(0, 0, 300, 60));
    TVisualGuard guard([&] { return paper.Image(); });
    copy.IsPrinting = true;
    copy.Draw(paper.Canvas(), Rect(0, 0, 300, 60), 1300, 10, 0);
    // ab (26 wide) from 10; the box from 36 to 66, rows 0 to 25; the radio
    // button's ellipse from 66 to 79 on the baseline (21).
    EXPECT_EQ(Px(paper, 36, 12), 0u) << "the box's left edge";
    EXPECT_EQ(Px(paper, 65, 12), 0u) << "its right edge";
    EXPECT_EQ(Px(paper, 40, 16), 0xFFFFFFu) << "a marker glyph would fill it";
    EXPECT_EQ(Px(paper, 72, 14), 0xFFFFFFu) << "inside the ellipse";
    bool ellipse = false;
    for (int x = 66; x < 79; ++x)
        ellipse = ellipse || Px(paper, x, 8) == 0u || Px(paper, x, 9) == 0u;
    EXPECT_TRUE(ellipse);
}

} // namespace
