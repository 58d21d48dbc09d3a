// Tables drawn on a memory bitmap (frames, cell colours, the border colour,
// spanning cells scrolled half away, the printing copy and its page ends),
// their hit tests, search and copy, and tables in a loaded viewer.
#include <chrono>

#include "PageViewerTestUtil.h"
#include "TablesTestUtil.h"

namespace {

const TColor Shadow = TColor(ColorToRGB(clBtnShadow));
const TColor Highlight = TColor(ColorToRGB(clBtnHighlight));

class TablesDraw : public TablesFixture {
protected:
    // Lays the page out at 600 and draws it on a 300 x 200 bitmap; the
    // first table's top on it. The first table, or null after a failure.
    ThtmlTable* Show(const std::string& html, int32_t scrollY = 0)
    {
        Parse(html);
        Lay();
        Draw(300, 200, scrollY);
        ThtmlTable* t = Table();
        if (!t)
            ADD_FAILURE() << "no table in " << html;
        Top = t ? t->PaintTop - scrollY : 0;
        return t;
    }
    struct TProbe {
        int X, Y;
        TColor Color;
    };
    void Expect(const std::vector<TProbe>& probes, const char* what)
    {
        for (const TProbe& p : probes)
            EXPECT_EQ(Px(p.X, Top + p.Y), p.Color) << what << " at " << p.X << "," << p.Y;
    }
    // The printing copy laid out at 600; its first table.
    ThtmlTable* LayOutForPrinting(TSectionList& copy)
    {
        copy.IsPrinting = true;
        int32_t maxWidth = 0, cursor = 0;
        copy.Layout(Bitmap.Canvas(), 0, 600, maxWidth, cursor);
        for (int i = 0; i < copy.Count(); ++i)
            if (auto* t = dynamic_cast<ThtmlTable*>(copy.Block(i)))
                return t;
        return nullptr;
    }
    int32_t Top = 0;
};

// Raised outer frame, sunken cell frames; light edges silver on a white
// page, the button highlight on a coloured one.
TEST_F(TablesDraw, FramesRaisedOutsideSunkenInside)
{
    // Geometry: columns 26 and 36 wide, the row 25 high, the rows box 65 x 28.
    Show("<table border><tr><td>ab<td>abc</table>");
    // clang-format off
    Expect({{0, 10, clSilver}, {10, 0, clSilver}, {65, 10, Shadow}, {10, 28, Shadow},
            {3, 10, Shadow}, {10, 3, Shadow}, {26, 10, clSilver}, {10, 25, clSilver},
            {29, 10, Shadow}, {62, 10, clSilver}, {27, 10, clWhite}, {4, 4, clWhite}, {66, 10, clWhite}},
           // clang-format on
           "white page");
    Show("<body bgcolor=#FFFF00><table border><tr><td>ab<td>abc</table>");
    Expect({{0, 10, Highlight}, {65, 10, Shadow}, {3, 10, Shadow}, {26, 10, Highlight}, {27, 10, clYellow}},
           "yellow page");
}

TEST_F(TablesDraw, CellColoursInsideTheirFramesAndGapsShowThePage)
{
    // Spacing 5, Inset 1: columns 16, 16 and 6 (the empty cell); text from y 9.
    ThtmlTable* t = Show("<table bgcolor=#FF0000 cellspacing=4><tr><td>a<td bgcolor=#00FF00>b<td></table>");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->ColumnWidths[2], 6);
    // clang-format off
    Expect({{10, 6, clRed}, {27, 6, clLime}, {2, 6, clWhite}, {18, 6, clWhite}, {37, 6, clWhite},
            {10, 3, clWhite}, {10, 26, clWhite}},
           // clang-format on
           "colours");
    // The printing copy paints no colours.
    TSectionList copy(Doc);
    auto* ct = dynamic_cast<ThtmlTable*>(copy.Block(1));
    ASSERT_NE(ct, nullptr);
    EXPECT_FALSE(ct->HasBackground);
    EXPECT_FALSE(ct->Row(0)->Cell(1)->HasBackground);
    EXPECT_EQ(Grid(*ct), Grid(*t));
    EXPECT_EQ(ct->ColumnWidths, t->ColumnWidths);
}

