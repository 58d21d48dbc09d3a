// Colours, fonts, measuring, the canvas and bitmaps.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <cstring>
#include <functional>
#include <vector>

#include "Clipbrd.h"
#include "Graphics.h"
#include "Screen.h"
#include "VisualCheck.h"

namespace {

// Gives 0xRRGGBB without the alpha byte. TColor has red in the lowest byte, so these values cannot
// be compared with the cl constants; Canvas().Pixel is for that.
QRgb Px(const TBitmap& b, int x, int y)
{
    return b.Image().pixel(x, y) & 0xFFFFFF;
}

// Leaves its colour in the canvas brush. A test that draws text or shapes afterwards has to set
// the brush it needs.
void Fill(TBitmap& b, TColor c)
{
    b.Canvas().Brush().SetColor(c);
    b.Canvas().FillRect({0, 0, b.Width(), b.Height()});
}

// A little-endian BMP file, built field by field.
struct TBmpWriter {
    std::vector<uint8_t> Data;
    // Writes the low byte first and drops whatever lies above 16 bits.
    void U16(uint32_t v)
    {
        Data.push_back(uint8_t(v));
        Data.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // File header and 40-byte info header.
    void Header(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, uint32_t colors, uint32_t imageSize)
    {
        Data.push_back('B');
        Data.push_back('M');
        // The file size is left at 0 in each file built here, also in those that must load, so the
        // loader cannot depend on it.
        U32(0);
        U32(0);
        // Offset of the pixels from the start of the file. With 2 colours it is 14 + 40 + 8 = 62,
        // so the caller has to follow Header with exactly as many Color calls as it announced
        // before it adds pixel bytes.
        U32(14 + 40 + 4 * colors);
        U32(40);
        U32(uint32_t(w));
        U32(uint32_t(h));
        U16(1);
        U16(bpp);
        U32(compression);
        U32(imageSize);
        U32(0);
        U32(0);
        U32(colors);
        U32(0);
    }
    // Colour table entries are stored blue first, with a zero as the fourth byte.
    void Color(uint8_t r, uint8_t g, uint8_t b) { Data.insert(Data.end(), {b, g, r, 0}); }
    void Bytes(std::initializer_list<uint8_t> b) { Data.insert(Data.end(), b); }
    void Into(TMemoryStream& s)
    {
        s.Write(Data.data(), int32_t(Data.size()));
        // Writing leaves the position at the end; without this step the loader would start reading
        // past the header.
        s.SetPosition(0);
    }
};

} // namespace

TEST(Colors, SystemColoursResolveThroughTheFixedTable)
{
    struct Case {
        TColor Color;
        COLORREF Rgb;
    };
    const std::vector<Case> cases = {
        // clang-format off
        {clBtnFace, RGB(192, 192, 192)},   {clBtnShadow, RGB(128, 128, 128)},
        {clBtnHighlight, RGB(255, 255, 255)}, {clWindow, RGB(255, 255, 255)},
        {clWindowText, RGB(0, 0, 0)},      {clHighlight, RGB(0, 0, 128)},
        {clHighlightText, RGB(255, 255, 255)}, {clBtnText, RGB(0, 0, 0)},
        {clGrayText, RGB(128, 128, 128)},  {clNavy, RGB(0, 0, 128)},
        {clRed, RGB(255, 0, 0)},           {PaletteRelative(clRed), 0x020000FFu},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorToRGB(c.Color), c.Rgb) << std::hex << c.Color;
    // ColorToRGB keeps the palette-relative mark in the top byte, as the 0x02 in the last case
    // shows, while the conversion to QColor has to drop it.
    EXPECT_EQ(ToQColor(PaletteRelative(RGB(1, 2, 3))), QColor(1, 2, 3));
    EXPECT_EQ(ToQColor(clBtnShadow), QColor(128, 128, 128));
}

TEST(Fonts, SizeAndHeightFollowPixelsPerInch)
{
    TFont f;
    int changes = 0;
    f.OnChange = [&] { ++changes; };
    f.SetSize(12);
    // The height is size times pixels per inch over 72, with a negative sign: 12 x 96 / 72 = 16.
    EXPECT_EQ(f.Height(), -16);
    EXPECT_EQ(f.Size(), 12);
    // Changing the resolution leaves the height alone and changes the size derived from it: 16 x
    // 72 / 300 = 3.84, rounded to 4. Setting the size again gives 12 x 300 / 72 = 50.
    f.SetPixelsPerInch(300);
    EXPECT_EQ(f.Height(), -16); // kept
    EXPECT_EQ(f.Size(), 4);     // 16 pixels at 300 per inch
    f.SetSize(12);
    EXPECT_EQ(f.Height(), -50);
    f.SetStyle(fsBold | fsItalic);
    f.SetStyle(fsBold | fsItalic); // no change, no notification
    // Three fits one notification for each SetSize and one for the first SetStyle; the resolution
    // change and the repeated style add none.
    EXPECT_EQ(changes, 3);
    TFont g;
    g.Assign(f);
    EXPECT_EQ(g.Desc(), f.Desc());
    EXPECT_EQ(g.PixelsPerInch(), 300);
}

TEST(QtMeasurer, WindowsFacesMeasureAsTheirLiberationFaces)
{
    TQtMeasurer m;
    const std::string text = "The quick brown fox jumps over the lazy dog 0123456789";
    struct Case {
        const char* Face;
        const char* Liberation;
    };
    for (const Case& c : {Case{"Times New Roman", "Liberation Serif"}, Case{"Arial", "Liberation Sans"},
                          Case{"MS Sans Serif", "Liberation Sans"}, Case{"Courier New", "Liberation Mono"}}) {
        for (int32_t height : {-11, -16, -24}) {
            // The two descriptions differ in the face name alone, so equal widths and heights show
            // that the name was mapped and nothing else came into play.
            TFontDesc face{c.Face, height, 0, fpDefault};
            TFontDesc lib{c.Liberation, height, 0, fpDefault};
            EXPECT_EQ(m.ResolvedFamily(face), c.Liberation) << c.Face;
            EXPECT_EQ(m.TextWidth(face, text), m.TextWidth(lib, text)) << c.Face << " " << height;
            EXPECT_EQ(m.Metrics(face).tmHeight, m.Metrics(lib).tmHeight) << c.Face;
        }
    }
    // Serif and sans differ, so the comparison above means something.
    TFontDesc serif{"Liberation Serif", -16, 0, fpDefault}, sans{"Liberation Sans", -16, 0, fpDefault};
    EXPECT_NE(m.TextWidth(serif, text), m.TextWidth(sans, text));
}

TEST(QtMeasurer, WidthIsTheSumOfCharacterAdvances)
{
    TQtMeasurer m;
    TFontDesc f{"Arial", -16, fsBold, fpDefault};
    const std::string s = "AVAWAY To."; // kerning pairs would change a shaped width
    // Each character is measured alone through the overload with a length, and the sum must equal
    // the width of the whole string. Code that places characters by adding widths relies on this.
    int32_t sum = 0;
    for (char c : s)
        sum += m.TextWidth(f, &c, 1);
    EXPECT_EQ(m.TextWidth(f, s), sum);
    EXPECT_EQ(m.TextWidth(f, s.data(), 0), 0);
    const TEXTMETRIC tm = m.Metrics(f);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAscent, 10);
    EXPECT_EQ(tm.tmOverhang, 0);
}

