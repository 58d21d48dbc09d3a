/*
 * Holds fonts, pens and brushes as plain values and turns them into GDI objects just before a
 * canvas draws. Handle() copies the current values into the GDI object its owner keeps, and the
 * canvas selects that object into its DC. The canvas remembers the values it last selected and
 * selects again only when they differ or when SetHandle has brought another DC. A drawing method
 * therefore first calls the Require methods for what it uses and then the global function of the
 * same purpose. The control canvas swaps its DC between one for measuring and one for painting.
 */
#include "Graphics.h"

#include <algorithm>

#include "Gdi_internal.h"

// ---- Colours ----------------------------------------------------------------

COLORREF ColorToRGB(TColor color)
{
    // System colours have the top bit set and so are negative: SystemColor(5) is 0x80000005, and
    // the low byte gives index 5 back.
    if (color < 0)
        return GetSysColor(int(uint32_t(color) & 0xFF));
    // Other values keep their high byte, so a palette-relative flag passes through; ToQColor drops
    // it by reading only the three channels.
    return COLORREF(color);
}

QColor ToQColor(TColor color)
{
    COLORREF c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void TGraphicsObject::Changed()
{
    // Calling an empty std::function would throw, so an unset handler is skipped.
    if (OnChange)
        OnChange();
}

// ---- Font ---------------------------------------------------------------------

TFont::TFont() : FHandle(std::make_unique<TGdiFont>())
{
}
TFont::~TFont() = default;

void TFont::Assign(const TFont& source)
{
    if (&source == this)
        return;
    // Only the values are copied. Each font keeps its own GDI object, which Handle() brings up to
    // date.
    FDesc = source.FDesc;
    FColor = source.FColor;
    FPixelsPerInch = source.FPixelsPerInch;
    Changed();
}

void TFont::SetName(const std::string& name)
{
    // An empty name is ignored and the current one stays.
    if (name.empty() || name == FDesc.Name)
        return;
    FDesc.Name = name;
    Changed();
}

int32_t TFont::Size() const
{
    // A height of -16 at 96 pixels per inch gives 16 * 72 / 96 = 12 points. A positive height
    // gives a negative size.
    return -MulDiv(FDesc.Height, 72, FPixelsPerInch);
}

void TFont::SetSize(int32_t points)
{
    // 10 points at 96 pixels per inch give 13.33, rounded to a height of -13; Size() turns that
    // into 9.75 and rounds it back to 10.
    SetHeight(-MulDiv(points, FPixelsPerInch, 72));
}

void TFont::SetHeight(int32_t height)
{
    if (height == FDesc.Height)
        return;
    FDesc.Height = height;
    Changed();
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == FDesc.Style)
        return;
    FDesc.Style = style;
    Changed();
}

void TFont::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch == FDesc.Pitch)
        return;
    FDesc.Pitch = pitch;
    Changed();
}

HFONT TFont::Handle()
{
    // The pointer stays the same for the life of the font, which owns the object. A changed
    // property reaches that object only through this call.
    FHandle->Desc = FDesc;
    return FHandle.get();
}

// ---- Pen and brush ------------------------------------------------------------

TPen::TPen() : FHandle(std::make_unique<TGdiPen>())
{
}
TPen::~TPen() = default;

void TPen::Assign(const TPen& source)
{
    FColor = source.FColor;
    FWidth = source.FWidth;
    FStyle = source.FStyle;
    Changed();
}

void TPen::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    Changed();
}

void TPen::SetWidth(int32_t width)
{
    if (width == FWidth)
        return;
    FWidth = width;
    Changed();
}

void TPen::SetStyle(TPenStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    Changed();
}

HPEN TPen::Handle()
{
    // Indexed by TPenStyle, so the order must follow that enum: psClear is 5 and finds PS_NULL.
    static constexpr int styles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                     PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    FHandle->Color = ColorToRGB(FColor);
    FHandle->Width = FWidth;
    FHandle->Style = styles[FStyle];
    return FHandle.get();
}

