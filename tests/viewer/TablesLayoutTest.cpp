// Tables: attributes, the grid of spans with its column limit, column
// widths, row heights and placement, and the shapes that once cost hours or
// gigabytes.
#include <chrono>

#include "TablesTestUtil.h"

namespace {

class TablesLayout : public TablesFixture {
protected:
    // The page laid out at Width; its first table, or null after a failure.
    ThtmlTable* LayOut(const std::string& html, int32_t width = 600)
    {
        Parse(html);
        Lay(width);
        ThtmlTable* t = Table();
        if (!t)
            ADD_FAILURE() << "no table in " << html;
        return t;
    }
    static std::vector<int> Widths(const ThtmlTable& t)
    {
        return std::vector<int>(t.ColumnWidths.begin(), t.ColumnWidths.begin() + t.ColumnCount);
    }
    static std::vector<int> Heights(const ThtmlTable& t)
    {
        std::vector<int> h;
        for (int r = 0; r < t.TableRows.Count(); ++r)
            h.push_back(t.Row(r)->Height);
        return h;
    }
    static double Seconds(std::chrono::steady_clock::time_point t0)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

TEST_F(TablesLayout, TableAttributes)
{
    struct Case {
        const char* Tag;
        bool Border;
        int Spacing, Inset;
        TParaAlign Align;
        int Width;
        bool Percent;
    } cases[] = {
        {"<table>", false, 3, 1, paLeft, 0, false},
        {"<table border>", true, 3, 2, paLeft, 0, false},
        {"<table border=0>", false, 3, 1, paLeft, 0, false},
        {"<table border=-1>", false, 3, 1, paLeft, 0, false},
        {"<table border cellpadding=0>", true, 3, 1, paLeft, 0, false},
        {"<table cellpadding=0>", false, 3, 0, paLeft, 0, false},
        {"<table cellspacing=-5>", false, 3, 1, paLeft, 0, false},
        {"<table cellspacing=100>", false, 40, 1, paLeft, 0, false},
        {"<table cellspacing=38>", false, 39, 1, paLeft, 0, false},
        {"<table cellspacing=2147483647 cellpadding=2147483647 border>", true, 40, 50, paLeft, 0, false},
        {"<table border cellpadding=100>", true, 3, 50, paLeft, 0, false},
        {"<table cellpadding=100>", false, 3, 49, paLeft, 0, false},
        {"<table align=center>", false, 3, 1, paCenter, 0, false},
        {"<table align=Right>", false, 3, 1, paRight, 0, false},
        {"<table align=left>", false, 3, 1, paLeft, 0, false},
        {"<center><table align=left>", false, 3, 1, paCenter, 0, false},
        {"<center><table align=RIGHT>", false, 3, 1, paRight, 0, false},
        {"<table width=120%>", false, 3, 1, paLeft, 0, true},
        {"<table width=50%>", false, 3, 1, paLeft, 50, true},
        {"<table width=70000>", false, 3, 1, paLeft, 32767, false},
        {"<table width=-20>", false, 3, 1, paLeft, -20, false},
    };
    for (const Case& c : cases) {
        Parse(std::string(c.Tag) + "<tr><td>a</table>");
        const ThtmlTable* t = Table();
        ASSERT_NE(t, nullptr) << c.Tag;
        EXPECT_EQ(t->HasBorder, c.Border) << c.Tag;
        EXPECT_EQ(t->Spacing, c.Spacing) << c.Tag;
        EXPECT_EQ(t->Inset, c.Inset) << c.Tag;
        EXPECT_EQ(t->Alignment, c.Align) << c.Tag;
        EXPECT_EQ(t->WidthValue, c.Width) << c.Tag;
        EXPECT_EQ(t->WidthIsPercent, c.Percent) << c.Tag;
    }
}

TEST_F(TablesLayout, GridsOfSpans)
{
    struct Case {
        const char* Rows;
        const char* Grid;
        int Columns;
    } cases[] = {
        {"<tr><td colspan=3>a<tr><td>b<td>c<td>d", "a P P | b c d", 3},
        {"<tr><td>a<tr><td rowspan=5>b<tr><td>c", "a | b | P c", 2},
        {"<tr><td colspan=2 rowspan=2>a<tr><td>b<td>c", "a P | P P b c", 4},
        {"<tr><td rowspan=2>a<td>b<tr><td>c", "a b | P c", 2},
        {"<tr><td colspan=0 rowspan=-1>a<td colspan=1>b", "a b", 2},
        // A ROWSPAN below a ROWSPAN: cut to the rows that are left.
        {"<tr><td rowspan=2>a<tr><td rowspan=30000>b", "a | P b", 2},
        {"<tr><td>a<tr><tr><td>b", "a | | b", 1},
    };
    for (const Case& c : cases) {
        Parse(std::string("<table bgcolor=red>") + c.Rows + "</table>");
        ThtmlTable* t = Table();
        ASSERT_NE(t, nullptr);
        t->ExpandSpans();
        EXPECT_EQ(Grid(*t), c.Grid) << c.Rows;
        EXPECT_EQ(t->ColumnCount, c.Columns) << c.Rows;
        // Real cells take the table colour, placeholders never; every span
        // ends at the last row.
        for (int r = 0; r < t->TableRows.Count(); ++r)
            for (int i = 0; i < t->Row(r)->Count(); ++i) {
                const TCellObj* cell = t->Row(r)->Cell(i);
                EXPECT_EQ(cell->HasBackground, !cell->IsPlaceholder()) << c.Rows;
                EXPECT_LE(cell->SpannedRows, t->TableRows.Count() - r) << c.Rows;
                EXPECT_EQ(cell->OwnsBody(), !cell->IsPlaceholder());
            }
    }
    Parse("<table><tr><td rowspan=2>a<tr><td rowspan=30000>b</table>");
    Lay();
    Draw(200, 100);
    EXPECT_EQ(Table()->Row(1)->Cell(1)->SpannedRows, 1);
}

// Over 30 columns: the error, before any placeholder of the row is made, so
// that huge spans cost nothing.
TEST_F(TablesLayout, ThirtyColumnsAtMost)
{
    struct Case {
        std::string Row;
        bool Fails;
    } cases[] = {
        {Repeat("<td>a", 30), false},
        {Repeat("<td>a", 31), true},
        {Repeat("<td colspan=2>a", 15), false},
        {Repeat("<td colspan=2>a", 16), true},
        {"<td colspan=65537>a", true},
        {"<td colspan=30>a", false},
        {"<td rowspan=2>a<td>b<tr>" + Repeat("<td>c", 30), true},
        {Repeat("<td colspan=32767>a", 2000), true},
    };
    for (const Case& c : cases) {
        Parse("<table><tr>" + c.Row + "</table>");
        const auto t0 = std::chrono::steady_clock::now();
        ThtmlTable* t = Table();
        ASSERT_NE(t, nullptr);
        if (c.Fails) {
            try {
                t->ExpandSpans();
                ADD_FAILURE() << c.Row.substr(0, 40);
            } catch (const EProcessError& e) {
                EXPECT_EQ(e.Message, "Table has too many Columns");
            }
            EXPECT_FALSE(t->SpansExpanded);
            EXPECT_LE(t->Row(0)->Count(), 2000);
        } else {
            EXPECT_NO_THROW(t->ExpandSpans());
            EXPECT_EQ(t->ColumnCount, 30);
        }
        EXPECT_LT(Seconds(t0), 1.0);
    }
    // In the document the table goes after its error reached the host.
    Parse("<table><tr>" + Repeat("<td>a", 31) + "</table>after");
    Lay();
    EXPECT_EQ(Host.Errors, (std::vector<std::string>{"Table has too many Columns"}));
    EXPECT_EQ(Table(), nullptr);
    EXPECT_EQ(DocDump(Doc), "S0 a1: [12]\"\"\nS0 a1: [12]\"after\"\n");
}

TEST_F(TablesLayout, NaturalWidthsAndTheFramesGeometry)
{
    // Border: Spacing 3, Inset 2, Pad 6; text advances 10 a letter.
    ThtmlTable* t = LayOut("<table border><tr><td>ab<td>abc</table>");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->PixelWidths);
    EXPECT_EQ(Widths(*t), (std::vector<int>{26, 36}));
    EXPECT_EQ(t->RowsWidth, 65);
    EXPECT_EQ(t->BoxWidth, 65);
    EXPECT_EQ(Heights(*t), (std::vector<int>{25}));
    EXPECT_EQ(t->RowsHeight, 28);
    EXPECT_EQ(t->BlockHeight, 28);
    EXPECT_EQ(t->Row(0)->Cell(1)->CellWidth, 36);
    EXPECT_EQ(t->Row(0)->Cell(1)->CellHeight, 25);
    int32_t mn = 0, mx = 0;
    t->WidthRange(Bitmap.Canvas(), mn, mx);
    EXPECT_EQ(mn, 65);
    EXPECT_EQ(mx, 65);
}

TEST_F(TablesLayout, ColumnWidths)
{
    struct Case {
        const char* Html;
        int32_t Width;
        std::vector<int> Columns;
        int RowsWidth, RowsLeft;
    } cases[] = {
        // WIDTH=100%: stretched in proportion to the maximum widths.
        {"<table width=100%><tr><td>ab<td>abcd</table>", 600, {211, 386}, 600, 0},
        // 30% and 70% of the natural width, or of the given width.
        {"<table><tr><td width=30%>ab<td width=70%>abc</table>", 600, {24, 56}, 83, 0},
        {"<table width=400><tr><td width=30%>ab<td width=70%>abc</table>", 600, {119, 278}, 400, 0},
        // Pixel widths are floors: content plus 2 x Inset + Spacing, or WIDTH.
        {"<table><tr><td width=50>ab<td width=5>abcdef</table>", 600, {50, 65}, 118, 0},
        // Too narrow: minimum widths, the box at the left whatever ALIGN says.
        {"<table align=right><tr><td>abcdef<td>abcdefgh</table>", 50, {64, 84}, 151, 0},
        {"<table align=right><tr><td>ab</table>", 600, {24}, 27, 573},
        {"<table align=center><tr><td>ab</table>", 600, {24}, 27, 286},
        // WIDTH=1: the columns (8 wide by nature) are fitted into 20 pixels.
        {"<table width=1 cellspacing=0 cellpadding=0><tr><td width=50%>i<td>i</table>", 600, {10, 10}, 21, 0},
        // A caption wider than the rows centres them under it.
        {"<table><caption>abcdefghkn abcdefghkn</caption><tr><td>a</table>", 600, {14}, 17, 41},
    };
    for (const Case& c : cases) {
        const ThtmlTable* t = LayOut(c.Html, c.Width);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Widths(*t), c.Columns) << c.Html;
        EXPECT_EQ(t->RowsWidth, c.RowsWidth) << c.Html;
        EXPECT_EQ(t->RowsLeft, c.RowsLeft) << c.Html;
    }
    // A pixel WIDTH in one row and a percentage in another: percentage mode.
    const ThtmlTable* mixed = LayOut("<table><tr><td width=100>a<tr><td width=50%>b</table>");
    ASSERT_NE(mixed, nullptr);
    EXPECT_FALSE(mixed->PixelWidths);
    const ThtmlTable* pixels = LayOut("<table><tr><td width=100>a<tr><td>b</table>");
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(pixels->PixelWidths);
}