// Fonts used by turns, more of them than are kept at hand, each measure as
// in a measurer that has seen only that font.
TEST(QtMeasurer, FontsByTurnsMeasureAsEachAlone)
{
    std::vector<TFontDesc> fonts;
    for (const char* face : {"Liberation Serif", "Liberation Sans"})
        for (int32_t height : {-11, -16, 20})
            for (TFontStyles style : {TFontStyles(0), TFontStyles(fsBold), TFontStyles(fsItalic)})
                fonts.push_back({face, height, style, fpDefault});
    // Differs from an earlier entry in pitch alone. It brings the list to 2 x 3 x 3 + 1 = 19
    // fonts.
    fonts.push_back({"Liberation Sans", -16, 0, fpFixed});
    const std::string text = "Mixed runs of Wide and thin letters.";
    std::vector<int32_t> widths, heights;
    for (const TFontDesc& f : fonts) {
        // A new measurer for each font gives reference values that no other font can have
        // influenced.
        TQtMeasurer alone;
        widths.push_back(alone.TextWidth(f, text));
        heights.push_back(alone.Metrics(f).tmHeight);
    }
    TQtMeasurer m;
    // Forward, backward and by a stride: every kept font is asked again in turn.
    for (int round = 0; round < 3; ++round)
        for (std::size_t k = 0; k < fonts.size(); ++k) {
            // The third round steps by 7 through 19 fonts: 0, 7, 14, 2, 9 and so on. As 7 and 19
            // have no common factor, each font comes up once; with a number of fonts divisible by
            // 7, the stride would miss some.
            const std::size_t i = round == 0 ? k : round == 1 ? fonts.size() - 1 - k : (k * 7) % fonts.size();
            EXPECT_EQ(m.TextWidth(fonts[i], text), widths[i]) << i;
            EXPECT_EQ(m.Metrics(fonts[i]).tmHeight, heights[i]) << i;
        }
}

TEST(FixedMeasurer, WidthsAndMetricsFollowTheDocumentedRule)
{
    TFixedMeasurer m;
    TFontDesc f{"Any", -16, 0, fpDefault};
    // P = 16: blank 6, 'i' 4, 'W' 16, 'A' 12, 'a' 10.
    EXPECT_EQ(m.TextWidth(f, " iWAa"), 6 + 4 + 16 + 12 + 10);
    TFontDesc bold{"Any", -16, fsBold, fpDefault};
    // Bold adds one pixel to each character here: 'a' and 'b' go from 10 to 11 each, 22 together.
    EXPECT_EQ(m.TextWidth(bold, "ab"), 22);
    TFontDesc mono{"Courier New", -16, 0, fpDefault};
    // Courier New gives 'i' and 'W' the same 10 pixels, where the proportional rule above gives 4
    // and 16.
    EXPECT_EQ(m.TextWidth(mono, "iW"), 20);
    const TEXTMETRIC tm = m.Metrics(f);
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    EXPECT_EQ(tm.tmAscent, 14);
    // The height is ascent plus descent, 14 + 4, and also the character height of 16 plus the
    // internal leading of 2.
    EXPECT_EQ(tm.tmHeight, 18);
    EXPECT_EQ(tm.tmExternalLeading, 1);
    m.SetOverhang(3);
    // The overhang is added to the width: 10 + 3 for this single character.
    EXPECT_EQ(m.TextWidth(f, "a"), 13);
    EXPECT_EQ(m.Metrics(f).tmOverhang, 3);
}

