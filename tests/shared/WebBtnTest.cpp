// The hover tool button: which picture it shows, its disabled emboss, its
// frame, and where picture and caption go.
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <gtest/gtest.h>

#include "C_webbtn.h"
#include "VisualCheck.h"

namespace {

const TColor Background = RGB(255, 0, 255);

QRgb Rgb(TColor c)
{
    return ToQColor(c).rgb();
}

// A glyph of Count pictures of Size pixels: picture 1 a red square at
// (2..5, 2..5), picture 2 a blue one at (10..13, 10..13), on the
// transparent background.
void MakeGlyph(TBitmap& glyph, int count, int size = 16)
{
    glyph.SetSize(size * count, size);
    TCanvas& c = glyph.Canvas();
    c.Brush().SetColor(Background);
    c.FillRect({0, 0, size * count, size});
    c.Brush().SetColor(clRed);
    c.FillRect({2, 2, 6, 6});
    if (count > 1) {
        c.Brush().SetColor(clBlue);
        c.FillRect({size + 10, 10, size + 14, 14});
    }
}

void Enter(QWidget& w)
{
    QEnterEvent e(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&w, &e);
}

void Leave(QWidget& w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

TEST(WebBtn, PictureFollowsHoverEnabledAndGlyphCount)
{
    struct Case {
        const char* Name;
        int Glyphs;
        bool Hover;
        bool Enabled;
        int Width;
        QRgb At3, At11; // pixels (3, 3) and (11, 11) of the picture
    };
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), bg = qRgb(255, 0, 255);
    const QRgb shadow = Rgb(clBtnShadow), face = Rgb(clBtnFace);
    const Case cases[] = {
        {"normal", 2, false, true, 16, red, bg},
        {"hover", 2, true, true, 16, bg, blue},
        {"hover, disabled", 2, true, false, 16, shadow, face},
        {"disabled", 2, false, false, 16, shadow, face},
        {"one glyph, hover", 1, true, true, 16, red, bg},
    };
    for (const Case& c : cases) {
        TqrvWebBtn btn;
        btn.SetNumGlyphs(c.Glyphs);
        MakeGlyph(btn.Glyph(), c.Glyphs);
        btn.SetEnabled(c.Enabled);
        if (c.Hover)
            Enter(btn);
        EXPECT_EQ(btn.MouseInside, c.Hover) << c.Name;
        const QImage& img = btn.ButtonImage().Image();
        ASSERT_EQ(img.width(), c.Width) << c.Name;
        EXPECT_EQ(img.pixel(3, 3), c.At3) << c.Name;
        EXPECT_EQ(img.pixel(11, 11), c.At11) << c.Name;
        if (c.Hover) {
            Leave(btn);
            EXPECT_EQ(btn.ButtonImage().Image().pixel(3, 3), c.Enabled ? red : shadow) << c.Name;
        }
    }
}

TEST(WebBtn, DisablingUnderTheMouseSwitchesToTheEmbossAtOnce)
{
    TqrvWebBtn btn;
    btn.SetNumGlyphs(2);
    MakeGlyph(btn.Glyph(), 2);
    Enter(btn);
    EXPECT_EQ(btn.ButtonImage().Image().pixel(11, 11), qRgb(0, 0, 255));
    btn.SetEnabled(false);
    EXPECT_EQ(btn.ButtonImage().Image().pixel(3, 3), Rgb(clBtnShadow));
    EXPECT_EQ(btn.ButtonImage().Image().pixel(11, 11), Rgb(clBtnFace));
}

TEST(WebBtn, DisabledEmbossIsHighlightBelowRightAndShadowOnTheShape)
{
    TqrvWebBtn btn;
    TBitmap& glyph = btn.Glyph();
    glyph.SetSize(8, 8);
    glyph.Canvas().Brush().SetColor(Background);
    glyph.Canvas().FillRect({0, 0, 8, 8});
    glyph.Canvas().Brush().SetColor(clBlack);
    glyph.Canvas().FillRect({2, 2, 4, 4});
    btn.SetEnabled(false);
    const QImage& img = btn.ButtonImage().Image();
    const QRgb face = Rgb(clBtnFace), white = qRgb(255, 255, 255), shadow = Rgb(clBtnShadow);
    const struct {
        int X, Y;
        QRgb Expected;
    } pixels[] = {{2, 2, shadow}, {3, 3, shadow}, {3, 2, shadow}, {4, 4, white}, {4, 3, white},
                  {3, 4, white},  {2, 4, face},   {5, 5, face},   {0, 0, face},  {1, 1, face}};
    for (const auto& p : pixels)
        EXPECT_EQ(img.pixel(p.X, p.Y), p.Expected) << p.X << "," << p.Y;
}

TEST(WebBtn, FrameIsFlatRaisedOnHoverAndSunkenWhenPressed)
{
    const QRgb face = Rgb(clBtnFace), hi = Rgb(clBtnHighlight), sh = Rgb(clBtnShadow);
    struct Case {
        const char* Name;
        bool Hover, Pressed, Enabled;
        QRgb TopLeft, TopRight, BottomLeft, BottomRight;
    };
    const Case cases[] = {
        {"normal", false, false, true, face, face, face, face},
        {"hover", true, false, true, hi, sh, sh, sh},
        {"pressed", true, true, true, sh, hi, hi, hi},
        {"hover, disabled", true, false, false, face, face, face, face},
    };
    for (const Case& c : cases) {
        TqrvWebBtn btn;
        btn.resize(47, 40);
        btn.SetEnabled(c.Enabled);
        if (c.Hover)
            Enter(btn);
        btn.setDown(c.Pressed);
        const QImage img = btn.grab().toImage();
        TVisualGuard guard([&] { return img; }, c.Name);
        EXPECT_EQ(img.pixel(0, 0), c.TopLeft) << c.Name;
        EXPECT_EQ(img.pixel(46, 0), c.TopRight) << c.Name;
        EXPECT_EQ(img.pixel(0, 39), c.BottomLeft) << c.Name;
        EXPECT_EQ(img.pixel(46, 39), c.BottomRight) << c.Name;
        EXPECT_EQ(img.pixel(1, 20), face) << c.Name;
    }
}

// The first pixel of Colour, row by row; (-1, -1) when none.
QPoint Find(const QImage& img, QRgb colour)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == colour)
                return {x, y};
    return {-1, -1};
}

