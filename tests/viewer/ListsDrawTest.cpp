// List items laid out and drawn: indents by level, numbers and bullets
// before the first line only, bullet colours by level and background, and
// the printing copy. The fixed-metric font paints each character as a block
// from 12 pixels above the baseline to the baseline, one pixel narrower than
// its advance; digits advance 12, the point 4, the minus sign 10.
#include <QColor>
#include <QImage>

#include "DocModelTestUtil.h"
#include "HtmlParser.h"
#include "VisualCheck.h"

namespace {

constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Black = 0x000000;

class ListsDraw : public DocFixture {
protected:
    ListsDraw() { Bitmap.SetSize(300, 80); }

    template <class Item>
    Item* Add(Item* item, const std::string& text)
    {
        item->AppendText(text);
        Doc.AppendSection(item);
        return item;
    }
    // Lays the document out at Width and draws it at X on the page colour.
    void LayAndDraw(int32_t width, int16_t x, TColor page = clWhite)
    {
        int32_t maxWidth = 0, cursor = 0;
        Doc.Layout(Canvas, 0, width, maxWidth, cursor);
        Bitmap.Canvas().Brush().SetColor(page);
        Bitmap.Canvas().FillRect(Rect(0, 0, 300, 80));
        Doc.Draw(Bitmap.Canvas(), Rect(0, 0, 300, 80), 1300, x, 0);
    }
    QRgb Px(int x, int y) const { return Bitmap.Image().pixel(x, y) & 0xFFFFFFu; }
    // The leftmost and rightmost pixel of row Y before Limit that is not
    // the page colour; -1 when there is none.
    std::pair<int, int> Ink(int y, int limit, QRgb page = White) const
    {
        int left = -1, right = -1;
        for (int x = 0; x < limit; ++x)
            if (Px(x, y) != page) {
                if (left < 0)
                    left = x;
                right = x;
            }
        return {left, right};
    }

