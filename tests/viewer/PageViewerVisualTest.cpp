// The fixture pages rendered as the render program renders them, with Qt's
// fonts: colours and tiles where the viewer's layout puts them.
#include <QScrollBar>
#include <cstdlib>
#include <gtest/gtest.h>

#include "../render/RenderPage.h"
#include "DocModel.h"
#include "Fixtures.h"
#include "Graphics.h"
#include "ImageLibraryUtil.h"
#include "ViewerBase.h"
#include "VisualCheck.h"

namespace {

class PageViewerVisual : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitViewerBase();
        InitDocModel();
    }
    // Panel rows [Top, Bottom) of the text block that holds Text.
    static bool BlockRows(const TqrvHTML& v, const std::string& text, int& top, int& bottom)
    {
        for (int i = 0; i < v.Document->Count(); ++i) {
            const auto* s = dynamic_cast<const TSection*>(v.Document->Block(i));
            if (s && s->CharCount > 0 &&
                std::string(s->TextBuffer.get(), std::size_t(s->CharCount)).find(text) != std::string::npos) {
                top = s->PaintTop - v.Document->ScrollY + v.PaintPanel->y();
                bottom = top + s->BlockHeight;
                return true;
            }
        }
        return false;
    }
    static int CountColour(const QImage& image, QRgb colour, int top, int bottom)
    {
        int n = 0;
        for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }
};

TEST_F(PageViewerVisual, HeadingsAndLinks)
{
    TPageRender r({FixturePath("viewer/headings.htm"), 480, 360, 0, 0});
    ASSERT_EQ(r.Error, "");
    TVisualGuard guard([&] { return r.Picture; });
    EXPECT_EQ(r.Viewer.GetPageTitle(), "Headings and links");
    int top = 0, bottom = 0;
    ASSERT_TRUE(BlockRows(r.Viewer, "the long page", top, bottom));
    const QRgb link = qRgb(0, 0, 0xC0);
    EXPECT_GT(CountColour(r.Picture, link, top, bottom), 100) << "underlined links on their line";
    EXPECT_EQ(CountColour(r.Picture, link, 0, top), 0);
    EXPECT_EQ(CountColour(r.Picture, link, bottom, r.Picture.height()), 0);
    ASSERT_TRUE(BlockRows(r.Viewer, "The first heading", top, bottom));
    EXPECT_GT(CountColour(r.Picture, qRgb(0, 0, 0), top, bottom), 100) << "heading text";
    EXPECT_EQ(r.Picture.pixel(5, 5), qRgb(255, 255, 255)) << "BGCOLOR";
}

TEST_F(PageViewerVisual, LongPageScrolled)
{
    TPageRender r({FixturePath("viewer/long.htm"), 480, 360, 400, 0});
    ASSERT_EQ(r.Error, "");
    TVisualGuard guard([&] { return r.Picture; });
    EXPECT_TRUE(r.Viewer.VScrollBar->isVisible());
    EXPECT_EQ(r.Viewer.VScrollBar->value(), 25);
    EXPECT_EQ(r.Viewer.Document->ScrollY, 400);
    // The block at row 400 is on the screen; the page's first heading is not.
    int index = 0;
    int32_t blockTop = 0;
    ASSERT_NE(r.Viewer.Document->FindBlockAtY(400, index, blockTop), nullptr);
    int top = 0, bottom = 0;
    ASSERT_TRUE(BlockRows(r.Viewer, "A long page", top, bottom));
    EXPECT_LT(bottom, 0);
    EXPECT_EQ(r.Picture.pixel(5, 200), qRgb(0xF0, 0xF0, 0xFF));
    EXPECT_GT(CountColour(r.Picture, qRgb(0, 0, 0), 0, r.Picture.height()), 500);
}

