// Raster operations, colour conversion between monochrome and colour
// bitmaps, regions, mapping modes and DIBs.
#include <gtest/gtest.h>

#include <QPainter>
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
    // The bitmap the new DC started with. It has to go back into the DC before Bitmap can be
    // deleted, since DeleteObject refuses a bitmap that is still selected.
    HGDIOBJ Old;
    TMemDC(int w, int h, bool mono = false)
    {
        DC = CreateCompatibleDC(nullptr);
        // The colour bitmap is made for the screen DC and not for DC: a fresh memory DC holds a
        // one-bit bitmap, so a bitmap compatible with it would be monochrome too.
        Bitmap = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(ScreenDC(), w, h);
        Old = SelectObject(DC, Bitmap);
    }
    // The order matters: the old bitmap goes in first, which frees Bitmap for deletion, and the DC
    // goes last because SelectObject still needs it.
    ~TMemDC()
    {
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    // Paints through FillRect, so the rectangle is in logical units. It covers the whole bitmap
    // while the window origin is (0, 0) and the mapping is one to one; a test that moves the
    // origin has to fill before that or reset it first.
    void Fill(COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(DC, {0, 0, Bitmap->Image.width(), Bitmap->Image.height()}, b);
        DeleteObject(b);
    }
    COLORREF At(int x, int y) { return GetPixel(DC, x, y); }
    QImage Picture() { return Bitmap->Image.copy(); }
    // The screen DC is fetched on the first call and then shared by every later TMemDC, so a
    // caller must not release it.
    static HDC ScreenDC()
    {
        static HDC dc = GetDC(nullptr);
        return dc;
    }
};

// One raster operation with solid colours on both sides, so each pixel inside the destination
// rectangle must come out as Expected.
struct RopCase {
    uint32_t Rop;
    COLORREF Src, Dst, Expected;
};

} // namespace

TEST(RasterOp, EachOperationCombinesSourceAndDestination)
{
    // In the red channel 0xF0 and 0xCC bring together all four pairs of a source bit and a
    // destination bit, so two different bitwise operations cannot give the same red value.
    // SRCERASE, source AND NOT destination, gives 0xF0 AND 0x33 = 0x30, while DSTANDNOTSRC gives
    // 0x0F AND 0xCC = 0x0C.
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
        // New bitmaps for each case keep the result of one operation from becoming the input of
        // the next.
        TMemDC src(4, 4), dst(4, 4);
        src.Fill(c.Src);
        dst.Fill(c.Dst);
        // The 2 x 2 block at (1, 1) covers columns and rows 1 to 2 of a 4 x 4 bitmap. That leaves
        // a border of one pixel on each side, and the reads at (0, 0) and (3, 3) catch a copy that
        // is too large or shifted.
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
    // PATINVERT is an exclusive OR of brush and destination, channel by channel: 0xF0 ^ 0x0F =
    // 0xFF, 0x00 ^ 0x0F = 0x0F and 0xFF ^ 0x0F = 0xF0.
    PatBlt(dst.DC, 0, 0, 3, 3, PATINVERT);
    EXPECT_EQ(dst.At(1, 1), RGB(0xFF, 0x0F, 0xF0));
    // PATCOPY ignores the destination, so the inverted pixel at (0, 0) becomes the plain brush
    // colour.
    PatBlt(dst.DC, 0, 0, 1, 1, PATCOPY);
    EXPECT_EQ(dst.At(0, 0), RGB(0xF0, 0x00, 0xFF));
    // The brush leaves the DC before it is deleted, as a selected object cannot be deleted.
    SelectObject(dst.DC, old);
    DeleteObject(b);
}

TEST(RasterOp, ColourToMonochromeGoesThroughTheSourceBackground)
{
    TMemDC src(3, 1), mono(3, 1, true);
    SetPixel(src.DC, 0, 0, RGB(10, 20, 30));
    SetPixel(src.DC, 1, 0, RGB(255, 255, 255));
    // Differs from the background colour by one step of blue, which shows that the comparison is
    // exact and not a nearest match.
    SetPixel(src.DC, 2, 0, RGB(10, 20, 31));
    // For colour to monochrome the background colour of the source DC counts. Setting it on the
    // monochrome DC would not choose which pixels turn white.
    SetBkColor(src.DC, RGB(10, 20, 30));
    BitBlt(mono.DC, 0, 0, 3, 1, src.DC, 0, 0, SRCCOPY);
    EXPECT_EQ(mono.At(0, 0), RGB(255, 255, 255)); // the background colour becomes white
    EXPECT_EQ(mono.At(1, 0), RGB(0, 0, 0));       // all others black, white too
    EXPECT_EQ(mono.At(2, 0), RGB(0, 0, 0));
}

TEST(RasterOp, MonochromeToColourTakesTextAndBackgroundColours)
{
    TMemDC mono(2, 1, true), dst(2, 1);
    SetPixel(mono.DC, 0, 0, RGB(0, 0, 0));
    SetPixel(mono.DC, 1, 0, RGB(255, 255, 255));
    // In this direction the colours of the destination DC count: black source bits take its text
    // colour and white bits its background colour.
    SetTextColor(dst.DC, RGB(200, 0, 0));
    SetBkColor(dst.DC, RGB(0, 0, 90));
    BitBlt(dst.DC, 0, 0, 2, 1, mono.DC, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), RGB(200, 0, 0));
    EXPECT_EQ(dst.At(1, 0), RGB(0, 0, 90));
}

