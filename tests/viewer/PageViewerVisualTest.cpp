// The fixture pages rendered as the render program renders them, with Qt's
// fonts: colours and tiles where the viewer's layout puts them.
#include <QScrollBar>
#include <cstdlib>
#include <gtest/gtest.h>

#include "../render/RenderPage.h"
#include "DocModel.h"
#include "ImageLibraryUtil.h"
#include "Graphics.h"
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
    static std::string Fixture(const char* name)
    {
        const char* dir = std::getenv("KVX_FIXTURES");
        return std::string(dir ? dir : "tests/fixtures") + "/viewer/" + name;
    }
    // Panel rows [Top, Bottom) of the text block that holds Text.
    static bool BlockRows(const TqrvHTML& v, const std::string& text, int& top, int& bottom)
    {
        for (int i = 0; i < v.Document->Count(); ++i) {
            const auto* s = dynamic_cast<const TSection*>(v.Document->Block(i));
            if (s && s->CharCount > 0 &&
                std::string(s->TextBuffer.get(), std::size_t(s->CharCount)).find(text) !=
                    std::string::npos) {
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
    TPageRender r({Fixture("headings.htm"), 480, 360, 0, 0});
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
    TPageRender r({Fixture("long.htm"), 480, 360, 400, 0});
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
    TPageRender r({Fixture("tiled.htm"), 480, 360, 0, 0});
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
    TPageRender r({Fixture("pictures.htm"), 480, 200, 0, 0});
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
        {0, 1, 1, qRgb(0xE0, 0xF0, 0xFF)},    // the GIF's transparent ground: the page
        {0, 7, 4, qRgb(130, 20, 160)},       // its ring
        {0, 12, 8, qRgb(255, 255, 255)},     // its centre
        {1, 2, 2, qRgb(220, 30, 30)},        // the PNG's red half
        {1, 20, 10, qRgb(250, 210, 0)},      // its yellow half
        {2, 2, 2, qRgb(20, 150, 40)},        // the JPEG's green
        {2, 12, 8, qRgb(30, 40, 200)},       // its blue square
    };
    for (int stretched = 0; stretched < 2; ++stretched)
        for (const Point& p : points) {
            const TImageObj* img = pictures[size_t(p.Picture + 3 * stretched)];
            ASSERT_NE(img->Picture, FailedImageBitmap()) << p.Picture;
            ASSERT_EQ(img->PicWidth, stretched ? 48 : 24);
            const int k = stretched ? 2 : 1;
            const QRgb got = r.Picture.pixel(panel.x() + img->PaintX + p.X * k,
                                             panel.y() + img->PaintY + p.Y * k -
                                                 r.Viewer.Document->ScrollY);
            EXPECT_TRUE(near(got, p.Colour))
                << "picture " << p.Picture << (stretched ? " stretched" : "") << " at " << p.X
                << "," << p.Y << ": " << std::hex << got;
        }
}

// A scrolled view shows the rows of one tall render from its scroll offset,
// pixel for pixel; a view past the end stops at the last position.
TEST_F(PageViewerVisual, ScrolledViewEqualsRowsOfATallRender)
{
    TPageRender first({Fixture("long.htm"), 480, 360, 0, 0});
    ASSERT_EQ(first.Error, "");
    ASSERT_FALSE(first.Viewer.HScrollBar->isVisible());
    const int docHeight = first.Viewer.DocHeight;
    TPageRender tall({Fixture("long.htm"), 480, docHeight + 40, 0, 0});
    ASSERT_EQ(tall.Viewer.Document->ScrollY, 0);
    const QPoint tallPanel = tall.Viewer.PaintPanel->pos();
    for (int y : {0, 137, 400, docHeight + 1000}) {
        SCOPED_TRACE(y);
        TPageRender view({Fixture("long.htm"), 480, 360, y, 0});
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

} // namespace
