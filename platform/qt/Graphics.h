// Colours, fonts, pens, brushes, the canvas and bitmaps of the class library.
#pragma once

#include <QColor>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Classes.h"
#include "Gdi.h"
#include "TextMeasure.h"

// ---- Colours ----------------------------------------------------------------

// A Windows colour value (red in the low byte); a negative value names a
// system colour (its low byte the COLOR_ index); 0x02 in the high byte marks
// a palette-relative colour.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor SystemColor(int index)
{
    return TColor(0x80000000u | uint32_t(index));
}
constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SystemColor(COLOR_MENU);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);

constexpr TColor PaletteRelative(TColor c)
{
    return TColor(uint32_t(c) | 0x02000000u);
}

// System colours resolved through the fixed table; other values unchanged.
COLORREF ColorToRGB(TColor color);
// The colour for Qt (flags dropped): only at the painting boundary.
QColor ToQColor(TColor color);

// ---- Graphics objects -----------------------------------------------------

class TGraphicsObject {
public:
    virtual ~TGraphicsObject() = default;
    // Called after every change of a property.
    std::function<void()> OnChange;

protected:
    void Changed();
};

class TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    void Assign(const TFont& source);

    const std::string& Name() const { return FDesc.Name; }
    void SetName(const std::string& name);
    // Points at PixelsPerInch: -MulDiv(Height, 72, PixelsPerInch).
    int32_t Size() const;
    void SetSize(int32_t points);
    // Logical pixels; negative is the character height (Size's pixels).
    int32_t Height() const { return FDesc.Height; }
    void SetHeight(int32_t height);
    // Changing it keeps Height; the next SetSize uses it.
    int32_t PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int32_t ppi) { FPixelsPerInch = ppi > 0 ? ppi : 96; }
    TFontStyles Style() const { return FDesc.Style; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TFontPitch Pitch() const { return FDesc.Pitch; }
    void SetPitch(TFontPitch pitch);

    const TFontDesc& Desc() const { return FDesc; }
    HFONT Handle();

private:
    TFontDesc FDesc;
    TColor FColor = clWindowText;
    int32_t FPixelsPerInch = 96;
    std::unique_ptr<TGdiFont> FHandle;
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public TGraphicsObject {
public:
    TPen();
    ~TPen() override;
    TPen(const TPen&) = delete;
    TPen& operator=(const TPen&) = delete;
    void Assign(const TPen& source);

    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t width);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle style);
    HPEN Handle();

private:
    TColor FColor = clBlack;
    int32_t FWidth = 1;
    TPenStyle FStyle = psSolid;
    std::unique_ptr<TGdiPen> FHandle;
};

enum TBrushStyle : uint8_t { bsSolid, bsClear };

class TBrush : public TGraphicsObject {
public:
    TBrush();
    ~TBrush() override;
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;
    void Assign(const TBrush& source);

    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style);
    HBRUSH Handle();

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    std::unique_ptr<TGdiBrush> FHandle;
};

// ---- Canvas -----------------------------------------------------------------

class TBitmap;
using TCopyMode = uint32_t;

// A drawing surface over a device context. Font, pen and brush changes are
// selected into the DC when the next operation needs them (a brush also sets
// the DC's background colour, and its mode: transparent for bsClear, else
// opaque; a font sets the text colour), so calls on the Handle in between
// hold until then. The canvas notices changes by value: the objects'
// OnChange stays free for their users.
class TCanvas {
public:
    TCanvas();
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The DC, made on demand where the canvas can make one (a bitmap's); a
    // canvas without one raises on drawing. The canvas does not own a DC
    // given to it.
    HDC Handle()
    {
        if (!FHandle)
            CreateHandle();
        return FHandle;
    }
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont& Font() { return FFont; }
    TPen& Pen() { return FPen; }
    TBrush& Brush() { return FBrush; }
    void SetFont(const TFont& font) { FFont.Assign(font); }

    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode mode) { FCopyMode = mode; }
    TPoint PenPos() const;
    void SetPenPos(TPoint p);

    void TextOut(int32_t x, int32_t y, const std::string& text);
    // Text clipped to R, with the brush behind it unless the brush is clear.
    void TextRect(const TRect& r, int32_t x, int32_t y, const std::string& text);
    int32_t TextWidth(const std::string& text);
    int32_t TextHeight(const std::string& text);
    TSize TextExtent(const std::string& text);

