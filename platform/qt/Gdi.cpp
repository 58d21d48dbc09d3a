// Geometry, system colours, the stock objects and the GDI objects: their
// creation, selection into a device context and deletion.
#include "Gdi.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Gdi_internal.h"
#include "Screen.h"

// ---- Geometry -------------------------------------------------------------

bool PtInRect(const TRect& r, const TPoint& p)
{
    // Half-open, so adjoining rectangles share no point: of 0..10 and 10..20, x = 10 belongs to
    // the second alone.
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

bool IsRectEmpty(const TRect& r)
{
    // Reversed edges count as empty too, which IntersectRect depends on.
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

bool IntersectRect(TRect& dst, const TRect& a, const TRect& b)
{
    // Spans 0..10 and 5..20 give 5..10, while 0..5 and 8..20 give the reversed 8..5 that the test
    // below catches. Working in a local lets dst be the same rectangle as a or b.
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (IsRectEmpty(r)) {
        dst = TRect{};
        return false;
    }
    dst = r;
    return true;
}

void OffsetRect(TRect& r, int32_t dx, int32_t dy)
{
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}

void InflateRect(TRect& r, int32_t dx, int32_t dy)
{
    // Each side moves, so the width changes by twice dx. Negative amounts shrink and can reverse
    // the edges: width 4 with dx = -3 becomes -2, an empty rectangle.
    r.Left -= dx;
    r.Right += dx;
    r.Top -= dy;
    r.Bottom += dy;
}

// ---- System colours -----------------------------------------------------------

COLORREF GetSysColor(int index)
{
    // The default scheme of Windows 3.1.
    static constexpr std::array<COLORREF, COLOR_MAX + 1> table = {
        RGB(192, 192, 192), // scroll bar
        RGB(192, 192, 192), // desktop
        RGB(0, 0, 128),     // active caption
        RGB(255, 255, 255), // inactive caption
        RGB(255, 255, 255), // menu
        RGB(255, 255, 255), // window
        RGB(0, 0, 0),       // window frame
        RGB(0, 0, 0),       // menu text
        RGB(0, 0, 0),       // window text
        RGB(255, 255, 255), // caption text
        RGB(192, 192, 192), // active border
        RGB(192, 192, 192), // inactive border
        RGB(255, 255, 232), // application workspace
        RGB(0, 0, 128),     // highlight
        RGB(255, 255, 255), // highlight text
        RGB(192, 192, 192), // button face
        RGB(128, 128, 128), // button shadow
        RGB(128, 128, 128), // grey text
        RGB(0, 0, 0),       // button text
        RGB(0, 0, 0),       // inactive caption text
        RGB(255, 255, 255), // button highlight
    };
    if (index < 0 || index > COLOR_MAX)
        return RGB(0, 0, 0);
    // The table's rows follow the COLOR_ constants, so 15, COLOR_BTNFACE, finds (192, 192, 192). A
    // row moved or left out would give wrong colours for the indices behind it.
    return table[static_cast<size_t>(index)];
}

// ---- Helpers ------------------------------------------------------------------

QImage NewImage(int width, int height, QRgb fill)
{
    QImage img(width, height, QImage::Format_RGB32);
    // A null image means that Qt could not create it; it goes back as it is, and callers must test
    // for it.
    if (img.isNull())
        return img;
    img.fill(fill);
    return img;
}

const QImage& SourcePixels(HBITMAP bitmap)
{
    // The DC that holds the bitmap may still have a painter open on the image, so that is ended
    // before the pixels are handed out. The result refers into the bitmap and lasts no longer than
    // it does.
    if (bitmap->SelectedInto)
        bitmap->SelectedInto->EndPainter();
    return bitmap->Image;
}

void ForceDeselect(HBITMAP bitmap)
{
    if (!bitmap || !bitmap->SelectedInto)
        return;
    HDC dc = bitmap->SelectedInto;
    // The painter must end while its image is still the DC's target. The DC then falls back on its
    // own default bitmap, so it is not left without one, and both directions of the link, Bitmap
    // and SelectedInto, are updated together.
    dc->EndPainter();
    dc->Bitmap = TDeviceContextAccess::Internals(*dc).DefaultBitmap.get();
    dc->Bitmap->SelectedInto = dc;
    bitmap->SelectedInto = nullptr;
    dc->StateChanged();
}

// ---- Stock objects ------------------------------------------------------------

TGdiBrush* StockBrush(int index)
{
    // Indexed by the stock constants themselves, which skip 3; that slot exists only to keep the
    // numbering, and GetStockObject refuses it. The index is not checked here.
    static TGdiBrush brushes[6];
    static bool init = false;
    if (!init) {
        init = true;
        const COLORREF colors[6] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                    RGB(64, 64, 64),    RGB(0, 0, 0),       RGB(0, 0, 0)};
        for (int i = 0; i < 6; ++i) {
            brushes[i].Stock = true;
            brushes[i].Color = colors[i];
        }
        brushes[NULL_BRUSH].Style = BS_NULL;
    }
    return &brushes[index];
}

TGdiPen* StockPen(int index)
{
    static TGdiPen pens[3];
    static bool init = false;
    if (!init) {
        init = true;
        for (auto& p : pens)
            p.Stock = true;
        pens[0].Color = RGB(255, 255, 255);
        pens[2].Style = PS_NULL;
    }
    // WHITE_PEN is 6, so BLACK_PEN, 7, lands on pens[1], which keeps the default of a solid black
    // pen.
    return &pens[index - WHITE_PEN];
}

TGdiFont* StockFont()
{
    static TGdiFont font;
    font.Stock = true;
    return &font;
}

TGdiPalette* StockPalette()
{
    static TGdiPalette pal;
    // Entries doubles as the mark that the palette has been filled.
    if (pal.Entries.empty()) {
        pal.Stock = true;
        pal.Entries.resize(20);
        PALETTEENTRY sys[256];
        GetSystemPaletteEntries(nullptr, 0, 256, sys);
        for (int i = 0; i < 10; ++i) {
            pal.Entries[i] = sys[i];
            // The static colours sit at both ends of the 256 system entries; here the gap is
            // closed, so 246 becomes entry 10 and 255 becomes entry 19.
            pal.Entries[10 + i] = sys[246 + i];
        }
    }
    return &pal;
}

// ---- Objects --------------------------------------------------------------------

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    // The product is taken in 64 bits so that it cannot overflow. The limit is 2^28 pixels, 1 GiB
    // at four bytes each; 16384 x 16384 just passes.
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28))
        return nullptr;
    auto bmp = std::make_unique<TGdiBitmap>();
    bmp->Image = NewImage(width, height, 0xFF000000u);
    if (bmp->Image.isNull())
        return nullptr;
    // Only a memory DC can pass on monochrome, and what counts is the bitmap selected at this
    // moment. Select a colour bitmap first to get a colour one.
    bool mono = dc && dc->Kind() == TDeviceContext::dkMemory && dc->Bitmap && dc->Bitmap->Monochrome;
    bmp->Monochrome = mono;
    bmp->BitsPixel = mono ? 1 : static_cast<uint16_t>(dc ? dc->BitsPixel() : Screen.ColorDepth());
    // The caller owns the result and frees it with DeleteObject; until here the unique_ptr frees
    // it on an early return.
    return bmp.release();
}

HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28))
        return nullptr;
    auto bmp = std::make_unique<TGdiBitmap>();
    bmp->Image = NewImage(width, height, 0xFF000000u);
    if (bmp->Image.isNull())
        return nullptr;
    if (planes * bitsPerPixel == 1) {
        bmp->Monochrome = true;
        bmp->BitsPixel = 1;
        if (bits) {
            const uint8_t* b = static_cast<const uint8_t*>(bits);
            // Rows are padded to 16-bit words: 17 pixels take 4 bytes, not 3.
            const int rowBytes = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(bmp->Image.scanLine(y));
                // The leftmost pixel is the highest bit of its byte: x = 10 tests 0x20 in byte 1
                // of the row.
                for (int x = 0; x < width; ++x)
                    row[x] = (b[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
            }
        }
    } else {
        bmp->BitsPixel = static_cast<uint16_t>(Screen.ColorDepth());
    }
    return bmp.release();
}

HBITMAP CreateBitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    auto bmp = std::make_unique<TGdiBitmap>();
    // An image already in this format is shared by Qt until one side writes, so later drawing on
    // the bitmap leaves the caller's image unchanged.
    bmp->Image = image.convertToFormat(QImage::Format_RGB32);
    bmp->BitsPixel = static_cast<uint16_t>(Screen.ColorDepth());
    return bmp.release();
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new TGdiBrush;
    b->Color = color;
    return b;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto* p = new TGdiPen;
    p->Style = style;
    p->Width = width;
    p->Color = color;
    return p;
}