TEST(Canvas, FixedMetricTextLandsAtExactPixels)
{
    TFixedMeasurer fixed;
    // The scope makes this measurer the one in use until the end of the test. The measurer is
    // declared first, so that it outlives the scope that refers to it.
    TMeasurerScope scope(fixed);
    TBitmap b;
    b.SetSize(60, 30);
    TVisualGuard guard([&] { return b.Image(); });
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    c.Font().SetName("Any");
    c.Font().SetHeight(-16);
    c.Font().SetColor(clBlue);
    // A clear brush leaves the background alone, which is why the gap column 14 and the rows above
    // and below the characters stay white.
    c.Brush().SetStyle(bsClear);
    c.TextOut(5, 2, "ab"); // top-left at (5, 2): ascent 14, character top 2 + 2
    // 'a' covers x 5..13 (advance 10, less 1) and y 4..15; 'b' starts at 15.
    EXPECT_EQ(Px(b, 5, 4), 0x0000FFu);
    EXPECT_EQ(Px(b, 13, 15), 0x0000FFu);
    EXPECT_EQ(Px(b, 14, 10), 0xFFFFFFu);
    EXPECT_EQ(Px(b, 15, 10), 0x0000FFu);
    EXPECT_EQ(Px(b, 5, 3), 0xFFFFFFu);
    EXPECT_EQ(Px(b, 5, 16), 0xFFFFFFu);
    EXPECT_EQ(c.TextWidth("ab"), 20);
    EXPECT_EQ(c.TextHeight("ab"), 18);

    // On the baseline, with an opaque background of the brush's colour.
    SetTextAlign(c.Handle(), TA_BASELINE);
    // Setting a colour also ends the clear style, so the next text paints its whole cell in
    // yellow.
    c.Brush().SetColor(clYellow);
    // With baseline alignment y = 20 is the baseline and no longer the top. The cell is 10 wide
    // and 18 high and covers columns 30 to 39 and rows 6 to 23.
    c.TextOut(30, 20, "a");
    EXPECT_EQ(Px(b, 30, 19), 0x0000FFu); // last row above the baseline
    EXPECT_EQ(Px(b, 30, 20), 0xFFFF00u); // descent: background
    EXPECT_EQ(Px(b, 39, 19), 0xFFFF00u); // the gap column
    EXPECT_EQ(Px(b, 30, 6), 0xFFFF00u);  // top of the cell: 20 - 14
    EXPECT_EQ(Px(b, 30, 5), 0xFFFFFFu);
    EXPECT_EQ(Px(b, 40, 10), 0xFFFFFFu);
}

TEST(Canvas, HandleCallsHoldUntilTheBrushChanges)
{
    TFixedMeasurer fixed;
    TMeasurerScope scope(fixed);
    TBitmap b;
    b.SetSize(40, 20);
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    c.Font().SetHeight(-16);
    c.Brush().SetColor(clRed);
    c.FillRect({0, 0, 1, 1}); // brush now selected: opaque, red background
    // Set after the fill on purpose: selecting the brush sets the background mode, so an earlier
    // call would have been overridden. The blank is 6 pixels wide, so pixel (2, 5) lies in its
    // cell and shows whether background was painted.
    SetBkMode(c.Handle(), TRANSPARENT);
    c.TextOut(0, 0, " "); // a blank paints only background
    EXPECT_EQ(Px(b, 2, 5), 0xFFFFFFu);
    c.Brush().SetColor(clLime); // a new brush sets the mode again
    c.TextOut(0, 0, " ");
    EXPECT_EQ(Px(b, 2, 5), 0x00FF00u);
}

