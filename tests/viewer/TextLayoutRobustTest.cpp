// Text blocks of random content (every byte value, runs of several sizes,
// inline and floating images) laid out at random widths: the lines cover the
// text, the width range holds, and hit tests, drawing and copy stay inside.
#include <random>

#include "TextLayoutUtil.h"

namespace {

class TextLayoutRobust : public TextLayoutFixture {
protected:
    // A block of random pieces; Floats allows floating images.
    TSection* RandomBlock(std::mt19937& rng, bool floats, int16_t level)
    {
        TSection* s = Para("", level, static_cast<TParaAlign>(1 + rng() % 3));
        const char* aligns[] = {"", "top", "middle", "left", "right"};
        int pieces = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < pieces; ++i) {
            switch (rng() % 5) {
            case 0: {
                TMyFont f;
                f.Assign(Base);
                f.SetNominalSize(&Doc, static_cast<int16_t>(6 + rng() % 30));
                s->StartRun(Shared, &Doc, f);
                break;
            }
            case 1:
                AddImage(*s, aligns[rng() % (floats ? 5 : 3)], 1 + static_cast<int>(rng() % 90),
                         1 + static_cast<int>(rng() % 60));
                break;
            default: {
                std::string text;
                int n = 1 + static_cast<int>(rng() % 60);
                for (int k = 0; k < n; ++k)
                    text += rng() % 4 ? char('a' + rng() % 26) : (rng() % 3 ? ' ' : char(rng() % 256));
                Append(*s, text);
                break;
            }
            }
        }
        return Add(s);
    }
};

TEST_F(TextLayoutRobust, LinesCoverTheTextAndHitTestsStayInside)
{
    std::mt19937 rng(20261221);
    TBitmap bitmap;
    bitmap.SetSize(200, 200);
    TCanvas& canvas = bitmap.Canvas();
    TStringSink sink;
    Doc.ClipBuffer = &sink;
    for (int round = 0; round < 300; ++round) {
        Doc.Clear();
        const bool floats = round % 2 == 0;
        TSection* s = RandomBlock(rng, floats, static_cast<int16_t>(rng() % 3));
        const int32_t width = static_cast<int32_t>(rng() % 400);
        SCOPED_TRACE(round);
        Lay(width, 50);
        if (s->CharCount == 0)
            continue;

        // The lines are the text, in order, each at least one character.
        int32_t covered = 0;
        for (int i = 0; i < s->TextLines.Count(); ++i) {
            const LineRec& line = Line(*s, i);
            ASSERT_EQ(line.Start, s->TextBuffer.get() + covered);
            ASSERT_GE(line.Length, 1);
            covered += line.Length;
        }
        ASSERT_EQ(covered, s->CharCount);

        canvas.Brush().SetColor(clWhite);
        canvas.FillRect(Rect(0, 0, 200, 200));
        Doc.SelStart = 50 + static_cast<int32_t>(rng() % s->CharCount);
        Doc.SelEnd = Doc.SelStart + static_cast<int32_t>(rng() % 40);
        Doc.Draw(canvas, Rect(0, 0, 200, 200), 1300, 3, 0);

        for (int k = 0; k < 40; ++k) {
            int16_t x = static_cast<int16_t>(static_cast<int>(rng() % 500) - 50);
            int32_t y = static_cast<int32_t>(rng() % (s->BlockHeight + 20));
            int16_t charX = 0, lineHeight = 0;
            int32_t lineY = 0;
            TCell* cell = nullptr;
            int32_t pos = s->CharAtPoint(canvas, x, y, charX, lineY, lineHeight, cell);
            if (pos >= 0) {
                EXPECT_GE(pos, 50);
                EXPECT_LE(pos, 50 + s->CharCount);
            }
            std::unique_ptr<TUrlTarget> url;
            EXPECT_FALSE(s->UrlAt(canvas, x, y, url));
        }
        for (int32_t pos = 50; pos < 50 + s->CharCount; ++pos) {
            int16_t x = 0;
            int32_t y = -1;
            ASSERT_TRUE(s->CharToPoint(canvas, pos, x, y)) << pos;
            EXPECT_GE(y, 0);
            EXPECT_LT(y, std::max(1, s->BlockHeight + 1) + 60);
        }

        // Copying everything gives each line without markers, then CR LF.
        std::string expected;
        for (int i = 0; i < s->TextLines.Count(); ++i) {
            const LineRec& line = Line(*s, i);
            for (int b = 0; b < line.Indent / ListIndentStep; ++b)
                expected += "   ";
            for (int c = 0; c < line.Length; ++c)
                if (line.Start[c] != ImageMarker && line.Start[c] != ControlMarker)
                    expected += line.Start[c];
            expected += "\r\n";
        }
        sink.Text.clear();
        Doc.SelStart = 50;
        Doc.SelEnd = 50 + s->CharCount;
        Doc.CopySelection();
        EXPECT_EQ(sink.Text, expected);

        // The width range: no float, so at the widest width the block takes
        // one line, and at the narrowest no line is wider than its room
        // (leading blanks, after a line that ended with an image, aside).
        if (!floats) {
            int32_t mn = 0, mx = 0;
            s->WidthRange(Canvas, mn, mx);
            ASSERT_LE(mn, mx);
            Lay(mx);
            EXPECT_EQ(s->TextLines.Count(), 1);
            Lay(mn);
            for (int i = 0; i < s->TextLines.Count(); ++i) {
                const LineRec& line = Line(*s, i);
                int32_t start = static_cast<int32_t>(line.Start - s->TextBuffer.get());
                int32_t lead = 0;
                while (lead < line.Length - 1 && line.Start[lead] == ' ')
                    ++lead;
                EXPECT_LE(s->MeasureText(Canvas, start + lead, line.Length - lead, true), mn - s->ListIndent)
                    << i;
            }
        }
    }
}

} // namespace