TEST_F(PageViewerVisual, TiledBackground)
{
    TPageRender r({FixturePath("viewer/tiled.htm"), 480, 360, 0, 0});
    ASSERT_EQ(r.Error, "");
    TVisualGuard guard([&] { return r.Picture; });
    TBitmap* tile = r.Viewer.Document->BackgroundBitmap;
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->Width(), 32);
    ASSERT_EQ(tile->Height(), 24);
    const QImage& t = tile->Image();
    int top = 0, bottom = 0;
    ASSERT_TRUE(BlockRows(r.Viewer, "Third paragraph", top, bottom));
    const QPoint panel = r.Viewer.PaintPanel->pos();
    for (int y = bottom + 5; y < r.Picture.height() - 5; y += 37)
        for (int x = 5; x < r.Picture.width() - 5; x += 29) {
            const int px = x - panel.x(), py = y - panel.y();
            EXPECT_EQ(r.Picture.pixel(x, y) & 0xFFFFFF, t.pixel(px % 32, py % 24) & 0xFFFFFF)
                << x << "," << y;
        }
}

// GIF, PNG and JPEG pictures come from the image library, not the
// placeholder: each picture's own pixels where the layout put it.
TEST_F(PageViewerVisual, PicturesFromTheImageLibrary)
{
    QTemporaryDir dir;
    TImageLibraryFolder library;
    library.Install(dir);
    LoadImageDll();
    struct TRemove {
        TImageLibraryFolder& L;
        ~TRemove() { L.Remove(); }
    } remove{library};
    TPageRender r({FixturePath("viewer/pictures.htm"), 480, 200, 0, 0});
    ASSERT_EQ(r.Error, "");
    TVisualGuard guard([&] { return r.Picture; });
    std::vector<TImageObj*> pictures;
    for (int i = 0; i < r.Viewer.Document->Count(); ++i)
        if (auto* s = dynamic_cast<TSection*>(r.Viewer.Document->Block(i)))
            for (int k = 0; k < s->InlineImages->Count(); ++k)
                pictures.push_back(s->InlineImages->Image(k));
    ASSERT_EQ(pictures.size(), 6u);
    const QPoint panel = r.Viewer.PaintPanel->pos();
    // The colour at (X, Y) of a picture drawn at its own size 24 x 16, and
    // the same point of its copy stretched to 48 x 32.
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
            std::abs(qBlue(a) - qBlue(b)) < 40;
    };
    struct Point {
        int Picture, X, Y;
        QRgb Colour;
    } points[] = {
        {0, 1, 1, qRgb(0xE0, 0xF0, 0xFF)}, // the GIF's transparent ground: the page
        {0, 7, 4, qRgb(130, 20, 160)},     // its ring
        {0, 12, 8, qRgb(255, 255, 255)},   // its centre
        {1, 2, 2, qRgb(220, 30, 30)},      // the PNG's red half
        {1, 20, 10, qRgb(250, 210, 0)},    // its yellow half
        {2, 2, 2, qRgb(20, 150, 40)},      // the JPEG's green
        {2, 12, 8, qRgb(30, 40, 200)},     // its blue square
    };
    for (int stretched = 0; stretched < 2; ++stretched)
        for (const Point& p : points) {
            const TImageObj* img = pictures[size_t(p.Picture + 3 * stretched)];
            ASSERT_NE(img->Picture, FailedImageBitmap()) << p.Picture;
            ASSERT_EQ(img->PicWidth, stretched ? 48 : 24);
            const int k = stretched ? 2 : 1;
            const QRgb got = r.Picture.pixel(panel.x() + img->PaintX + p.X * k,
                                             panel.y() + img->PaintY + p.Y * k - r.Viewer.Document->ScrollY);
            EXPECT_TRUE(near(got, p.Colour)) << "picture " << p.Picture << (stretched ? " stretched" : "")
                                             << " at " << p.X << "," << p.Y << ": " << std::hex << got;
        }
}

// A scrolled view shows the rows of one tall render from its scroll offset,
// pixel for pixel; a view past the end stops at the last position.
TEST_F(PageViewerVisual, ScrolledViewEqualsRowsOfATallRender)
{
    TPageRender first({FixturePath("viewer/long.htm"), 480, 360, 0, 0});
    ASSERT_EQ(first.Error, "");
    ASSERT_FALSE(first.Viewer.HScrollBar->isVisible());
    const int docHeight = first.Viewer.DocHeight;
    TPageRender tall({FixturePath("viewer/long.htm"), 480, docHeight + 40, 0, 0});
    ASSERT_EQ(tall.Viewer.Document->ScrollY, 0);
    const QPoint tallPanel = tall.Viewer.PaintPanel->pos();
    for (int y : {0, 137, 400, docHeight + 1000}) {
        SCOPED_TRACE(y);
        TPageRender view({FixturePath("viewer/long.htm"), 480, 360, y, 0});
        TVisualGuard guard([&] { return view.Picture; });
        const int32_t scrollY = view.Viewer.Document->ScrollY;
        EXPECT_EQ(scrollY, std::min(y, view.Viewer.VScrollBar->maximum() * 16));
        const QPoint panel = view.Viewer.PaintPanel->pos();
        const int w = view.Viewer.PaintPanel->width(), h = view.Viewer.PaintPanel->height();
        int differ = 0;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const int ty = py + scrollY;
                if (ty >= tall.Viewer.PaintPanel->height())
                    continue;
                differ += view.Picture.pixel(panel.x() + px, panel.y() + py) !=
                    tall.Picture.pixel(tallPanel.x() + px, tallPanel.y() + ty);
            }
        EXPECT_EQ(differ, 0);
    }
}