// Spanning cells, the squeeze of percentages and the share of the room
// between minimum and maximum widths, at 600 (W = 597 without a table WIDTH).
// No border: Pad 4, in pixel mode E 5; X is a 100-pixel word, so "X X" is
// 206 wide and no narrower than 100. md(a, b, c) is a x b / c rounded to the
// nearest, halves away from zero.
TEST_F(TablesLayout, SpansSqueezeAndInterpolation)
{
    const std::string x = "abcdefghkn";
    const std::string x2 = x + " " + x, x3 = x2 + " " + x, x5 = x3 + " " + x + " " + x;
    const struct {
        std::string Html;
        std::vector<int> Columns;
        int RowsWidth;
    } cases[] = {
        // Pixels: min 30|35, max 30|35; the span (105, 317) adds in proportion:
        // min 30+md(30,40,65)=48 | 35+md(35,40,65)=57,
        // max 30+md(30,252,65)=146 | 35+md(35,252,65)=171; 317 <= 597.
        {"<table><tr><td width=30>ab<td>abc<tr><td colspan=2>" + x3, {146, 171}, 320},
        // The same in W = 197: 48+md(98,92,212)=91 | 57+md(114,92,212)=106.
        {"<table width=200><tr><td width=30>ab<td>abc<tr><td colspan=2>" + x3, {91, 106}, 200},
        // Over empty columns: max 211 div 3, min 105 div 3; its WIDTH unused.
        {"<table><tr><td colspan=3 width=300>" + x2, {70, 70, 70}, 213},
        // No widths: max 24|44, the span (104, 210) keeps the larger of old and
        // md(24,210,68)=74 | md(44,210,68)=136; 210 <= 597.
        {"<table><tr><td>ab<td>abcd<tr><td colspan=2>" + x2, {74, 136}, 213},
        // The same in W = 147 with min md(24,104,68)=37 | md(44,104,68)=67:
        // NW 210 > 147 and no percentages, so 37+md(37,43,106)=52 | 67+md(69,43,106)=95.
        {"<table width=150><tr><td>ab<td>abcd<tr><td colspan=2>" + x2, {52, 95}, 150},
        // A 60% span over columns without one: each gets 60 div 2 = 30 and max
        // md(210,30,60)=105; NW = md(105,100,30) = 350, each md(350,30,100).
        {"<table><tr><td>ab<td>abc<tr><td colspan=2 width=60%>" + x2, {105, 105}, 213},
        // 10% and 20% scaled to the span's 60: 20 and 40, max md(210,20,60)=70
        // and 140; NW 350: md(350,20,100) | md(350,40,100).
        {"<table><tr><td width=10%>ab<td width=20%>abc<tr><td colspan=2 width=60%>" + x2, {70, 140}, 213},
        // 20% and none under a 50% span: the other gets (50-20) div 1 = 30;
        // max md(210,20,50)=84 | md(210,30,50)=126; NW 420.
        {"<table><tr><td width=20%>ab<td>abc<tr><td colspan=2 width=50%>" + x2, {84, 126}, 213},
        // Squeezed once: NW = md(528,100,50) = 1056 > 597; Wc md(597,50,100)-1
        // = 298 and fixed 104 fit, so 299 is both min and max; then
        // 299 | 104+md(212,194,212)=298.
        {"<table><tr><td width=50%>" + x5 + "<td>" + x3, {299, 298}, 600},
        // Squeezed twice: 60|40 give Wc 357+238 and fixed 104 > 597, so
        // 60*493 div 595 = 49 and 40*493 div 595 = 33; then 292+196+104 fit:
        // 293 | 197 | 104+md(212,3,212)=107.
        {"<table><tr><td width=60%>" + x + "<td width=40%>" + x + "<td>" + x3, {293, 197, 107}, 600},
        // 10% gives Wc 59 < 104 and drops its percentage; 50% gets 299;
        // min total 507, max 719: 104 | 299 | 104+md(212,90,212)=194.
        {"<table><tr><td width=10%>" + x + "<td width=50%>" + x + "<td>" + x3, {104, 299, 194}, 600},
    };
    for (const auto& c : cases) {
        const ThtmlTable* t = LayOut(c.Html + "</table>");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Widths(*t), c.Columns) << c.Html;
        EXPECT_EQ(t->RowsWidth, c.RowsWidth) << c.Html;
    }
}