TBrush::TBrush() : FHandle(std::make_unique<TGdiBrush>())
{
}
TBrush::~TBrush() = default;

void TBrush::Assign(const TBrush& source)
{
    FColor = source.FColor;
    FStyle = source.FStyle;
    Changed();
}

void TBrush::SetColor(TColor color)
{
    // The same colour still counts as a change on a clear brush, because it turns the brush solid.
    if (color == FColor && FStyle != bsClear)
        return;
    FColor = color;
    // Giving a clear brush a colour makes it solid, as in the class library.
    FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    Changed();
}

HBRUSH TBrush::Handle()
{
    FHandle->Color = ColorToRGB(FColor);
    FHandle->Style = FStyle == bsClear ? BS_NULL : BS_SOLID;
    return FHandle.get();
}

// ---- Canvas -------------------------------------------------------------------

TCanvas::TCanvas() = default;

TCanvas::~TCanvas()
{
    // The body runs before the members are destroyed, so the DC lets go of the font, pen and brush
    // while they still exist.
    SetHandle(nullptr);
}

void TCanvas::SetHandle(HDC dc)
{
    if (dc == FHandle)
        return;
    // The old DC may already have been deleted by its owner, so it is checked before anything is
    // selected into it.
    if (IsValidDC(FHandle)) {
        // The DC keeps no reference to this canvas's objects.
        SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
        SelectObject(FHandle, GetStockObject(BLACK_PEN));
        SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
    }
    FHandle = dc;
    // The new DC has none of this canvas's objects yet, so the next Require calls must select them
    // whatever the remembered values say.
    FFontValid = FPenValid = FBrushValid = false;
}

HDC TCanvas::RequireHandle()
{
    // The base CreateHandle does nothing, so a plain canvas without a DC ends in the exception
    // below.
    if (!FHandle)
        CreateHandle();
    if (!FHandle)
        throw EInvalidGraphicOperation("Canvas does not allow drawing");
    return FHandle;
}

void TCanvas::RequireFont()
{
    HDC dc = RequireHandle();
    // The text colour belongs to the test, as a change of colour alone must also reach the DC.
    if (FFontValid && FSelFont == FFont.Desc() && FSelFontColor == FFont.Color())
        return;
    SelectObject(dc, FFont.Handle());
    SetTextColor(dc, ColorToRGB(FFont.Color()));
    FSelFont = FFont.Desc();
    FSelFontColor = FFont.Color();
    FFontValid = true;
}

void TCanvas::RequirePen()
{
    HDC dc = RequireHandle();
    if (FPenValid && FSelPenColor == FPen.Color() && FSelPenWidth == FPen.Width() &&
        FSelPenStyle == FPen.Style())
        return;
    SelectObject(dc, FPen.Handle());
    FSelPenColor = FPen.Color();
    FSelPenWidth = FPen.Width();
    FSelPenStyle = FPen.Style();
    FPenValid = true;
}

void TCanvas::RequireBrush()
{
    HDC dc = RequireHandle();
    if (FBrushValid && FSelBrushColor == FBrush.Color() && FSelBrushStyle == FBrush.Style())
        return;
    SelectObject(dc, FBrush.Handle());
    // Text and opaque output take their background from the DC, not from the brush object, so
    // colour and mode are set along with it.
    SetBkColor(dc, ColorToRGB(FBrush.Color()));
    SetBkMode(dc, FBrush.Style() == bsClear ? TRANSPARENT : OPAQUE);
    FSelBrushColor = FBrush.Color();
    FSelBrushStyle = FBrush.Style();
    FBrushValid = true;
}

TPoint TCanvas::PenPos() const
{
    // Asking for the position makes no DC; without one the answer is the origin.
    return FHandle ? FHandle->PenPos : TPoint{};
}