// The bounding box of the pixels that are neither face nor picture.
QRect TextBox(const QImage& img)
{
    QRect box;
    const QRgb face = Rgb(clBtnFace), red = qRgb(255, 0, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != face && img.pixel(x, y) != red)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(WebBtn, PictureAboveTheCaptionBothCentred)
{
    struct Case {
        const char* Name;
        int Margin, Spacing;
        const char* Caption;
        bool Pressed;
    };
    const Case cases[] = {
        {"centred", -1, 4, "Back", false},     {"margin 4", 4, 4, "Back", false},
        {"spacing -1", -1, -1, "Back", false}, {"empty caption", -1, 4, "", false},
        {"pressed", 4, 4, "Forward", true},
    };
    for (const Case& c : cases) {
        TqrvWebBtn btn;
        btn.resize(47, 40);
        // One picture 10 x 10, all red but its transparent bottom-left pixel.
        TBitmap& glyph = btn.Glyph();
        glyph.SetSize(10, 10);
        glyph.Canvas().Brush().SetColor(clRed);
        glyph.Canvas().FillRect({0, 0, 10, 10});
        glyph.Canvas().SetPixel(0, 9, Background);
        // Drawing on the glyph's canvas is no change of the glyph.
        btn.UpdateImage();
        btn.SetMargin(c.Margin);
        btn.SetSpacing(c.Spacing);
        btn.SetCaption(c.Caption);
        btn.setDown(c.Pressed);
        TBitmap measure;
        measure.SetSize(1, 1);
        measure.Canvas().SetFont(btn.Font());
        const int th = *c.Caption ? measure.Canvas().TextHeight(c.Caption) : 0;
        const int shift = c.Pressed ? 1 : 0;
        const int top = c.Margin >= 0 ? c.Margin + shift : 40 / 2 - (th + 10 + c.Spacing) / 2 + shift;
        const QImage img = btn.grab().toImage();
        TVisualGuard guard([&] { return img; }, c.Name);
        EXPECT_EQ(Find(img, qRgb(255, 0, 0)), QPoint(47 / 2 - 10 / 2 + shift, top)) << c.Name;
        const QRect text = TextBox(img.copy(1, 1, 45, 38));
        if (!*c.Caption) {
            EXPECT_TRUE(text.isNull()) << c.Name;
            continue;
        }
        const int captionTop = top + 10 + c.Spacing - 1; // the copy starts at row 1
        EXPECT_GE(text.top(), captionTop) << c.Name;
        EXPECT_LT(text.bottom(), captionTop + th) << c.Name;
        const int width = measure.Canvas().TextWidth(c.Caption);
        const int left = 47 / 2 - width / 2 + shift - 1;
        EXPECT_GE(text.left(), left) << c.Name;
        EXPECT_LE(text.right(), left + width) << c.Name;
    }
}

} // namespace