TEST(Canvas, ShapesPenAndPixels)
{
    TBitmap b;
    b.SetSize(20, 20);
    TVisualGuard guard([&] { return b.Image(); });
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    c.Pen().SetColor(clRed);
    c.Brush().SetColor(clBlue);
    // The pen draws the outline on 2 and 7 and the brush fills 3 to 6; column and row 8 are left
    // out.
    c.Rectangle(2, 2, 8, 8);
    EXPECT_EQ(c.Pixel(2, 2), clRed);
    EXPECT_EQ(c.Pixel(7, 7), clRed);
    EXPECT_EQ(c.Pixel(8, 8), clWhite);
    EXPECT_EQ(c.Pixel(4, 4), clBlue);
    c.Brush().SetColor(clLime);
    // FrameRect draws with the brush and not with the pen. The frame is one pixel thick, lies on
    // 10 and 14, and leaves the inside alone.
    c.FrameRect({10, 10, 15, 15});
    EXPECT_EQ(c.Pixel(14, 14), clLime);
    EXPECT_EQ(c.Pixel(12, 12), clWhite);
    EXPECT_EQ(c.Pixel(15, 15), clWhite);
    c.MoveTo(0, 19);
    // The pen changes between MoveTo and LineTo, and the position must survive that.
    c.Pen().SetColor(clBlack);
    c.LineTo(5, 19);
    EXPECT_EQ(c.Pixel(4, 19), clBlack);
    EXPECT_EQ(c.Pixel(5, 19), clWhite);
    // The position moves to the end point even though that pixel is not painted, so a following
    // LineTo joins on without a gap.
    EXPECT_EQ(c.PenPos(), Point(5, 19));
    c.SetPixel(19, 0, clFuchsia);
    EXPECT_EQ(c.Pixel(19, 0), clFuchsia);
    // Column 20 is just outside the bitmap; the read reports this with CLR_INVALID and raises no
    // exception.
    EXPECT_EQ(c.Pixel(20, 0), TColor(CLR_INVALID));
}

TEST(Canvas, MeasuringCanvasMeasuresButDoesNotDraw)
{
    TFixedMeasurer fixed;
    TMeasurerScope scope(fixed);
    HDC dc = CreateMeasureDC();
    TCanvas c;
    c.SetHandle(dc);
    c.Font().SetHeight(-8);
    // With a height of 8 the fixed rule gives 5 pixels for each 'a'.
    EXPECT_EQ(c.TextWidth("aa"), 10);
    EXPECT_THROW(c.TextOut(0, 0, "a"), EInvalidGraphicOperation);
    EXPECT_THROW(c.FillRect({0, 0, 2, 2}), EInvalidGraphicOperation);
    DeleteDC(dc); // before the canvas lets go of it: the canvas must not touch it
    EXPECT_FALSE(IsValidDC(dc));
    c.SetHandle(nullptr);
    TCanvas none;
    // A canvas that was never given a handle raises the same exception as one that can only
    // measure.
    EXPECT_THROW(none.LineTo(1, 1), EInvalidGraphicOperation);
}

TEST(Canvas, TransparentDrawLeavesTheBottomLeftColourOut)
{
    // A 4x4 picture: green background (bottom-left), red cross in the middle.
    TBitmap pic;
    pic.SetSize(4, 4);
    Fill(pic, clGreen);
    pic.Canvas().SetPixel(1, 1, clRed);
    pic.Canvas().SetPixel(2, 2, clRed);
    pic.SetTransparent(true);
    // The transparent colour is taken from the picture itself, from its bottom-left pixel (0, 3),
    // which Fill made green.
    EXPECT_EQ(pic.TransparentColor(), clGreen);

    TBitmap dest;
    dest.SetSize(10, 10);
    TVisualGuard guard([&] { return dest.Image(); });
    Fill(dest, clYellow);
    dest.Canvas().Draw(3, 3, pic);
    EXPECT_EQ(dest.Canvas().Pixel(4, 4), clRed);
    EXPECT_EQ(dest.Canvas().Pixel(5, 5), clRed);
    EXPECT_EQ(dest.Canvas().Pixel(3, 3), clYellow);
    EXPECT_EQ(dest.Canvas().Pixel(6, 6), clYellow);
    // This is picture pixel (2, 1), green in the middle of the picture. It shows that the colour
    // is left out wherever it occurs and not just along the border.
    EXPECT_EQ(dest.Canvas().Pixel(5, 4), clYellow);
    // The picture itself is unchanged.
    EXPECT_EQ(pic.Canvas().Pixel(0, 0), clGreen);
    EXPECT_EQ(pic.Canvas().Pixel(1, 1), clRed);
    // Stretched to double size.
    Fill(dest, clYellow);
    // Each picture pixel becomes a 2 x 2 block: (1, 1) covers 2 to 3 in both directions. Pixel (1,
    // 1) of the destination comes from the green (0, 0) and is left out, so the mask has to be
    // stretched along with the picture.
    dest.Canvas().StretchDraw({0, 0, 8, 8}, pic);
    EXPECT_EQ(dest.Canvas().Pixel(2, 2), clRed);
    EXPECT_EQ(dest.Canvas().Pixel(3, 3), clRed);
    EXPECT_EQ(dest.Canvas().Pixel(1, 1), clYellow);
}

TEST(Canvas, CopyModeAppliesToDraw)
{
    TBitmap mono;
    mono.SetSize(2, 1);
    Fill(mono, clWhite);
    mono.Canvas().SetPixel(0, 0, clBlack);
    mono.SetMonochrome(true);
    TBitmap dest;
    dest.SetSize(3, 1);
    Fill(dest, clSilver);
    // MERGEPAINT: not source or destination; black source pixels become white.
    dest.Canvas().SetCopyMode(MERGEPAINT);
    // NOT white is 0, and 0 OR silver is silver, so the white source pixel leaves the destination
    // as it is. The copy mode has to reach the blit inside Draw for this.
    dest.Canvas().Draw(0, 0, mono);
    EXPECT_EQ(dest.Canvas().Pixel(0, 0), clWhite);
    EXPECT_EQ(dest.Canvas().Pixel(1, 0), clSilver);
}

