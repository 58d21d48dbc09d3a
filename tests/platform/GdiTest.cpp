// Raster operations, colour conversion between monochrome and colour
// bitmaps, regions, mapping modes and DIBs.
#include <gtest/gtest.h>

#include <vector>

#include "Gdi.h"
#include "Graphics.h"
#include "Screen.h"
#include "VisualCheck.h"

namespace {

// A memory DC holding its own bitmap; released at the end of the scope.
struct TMemDC {
    HDC DC;
    HBITMAP Bitmap;
    HGDIOBJ Old;
    TMemDC(int w, int h, bool mono = false)
    {
        DC = CreateCompatibleDC(nullptr);
        Bitmap = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(ScreenDC(), w, h);
        Old = SelectObject(DC, Bitmap);
    }
    ~TMemDC()
    {
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    void Fill(COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(DC, {0, 0, Bitmap->Image.width(), Bitmap->Image.height()}, b);
        DeleteObject(b);
    }
    COLORREF At(int x, int y) { return GetPixel(DC, x, y); }
    QImage Picture() { return Bitmap->Image.copy(); }
    static HDC ScreenDC()
    {
        static HDC dc = GetDC(nullptr);
        return dc;
    }
};

struct RopCase {
    uint32_t Rop;
    COLORREF Src, Dst, Expected;
};

} // namespace

TEST(RasterOp, EachOperationCombinesSourceAndDestination)
{
    const COLORREF s = RGB(0xF0, 0x0F, 0xAA), d = RGB(0xCC, 0x33, 0x55);
    const std::vector<RopCase> cases = {
        {SRCCOPY, s, d, s},
        {SRCAND, s, d, RGB(0xC0, 0x03, 0x00)},
        {SRCPAINT, s, d, RGB(0xFC, 0x3F, 0xFF)},
        {SRCINVERT, s, d, RGB(0x3C, 0x3C, 0xFF)},
        {MERGEPAINT, s, d, RGB(0xCF, 0xF3, 0x55)},
        {NOTSRCCOPY, s, d, RGB(0x0F, 0xF0, 0x55)},
        {DSTANDNOTSRC, s, d, RGB(0x0C, 0x30, 0x55)},
        {SRCERASE, s, d, RGB(0x30, 0x0C, 0xAA)},
        {BLACKNESS, s, d, RGB(0, 0, 0)},
        {WHITENESS, s, d, RGB(255, 255, 255)},
        {DSTINVERT, s, d, RGB(0x33, 0xCC, 0xAA)},
    };
    for (const RopCase& c : cases) {
        TMemDC src(4, 4), dst(4, 4);
        src.Fill(c.Src);
        dst.Fill(c.Dst);
        ASSERT_TRUE(BitBlt(dst.DC, 1, 1, 2, 2, src.DC, 0, 0, c.Rop));
        EXPECT_EQ(dst.At(1, 1), c.Expected) << std::hex << c.Rop;
        EXPECT_EQ(dst.At(2, 2), c.Expected) << std::hex << c.Rop;
        // Outside the destination rectangle nothing changes.
        EXPECT_EQ(dst.At(0, 0), c.Dst) << std::hex << c.Rop;
        EXPECT_EQ(dst.At(3, 3), c.Dst) << std::hex << c.Rop;
    }
}

TEST(RasterOp, PatternComesFromTheSelectedBrush)
{
    TMemDC dst(3, 3);
    dst.Fill(RGB(0x0F, 0x0F, 0x0F));
    HBRUSH b = CreateSolidBrush(RGB(0xF0, 0x00, 0xFF));
    HGDIOBJ old = SelectObject(dst.DC, b);
    PatBlt(dst.DC, 0, 0, 3, 3, PATINVERT);
    EXPECT_EQ(dst.At(1, 1), RGB(0xFF, 0x0F, 0xF0));
    PatBlt(dst.DC, 0, 0, 1, 1, PATCOPY);
    EXPECT_EQ(dst.At(0, 0), RGB(0xF0, 0x00, 0xFF));
    SelectObject(dst.DC, old);
    DeleteObject(b);
}

TEST(RasterOp, ColourToMonochromeGoesThroughTheSourceBackground)
{
    TMemDC src(3, 1), mono(3, 1, true);
    SetPixel(src.DC, 0, 0, RGB(10, 20, 30));
    SetPixel(src.DC, 1, 0, RGB(255, 255, 255));
    SetPixel(src.DC, 2, 0, RGB(10, 20, 31));
    SetBkColor(src.DC, RGB(10, 20, 30));
    BitBlt(mono.DC, 0, 0, 3, 1, src.DC, 0, 0, SRCCOPY);
    EXPECT_EQ(mono.At(0, 0), RGB(255, 255, 255));  // the background colour becomes white
    EXPECT_EQ(mono.At(1, 0), RGB(0, 0, 0));        // all others black, white too
    EXPECT_EQ(mono.At(2, 0), RGB(0, 0, 0));
}

TEST(RasterOp, MonochromeToColourTakesTextAndBackgroundColours)
{
    TMemDC mono(2, 1, true), dst(2, 1);
    SetPixel(mono.DC, 0, 0, RGB(0, 0, 0));
    SetPixel(mono.DC, 1, 0, RGB(255, 255, 255));
    SetTextColor(dst.DC, RGB(200, 0, 0));
    SetBkColor(dst.DC, RGB(0, 0, 90));
    BitBlt(dst.DC, 0, 0, 2, 1, mono.DC, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), RGB(200, 0, 0));
    EXPECT_EQ(dst.At(1, 0), RGB(0, 0, 90));
}