void TCanvas::SetPenPos(TPoint p)
{
    MoveTo(p.X, p.Y);
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text)
{
    RequireFont();
    RequireBrush();
    ::TextOut(FHandle, x, y, text.data(), static_cast<int>(text.size()));
}

void TCanvas::TextRect(const TRect& r, int32_t x, int32_t y, const std::string& text)
{
    RequireFont();
    RequireBrush();
    // ETO_OPAQUE fills the rectangle with the DC's background colour, which RequireBrush has just
    // set to the brush's colour.
    unsigned options = ETO_CLIPPED;
    if (FBrush.Style() != bsClear)
        options |= ETO_OPAQUE;
    ::ExtTextOut(FHandle, x, y, options, &r, text.data(), static_cast<int>(text.size()));
}

TSize TCanvas::TextExtent(const std::string& text)
{
    RequireFont();
    TSize s;
    GetTextExtentPoint(FHandle, text.data(), static_cast<int>(text.size()), s);
    return s;
}

// clang-format off
int32_t TCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }
int32_t TCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }
// clang-format on

void TCanvas::FillRect(const TRect& r)
{
    RequireBrush();
    ::FillRect(FHandle, r, FBrush.Handle());
}

void TCanvas::FillRgn(HRGN rgn)
{
    RequireBrush();
    ::FillRgn(FHandle, rgn, FBrush.Handle());
}

void TCanvas::FrameRect(const TRect& r)
{
    RequireBrush();
    ::FrameRect(FHandle, r, FBrush.Handle());
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    RequirePen();
    RequireBrush();
    ::Rectangle(FHandle, x1, y1, x2, y2);
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    RequirePen();
    RequireBrush();
    ::Ellipse(FHandle, x1, y1, x2, y2);
}

void TCanvas::Polygon(const TPoint* points, int count)
{
    RequirePen();
    RequireBrush();
    ::Polygon(FHandle, points, count);
}

void TCanvas::Polyline(const TPoint* points, int count)
{
    // Open lines have no interior, so the brush is not needed.
    RequirePen();
    ::Polyline(FHandle, points, count);
}

void TCanvas::MoveTo(int32_t x, int32_t y)
{
    MoveToEx(RequireHandle(), x, y, nullptr);
}

void TCanvas::LineTo(int32_t x, int32_t y)
{
    RequirePen();
    ::LineTo(FHandle, x, y);
}