// The tables page: frames raised outside and sunken inside, bold centred
// headers, a span filling its block, colours inside the frames, the border
// colour in the gaps, a nested table in its cell, a wide table at the right
// margin; scrolled past the first row of a tall spanning cell, that cell
// still shows.
class TablesVisual : public PageViewerVisual {
protected:
    static std::vector<ThtmlTable*> Tables(const TqrvHTML& v)
    {
        std::vector<ThtmlTable*> out;
        for (int i = 0; i < v.Document->Count(); ++i)
            if (auto* t = dynamic_cast<ThtmlTable*>(v.Document->Block(i)))
                out.push_back(t);
        return out;
    }
    // The picture pixel at table-relative (X, Y) of the rows box.
    static QRgb At(const TPageRender& r, const ThtmlTable& t, int x, int y)
    {
        const QPoint panel = r.Viewer.PaintPanel->pos();
        const int top = t.PaintTop + (t.CaptionOnTop ? t.CaptionHeight : 0) - r.Viewer.Document->ScrollY;
        return r.Picture.pixel(panel.x() + t.DrawLeft + x, panel.y() + top + y) & 0xFFFFFF;
    }
};

TEST_F(TablesVisual, FramesColoursSpansAndNesting)
{
    TPageRender r({FixturePath("viewer/tables.htm"), 640, 700, 0, 0});
    ASSERT_EQ(r.Error, "");
    TVisualGuard guard([&] { return r.Picture; });
    const std::vector<ThtmlTable*> tables = Tables(r.Viewer);
    ASSERT_EQ(tables.size(), 5u);
    const QRgb silver = 0xC0C0C0, shadow = ColorToRGB(clBtnShadow) & 0xFFFFFF, white = 0xFFFFFF;

    // First table: raised outer frame, sunken cell frames, the caption above.
    const ThtmlTable& a = *tables[0];
    EXPECT_GT(a.CaptionHeight, 10);
    EXPECT_EQ(At(r, a, 0, 10), silver);
    EXPECT_EQ(At(r, a, 10, 0), silver);
    EXPECT_EQ(At(r, a, a.RowsWidth, 10), shadow);
    EXPECT_EQ(At(r, a, 10, a.RowsHeight), shadow);
    const TCellObj& name = *a.Row(0)->Cell(0);
    EXPECT_EQ(At(r, a, a.Spacing, 10), shadow);
    EXPECT_EQ(At(r, a, name.CellWidth, 10), silver);
    // The header text is bold and centred in its cell.
    const auto* head = dynamic_cast<const TSection*>(name.Body->Block(0));
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->FontRuns->Run(0)->Font->Style() & fsBold);
    const int headRow = a.Spacing + a.Inset + name.ContentOffset + 10;
    int left = -1, right = -1;
    for (int x = a.Spacing + 1; x < name.CellWidth - 1; ++x)
        if (qGray(At(r, a, x, headRow)) < 100) {
            if (left < 0)
                left = x;
            right = x;
        }
    ASSERT_GE(left, 0);
    EXPECT_NEAR((left + right) / 2, (a.Spacing + name.CellWidth) / 2, 3);
    // The 2 x 2 span fills its block with its colour; the table colour is
    // inside the other cells, the page in the gaps.
    const TCellObj& span = *a.Row(1)->Cell(0);
    ASSERT_EQ(span.SpannedColumns, 2);
    const int spanTop = a.Row(0)->Height;
    const QRgb spanColour = 0xC0E0FFu;
    EXPECT_EQ(At(r, a, a.Spacing + 2, spanTop + a.Spacing + 2), spanColour);
    EXPECT_EQ(At(r, a, span.CellWidth - 2, spanTop + span.CellHeight - 2), spanColour);
    EXPECT_EQ(span.CellHeight, a.Row(1)->Height + a.Row(2)->Height);
    EXPECT_EQ(At(r, a, a.Spacing + 2, a.Spacing + 2), 0xFFFFE0u);
    EXPECT_EQ(At(r, a, 1, 10), white);

    // BORDERCOLOR without BORDER: the gaps and the empty cell are green.
    const ThtmlTable& b = *tables[1];
    EXPECT_EQ(At(r, b, 1, 10), 0x008000u);
    const TCellObj& empty = *b.Row(0)->Cell(2);
    const int emptyX = b.ColumnWidths[0] + b.ColumnWidths[1] + b.Spacing + 2;
    EXPECT_EQ(empty.Body->Count(), 0);
    EXPECT_EQ(At(r, b, emptyX, b.Spacing + 4), 0x008000u);
    EXPECT_EQ(At(r, b, b.Spacing + 1, b.Spacing + 1), white);

    // The nested table sits in its cell with its own colour.
    const ThtmlTable& c = *tables[2];
    const TCellObj& holder = *c.Row(0)->Cell(1);
    const ThtmlTable* nested = nullptr;
    for (int i = 0; i < holder.Body->Count(); ++i)
        if (auto* t = dynamic_cast<const ThtmlTable*>(holder.Body->Block(i)))
            nested = t;
    ASSERT_NE(nested, nullptr);
    EXPECT_GE(nested->DrawLeft, c.DrawLeft + c.ColumnWidths[0]);
    EXPECT_LE(nested->DrawLeft + nested->RowsWidth, c.DrawLeft + c.RowsWidth);
    const QPoint panel = r.Viewer.PaintPanel->pos();
    const int ny = nested->PaintTop - r.Viewer.Document->ScrollY + panel.y() + nested->Spacing + 2;
    EXPECT_EQ(r.Picture.pixel(panel.x() + nested->DrawLeft + nested->Spacing + 2, ny) & 0xFFFFFF, 0xE0FFE0u);

    // WIDTH=100%: the rows box reaches the right margin.
    const ThtmlTable& d = *tables[3];
    const int avail = r.Viewer.Document->Indents->LayoutWidth;
    EXPECT_EQ(d.DrawLeft + d.RowsWidth, r.Viewer.Document->Indents->LeftEdge + avail);
    EXPECT_EQ(At(r, d, d.RowsWidth, 10), shadow);
}