TEST_F(TablesLayout, RowHeightsAndPlacement)
{
    // No border: Pad 4. Five lines beside two one-line rows: each row grows
    // by ((95 + 4) - 2 x (19 + 4)) div 2 + 1.
    ThtmlTable* t = LayOut("<table><tr><td rowspan=2>a<br>b<br>c<br>d<br>e<td valign=bottom>x"
                           "<td>m<td valign=top>t<tr><td>y</table>");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Heights(*t), (std::vector<int>{50, 50}));
    EXPECT_EQ(t->Row(0)->Cell(0)->CellHeight, 100);
    EXPECT_EQ(t->Row(0)->Cell(0)->ContentHeight, 95);
    EXPECT_EQ(t->Row(0)->Cell(1)->ContentOffset, 27);
    EXPECT_EQ(t->Row(0)->Cell(2)->ContentOffset, 13);
    EXPECT_EQ(t->Row(0)->Cell(3)->ContentOffset, 0);
    // Bodies sit at Inset + Spacing + offset below their row.
    EXPECT_EQ(t->Row(1)->Cell(1)->Body->CellTop, t->PaintTop + 50 + 4 + 13);
    // The caption below numbers its characters after the cells.
    ThtmlTable* b = LayOut("<table><caption align=bottom>cap</caption><tr><td>abc</table>");
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->CaptionCell->Body->FirstChar, b->Row(0)->Cell(0)->Body->FirstChar);
    EXPECT_EQ(b->CaptionCell->Body->CellTop, b->PaintTop + b->RowsHeight);
    EXPECT_EQ(b->BlockHeight, b->RowsHeight + b->CaptionHeight);
    // An empty cell is measured at 0 and never placed.
    ThtmlTable* e = LayOut("<table><tr><td><td>a</table>");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Row(0)->Cell(0)->ContentHeight, 0);
    EXPECT_EQ(e->Row(0)->Cell(0)->Body->CellTop, 0);
}