TEST(RasterOp, FreshMemoryDCMakesMonochromeCompatibleBitmaps)
{
    // The DC still holds its default one-bit bitmap, and CreateCompatibleBitmap follows the bitmap
    // selected in the DC it is given. The screen DC below gives 24 bits for the same call.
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
    // One white pixel among four black ones in the row. Shrunk to a single pixel, OR over the row
    // gives white and AND gives black, so the two modes cannot be confused.
    SetPixel(src.DC, 2, 0, RGB(255, 255, 255));
    // The stretch mode belongs to the destination DC, so the two destinations can treat the same
    // source differently.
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
    // The callback refers to dc, so the guard has to be declared after it; it is then destroyed
    // first and cannot outlive the bitmap it asks for.
    TVisualGuard guard([&] { return dc.Picture(); });
    dc.Fill(RGB(255, 255, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom are exclusive: {1, 1, 4, 4} paints columns and rows 1 to 3, hence red at
    // (3, 3) and white at column 4 and at row 4.
    FillRect(dc.DC, {1, 1, 4, 4}, red);
    EXPECT_EQ(dc.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(dc.At(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(dc.At(4, 3), RGB(255, 255, 255));
    EXPECT_EQ(dc.At(3, 4), RGB(255, 255, 255));

    HGDIOBJ oldBrush = SelectObject(dc.DC, red);
    // No pen was selected, so the outline comes from the DC's default pen. The figure covers 5 to
    // 8 in both directions: the outline lies on 5 and 8, and the brush fills 6 to 7.
    Rectangle(dc.DC, 5, 5, 9, 9); // black outline, red inside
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
    // The lines run right, left, down, along a diagonal and along a shallow slope up and to the
    // left, so the end point rule is checked whichever way the line goes.
    const std::vector<Case> cases = {
        {{1, 1}, {6, 1}}, {{6, 2}, {1, 2}}, {{2, 0}, {2, 6}}, {{0, 0}, {5, 5}}, {{7, 7}, {1, 4}}};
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
        // A line has one pixel for each step along its longer axis, with the start counted and the
        // end left out. From (7, 7) to (1, 4) the distances are 6 and 3, so 6 pixels are black.
        EXPECT_EQ(count, std::max(std::abs(c.To.X - c.From.X), std::abs(c.To.Y - c.From.Y)));
    }
}

TEST(Regions, PixelMembershipIsExact)
{
    struct Probe {
        int X, Y;
        bool Inside;
    };
    struct Case {
        const char* Name;
        // Created while the case list is built and owned by the entry until the loop has probed it
        // and deletes it.
        HRGN Region;
        std::vector<Probe> Probes;
    };
    // The slanted edge runs along x + y = 10, and pixels on it are outside. So (4, 4) with sum 8
    // is in, while (5, 5), (9, 1) and (0, 10) with sum 10 are out.
    const TPoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
    // A star drawn in one stroke: its centre is wound twice.
    const TPoint star[] = {{5, 0}, {8, 10}, {0, 3}, {10, 3}, {2, 10}};
    // Rectangles leave out their right and bottom edges and accept swapped corners: (2, 3) to (6,
    // 8) holds x 2 to 5 and y 3 to 7. For the star, the centre (5, 5) is wound twice, which
    // WINDING counts as inside and ALTERNATE as outside. The arm at (5, 2) is wound once and is
    // inside in both modes.
    std::vector<Case> cases = {
        {"rect",
         CreateRectRgn(2, 3, 6, 8),
         {{2, 3, true}, {5, 7, true}, {6, 7, false}, {5, 8, false}, {1, 3, false}}},
        {"reversed rect", CreateRectRgn(6, 8, 2, 3), {{2, 3, true}, {6, 8, false}}},
        // clang-format off
        {"ellipse", CreateEllipticRgn(0, 0, 10, 6), {{5, 3, true}, {0, 3, true}, {9, 2, true}, {0, 0, false},
                                                     {9, 5, false}, {10, 3, false}, {5, 6, false}}},
        // clang-format on
        {"circle of radius 0", CreateEllipticRgn(4, 4, 5, 5), {{4, 4, true}, {5, 4, false}, {3, 4, false}}},
        {"triangle",
         CreatePolygonRgn(tri, 3, WINDING),
         {{0, 0, true}, {8, 0, true}, {4, 4, true}, {5, 5, false}, {9, 1, false}, {0, 10, false}}},
        {"star winding",
         CreatePolygonRgn(star, 5, WINDING),
         {{5, 5, true}, {5, 2, true}, {5, 1, false}, {0, 0, false}}},
        {"star alternate", CreatePolygonRgn(star, 5, ALTERNATE), {{5, 5, false}, {5, 2, true}}},
    };
    for (Case& c : cases) {
        // Stops the test on a failed creation, so that no null region is probed or deleted.
        ASSERT_NE(c.Region, nullptr) << c.Name;
        for (const Probe& p : c.Probes)
            EXPECT_EQ(PtInRegion(c.Region, p.X, p.Y), p.Inside) << c.Name << " " << p.X << "," << p.Y;
        DeleteObject(c.Region);
    }
    // Two points enclose no area, so no region is made and nothing needs deleting.
    EXPECT_EQ(CreatePolygonRgn(tri, 2, WINDING), nullptr);
}

// A frame region: a rectangle with holes cut one by one, into itself;
// FillRgn paints exactly its pixels, also through a window origin.
TEST(Regions, DifferenceCutsHolesAndFillRgnPaintsWhatIsLeft)
{
    HRGN r = CreateRectRgn(1, 1, 9, 9);
    HRGN hole = CreateRectRgn(3, 3, 5, 5);
    // The region r is both the first source and the destination, so CombineRgn must finish with
    // the old shape before it stores the new one. The hole takes out 3 to 4 in both directions:
    // (4, 4) is then outside while (5, 3) stays inside.
    EXPECT_EQ(CombineRgn(r, r, hole, RGN_DIFF), COMPLEXREGION);
    // The result in r does not depend on the hole any more, so the hole can go at once.
    DeleteObject(hole);
    HRGN disc = CreateEllipticRgn(5, 5, 9, 9);
    EXPECT_EQ(CombineRgn(r, r, disc, RGN_DIFF), COMPLEXREGION);
    DeleteObject(disc);
    // CombineRgn writes into a region that exists already, so an empty one is made first to
    // receive the copy.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, r, nullptr, RGN_COPY);
    // RGN_DIFF needs a second region, unlike RGN_COPY. The failed call must leave copy as it was,
    // because copy is painted and probed below.
    EXPECT_EQ(CombineRgn(copy, copy, nullptr, RGN_DIFF), RGN_ERROR);
    const struct {
        int X, Y;
        bool Inside;
    } probes[] = {{1, 1, true}, {8, 1, true},  {2, 4, true}, {3, 3, false}, {4, 4, false},
                  {5, 3, true}, {7, 7, false}, {8, 8, true}, {9, 9, false}, {0, 4, false}};
    TMemDC dc(10, 10), moved(10, 10);
    dc.Fill(RGB(255, 255, 255));
    moved.Fill(RGB(255, 255, 255));
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    EXPECT_TRUE(FillRgn(dc.DC, copy, green));
    // With the origin at (1, 0), logical column x lands on device column x - 1. The region's pixel
    // (8, 1) is therefore painted at (7, 1).
    SetWindowOrgEx(moved.DC, 1, 0, nullptr);
    EXPECT_TRUE(FillRgn(moved.DC, copy, green));
    // At reads in logical units as well, so the origin goes back to zero before the loop looks at
    // device pixels.
    SetWindowOrgEx(moved.DC, 0, 0, nullptr);
    DeleteObject(green);
    for (const auto& p : probes) {
        EXPECT_EQ(PtInRegion(r, p.X, p.Y), p.Inside) << p.X << "," << p.Y;
        EXPECT_EQ(PtInRegion(copy, p.X, p.Y), p.Inside) << p.X << "," << p.Y;
        EXPECT_EQ(dc.At(p.X, p.Y) == RGB(0, 128, 0), p.Inside) << p.X << "," << p.Y;
        // Column 0 would be device column -1 in the shifted bitmap, where there is nothing to
        // read.
        if (p.X >= 1) {
            EXPECT_EQ(moved.At(p.X - 1, p.Y) == RGB(0, 128, 0), p.Inside) << p.X << "," << p.Y;
        }
    }
    TRect box;
    GetRgnBox(r, box);
    // Cutting holes does not shrink the box here: (1, 1) is still inside and fixes the left and
    // top sides, and (8, 8) fixes the right and bottom.
    EXPECT_EQ(box, Rect(1, 1, 9, 9));
    DeleteObject(r);
    DeleteObject(copy);
}

TEST(Regions, ClipRegionLimitsDrawingAndBlits)
{
    TMemDC dc(10, 10), src(10, 10);
    dc.Fill(RGB(255, 255, 255));
    src.Fill(RGB(0, 0, 255));
    HRGN r = CreateRectRgn(2, 2, 5, 5);
    SelectClipRgn(dc.DC, r);
    // The region can be deleted right after the call, since the DC goes on clipping without it, as
    // the box read below shows.
    DeleteObject(r);
    TRect box;
    EXPECT_EQ(GetClipBox(dc.DC, box), SIMPLEREGION);
    EXPECT_EQ(box, Rect(2, 2, 5, 5));
    // Asks for all 10 x 10 pixels, but the clip lets through only 2 to 4 in both directions.
    BitBlt(dc.DC, 0, 0, 10, 10, src.DC, 0, 0, SRCCOPY);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The fill of 0 to 2 meets the clip in the single pixel (2, 2), so (4, 4) keeps the blue of
    // the copy.
    FillRect(dc.DC, {0, 0, 3, 3}, red);
    DeleteObject(red);
    // The clip is taken off before the pixels are read, because (5, 5) and (1, 1) lie outside it.
    SelectClipRgn(dc.DC, nullptr);
    EXPECT_EQ(dc.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(dc.At(4, 4), RGB(0, 0, 255));
    EXPECT_EQ(dc.At(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(dc.At(1, 1), RGB(255, 255, 255));
    // With no clip region left, the first call starts from the whole bitmap and the second one
    // narrows the result further. (0, 0, 3, 3) and (2, 2, 8, 8) share just the pixel (2, 2).
    IntersectClipRect(dc.DC, 0, 0, 3, 3);
    IntersectClipRect(dc.DC, 2, 2, 8, 8);
    EXPECT_EQ(GetClipBox(dc.DC, box), SIMPLEREGION);
    EXPECT_EQ(box, Rect(2, 2, 3, 3));
}

TEST(Mapping, WindowAndViewportMapLogicalUnits)
{
    TMemDC dc(20, 20);
    dc.Fill(RGB(255, 255, 255));
    // Paint-panel style: logical (100, 50) is the bitmap's corner.
    SetWindowOrgEx(dc.DC, 100, 50, nullptr);
    HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(dc.DC, {100, 50, 102, 52}, b);
    // GetPixel maps its arguments too, so logical (100, 50) reads the pixel in the corner. After
    // the origin is reset, the same 2 x 2 block is found at (0, 0) to (1, 1).
    EXPECT_EQ(dc.At(100, 50), RGB(0, 128, 0));
    SetWindowOrgEx(dc.DC, 0, 0, nullptr);
    EXPECT_EQ(dc.At(1, 1), RGB(0, 128, 0));
    EXPECT_EQ(dc.At(2, 2), RGB(255, 255, 255));

    // Extents count only in MM_ANISOTROPIC.
    SetWindowExtEx(dc.DC, 1, 1, nullptr);
    SetViewportExtEx(dc.DC, 3, 3, nullptr);
    TPoint p{2, 2};
    LPtoDP(dc.DC, &p, 1);
    // The DC is still in its default mode, so the extents of 1 and 3 have no effect and the point
    // stays (2, 2).
    EXPECT_EQ(p, Point(2, 2));
    SetMapMode(dc.DC, MM_ANISOTROPIC);
    SetWindowExtEx(dc.DC, 96, 96, nullptr);
    // Device units are logical units times viewport extent over window extent: 288 / 96 = 3 across
    // and 192 / 96 = 2 down. So (4, 5) maps to (12, 10), and DPtoLP brings it back.
    SetViewportExtEx(dc.DC, 288, 192, nullptr);
    p = {4, 5};
    LPtoDP(dc.DC, &p, 1);
    EXPECT_EQ(p, Point(12, 10));
    DPtoLP(dc.DC, &p, 1);
    EXPECT_EQ(p, Point(4, 5));
    FillRect(dc.DC, {5, 5, 6, 6}, b); // device 15..17 x 10..11
    EXPECT_EQ(GetPixel(dc.DC, 5, 5), RGB(0, 128, 0));
    // Back to one to one, so that At takes device pixels. The logical right and bottom edges of 6
    // map to 18 and 12, which are left out and must still be white.
    SetMapMode(dc.DC, MM_TEXT);
    EXPECT_EQ(dc.At(15, 10), RGB(0, 128, 0));
    EXPECT_EQ(dc.At(17, 11), RGB(0, 128, 0));
    EXPECT_EQ(dc.At(18, 11), RGB(255, 255, 255));
    EXPECT_EQ(dc.At(17, 12), RGB(255, 255, 255));
    DeleteObject(b);
}

TEST(Dibs, HeaderRecordIsLittleEndianFieldByField)
{
    BITMAPINFOHEADER h;
    // Four different bytes, so any wrong byte order shows: the lowest, 0x04, must be at offset 4
    // and the highest, 0x01, at offset 7. The height of -2 is stored as 0xFFFFFFFE and starts with
    // 0xFE.
    h.biWidth = 0x01020304;
    h.biHeight = -2;
    h.biBitCount = 24;
    h.biSizeImage = 0xA0B0C0D0;
    uint8_t raw[40];
    WriteBitmapInfoHeader(raw, h);
    // Neither the header size nor the plane count at offset 12 was set above, so the 40 and the 1
    // have to be supplied by the header type or the writer.
    EXPECT_EQ(raw[0], 40);
    EXPECT_EQ(raw[4], 0x04);
    EXPECT_EQ(raw[7], 0x01);
    EXPECT_EQ(raw[8], 0xFE);
    EXPECT_EQ(raw[11], 0xFF);
    EXPECT_EQ(raw[12], 1);
    EXPECT_EQ(raw[14], 24);
    EXPECT_EQ(raw[20], 0xD0);
    BITMAPINFOHEADER back;
    ReadBitmapInfoHeader(raw, back);
    EXPECT_EQ(back.biWidth, h.biWidth);
    EXPECT_EQ(back.biHeight, -2);
    EXPECT_EQ(back.biSizeImage, h.biSizeImage);
    struct Row {
        int32_t Bits, Bytes;
    };
    // Rows are rounded up to whole groups of 32 bits. 1 bit already takes 4 bytes, 33 bits need a
    // second group and so 8 bytes, and 72 bits need three groups and so 12.
    for (const Row& r : {Row{1, 4}, Row{24, 4}, Row{32, 4}, Row{33, 8}, Row{72, 12}})
        EXPECT_EQ(DibRowBytesOf(r.Bits), r.Bytes) << r.Bits;
}

TEST(Dibs, GetDIBitsThenStretchDIBitsReproducesTheBitmap)
{
    TMemDC src(3, 2);
    src.Fill(RGB(10, 20, 30));
    SetPixel(src.DC, 0, 0, RGB(255, 0, 0)); // top-left
    SetPixel(src.DC, 2, 1, RGB(0, 0, 255)); // bottom-right
    int32_t infoSize = 0;
    uint32_t imageSize = 0;
    GetDIBSizes(src.Bitmap, infoSize, imageSize);
    EXPECT_EQ(infoSize, 40);
    EXPECT_EQ(imageSize, 24u); // rows of 9 bytes padded to 12
    std::vector<uint8_t> info(static_cast<size_t>(infoSize)), bits(imageSize);
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    // A positive height means that the rows are stored from the bottom up, which the byte offsets
    // checked below rely on.
    h.biHeight = 2;
    h.biBitCount = 24;
    WriteBitmapInfoHeader(info.data(), h);
    ASSERT_EQ(GetDIBits(src.DC, src.Bitmap, 0, 2, bits.data(), info.data(), DIB_RGB_COLORS), 2);
    // Bottom row first, blue-green-red.
    EXPECT_EQ(bits[6], 255);
    // The top row comes second and starts at byte 12. Its first pixel is red, and red is the third
    // byte of a pixel. The blue pixel above sits at the end of the bottom row, at 2 x 3 = 6.
    EXPECT_EQ(bits[12 + 2], 255);
    // Drawn twice as large.
    TMemDC dst(8, 6);
    dst.Fill(RGB(255, 255, 255));
    // The return value is the number of source rows used, 2, and not the 4 rows painted. Each
    // source pixel becomes a 2 x 2 block starting from (1, 1), so source (2, 1) covers columns 5
    // to 6 and rows 3 to 4.
    ASSERT_EQ(
        StretchDIBits(dst.DC, 1, 1, 6, 4, 0, 0, 3, 2, bits.data(), info.data(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(dst.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(dst.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(dst.At(3, 1), RGB(10, 20, 30));
    EXPECT_EQ(dst.At(6, 4), RGB(0, 0, 255));
    EXPECT_EQ(dst.At(7, 5), RGB(255, 255, 255));

    // A one-bit DIB of a monochrome mask draws through its colour table.
    TMemDC mask(2, 1, true);
    SetPixel(mask.DC, 1, 0, RGB(255, 255, 255));
    GetDIBSizes(mask.Bitmap, infoSize, imageSize);
    // A one-bit DIB carries a colour table of two 4-byte entries after the header: 40 + 2 x 4 =
    // 48. The buffers are sized again because the earlier ones were made for 24 bits.
    EXPECT_EQ(infoSize, 48);
    info.assign(size_t(infoSize), 0);
    bits.assign(imageSize, 0);
    h.biWidth = 2;
    h.biHeight = 1;
    h.biBitCount = 1;
    WriteBitmapInfoHeader(info.data(), h);
    ASSERT_EQ(GetDIBits(mask.DC, mask.Bitmap, 0, 1, bits.data(), info.data(), DIB_RGB_COLORS), 1);
    // The leftmost pixel is the highest bit. Black then white gives the bits 01, and the rest of
    // the byte is zero: 0x40.
    EXPECT_EQ(bits[0], 0x40);
    SetTextColor(dst.DC, RGB(255, 0, 0)); // no effect: colours come from the table
    StretchDIBits(dst.DC, 0, 0, 2, 1, 0, 0, 2, 1, bits.data(), info.data(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(dst.At(1, 0), RGB(255, 255, 255));
}

TEST(Palettes, KeptAsData)
{
    PALETTEENTRY sys[256];
    ASSERT_EQ(GetSystemPaletteEntries(nullptr, 0, 256, sys), 256u);
    EXPECT_EQ(sys[0], (PALETTEENTRY{0, 0, 0, 0}));
    EXPECT_EQ(sys[7], (PALETTEENTRY{192, 192, 192, 0}));
    EXPECT_EQ(sys[255], (PALETTEENTRY{255, 255, 255, 0}));
    EXPECT_EQ(sys[249], (PALETTEENTRY{255, 0, 0, 0}));
    LOGPALETTE lp;
    lp.palNumEntries = 3;
    lp.palPalEntry[2] = {1, 2, 3, 0};
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY e[3];
    // Five entries are asked for from index 1, but the palette has three, so the count is cut to
    // 2. The array e is not overrun, and e[1] holds palette entry 2.
    EXPECT_EQ(GetPaletteEntries(pal, 1, 5, e), 2u);
    EXPECT_EQ(e[1], (PALETTEENTRY{1, 2, 3, 0}));
    TMemDC dc(1, 1);
    HPALETTE old = SelectPalette(dc.DC, pal, false);
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(RealizePalette(dc.DC), 0u); // a 24-bit display maps nothing
    // PALETTEINDEX(2) names an entry of the palette selected in the DC, so it means (1, 2, 3) only
    // while pal is selected.
    EXPECT_EQ(ResolveColor(dc.DC, PALETTEINDEX(2)), RGB(1, 2, 3));
    SetPixel(dc.DC, 0, 0, PALETTEINDEX(2));
    EXPECT_EQ(dc.At(0, 0), RGB(1, 2, 3));
    // The palette is taken out of the DC before it is deleted, the same rule as for brushes and
    // bitmaps.
    SelectPalette(dc.DC, old, false);
    DeleteObject(pal);
    QImage indexed(2, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(9, 8, 7), qRgb(1, 2, 3)});
    pal = CreatePaletteFromImage(indexed);
    ASSERT_NE(pal, nullptr);
    // The palette has as many entries as the image's colour table, 2, so asking for 256 still
    // writes no more than e can hold. An image without a colour table, as below, gives no palette
    // at all.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 256, e), 2u);
    EXPECT_EQ(e[0], (PALETTEENTRY{9, 8, 7, 0}));
    DeleteObject(pal);
    EXPECT_EQ(CreatePaletteFromImage(QImage(2, 2, QImage::Format_RGB32)), nullptr);
    // The depth is shared state of Screen. It is set back to 24 at the end, or later tests in the
    // same process would run at 8 bits.
    Screen.SetColorDepth(8);
    HDC dc8 = CreateCompatibleDC(nullptr);
    lp.palNumEntries = 256;
    pal = CreatePalette(lp);
    SelectPalette(dc8, pal, false);
    // At 8 bits all 256 entries are mapped to the device, where the 24-bit display above mapped
    // none.
    EXPECT_EQ(RealizePalette(dc8), 256u);
    DeleteDC(dc8);
    DeleteObject(pal);
    Screen.SetColorDepth(24);
}

TEST(Objects, SelectionAndDeletionRules)
{
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(TMemDC::ScreenDC(), 2, 2);
    HGDIOBJ old = SelectObject(a, bmp);
    ASSERT_NE(old, nullptr);
    // A bitmap can be selected in one DC at a time, so the second DC refuses it and keeps its own.
    EXPECT_EQ(SelectObject(b, bmp), nullptr); // already in a
    EXPECT_FALSE(DeleteObject(bmp));          // selected
    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    // SelectObject returns what it replaces, here bmp. From then on the bitmap is free and the
    // same DeleteObject that failed above succeeds.
    EXPECT_EQ(SelectObject(a, old), bmp);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_EQ(GetDeviceCaps(a, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(a, HORZRES), 1); // the default 1x1 bitmap
    DeleteDC(a);
    DeleteDC(b);
}

TEST(Dibs, EightBitRowsMapToTheSelectedPalette)
{
    TMemDC src(3, 1);
    SetPixel(src.DC, 0, 0, RGB(250, 10, 10));
    SetPixel(src.DC, 1, 0, RGB(0, 0, 0));
    SetPixel(src.DC, 2, 0, RGB(20, 20, 240));
    LOGPALETTE lp;
    lp.palNumEntries = 4;
    lp.palPalEntry[0] = {255, 255, 255, 0};
    lp.palPalEntry[1] = {255, 0, 0, 0};
    lp.palPalEntry[2] = {0, 0, 255, 0};
    lp.palPalEntry[3] = {0, 0, 0, 0};
    HPALETTE pal = CreatePalette(lp);
    // GetDIBits takes its palette from the DC it is given, so this DC needs only the palette. The
    // bitmap stays selected in src.
    HDC dc = CreateCompatibleDC(nullptr);
    SelectPalette(dc, pal, true);
    // Room for the header and a full table of 256 four-byte colours. Three pixels of one byte each
    // are padded to a row of 4.
    std::vector<uint8_t> info(40 + 4 * 256), bits(4);
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    h.biHeight = 1;
    h.biBitCount = 8;
    WriteBitmapInfoHeader(info.data(), h);
    ASSERT_EQ(GetDIBits(dc, src.Bitmap, 0, 1, bits.data(), info.data(), DIB_RGB_COLORS), 1);
    // The pixels are not exact palette colours and go to the nearest entry: (250, 10, 10) to red
    // at 1, black to entry 3, and (20, 20, 240) to blue at 2.
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 3);
    EXPECT_EQ(bits[2], 2);
    // The colour table holds the palette, blue first.
    EXPECT_EQ(info[40 + 4 * 2 + 0], 255);
    EXPECT_EQ(info[40 + 4 * 1 + 2], 255);
    DeleteDC(dc);
    DeleteObject(pal);
}

TEST(RasterOp, ComposedOnADeviceWithoutReadablePixels)
{
    // A painter DC cannot read its pixels: operations that need the
    // destination are composed and painted when other drawing follows.
    QImage page(12, 4, QImage::Format_RGB32);
    page.fill(Qt::white);
    TVisualGuard guard([&] { return page; });
    {
        QPainter painter(&page);
        HDC dc = CreatePainterDC(&painter);
        HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
        FillRect(dc, {0, 0, 12, 4}, yellow);
        DeleteObject(yellow);
        // Mask: white where the picture is transparent (columns 1 and 3).
        TMemDC mask(4, 1, true), pic(4, 1), src(4, 1);
        SetPixel(mask.DC, 1, 0, RGB(255, 255, 255));
        SetPixel(mask.DC, 3, 0, RGB(255, 255, 255));
        pic.Fill(RGB(0, 0, 255));
        SetPixel(pic.DC, 1, 0, RGB(0, 0, 0));
        SetPixel(pic.DC, 3, 0, RGB(0, 0, 0));
        // The monochrome mask is expanded through these two colours. Black and white carry it over
        // unchanged, which SRCAND needs.
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        // AND with white keeps the yellow and with black clears it; the OR that follows puts the
        // picture into the cleared columns. The picture is black where the mask is white, so
        // column 1 stays yellow and column 0 becomes blue.
        BitBlt(dc, 0, 0, 4, 1, mask.DC, 0, 0, SRCAND);
        BitBlt(dc, 0, 0, 4, 1, pic.DC, 0, 0, SRCPAINT);
        // Inverting twice leaves the destination.
        src.Fill(RGB(12, 200, 99));
        BitBlt(dc, 4, 1, 4, 1, src.DC, 0, 0, SRCINVERT);
        BitBlt(dc, 4, 1, 4, 1, src.DC, 0, 0, SRCINVERT);
        // A plain copy elsewhere paints the pending work first.
        BitBlt(dc, 8, 2, 4, 1, src.DC, 0, 0, SRCCOPY);
        // A copy and an operation on the same rectangle combine exactly.
        BitBlt(dc, 0, 3, 4, 1, src.DC, 0, 0, SRCCOPY);
        BitBlt(dc, 0, 3, 4, 1, pic.DC, 0, 0, SRCAND);
        // The last operation has no drawing after it, so it must reach the page when the DC is
        // deleted, while the painter is still alive. The page is read after both are gone.
        DeleteDC(dc);
    }
    auto at = [&](int x, int y) { return page.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(0, 0), 0x0000FFu);
    EXPECT_EQ(at(1, 0), 0xFFFF00u);
    EXPECT_EQ(at(2, 0), 0x0000FFu);
    EXPECT_EQ(at(3, 0), 0xFFFF00u);
    EXPECT_EQ(at(5, 1), 0xFFFF00u);
    EXPECT_EQ(at(9, 2), 0x0CC863u);
    EXPECT_EQ(at(9, 3), 0xFFFF00u);
    EXPECT_EQ(at(0, 3), 0x000063u); // (12, 200, 99) AND blue
    EXPECT_EQ(at(1, 3), 0x000000u);
}

// A copy at equal size takes each source pixel to its place and leaves the
// destination where the source rectangle leaves the bitmap, on either side,
// into a memory bitmap and on a painter device.
TEST(RasterOp, EqualSizeCopyTakesTheSourcePixelsThatExist)
{
    TMemDC src(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            SetPixel(src.DC, x, y, RGB(40 * x + 10, 60 * y + 5, 7 * x + y));
    const COLORREF grey = RGB(90, 90, 90);
    struct Case {
        int XSrc, YSrc;
    };
    // The source rectangle is 6 x 3 over a 5 x 3 bitmap, so even {0, 0} runs over on the right.
    // {-2, -1} starts left of and above the bitmap, {3, 1} leaves it on the right and below, and
    // {-1, 2} sticks out on both sides and below.
    for (const Case c : {Case{0, 0}, Case{-2, -1}, Case{3, 1}, Case{-1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.XSrc << "," << c.YSrc);
        const auto expected = [&](int x, int y) {
            // Maps a destination pixel back to its source. For {-2, -1}, destination (3, 2) comes
            // from (0, 0), while (2, 2) would come from column -1 and so stays grey.
            const int sx = x - 1 + c.XSrc, sy = y - 1 + c.YSrc;
            const bool copied = x >= 1 && x < 7 && y >= 1 && y < 4;
            return copied && sx >= 0 && sx < 5 && sy >= 0 && sy < 3 ? src.At(sx, sy) : grey;
        };
        TMemDC mem(8, 5);
        mem.Fill(grey);
        ASSERT_TRUE(BitBlt(mem.DC, 1, 1, 6, 3, src.DC, c.XSrc, c.YSrc, SRCCOPY));
        QImage page(8, 5, QImage::Format_RGB32);
        page.fill(QColor(90, 90, 90));
        {
            QPainter painter(&page);
            HDC dc = CreatePainterDC(&painter);
            BitBlt(dc, 1, 1, 6, 3, src.DC, c.XSrc, c.YSrc, SRCCOPY);
            DeleteDC(dc);
        }
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                const COLORREF want = expected(x, y);
                EXPECT_EQ(mem.At(x, y), want) << x << "," << y;
                const QRgb px = page.pixel(x, y);
                // QRgb and COLORREF hold red and blue in opposite places, so the channels are
                // taken apart and joined again before comparing.
                EXPECT_EQ(RGB(qRed(px), qGreen(px), qBlue(px)), want) << x << "," << y;
            }
    }
}

// A copy from inside a bitmap onto a painter device waits with the bitmap's
// pixels of its time: the bitmap changes and goes before the copy is painted,
// alone or composed with the operations that follow on its rectangle.
TEST(RasterOp, WaitingCopyKeepsTheSourcePixelsOfItsTime)
{
    // The expected colours are computed and not read from the source, because the source is
    // painted black and destroyed before the check.
    const auto original = [](int x, int y) { return RGB(40 * x + 10, 60 * y + 5, 7 * x + y); };
    for (const bool composed : {false, true}) {
        SCOPED_TRACE(composed ? "composed" : "alone");
        QImage page(6, 4, QImage::Format_RGB32);
        page.fill(QColor(90, 90, 90));
        {
            QPainter painter(&page);
            HDC dc = CreatePainterDC(&painter);
            {
                // Both bitmaps live in this inner block and are gone before the DC is deleted, so
                // a copy that still refers to them would have nothing to read.
                TMemDC src(5, 3), other(3, 2);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 5; ++x)
                        SetPixel(src.DC, x, y, original(x, y));
                BitBlt(dc, 1, 1, 3, 2, src.DC, 2, 1, SRCCOPY);
                if (composed) {
                    // Inverting twice leaves the copy.
                    other.Fill(RGB(200, 17, 64));
                    BitBlt(dc, 1, 1, 3, 2, other.DC, 0, 0, SRCINVERT);
                    BitBlt(dc, 1, 1, 3, 2, other.DC, 0, 0, SRCINVERT);
                }
                // Overwrites the source while the copy may still be waiting. If the copy looked at
                // the bitmap later, the page would show black.
                src.Fill(RGB(0, 0, 0));
            }
            DeleteDC(dc);
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool copied = x >= 1 && x < 4 && y >= 1 && y < 3;
                // The copy moved source (2, 1) to (1, 1), so a pixel in column x comes from source
                // column x + 1 of the same row.
                const COLORREF want = copied ? original(x + 1, y) : RGB(90, 90, 90);
                const QRgb px = page.pixel(x, y);
                EXPECT_EQ(RGB(qRed(px), qGreen(px), qBlue(px)), want) << x << "," << y;
            }
    }
}

// A stretch far larger than the device makes only the pixels the device
// holds, each as the whole stretch gives it, also through a DIB and flipped.
TEST(RasterOp, HugeStretchMakesOnlyTheVisiblePart)
{
    TMemDC src(3, 3);
    src.Fill(RGB(10, 20, 30));
    SetPixel(src.DC, 0, 0, RGB(255, 0, 0));
    SetPixel(src.DC, 2, 2, RGB(0, 0, 255));
    // The reference: a 50 x 50 stretch on a device that holds all of it.
    TMemDC whole(60, 60), part(20, 20);
    StretchBlt(whole.DC, 0, 0, 50, 50, src.DC, 0, 0, 3, 3, SRCCOPY);
    // Same stretch, moved so that the small device sees a window of it: its pixel (x, y) is pixel
    // (x + 23, y + 31) of the reference.
    StretchBlt(part.DC, -23, -31, 50, 50, src.DC, 0, 0, 3, 3, SRCCOPY);
    // Row 18 is row 49 of the stretch, its last one. Row 19 would lie below the picture, so the
    // loop stops before it.
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(part.At(x, y), whole.At(x + 23, y + 31)) << x << "," << y;
    // Mirrored: the width's sign flips the picture.
    TMemDC flipped(60, 60), flippedPart(20, 20);
    // A negative width extends to the left of the start: from 50 with -50 the picture covers
    // columns 0 to 49, mirrored. The small device starts at 50 - 23 = 27 to see the same window.
    StretchBlt(flipped.DC, 50, 0, -50, 50, src.DC, 0, 0, 3, 3, SRCCOPY);
    StretchBlt(flippedPart.DC, 27, -31, -50, 50, src.DC, 0, 0, 3, 3, SRCCOPY);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(flippedPart.At(x, y), flipped.At(x + 23, y + 31)) << x << "," << y;

    // 32,767 pixels square (4 GB as a whole) on a 16 x 16 device.
    TMemDC small(16, 16);
    // The picture spans -32000 to 766, so the device lies in its last third both ways and shows
    // source pixel (2, 2), the blue one.
    ASSERT_TRUE(StretchBlt(small.DC, -32000, -32000, 32767, 32767, src.DC, 0, 0, 3, 3, SRCCOPY));
    EXPECT_EQ(small.At(8, 8), RGB(0, 0, 255));
    int32_t infoSize = 0;
    uint32_t imageSize = 0;
    GetDIBSizes(src.Bitmap, infoSize, imageSize);
    std::vector<uint8_t> info(static_cast<size_t>(infoSize)), bits(imageSize);
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    h.biHeight = 3;
    h.biBitCount = 24;
    WriteBitmapInfoHeader(info.data(), h);
    ASSERT_EQ(GetDIBits(src.DC, src.Bitmap, 0, 3, bits.data(), info.data(), DIB_RGB_COLORS), 3);
    small.Fill(RGB(255, 255, 255));
    // Now the picture starts at (0, 0), so the device sees the beginning of the first third and
    // source pixel (0, 0). The white fill before it rules out a colour left from the previous
    // stretch.
    StretchDIBits(small.DC, 0, 0, 32767, 32767, 0, 0, 3, 3, bits.data(), info.data(), DIB_RGB_COLORS,
                  SRCCOPY);
    EXPECT_EQ(small.At(15, 15), RGB(255, 0, 0));
}