TEST_F(TablesVisual, TallSpanningCellScrolledPastItsFirstRow)
{
    TPageRender whole({FixturePath("viewer/tables.htm"), 640, 700, 0, 0});
    ASSERT_EQ(whole.Error, "");
    const ThtmlTable& e = *Tables(whole.Viewer)[4];
    const int scroll = e.PaintTop + e.Row(0)->Height + 2;
    TPageRender r({FixturePath("viewer/tables.htm"), 640, 150, scroll, 0});
    ASSERT_EQ(r.Error, "");
    TVisualGuard guard([&] { return r.Picture; });
    ASSERT_EQ(r.Viewer.Document->ScrollY, scroll);
    const ThtmlTable& t = *Tables(r.Viewer)[4];
    const TCellObj& tall = *t.Row(0)->Cell(0);
    ASSERT_EQ(tall.SpannedRows, 3);
    // Its sunken frame: the dark left edge and the light right edge, below
    // the top of the view.
    const int y = t.Row(0)->Height + 6;
    EXPECT_EQ(At(r, t, t.Spacing, y), ColorToRGB(clBtnShadow) & 0xFFFFFF);
    EXPECT_EQ(At(r, t, tall.CellWidth, y), 0xC0C0C0u);
    int ink = 0;
    for (int x = t.Spacing + 1; x < tall.CellWidth; ++x)
        for (int yy = y; yy < t.Row(0)->Height + t.Row(1)->Height; ++yy)
            ink += qGray(At(r, t, x, yy)) < 100;
    EXPECT_GT(ink, 20) << "the cell's text";
}

} // namespace