TEST(Bitmaps, SizeKeepsPixelsAndNewAreaIsWhite)
{
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    b.SetSize(2, 2);
    Fill(b, clRed);
    // One row is dropped and one column added in a single call: (1, 0) is kept from the old area,
    // and (2, 0) is new and white.
    b.SetSize(3, 1);
    EXPECT_EQ(b.Canvas().Pixel(1, 0), clRed);
    EXPECT_EQ(b.Canvas().Pixel(2, 0), clWhite);
    EXPECT_EQ(b.Height(), 1);
    TBitmap c;
    c.Assign(b);
    b.Canvas().SetPixel(0, 0, clBlue);
    // The assigned bitmap must not follow later drawing on the one it was assigned from.
    EXPECT_EQ(c.Canvas().Pixel(0, 0), clRed);
}

TEST(Bitmaps, MonochromeKeepsOnlyWhiteAsWhite)
{
    TBitmap b;
    b.SetSize(3, 1);
    Fill(b, clWhite);
    b.Canvas().SetPixel(0, 0, clSilver);
    b.Canvas().SetPixel(1, 0, clBlack);
    // Silver turns black although it is nearer to white: the conversion asks whether a pixel is
    // exactly white and does not go by brightness.
    b.SetMonochrome(true);
    EXPECT_TRUE(b.Monochrome());
    EXPECT_EQ(Px(b, 0, 0), 0u);
    EXPECT_EQ(Px(b, 1, 0), 0u);
    EXPECT_EQ(Px(b, 2, 0), 0xFFFFFFu);
}

TEST(Bitmaps, ReadsEachBitDepthAndCompression)
{
    struct Case {
        const char* Name;
        // Writes a whole file into an empty writer: header, colour table, then pixel bytes.
        std::function<void(TBmpWriter&)> Build;
        // Expected rows, top first.
        std::vector<std::vector<QRgb>> Rows;
    };
    const QRgb R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0;
    const std::vector<Case> cases = {
        {"1-bit",
         [](TBmpWriter& w) {
             w.Header(3, 2, 1, BI_RGB, 2, 8);
             w.Color(0, 0, 0);
             w.Color(255, 255, 255);
             // Three pixels per row, highest bit first, each row padded to 4 bytes. 0xA0 is 101,
             // so the bottom row reads white, black, white; 0x40 is 010 for the top row.
             w.Bytes({0xA0, 0, 0, 0, 0x40, 0, 0, 0}); // bottom row first
         },
         {{K, W, K}, {W, K, W}}},
        {"4-bit",
         [](TBmpWriter& w) {
             w.Header(3, 1, 4, BI_RGB, 3, 4);
             w.Color(255, 0, 0);
             w.Color(0, 255, 0);
             w.Color(0, 0, 255);
             // The high half of each byte comes first: 0x01 and 0x20 give the indexes 0, 1, 2, and
             // the last half byte is unused.
             w.Bytes({0x01, 0x20, 0, 0});
         },
         {{R, G, B}}},
        {"8-bit",
         [](TBmpWriter& w) {
             w.Header(2, 2, 8, BI_RGB, 2, 8);
             w.Color(255, 0, 0);
             w.Color(0, 0, 255);
             w.Bytes({0, 1, 0, 0, 1, 1, 0, 0});
         },
         {{B, B}, {R, B}}},
        {"24-bit",
         [](TBmpWriter& w) {
             w.Header(2, 1, 24, BI_RGB, 0, 8);
             // Each pixel is blue, green, red, so 0, 0, 255 is red. The two pixels take 6 bytes
             // and the row is padded to 8.
             w.Bytes({0, 0, 255, 255, 0, 0, 0, 0});
         },
         {{R, B}}},
        {"RLE8",
         [](TBmpWriter& w) {
             w.Header(4, 2, 8, BI_RLE8, 2, 0);
             w.Color(255, 0, 0);
             w.Color(0, 255, 0);
             // Bottom: 3 x colour 1, then absolute run of 1 pixel... use encoded runs only.
             w.Bytes({3, 1, 1, 0, 0, 0, 2, 0, 2, 1, 0, 1});
         },
         {{R, R, G, G}, {G, G, G, R}}},
        {"RLE4",
         [](TBmpWriter& w) {
             w.Header(4, 1, 4, BI_RLE4, 2, 0);
             w.Color(255, 0, 0);
             w.Color(0, 0, 255);
             w.Bytes({0, 4, 0x01, 0x10, 0, 1}); // absolute run of 4: 0 1 1 0
         },
         {{R, B, B, R}}},
    };
    for (const Case& c : cases) {
        TBmpWriter w;
        c.Build(w);
        TMemoryStream s;
        w.Into(s);
        TBitmap b;
        // Stops here if the load fails, so that no pixel is read from a bitmap without the
        // expected size.
        ASSERT_NO_THROW(b.LoadFromStream(s)) << c.Name;
        ASSERT_EQ(b.Height(), int(c.Rows.size())) << c.Name;
        for (size_t y = 0; y < c.Rows.size(); ++y) {
            ASSERT_EQ(b.Width(), int(c.Rows[y].size())) << c.Name;
            for (size_t x = 0; x < c.Rows[y].size(); ++x)
                EXPECT_EQ(Px(b, int(x), int(y)), c.Rows[y][x]) << c.Name << " " << x << "," << y;
        }
    }
}