TEST_F(TablesDraw, BorderColourFillsGapsAndEmptyCells)
{
    // No border: columns 14 and 4, rows box 21 x 26; only the full cell is cut out.
    Show("<table bordercolor=#0000FF><tr><td>a<td></table>");
    // clang-format off
    Expect({{1, 10, clBlue}, {15, 10, clBlue}, {18, 10, clBlue}, {5, 24, clBlue}, {5, 4, clWhite},
            {22, 10, clWhite}, {5, 27, clWhite}},
           "without border");
    // With a border the cut takes each cell's frame line on the right and bottom too.
    Show("<table border bordercolor=#0000FF><tr><td>a<td></table>");
    Expect({{0, 10, clSilver}, {1, 10, clBlue}, {16, 10, clSilver}, {17, 10, clBlue}, {10, 25, clSilver},
            {10, 26, clBlue}, {20, 10, clBlue}, {25, 10, Shadow}},
           // clang-format on
           "with border");
}

// A cell spanning rows shows while any of it is in view, also when its
// first row is scrolled above the top.
TEST_F(TablesDraw, SpanningCellScrolledPastItsFirstRow)
{
    const std::string page = "<table><tr><td rowspan=3 bgcolor=#00FF00>a<td>1<tr><td>2<tr><td>3</table>";
    ThtmlTable* t = Show(page);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Row(0)->Height, 23);
    const int32_t tableTop = t->PaintTop;
    Show(page, tableTop + 30);
    // Left of its text, which sits in the middle of the three rows.
    EXPECT_EQ(Px(3, 10), clLime);
    EXPECT_EQ(Px(3, 30), clLime);
}

// Hit tests: a cell's area includes the gap on its left and above it, and
// every row it spans; a point past the last column finds nothing; the
// caption takes points in its box only.
TEST_F(TablesDraw, HitTestsFindTheCellOrTheCaption)
{
    const std::string twoLinks = "<table><tr><td><a href=u1>ab</a><td><a href=u2>cd</a></table>";
    // Columns 24 and 24 from x 0; bodies at x 4 and 28, lines from y 4.
    struct Case {
        const std::string& Page;
        int X, Y;
        const char* Url;
    };
    // Rows 23 and 23; the spanning cell is 46 high, its two lines from y 6.
    const std::string spanning = "<table><tr><td rowspan=2>ab<br><a href=u3>cd</a><td>x<tr><td>y</table>";
    const Case cases[] = {{twoLinks, 5, 12, "u1"},     {twoLinks, 30, 12, "u2"},
                          {twoLinks, 25, 12, nullptr}, {twoLinks, 50, 12, nullptr},
                          {twoLinks, 5, 40, nullptr},  {spanning, 5, 30, "u3"}};
    for (const Case& c : cases) {
        Show(c.Page);
        std::unique_ptr<TUrlTarget> url;
        const bool hit = Doc.UrlAt(Bitmap.Canvas(), int16_t(c.X), Top + c.Y, url);
        EXPECT_EQ(hit, c.Url != nullptr) << c.Page << " at " << c.X << "," << c.Y;
        if (hit && c.Url) {
            EXPECT_EQ(url->Href, c.Url);
        }
    }
    Show(twoLinks);
    const int32_t cd = Doc.SearchText(0, "cd", true);
    ASSERT_GE(cd, 0);
    int16_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(Doc.CharToPoint(Bitmap.Canvas(), cd, x, y));
    EXPECT_EQ(y, Top + 4);
    int16_t cx = 0, lh = 0;
    int32_t ly = 0;
    TCell* cell = nullptr;
    EXPECT_EQ(Doc.CharAtPoint(Bitmap.Canvas(), 31, Top + 12, cx, ly, lh, cell), cd);
    EXPECT_EQ(cell, Table()->Row(0)->Cell(1)->Body);
    EXPECT_EQ(ly, Top + 4);

    // Caption 100 wide over rows 17 wide, centred at 41.
    Show("<table><caption>abcdefghkn</caption><tr><td>a</table>");
    ASSERT_EQ(Table()->CaptionHeight, 19);
    cell = nullptr;
    EXPECT_EQ(Doc.CharAtPoint(Bitmap.Canvas(), 5, Top + 5, cx, ly, lh, cell),
              Table()->CaptionCell->Body->FirstChar);
    EXPECT_EQ(cell, Table()->CaptionCell->Body);
    cell = nullptr;
    EXPECT_EQ(Doc.CharAtPoint(Bitmap.Canvas(), 150, Top + 5, cx, ly, lh, cell), -1);
    EXPECT_EQ(Doc.CharAtPoint(Bitmap.Canvas(), 5, Top + 25, cx, ly, lh, cell), -1);
    cell = nullptr;
    EXPECT_GE(Doc.CharAtPoint(Bitmap.Canvas(), 46, Top + 25, cx, ly, lh, cell), 0);
    EXPECT_EQ(cell, Table()->Row(0)->Cell(0)->Body);
    EXPECT_EQ(ly, Top + 19 + 4);

    // A caption of two lines below a rows box of three (64 high) starts
    // there: its first line takes the point 5 below the rows.
    Show("<table><caption align=bottom>abcdefghkn<br>abcdefghkn</caption><tr><td>a<br>b<br>c</table>");
    ASSERT_EQ(Table()->RowsHeight, 64);
    ASSERT_EQ(Table()->CaptionHeight, 38);
    cell = nullptr;
    EXPECT_EQ(Doc.CharAtPoint(Bitmap.Canvas(), 15, Top + 64 + 5, cx, ly, lh, cell),
              Table()->CaptionCell->Body->FirstChar + 1);
    EXPECT_EQ(cell, Table()->CaptionCell->Body);
    EXPECT_EQ(ly, Top + 64);
}