HFONT CreateFontIndirect(const TFontDesc& desc)
{
    auto* f = new TGdiFont;
    f->Desc = desc;
    return f;
}

HGDIOBJ GetStockObject(int index)
{
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH && index != 3)
        return StockBrush(index);
    if (index >= WHITE_PEN && index <= NULL_PEN)
        return StockPen(index);
    if (index == SYSTEM_FONT)
        return StockFont();
    return nullptr;
}

namespace {

// What a device context copies from a drawing object when it is selected.
void CopyState(TGdiBrush& state, const TGdiBrush& brush)
{
    // Copied field by field because TGdiObject forbids assignment; Stock stays behind, as it
    // concerns the object's lifetime and not how it draws.
    state.Color = brush.Color;
    state.Style = brush.Style;
}

void CopyState(TGdiPen& state, const TGdiPen& pen)
{
    state.Color = pen.Color;
    state.Style = pen.Style;
    state.Width = pen.Width;
}

void CopyState(TFontDesc& state, const TGdiFont& font)
{
    state = font.Desc;
}

// Puts the object into the DC's slot and its state into the DC; answers the object it replaces.
template <class T, class TState>
HGDIOBJ SelectInto(T*& slot, TState& state, HGDIOBJ obj)
{
    // The cast is unchecked: SelectObject has matched obj->Kind to the slot before it calls this.
    // CopyState is picked by overload from the types of state and object.
    T* old = std::exchange(slot, static_cast<T*>(obj));
    CopyState(state, *slot);
    return old;
}

} // namespace

// The object's own kind decides which slot it goes to. Brushes, pens and fonts can serve several
// DCs at once, but a bitmap has a single holder, recorded in SelectedInto.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj)
{
    if (!dc || !obj)
        return nullptr;
    switch (obj->Kind) {
    case TGdiKind::Bitmap: {
        auto* bmp = static_cast<HBITMAP>(obj);
        if (dc->Kind() != TDeviceContext::dkMemory)
            return nullptr;
        if (bmp->SelectedInto && bmp->SelectedInto != dc) {
            // A bitmap held by another DC is refused, unless that DC is the bitmap's own canvas.
            if (bmp->SelectedInto->Home != bmp)
                return nullptr;
            ForceDeselect(bmp); // a bitmap's canvas lends its bitmap
        }
        // Both calls come before the switch, so that unfinished drawing ends on the old bitmap and
        // not on the new one.
        dc->Flush();
        dc->EndPainter();
        HBITMAP old = dc->Bitmap;
        // Cleared before the new link is set: when the bitmap selected is the one already there,
        // the reverse order would leave it marked as free.
        if (old)
            old->SelectedInto = nullptr;
        dc->Bitmap = bmp;
        bmp->SelectedInto = dc;
        dc->StateChanged();
        return old;
    }
    case TGdiKind::Brush:
        return SelectInto(dc->Brush, dc->BrushState, obj);
    case TGdiKind::Pen:
        return SelectInto(dc->Pen, dc->PenState, obj);
    case TGdiKind::Font:
        return SelectInto(dc->Font, dc->FontState, obj);
    case TGdiKind::Palette:
        return SelectPalette(dc, static_cast<HPALETTE>(obj), false);
    case TGdiKind::Region:
        SelectClipRgn(dc, static_cast<HRGN>(obj));
        return obj;
    }
    return nullptr;
}

bool DeleteObject(HGDIOBJ obj)
{
    if (!obj || obj->Stock)
        return false;
    // Freeing it now would leave the DC's Bitmap pointing at deleted memory; select another bitmap
    // into the DC first.
    if (obj->Kind == TGdiKind::Bitmap && static_cast<HBITMAP>(obj)->SelectedInto)
        return false;
    delete obj;
    return true;
}

bool GetObject(HBITMAP bitmap, BITMAP& info)
{
    if (!bitmap)
        return false;
    info = BITMAP{};
    info.bmWidth = bitmap->Image.width();
    info.bmHeight = bitmap->Image.height();
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<uint8_t>(bitmap->Monochrome ? 1 : bitmap->BitsPixel);
    // Computed from the reported depth, not from the 32-bit pixels actually stored: 5 pixels at 24
    // bits need 15 bytes and are rounded up to 16.
    info.bmWidthBytes = ((info.bmWidth * info.bmBitsPixel + 15) / 16) * 2;
    return true;
}