void TCanvas::Draw(int32_t x, int32_t y, TBitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    StretchDraw({x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap);
}

void TCanvas::StretchDraw(const TRect& r, TBitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    HDC dc = RequireHandle();
    // Bits 16 to 23 are the truth table of the raster operation, the high half for pattern bits of
    // 1 and the low half for 0. Equal halves mean the pattern has no effect: SRCCOPY has 0xCC and
    // needs no brush, PATCOPY has 0xF0 and does.
    if (((FCopyMode >> 20) & 0xF) != ((FCopyMode >> 16) & 0xF))
        RequireBrush(); // the operation uses the pattern
    HDC src = bitmap.Canvas().Handle();
    const int w = bitmap.Width(), h = bitmap.Height();
    if (!bitmap.Transparent()) {
        // A monochrome bitmap draws black and white whatever the colours of the DC.
        COLORREF oldText = 0, oldBk = 0;
        if (bitmap.Monochrome()) {
            oldText = SetTextColor(dc, RGB(0, 0, 0));
            oldBk = SetBkColor(dc, RGB(255, 255, 255));
        }
        StretchBlt(dc, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, w, h, FCopyMode);
        // The colours must go back: they were set directly on the DC, so RequireFont and
        // RequireBrush would see no change and would not set them again.
        if (bitmap.Monochrome()) {
            SetTextColor(dc, oldText);
            SetBkColor(dc, oldBk);
        }
        return;
    }
    // The transparent colour left out through a mask: the mask is white where
    // the bitmap has that colour.
    HDC maskDC = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDC, mask);
    // A copy from colour to monochrome turns pixels of the source DC's background colour white and
    // all others black, so the transparent colour becomes that background for one BitBlt.
    COLORREF oldBk = SetBkColor(src, ColorToRGB(bitmap.TransparentColor()));
    BitBlt(maskDC, 0, 0, w, h, src, 0, 0, SRCCOPY);
    SetBkColor(src, oldBk);
    // With black text and white background the monochrome mask reaches the destination as pure
    // black and white.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldDcBk = SetBkColor(dc, RGB(255, 255, 255));
    // Both stretches onto the destination use this mode, so mask and picture are scaled by the
    // same rule.
    int oldMode = SetStretchBltMode(dc, STRETCH_ORSCANS);
    // Destination kept where the mask is white, cleared where the picture shows.
    StretchBlt(dc, r.Left, r.Top, r.Width(), r.Height(), maskDC, 0, 0, w, h, SRCAND);
    // The picture with its transparent pixels black, ORed in.
    HDC picDC = CreateCompatibleDC(nullptr);
    // Made compatible with dc, not picDC: a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with it would lose the colours.
    HBITMAP pic = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldPic = SelectObject(picDC, pic);
    BitBlt(picDC, 0, 0, w, h, src, 0, 0, SRCCOPY);
    SetTextColor(picDC, RGB(0, 0, 0));
    SetBkColor(picDC, RGB(255, 255, 255));
    // Where the mask is white the picture becomes 0; where it is black the picture stays.
    BitBlt(picDC, 0, 0, w, h, maskDC, 0, 0, DSTANDNOTSRC);
    // ORing 0 leaves the kept destination pixels alone, and the cleared ones take the picture's
    // colour.
    StretchBlt(dc, r.Left, r.Top, r.Width(), r.Height(), picDC, 0, 0, w, h, SRCPAINT);
    SetStretchBltMode(dc, oldMode);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldDcBk);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first;
    // the mask below follows the same order.
    SelectObject(picDC, oldPic);
    DeleteObject(pic);
    DeleteDC(picDC);
    SelectObject(maskDC, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDC);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src)
{
    HDC dc = RequireHandle();
    // The brush is selected whatever the copy mode, since the mode may use the pattern.
    RequireBrush();
    StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), source.RequireHandle(), src.Left,
               src.Top, src.Width(), src.Height(), FCopyMode);
}

TRect TCanvas::ClipRect()
{
    TRect r;
    GetClipBox(RequireHandle(), r);
    return r;
}

TColor TCanvas::Pixel(int32_t x, int32_t y)
{
    return TColor(GetPixel(RequireHandle(), x, y));
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color)
{
    ::SetPixel(RequireHandle(), x, y, ColorToRGB(color));
}

// ---- Control canvas -------------------------------------------------------------

TControlCanvas::TControlCanvas(QWidget* widget) : FWidget(widget), FMeasure(CreateMeasureDC())
{
    // Text can be measured from the start, before any paint event.
    SetHandle(FMeasure);
}

TControlCanvas::~TControlCanvas()
{
    // The order matters: painting ends first, then the measuring DC is released from the canvas,
    // and only then is it deleted. The base destructor finds a null handle and has nothing left to
    // do.
    EndPaint();
    SetHandle(nullptr);
    DeleteDC(FMeasure);
}

void TControlCanvas::BeginPaint(const QPaintEvent* event)
{
    if (FPaint)
        throw EInvalidGraphicOperation("Canvas is already painting");
    // If the scope cannot be made and throws, FPaint stays null and the canvas keeps its measuring
    // DC.
    FPaint = std::make_unique<TPaintScope>(FWidget, event);
    SetHandle(FPaint->Handle());
}

void TControlCanvas::EndPaint()
{
    // A call outside painting does nothing, so the destructor can call this at any time.
    if (!FPaint)
        return;
    // Switching first lets SetHandle put the stock objects back into the paint DC while it still
    // exists; resetting first would leave the canvas holding a DC that is gone.
    SetHandle(FMeasure);
    FPaint.reset();
}