TEST(Bitmaps, MalformedFilesRaiseInvalidGraphic)
{
    const std::vector<std::pair<const char*, std::function<void(TBmpWriter&)>>> cases = {
        // clang-format off
        {"not BM", [](TBmpWriter& w) { w.Bytes({'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }},
        {"truncated header", [](TBmpWriter& w) { w.Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}); }},
        {"truncated pixels", [](TBmpWriter& w) {
             // clang-format on
             w.Header(100, 100, 24, BI_RGB, 0, 0);
             // The header announces 100 rows of 300 bytes, and 3 bytes follow.
             w.Bytes({1, 2, 3});
         }},
        {"huge size", [](TBmpWriter& w) { w.Header(0x7FFFFFFF, 0x7FFFFFFF, 24, BI_RGB, 0, 0); }},
        {"zero width", [](TBmpWriter& w) { w.Header(0, 1, 24, BI_RGB, 0, 0); }},
        {"bad bit count",
         [](TBmpWriter& w) {
             w.Header(1, 1, 7, BI_RGB, 0, 0);
             w.Bytes({0, 0, 0, 0});
         }},
        {"missing colour table", [](TBmpWriter& w) { w.Header(1, 1, 8, BI_RGB, 200, 0); }},
        {"RLE run past the data",
         [](TBmpWriter& w) {
             w.Header(4, 1, 8, BI_RLE8, 1, 0);
             w.Color(1, 2, 3);
             // The zero starts an absolute run of 200 pixels, but a single data byte follows and
             // the row is 4 pixels wide. The decoder has to check the count before it reads or
             // writes.
             w.Bytes({0, 200, 1});
         }},
        {"RLE with wrong depth", [](TBmpWriter& w) { w.Header(4, 1, 24, BI_RLE8, 0, 0); }},
    };
    for (const auto& [name, build] : cases) {
        TBmpWriter w;
        build(w);
        TMemoryStream s;
        w.Into(s);
        TBitmap b;
        EXPECT_THROW(b.LoadFromStream(s), EInvalidGraphic) << name;
        // A failed load must not leave a bitmap that is half read.
        EXPECT_TRUE(b.Empty()) << name;
    }
}

TEST(Bitmaps, SaveAndLoadRoundTrip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = (dir.path() + "/pic.bmp").toStdString();
    TBitmap b;
    b.SetSize(5, 3);
    Fill(b, clTeal);
    // One mark at the top right and one at the bottom left, so rows written or read in the wrong
    // order would show, and a mirrored row as well.
    b.Canvas().SetPixel(4, 0, clYellow);
    b.Canvas().SetPixel(0, 2, clMaroon);
    b.SaveToFile(path);
    TBitmap c;
    c.LoadFromFile(path);
    ASSERT_EQ(c.Width(), 5);
    ASSERT_EQ(c.Height(), 3);
    EXPECT_EQ(c.Canvas().Pixel(4, 0), clYellow);
    EXPECT_EQ(c.Canvas().Pixel(0, 2), clMaroon);
    EXPECT_EQ(c.Canvas().Pixel(2, 1), clTeal);
    EXPECT_FALSE(c.Monochrome());

    b.SetMonochrome(true);
    b.SaveToFile(path);
    // Loads into a bitmap that still holds the colour picture, so the load has to replace the
    // format as well as the pixels. Yellow is not white and comes back as black.
    c.LoadFromFile(path);
    EXPECT_TRUE(c.Monochrome());
    EXPECT_EQ(c.Canvas().Pixel(4, 0), clBlack);
}

TEST(Screen, DepthCursorAndRegisteredCursors)
{
    EXPECT_EQ(Screen.PixelsPerInch(), 96);
    EXPECT_EQ(Screen.ColorDepth(), 24);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    ReleaseDC(nullptr, dc);
    Screen.SetColorDepth(8);
    // Depth and palette size are read from a DC fetched after the change.
    dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
    ReleaseDC(nullptr, dc);
    // Screen is shared by the whole process, so the depth goes back before anything else is
    // checked.
    Screen.SetColorDepth(24);
    EXPECT_THROW(Screen.SetColorDepth(7), Exception);

    Screen.SetCursor(crHourGlass);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen.SetCursor(crIBeam); // replaces, does not stack
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    Screen.SetCursor(crDefault);
    // Null means that no override cursor is left. Had the second SetCursor stacked its cursor on
    // the first, one of them would still be here.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::black);
    // A cursor registered under a new number is returned with its hot spot, and the built-in ones
    // stay available beside it.
    Screen.SetCursors(5, QCursor(QPixmap::fromImage(img), 3, 4));
    EXPECT_EQ(Screen.Cursors(5).hotSpot(), QPoint(3, 4));
    EXPECT_EQ(Screen.Cursors(crIBeam).shape(), Qt::IBeamCursor);
    EXPECT_THROW(LoadCursorResource(4242), Exception);
}

TEST(Canvas, QtTextStaysInsideItsMeasuredBox)
{
    TBitmap b;
    b.SetSize(200, 40);
    TVisualGuard guard([&] { return b.Image(); });
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    c.Font().SetName("Times New Roman");
    c.Font().SetSize(14);
    c.Font().SetColor(clBlack);
    c.Brush().SetStyle(bsClear);
    // 0xE9 is the Windows-1252 code of an accented e. Together with the descenders and capitals it
    // makes the text use the cell from top to bottom.
    const std::string text = "Hxg Qy caf\xE9";
    c.TextOut(10, 5, text);
    const int w = c.TextWidth(text), h = c.TextHeight(text);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            // Pixels darker than middle grey count as ink, so the faint edges of smoothed
            // characters are ignored. The box allows one extra column on the right.
            if (qGray(b.Image().pixel(x, y)) > 128)
                continue;
            (x >= 10 && x < 10 + w + 1 && y >= 5 && y < 5 + h ? inside : outside)++;
        }
    // Without this lower limit, a canvas that drew no text at all would pass the check for ink
    // outside the box.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

namespace {

// A widget that paints a red square with its control canvas, and tries to
// draw outside its paint event.
class TPaintedWidget : public QWidget {
public:
    TPaintedWidget() : Canvas(this) { resize(20, 20); }
    TControlCanvas Canvas;
    TRect SeenClip;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The canvas can draw while this object lives, that is, until paintEvent returns. It has
        // to come before the first use of the canvas.
        TControlPaint paint(Canvas, event);
        SeenClip = Canvas.ClipRect();
        Canvas.Brush().SetColor(clWhite);
        Canvas.FillRect({0, 0, 20, 20});
        Canvas.Brush().SetColor(clRed);
        Canvas.FillRect({5, 5, 10, 10});
    }
};

} // namespace

TEST(ControlCanvas, DrawsOnlyInsideThePaintEvent)
{
    TPaintedWidget w;
    EXPECT_FALSE(w.Canvas.Painting());
    // There is no paint event yet, so drawing raises an exception. Measuring is allowed at this
    // point, as TextWidth below shows.
    EXPECT_THROW(w.Canvas.FillRect({0, 0, 1, 1}), EInvalidGraphicOperation);
    TFixedMeasurer fixed;
    TMeasurerScope scope(fixed);
    w.Canvas.Font().SetHeight(-8);
    EXPECT_EQ(w.Canvas.TextWidth("a"), 5);
    // grab runs paintEvent at once and draws into a pixmap, so the widget does not have to be
    // shown.
    QImage shot = w.grab().toImage();
    TVisualGuard guard([&] { return shot; });
    EXPECT_EQ(w.SeenClip, Rect(0, 0, 20, 20));
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(9, 9), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::white));
    EXPECT_FALSE(w.Canvas.Painting());
}