TEST_F(TablesDraw, SearchAndCopyRunCaptionCellsCaption)
{
    Parse("<table><caption>x</caption><tr><td>x</table>");
    Lay();
    EXPECT_EQ(Doc.SearchText(0, "x", false), Table()->CaptionCell->Body->FirstChar);
    Parse("<table><caption align=bottom>x</caption><tr><td>x</table>");
    Lay();
    EXPECT_EQ(Doc.SearchText(0, "x", false), Table()->Row(0)->Cell(0)->Body->FirstChar);
    EXPECT_EQ(Doc.SearchText(Table()->Row(0)->Cell(0)->Body->FirstChar + 1, "x", false),
              Table()->CaptionCell->Body->FirstChar);
    // A selection across two cells copies each cell's part.
    Parse("<table><tr><td>abc<td>def</table>");
    Lay();
    TStringSink sink;
    Doc.ClipBuffer = &sink;
    Doc.SelStart = Table()->Row(0)->Cell(0)->Body->FirstChar + 1;
    Doc.SelEnd = Table()->Row(0)->Cell(1)->Body->FirstChar + 2;
    Doc.CopySelection();
    EXPECT_EQ(sink.Text, "bc\r\nde");
}

// On paper: a table that fits on a page and would cross its bottom starts
// the next page; a taller one is split; a table below the bottom is left
// for the next page.
TEST_F(TablesDraw, PrintingCopyKeepsATableWholeOnTheNextPage)
{
    Parse("<p>" + std::string("<br>a") + "<table border><tr><td>" + std::string(10, 'x') +
          "<br>y<br>z</table>");
    Lay();
    TSectionList copy(Doc);
    ThtmlTable* t = LayOutForPrinting(copy);
    ASSERT_NE(t, nullptr);
    const int32_t y = t->PaintTop;
    Bitmap.SetSize(300, 300);
    Bitmap.Canvas().Brush().SetColor(clWhite);
    Bitmap.Canvas().FillRect(Rect(0, 0, 300, 300));
    // A page whose bottom cuts the table, the table below its middle: the
    // page ends at the table's top.
    const TRect page = Rect(0, 0, 300, y + t->BlockHeight / 2);
    copy.SetScrollY(0);
    copy.Draw(Bitmap.Canvas(), page, 1300, 0, 0);
    EXPECT_EQ(copy.PageBottom, y);
    EXPECT_EQ(Bitmap.Canvas().Pixel(0, y + 5), clWhite);
    // The next page starts at the table and shows it whole.
    copy.SetScrollY(y);
    copy.Draw(Bitmap.Canvas(), Rect(0, 0, 300, 300), 1300, 0, 0);
    EXPECT_EQ(Bitmap.Canvas().Pixel(0, 5), clSilver);
    EXPECT_EQ(copy.PageBottom, y + 300);
}