// A short cell beside a very tall one keeps its place in the middle of the
// row: the offset does not wrap at 16 bits.
TEST_F(TablesLayout, TallRowsAndLongText)
{
    ThtmlTable* t = LayOut("<table><tr><td>" + Repeat("a<br>", 3700) + "<td>x</table>");
    ASSERT_NE(t, nullptr);
    const TCellObj& tall = *t->Row(0)->Cell(0);
    const TCellObj& shortCell = *t->Row(0)->Cell(1);
    ASSERT_GT(tall.ContentHeight, 70000);
    EXPECT_EQ(shortCell.ContentOffset, (tall.ContentHeight - 19) / 2);
    // A 20,000-character paragraph in a cell wraps inside its column.
    ThtmlTable* p = LayOut("<table width=300><tr><td>" + Repeat("abcd ", 4000) + "</table>");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->RowsWidth, 300);
    EXPECT_GT(p->BlockHeight, 19 * 400);
    EXPECT_EQ(p->CharCount, Doc.CharCount);
}

TEST_F(TablesLayout, HugeShapesStayFast)
{
    // One cell over 30 columns and 6,000 rows: the placeholders share one
    // empty body, the row passes visit only the rows that hold a span.
    auto t0 = std::chrono::steady_clock::now();
    ThtmlTable* t = LayOut("<table border><tr><td colspan=30 rowspan=6000>x" + Repeat("<tr>", 5999) +
                           "</table>");
    ASSERT_NE(t, nullptr);
    Draw(300, 300, 1000);
    EXPECT_LT(Seconds(t0), 2.0);
    EXPECT_EQ(t->Row(5999)->Count(), 30);
    EXPECT_FALSE(t->Row(5999)->Cell(0)->OwnsBody());
    EXPECT_EQ(t->Row(5999)->Cell(0)->Body, t->Row(1)->Cell(29)->Body);
    EXPECT_EQ(t->Row(0)->Cell(0)->SpannedRows, 6000);
    // A spanning cell in every row, each to the end.
    t0 = std::chrono::steady_clock::now();
    LayOut("<table>" + Repeat("<tr><td rowspan=9999>a", 3000) + "</table>");
    EXPECT_LT(Seconds(t0), 2.0);
    // 100 nested tables lay out and draw at once.
    t0 = std::chrono::steady_clock::now();
    Parse(Repeat("<table border><tr><td>x", 100) + Repeat("</table>", 100));
    Lay();
    Draw(600, 400);
    EXPECT_LT(Seconds(t0), 5.0);
    ThtmlTable* outer = Table();
    ASSERT_NE(outer, nullptr);
    EXPECT_GT(outer->BlockHeight, 100 * 6);
    // 100,000 nested: the innermost of the 100 tables gets the rest as rows,
    // and is laid out a bounded number of times, not once per level.
    Parse(Repeat("<table><tr><td>x", 100000) + Repeat("</table>", 100000));
    t0 = std::chrono::steady_clock::now();
    Lay();
    EXPECT_LT(Seconds(t0), 5.0);
    EXPECT_GT(Table()->BlockHeight, 99900 * 19);
}

} // namespace
