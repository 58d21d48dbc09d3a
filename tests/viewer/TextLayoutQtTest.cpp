// A paragraph laid out and drawn with Qt's font metrics: the ink lies where
// the layout puts the lines, and a selection shows its background.
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "DocModel.h"
#include "VisualCheck.h"

namespace {

class TextLayoutQt : public ::testing::Test {
protected:
    TextLayoutQt() : Doc(nullptr, nullptr)
    {
        Doc.SetDefaultStyle("Arial", "Courier New", 12, clBlack, clBlue, clWhite);
        Base.SetName("Arial");
        Base.SetColor(clBlack);
        Base.SetNominalSize(&Doc, 12);
        Bitmap.SetSize(220, 80);
        Bitmap.Canvas().Brush().SetColor(clWhite);
        Bitmap.Canvas().FillRect(Rect(0, 0, 220, 80));
    }
    bool Dark(int x, int y) const { return qGray(Bitmap.Image().pixel(x, y)) < 128; }
    // Share of dark pixels in the rectangle.
    double DarkShare(int left, int top, int right, int bottom) const
    {
        int dark = 0, all = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x, ++all)
                dark += Dark(x, y);
        return all ? double(dark) / all : 0;
    }

    TSectionList Doc;
    TParserShared Shared;
    TMyFont Base;
    TBitmap Bitmap;
};

TEST_F(TextLayoutQt, InkLiesWhereTheLayoutSaysAndTheSelectionHasItsBackground)
{
    TVisualGuard guard([this] { return Bitmap.Image(); });
    auto* s = new TSection(Shared, 0, Base, nullptr, paLeft);
    s->AppendText("Hello world, here is a short paragraph of text.");
    Doc.AppendSection(s);
    TCanvas& canvas = Bitmap.Canvas();
    int32_t maxWidth = 0, cursor = 0;
    Doc.Layout(canvas, 0, 200, maxWidth, cursor);
    ASSERT_GE(s->TextLines.Count(), 2);
    Doc.Draw(canvas, Rect(0, 0, 220, 80), 1300, 4, 0);

    const TEXTMETRIC tm = CurrentMeasurer().Metrics(s->FontRuns->Run(0)->Font->Desc());
    int32_t top = 0;
    for (int i = 0; i < s->TextLines.Count(); ++i) {
        const LineRec& line = *s->TextLines.At<LineRec>(i);
        const int32_t start = static_cast<int32_t>(line.Start - s->TextBuffer.get());
        const int32_t width = s->MeasureText(canvas, start, line.Length, true);
        const int32_t bottom = top + line.SpaceAbove + line.TextHeight + line.SpaceBelow;
        const int32_t baseline = top + line.SpaceAbove + line.TextHeight - line.Descent;
        EXPECT_EQ(line.DrawX, 4);
        // Every dark pixel of the band lies on the line's text, and the text
        // has ink on both sides of its middle, above the baseline.
        int inkLeft = 1000, inkRight = -1, inkTop = 1000, inkBottom = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < Bitmap.Width(); ++x)
                if (Dark(x, y)) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
        EXPECT_GE(inkLeft, line.DrawX - 1) << i;
        EXPECT_LE(inkLeft, line.DrawX + 3) << i;
        EXPECT_LE(inkRight, line.DrawX + width + 1) << i;
        EXPECT_GE(inkRight, line.DrawX + width - 4) << i;
        EXPECT_GE(inkTop, baseline - tm.tmAscent) << i;
        EXPECT_LT(inkBottom, baseline + tm.tmDescent) << i;
        EXPECT_LT(inkTop, baseline - tm.tmAscent / 2) << i;
        top = bottom;
    }

    // The selected word is drawn inverted: its box is mostly the text colour;
    // "Hello" beside it mostly the page's.
    canvas.FillRect(Rect(0, 0, 220, 80));
    Doc.SelStart = 6; // "world"
    Doc.SelEnd = 11;
    Doc.Draw(canvas, Rect(0, 0, 220, 80), 1300, 4, 0);
    const int32_t from = 4 + s->MeasureText(canvas, 0, 6, false);
    const int32_t to = 4 + s->MeasureText(canvas, 0, 11, false);
    const LineRec& first = *s->TextLines.At<LineRec>(0);
    const int32_t baseline = first.SpaceAbove + first.TextHeight - first.Descent;
    ASSERT_GT(to, from);
    EXPECT_GT(DarkShare(from, baseline - tm.tmAscent, to, baseline + tm.tmDescent), 0.6);
    EXPECT_LT(DarkShare(4, baseline - tm.tmAscent, from - 6, baseline + tm.tmDescent), 0.4);
    // The blank before the word is not selected.
    EXPECT_LT(DarkShare(from - 3, baseline - tm.tmAscent, from, baseline + tm.tmDescent), 0.1);
}

} // namespace