    void FillRect(const TRect& r);
    // The region's pixels with the brush.
    void FillRgn(HRGN rgn);
    void FrameRect(const TRect& r);
    void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Polygon(const TPoint* points, int count);
    void Polyline(const TPoint* points, int count);
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);

    // The bitmap at (X, Y) with CopyMode (a monochrome bitmap in black and
    // white); a Transparent bitmap leaves its transparent colour out.
    void Draw(int32_t x, int32_t y, TBitmap& bitmap);
    void StretchDraw(const TRect& r, TBitmap& bitmap);
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);

    // The clip box in logical coordinates.
    TRect ClipRect();
    TColor Pixel(int32_t x, int32_t y);
    void SetPixel(int32_t x, int32_t y, TColor color);

protected:
    // Makes the handle when the canvas has none (a bitmap's canvas); raises
    // when there is still none.
    virtual void CreateHandle() {}
    HDC CurrentHandle() const { return FHandle; }
    HDC RequireHandle();
    void RequireFont();
    void RequirePen();
    void RequireBrush();

private:
    HDC FHandle = nullptr;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    TCopyMode FCopyMode = SRCCOPY;
    bool FFontValid = false, FPenValid = false, FBrushValid = false;
    // What was last selected into the DC.
    TFontDesc FSelFont;
    TColor FSelFontColor = 0, FSelPenColor = 0, FSelBrushColor = 0;
    int32_t FSelPenWidth = 0;
    TPenStyle FSelPenStyle = psSolid;
    TBrushStyle FSelBrushStyle = bsSolid;
};

// The canvas of a window control. Outside its paint event it measures (it
// selects fonts and measures text; drawing raises); between BeginPaint and
// EndPaint, inside the widget's paint event, it draws on the widget, clipped
// to the event's region.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(QWidget* widget);
    ~TControlCanvas() override;
    void BeginPaint(const QPaintEvent* event);
    void EndPaint();
    bool Painting() const { return FPaint != nullptr; }
    QWidget* Widget() const { return FWidget; }

private:
    QWidget* FWidget;
    HDC FMeasure = nullptr;
    std::unique_ptr<TPaintScope> FPaint;
};

// BeginPaint for the scope of a paint event handler.
class TControlPaint {
public:
    TControlPaint(TControlCanvas& canvas, const QPaintEvent* event) : FCanvas(canvas)
    {
        FCanvas.BeginPaint(event);
    }
    ~TControlPaint() { FCanvas.EndPaint(); }
    TControlPaint(const TControlPaint&) = delete;
    TControlPaint& operator=(const TControlPaint&) = delete;

private:
    TControlCanvas& FCanvas;
};

// ---- Bitmaps ----------------------------------------------------------------

// A bitmap over a device bitmap handle (32-bit pixels). Its canvas is a
// memory DC with the bitmap selected.
class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void Assign(const TBitmap& source);

    int32_t Width() const;
    int32_t Height() const;
    // Keeps the pixels that remain; new pixels are white.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetSize(int32_t width, int32_t height);
    bool Empty() const;

    TCanvas& Canvas();
    // The device bitmap (made on demand for an empty bitmap: nullptr).
    HBITMAP Handle() const { return FHandle; }
    // Takes ownership of Bitmap (nullptr empties).
    void SetHandle(HBITMAP bitmap);
    // Gives up the handle: the caller owns it.
    HBITMAP ReleaseHandle();
    HPALETTE Palette() const { return FPalette; }
    // Takes ownership of the palette.
    void SetPalette(HPALETTE palette);
    HPALETTE ReleasePalette();

    // Converting to monochrome keeps white pixels white, all others black.
    bool Monochrome() const;
    void SetMonochrome(bool value);

    // Drawn without its transparent colour: the colour of the bottom-left pixel.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value) { FTransparent = value; }
    TColor TransparentColor();

    // Windows bitmap files (1, 4, 8, 16, 24, 32 bits; RLE8 and RLE4);
    // malformed data raises EInvalidGraphic.
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
    // 24-bit (1-bit when monochrome) uncompressed.
    void SaveToStream(TStream& stream);
    void SaveToFile(const std::string& fileName);

    // The pixels (for painting on Qt widgets and tests).
    const QImage& Image() const;

    std::function<void()> OnChange;

private:
    class TBitmapCanvas;
    void Changed();
    void DetachCanvas();
    HBITMAP FHandle = nullptr;
    HPALETTE FPalette = nullptr;
    bool FTransparent = false;
    std::unique_ptr<TBitmapCanvas> FCanvas;
};

// Sizes of a DIB of the bitmap as GetDIBits gives it: the header with its
// colour table, and the pixels.
void GetDIBSizes(HBITMAP bitmap, int32_t& infoHeaderSize, uint32_t& imageSize);