TEST(Bitmaps, CanvasLendsItsBitmapToAnotherDC)
{
    TBitmap b;
    b.SetSize(4, 4);
    Fill(b, clWhite); // the canvas DC holds the bitmap now
    HDC dc = CreateCompatibleDC(nullptr);
    // Handle has to take the bitmap out of the canvas's own DC first. A bitmap can be in one DC at
    // a time, and SelectObject would otherwise return null.
    HGDIOBJ old = SelectObject(dc, b.Handle());
    ASSERT_NE(old, nullptr);
    SetPixel(dc, 1, 1, RGB(255, 0, 0));
    EXPECT_EQ(b.Canvas().Pixel(1, 1), clRed); // the canvas takes it back
    b.Canvas().SetPixel(2, 2, clBlue);
    // Once the canvas has taken the bitmap back, the other DC is left with a single pixel, so (2,
    // 2) is outside it.
    EXPECT_EQ(GetPixel(dc, 2, 2), CLR_INVALID); // dc holds its 1x1 default again
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(b.Canvas().Pixel(2, 2), clBlue);
}

TEST(Clipboard, TextCrossesAsWindows1252)
{
    // In Windows-1252, 0xE9 is the accented e and 0x80 the euro sign, so neither byte can be
    // passed on as its Unicode number or as UTF-8.
    Clipboard().SetAsText("caf\xE9 \x80 5");
    EXPECT_TRUE(Clipboard().HasText());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("café € 5"));
    QGuiApplication::clipboard()->setText(QString::fromUtf8("na\u00EFve \u4E2D"));
    // The Chinese character has no code in Windows-1252 and becomes a question mark; the rest of
    // the text comes through.
    EXPECT_EQ(Clipboard().AsText(), "na\xEFve ?");
}