// On paper a table taller than the page is split inside its rows, and a
// table that starts at the page's end (after a page break) waits for the
// next page.
TEST_F(TablesDraw, PrintingCopySplitsTallTablesAndLeavesThoseBelowThePageEnd)
{
    std::string rows;
    for (int i = 0; i < 10; ++i)
        rows += "<tr><td>row";
    struct Case {
        std::string Page;
        int32_t PageHeight;
        int32_t FirstBottom; // PageBottom after page 1, from the table's top
        bool PaintedOnFirst;
    } cases[] = {
        // Rows 25 high: the fifth row's text (from 105) crosses the bottom at 110.
        {"<table border>" + rows + "</table>", 110, 105, true},
        {"a<page><table border>" + rows + "</table>", 100, 0, false},
    };
    for (const Case& c : cases) {
        Parse(c.Page);
        Lay();
        TSectionList copy(Doc);
        ThtmlTable* t = LayOutForPrinting(copy);
        ASSERT_NE(t, nullptr);
        ASSERT_GT(t->BlockHeight, c.PageHeight);
        const int32_t y = t->PaintTop;
        auto page = [&](int32_t top) {
            Bitmap.SetSize(300, c.PageHeight);
            Bitmap.Canvas().Brush().SetColor(clWhite);
            Bitmap.Canvas().FillRect(Rect(0, 0, 300, c.PageHeight));
            copy.SetScrollY(top);
            copy.Draw(Bitmap.Canvas(), Rect(0, 0, 300, c.PageHeight), 1300, 0, 0);
        };
        page(0);
        EXPECT_EQ(copy.PageBottom, y + c.FirstBottom) << c.Page;
        EXPECT_EQ(Bitmap.Canvas().Pixel(0, y + 10) == clSilver, c.PaintedOnFirst) << c.Page;
        // Page 2 goes on where page 1 ended.
        const int32_t next = copy.PageBottom;
        page(next);
        EXPECT_GT(copy.PageBottom, next);
        int ink = 0;
        for (int py = 0; py < 19; ++py)
            for (int px = 0; px < 60; ++px)
                ink += Bitmap.Canvas().Pixel(px, py) == clBlack;
        EXPECT_GT(ink, 50) << "the text at the top of page 2: " << c.Page;
    }
}

// ---- In a loaded viewer ---------------------------------------------------------

class TablesViewer : public ViewerFixture {};

TEST_F(TablesViewer, LinksFindAndSelectionInCells)
{
    const std::string page = Write("t.htm",
                                   "<table border><tr><td>first cell<td><a href=\"b.htm\">go on</a>"
                                   "<tr><td colspan=2>find the needle here</table>");
    Write("b.htm", "<title>B</title><p>Page b.");
    V->OpenHtmlFile(page);
    ShowFocused();
    Paint();
    auto* t = dynamic_cast<ThtmlTable*>(V->Document->Block(1));
    ASSERT_NE(t, nullptr);
    auto cellText = [&](int r, int c) { return dynamic_cast<TSection*>(t->Row(r)->Cell(c)->Body->Block(0)); };
    // Find selects the match inside the cell.
    EXPECT_TRUE(V->Find("needle", false));
    const int32_t needle = cellText(1, 0)->FirstChar + 9;
    EXPECT_EQ(V->Document->SelStart, needle);
    EXPECT_EQ(V->Document->SelEnd, needle + 6);
    // A drag from the first cell into the second selects across both.
    Press(CharPoint(*cellText(0, 0), 6));
    Drag(CharPoint(*cellText(0, 1), 2));
    Release(CharPoint(*cellText(0, 1), 2));
    TStringSink sink;
    V->Document->ClipBuffer = &sink;
    V->Document->CopySelection();
    V->Document->ClipBuffer = nullptr;
    EXPECT_EQ(sink.Text, "cell\r\ngo");
    // A click on the link in a cell follows it.
    std::vector<std::string> clicked;
    V->OnHotSpotClick = [&](TPageViewer&, const std::string& src, bool&) { clicked.push_back(src); };
    const QPoint link = CharPoint(*cellText(0, 1), 1);
    Press(link);
    Release(link);
    EXPECT_EQ(clicked, std::vector<std::string>{"b.htm"});
    EXPECT_EQ(V->GetPageTitle(), "B");
}

// A table too wide two levels deep removes the outermost table, after one
// box, and the anchors inside it go too.
TEST_F(TablesViewer, TooWideNestedTableRemovesTheOutermost)
{
    std::string inner = "<table><tr>";
    for (int i = 0; i < 31; ++i)
        inner += "<td>c";
    inner += "</table>";
    const std::string page = Write("w.htm",
                                   "<a name=top>top</a><table><tr><td><a name=in>in</a><table><tr><td>" +
                                       inner + "</table></table><a name=end>end</a>");
    TDialogScript script;
    script.Box(mrOk);
    V->OpenHtmlFile(page);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Text, "Table has too many Columns");
    for (int i = 0; i < V->Document->Count(); ++i)
        EXPECT_EQ(dynamic_cast<ThtmlTable*>(V->Document->Block(i)), nullptr);
    ASSERT_EQ(V->Anchors->Count(), 2);
    EXPECT_EQ(V->Anchors->Strings(0), "END");
    EXPECT_EQ(V->Anchors->Strings(1), "TOP");
}

} // namespace
