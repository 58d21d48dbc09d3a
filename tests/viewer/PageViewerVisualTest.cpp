// The fixture pages rendered as the render program renders them, with Qt's
// fonts: colours and tiles where the viewer's layout puts them.
#include <QScrollBar>
#include <cstdlib>
#include <gtest/gtest.h>

#include "../render/RenderPage.h"
#include "DocModel.h"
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

} // namespace