    TCanvas Canvas;
    TBitmap Bitmap;
};

// The number and its point end 5 pixels left of the text border, on the
// line's baseline (15; the glyphs cover rows 3 to 14).
TEST_F(ListsDraw, NumbersEndFivePixelsLeftOfTheText)
{
    struct {
        int16_t Number;
        int16_t X;
        int InkLeft;
        int InkRight;
    } const cases[] = {
        {12, 10, 12, 38}, // text border 45: "12." is 28 wide
        {7, 10, 24, 38},
        {-32768, 100, 56, 128}, // 7 characters, 74 wide, before 135
    };
    for (const auto& c : cases) {
        Doc.Clear();
        TVisualGuard guard([this] { return Bitmap.Image(); }, std::to_string(c.Number));
        auto* item = Add(new TOListItem(Shared, 1, c.Number, Base, nullptr), "a");
        LayAndDraw(300, c.X);
        EXPECT_EQ(item->MarkerX, 35);
        const int border = c.X + 35;
        EXPECT_EQ(Px(border, 8), Black) << c.Number; // the text
        EXPECT_EQ(Ink(8, border), std::make_pair(c.InkLeft, c.InkRight)) << c.Number;
        EXPECT_EQ(Ink(2, border).first, -1) << c.Number;
        EXPECT_EQ(Ink(15, border).first, -1) << c.Number;
        EXPECT_EQ(Px(c.InkRight, 3), Black) << c.Number;
        EXPECT_EQ(Px(c.InkRight, 14), Black) << c.Number;
    }
}

// A bullet is a circle 5 pixels across, centred 8 pixels left of the text
// at the middle of the text's height; a light page colours it by level.
TEST_F(ListsDraw, BulletColoursFollowLevelAndBackground)
{
    struct {
        int16_t Level;
        TColor Back;
        TColor Text;
        QRgb Centre;
        QRgb Ring;
    } const cases[] = {
        {0, clWhite, clBlack, 0xFF0000, 0xFF0000}, // red
        {1, clWhite, clBlack, 0x000080, 0x000080}, // navy
        {2, clWhite, clBlack, 0x800000, 0x800000}, // maroon
        {3, clWhite, clBlack, 0xFF0000, 0xFF0000}, // red
        {4, clSilver, clBlack, 0x000080, 0x000080},
        {5, PaletteRelative(clWhite), clBlack, 0x800000, 0x800000},
        {1, clBtnFace, clBlack, 0x000080, 0x000080},
        // Deeper levels: an outline in the text colour on the page colour.
        {6, clWhite, clBlack, White, Black},
        // Any other page: an outline in the text colour.
        {1, clBlack, clWhite, Black, White},
        {2, clNavy, clYellow, 0x000080, 0xFFFF00},
    };
    for (const auto& c : cases) {
        Doc.Clear();
        TVisualGuard guard([this] { return Bitmap.Image(); }, std::to_string(c.Level));
        Doc.BackColor = c.Back;
        Doc.FontColor = c.Text;
        Add(new TUListItem(Shared, c.Level, Base, nullptr), "a");
        LayAndDraw(300, 20, c.Back);
        const int cx = 20 + 35 * c.Level - 8;
        const int cy = 19 - 19 / 2;
        EXPECT_EQ(Px(cx, cy), c.Centre) << c.Level << " " << c.Back;
        for (const auto& [dx, dy] : {std::pair{-2, 0}, {2, 0}, {0, -2}, {0, 2}})
            EXPECT_EQ(Px(cx + dx, cy + dy), c.Ring) << c.Level << " " << c.Back << " " << dx << dy;
        // Nothing outside the 5-pixel box.
        const QRgb pageRgb = Px(0, 0);
        for (const auto& [dx, dy] : {std::pair{-3, 0}, {3, 0}, {0, -3}, {0, 3}})
            EXPECT_EQ(Px(cx + dx, cy + dy), pageRgb) << c.Level << " " << dx << dy;
    }
}

// Markers stand before the first line only; plain bullets and definition
// entries draw none but keep their indent.
TEST_F(ListsDraw, MarkersOnlyBeforeTheFirstLine)
{
    TVisualGuard guard([this] { return Bitmap.Image(); });
    auto* ordered = Add(new TOListItem(Shared, 1, 3, Base, nullptr), "aaa bbb");
    auto* bullet = Add(new TUListItem(Shared, 1, Base, nullptr), "aaa bbb");
    auto* plain = Add(new TUListItem(Shared, 1, Base, nullptr), "aaa");
    plain->Plain = true;
    auto* term = Add(new TDListItem(Shared, 0, Base, nullptr), "aaa");
    auto* desc = Add(new TDListItem(Shared, 1, Base, nullptr), "aaa");
    LayAndDraw(75, 0); // 40 pixels of line: "aaa " and "bbb"
    ASSERT_EQ(ordered->TextLines.Count(), 2);
    ASSERT_EQ(bullet->TextLines.Count(), 2);
    EXPECT_EQ(term->TextLines.At<LineRec>(0)->Indent, 0);
    EXPECT_EQ(desc->TextLines.At<LineRec>(0)->Indent, 35);
    EXPECT_EQ(plain->TextLines.At<LineRec>(0)->Indent, 35);
    // Rows of each line: first line of the number, its second line, ...
    const int rows[][2] = {{3, 15}, {22, 34}, {41, 53}, {60, 72}};
    EXPECT_NE(Ink(8, 35).first, -1);  // "3."
    EXPECT_NE(Ink(47, 35).first, -1); // the bullet
    for (const auto& r : {rows[1], rows[3]})
        for (int y = r[0]; y < r[1]; ++y)
            EXPECT_EQ(Ink(y, 35).first, -1) << y;
    // Scrolled by one item: the bullet moves up with its text; the plain
    // item and the description draw no marker.
    struct {
        int Scroll;
        int Rows[2]; // glyph rows that must show no marker
    } const scrolled[] = {{38, {22, 41}}, {76, {3, 41}}};
    for (const auto& c : scrolled) {
        Doc.SetScrollY(c.Scroll);
        Bitmap.Canvas().Brush().SetColor(clWhite);
        Bitmap.Canvas().FillRect(Rect(0, 0, 300, 80));
        Doc.Draw(Bitmap.Canvas(), Rect(0, 0, 300, 80), 1300, 0, 0);
        if (c.Scroll == 38) {
            EXPECT_NE(Ink(9, 35).first, -1); // the bullet, 38 higher
        }
        for (const int y0 : c.Rows)
            for (int y = y0; y < y0 + 12; ++y)
                EXPECT_EQ(Ink(y, 35).first, -1) << c.Scroll << " " << y;
    }
}

// Levels indent 35 pixels each: DT one level left of DD, and the deepest
// level a page can open still indents by 35 per level.
TEST_F(ListsDraw, ParsedListsIndentByLevel)
{
    struct {
        std::string Html;
        std::vector<int> Indents; // of the first line of each block with lines
    } const cases[] = {
        {"<ul><li>a<ul><li>b</ul><li>c</ul>", {35, 70, 35}},
        {"<dl><dt>t<dd>d<dt>u</dl>", {0, 35, 0}},
        {"<blockquote>q<ol><li>a</ol></blockquote>", {35, 70}},
    };
    for (const auto& c : cases) {
        Doc.Clear();
        THtmlParser parser;
        parser.ParseBufferAsHtml(&Doc, nullptr, c.Html.data(), int32_t(c.Html.size()));
        int32_t maxWidth = 0, cursor = 0;
        Doc.Layout(Canvas, 0, 600, maxWidth, cursor);
        std::vector<int> indents;
        for (int i = 0; i < Doc.Count(); ++i)
            if (auto* s = dynamic_cast<TSection*>(Doc.Block(i)); s && s->TextLines.Count() > 0)
                indents.push_back(s->TextLines.At<LineRec>(0)->Indent);
        EXPECT_EQ(indents, c.Indents) << c.Html;
    }

    Doc.Clear();
    std::string deep;
    for (int i = 0; i < 150; ++i)
        deep += "<ul><li>x";
    THtmlParser parser;
    parser.ParseBufferAsHtml(&Doc, nullptr, deep.data(), int32_t(deep.size()));
    int32_t maxWidth = 0, cursor = 0;
    Doc.Layout(Canvas, 0, 6000, maxWidth, cursor);
    auto* last = dynamic_cast<TUListItem*>(Doc.Block(Doc.Count() - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->ListLevel, 100);
    EXPECT_EQ(last->ListIndent, 3500);
    EXPECT_EQ(last->MarkerX, 3500);
    EXPECT_EQ(last->TextLines.At<LineRec>(0)->Indent, 3500);
}

// The printing copy keeps each item's class, number and PLAIN.
TEST_F(ListsDraw, ClonesKeepTheirKind)
{
    TOListItem ordered(Shared, 2, 7, Base, nullptr);
    TUListItem plain(Shared, 1, Base, nullptr);
    plain.Plain = true;
    TDListItem entry(Shared, 0, Base, nullptr);
    std::unique_ptr<TSectionBase> a(ordered.Clone(&Doc)), b(plain.Clone(&Doc)), c(entry.Clone(&Doc));
    auto* ca = dynamic_cast<TOListItem*>(a.get());
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->ItemNumber, 7);
    EXPECT_EQ(ca->ItemKind, ikOrdered);
    EXPECT_EQ(ca->ListIndent, 70);
    auto* cb = dynamic_cast<TUListItem*>(b.get());
    ASSERT_NE(cb, nullptr);
    EXPECT_TRUE(cb->Plain);
    EXPECT_EQ(cb->ItemKind, ikUnordered);
    EXPECT_EQ(cb->Alignment, paLeft);
    auto* cc = dynamic_cast<TDListItem*>(c.get());
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->ItemKind, ikDefinition);
}

} // namespace