namespace {

// Composes each repaint in a memory bitmap of the repainted rectangle, in
// widget coordinates through the window origin, then copies it in one step.
class TBufferedWidget : public QWidget {
public:
    TBufferedWidget() : Canvas(this) { resize(40, 30); }
    TControlCanvas Canvas;
    TRect Seen;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        TControlPaint paint(Canvas, event);
        const TRect r = Canvas.ClipRect();
        Seen = r;
        HDC mem = CreateCompatibleDC(Canvas.Handle());
        // Compatible with the painted device and not with mem, which still holds its one-bit
        // default bitmap and would give a monochrome buffer.
        HBITMAP b = CreateCompatibleBitmap(Canvas.Handle(), r.Width(), r.Height());
        HGDIOBJ old = SelectObject(mem, b);
        // Puts the clip's top-left corner at the bitmap's (0, 0). With a clip starting at (15, 5),
        // widget pixel (20, 10) lands at (5, 5), and the drawing below can use widget coordinates
        // unchanged.
        SetWindowOrgEx(mem, r.Left, r.Top, nullptr);
        TCanvas m;
        m.SetHandle(mem);
        m.Brush().SetColor(clAqua);
        m.FillRect({0, 0, 40, 30});
        m.Brush().SetColor(clPurple);
        m.FillRect({20, 10, 30, 20});
        // The canvas lets go of the DC before its bitmap is swapped out and the DC is deleted.
        m.SetHandle(nullptr);
        // The source position is in logical units of mem, whose origin was moved, so the same
        // r.Left and r.Top serve on both sides.
        BitBlt(Canvas.Handle(), r.Left, r.Top, r.Width(), r.Height(), mem, r.Left, r.Top, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(b);
        DeleteDC(mem);
    }
};

} // namespace

TEST(ControlCanvas, RepaintComposedInAMemoryBitmapOfTheClip)
{
    TBufferedWidget w;
    QImage part = w.grab(QRect(15, 5, 20, 20)).toImage();
    TVisualGuard guard([&] { return part; });
    // The rectangle of position and size (15, 5, 20, 20) arrives as the edges (15, 5, 35, 25). The
    // buffer is therefore as large as the repainted part and not as the widget.
    EXPECT_EQ(w.Seen, Rect(15, 5, 35, 25));
    ASSERT_EQ(part.size(), QSize(20, 20));
    EXPECT_EQ(part.pixelColor(0, 0), QColor(0, 255, 255));   // widget (15, 5)
    EXPECT_EQ(part.pixelColor(5, 5), QColor(128, 0, 128));   // widget (20, 10)
    EXPECT_EQ(part.pixelColor(14, 14), QColor(128, 0, 128)); // widget (29, 19)
    EXPECT_EQ(part.pixelColor(15, 15), QColor(0, 255, 255)); // widget (30, 20)
}

namespace {

class TRegionRecorder : public QWidget {
public:
    TRegionRecorder()
    {
        resize(50, 40);
        // Tells Qt that the widget paints all its pixels itself. A scroll can then move what is
        // already there and repaint just the uncovered strip.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QRegion Painted;
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Painted += event->region();
        ++Paints;
    }
};

} // namespace

TEST(Windows, InvalidateUpdateAndScrollAskForTheRightRepaints)
{
    TRegionRecorder w;
    w.show();
    QCoreApplication::processEvents();
    // Forgets the first full paint that show brought, so that Painted holds just what the next
    // call asks for.
    w.Painted = QRegion();
    TRect r{5, 6, 15, 16};
    InvalidateRect(&w, &r, true);
    // InvalidateRect only marks the area; the paint comes when events are processed. The exclusive
    // right and bottom of 15 and 16 give a region 10 wide and 10 high.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Painted, QRegion(5, 6, 10, 10));
    const int before = w.Paints;
    UpdateWindow(&w);
    // UpdateWindow paints before it returns, without event processing, and here even though
    // nothing was marked.
    EXPECT_EQ(w.Paints, before + 1);
    w.Painted = QRegion();
    // The content moves up by 8 in a window 40 high, which uncovers rows 32 to 39.
    ScrollWindow(&w, 0, -8, nullptr, nullptr);
    QCoreApplication::processEvents();
    // Only the uncovered strip at the bottom is painted again.
    EXPECT_EQ(w.Painted.boundingRect(), QRect(0, 32, 50, 8));
    TPoint p{3, 4};
    ClientToScreen(&w, p);
    ScreenToClient(&w, p);
    // The way to the screen and back must cancel out wherever the window was placed.
    EXPECT_EQ(p, Point(3, 4));
}

TEST(VisualCheck, SavesThePictureUnderTheTestsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("KVX_TEST_OUTPUT", dir.path().toLocal8Bit());
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(1, 2, 3));
    const QString path = SaveVisual(img, "sample");
    // Removed before the checks, because a failing ASSERT leaves the test early and the variable
    // would stay set for later tests.
    qunsetenv("KVX_TEST_OUTPUT");
    // The file name is made of the suite, the test and the given name, so renaming this test
    // changes the expected path.
    EXPECT_EQ(path, dir.path() + "/visual/VisualCheck.SavesThePictureUnderTheTestsName-sample.png");
    QImage back(path);
    ASSERT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixel(2, 1) & 0xFFFFFF, 0x010203u);
}