TEST(RasterOp, FreshMemoryDCMakesMonochromeCompatibleBitmaps)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(dc, 4, 4);
    BITMAP bm;
    ASSERT_TRUE(GetObject(b, bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HBITMAP c = CreateCompatibleBitmap(TMemDC::ScreenDC(), 4, 4);
    ASSERT_TRUE(GetObject(c, bm));
    EXPECT_EQ(bm.bmBitsPixel, 24);
    DeleteObject(b);
    DeleteObject(c);
    DeleteDC(dc);
}

TEST(RasterOp, StretchModeOrScansKeepsWhiteWhenShrinking)
{
    TMemDC src(4, 1, true), a(1, 1), b(1, 1);
    SetPixel(src.DC, 2, 0, RGB(255, 255, 255));
    SetStretchBltMode(a.DC, STRETCH_ORSCANS);
    SetStretchBltMode(b.DC, STRETCH_ANDSCANS);
    StretchBlt(a.DC, 0, 0, 1, 1, src.DC, 0, 0, 4, 1, SRCCOPY);
    StretchBlt(b.DC, 0, 0, 1, 1, src.DC, 0, 0, 4, 1, SRCCOPY);
    // Black text and white background colours: the mono source expands as is.
    EXPECT_EQ(a.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(b.At(0, 0), RGB(0, 0, 0));
}

TEST(Drawing, RectanglesAndFillsLeaveOutRightAndBottomEdges)
{
    TMemDC dc(10, 10);
    TVisualGuard guard([&] { return dc.Picture(); });
    dc.Fill(RGB(255, 255, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc.DC, {1, 1, 4, 4}, red);
    EXPECT_EQ(dc.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(dc.At(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(dc.At(4, 3), RGB(255, 255, 255));
    EXPECT_EQ(dc.At(3, 4), RGB(255, 255, 255));

    HGDIOBJ oldBrush = SelectObject(dc.DC, red);
    Rectangle(dc.DC, 5, 5, 9, 9);  // black outline, red inside
    EXPECT_EQ(dc.At(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(dc.At(8, 8), RGB(0, 0, 0));
    EXPECT_EQ(dc.At(6, 6), RGB(255, 0, 0));
    EXPECT_EQ(dc.At(9, 8), RGB(255, 255, 255));
    EXPECT_EQ(dc.At(8, 9), RGB(255, 255, 255));
    SelectObject(dc.DC, oldBrush);
    DeleteObject(red);
}

TEST(Drawing, LinesLeaveOutTheirEndPoint)
{
    struct Case {
        TPoint From, To;
    };
    const std::vector<Case> cases = {{{1, 1}, {6, 1}}, {{6, 2}, {1, 2}}, {{2, 0}, {2, 6}}, {{0, 0}, {5, 5}},
                                     {{7, 7}, {1, 4}}};
    for (const Case& c : cases) {
        TMemDC dc(8, 8);
        dc.Fill(RGB(255, 255, 255));
        MoveToEx(dc.DC, c.From.X, c.From.Y, nullptr);
        LineTo(dc.DC, c.To.X, c.To.Y);
        EXPECT_EQ(dc.At(c.From.X, c.From.Y), RGB(0, 0, 0));
        EXPECT_EQ(dc.At(c.To.X, c.To.Y), RGB(255, 255, 255)) << c.To.X << "," << c.To.Y;
        int count = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                count += dc.At(x, y) == RGB(0, 0, 0);
        EXPECT_EQ(count, std::max(std::abs(c.To.X - c.From.X), std::abs(c.To.Y - c.From.Y)));
    }
}
