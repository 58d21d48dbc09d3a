#include "Gdi.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_set>

#include "Gdi_internal.h"
#include "Screen.h"

// ---- Geometry -------------------------------------------------------------

bool PtInRect(const TRect& r, const TPoint& p)
{
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

bool IsRectEmpty(const TRect& r)
{
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

bool IntersectRect(TRect& dst, const TRect& a, const TRect& b)
{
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
        RGB(192, 192, 192),  // scroll bar
        RGB(192, 192, 192),  // desktop
        RGB(0, 0, 128),      // active caption
        RGB(255, 255, 255),  // inactive caption
        RGB(255, 255, 255),  // menu
        RGB(255, 255, 255),  // window
        RGB(0, 0, 0),        // window frame
        RGB(0, 0, 0),        // menu text
        RGB(0, 0, 0),        // window text
        RGB(255, 255, 255),  // caption text
        RGB(192, 192, 192),  // active border
        RGB(192, 192, 192),  // inactive border
        RGB(255, 255, 232),  // application workspace
        RGB(0, 0, 128),      // highlight
        RGB(255, 255, 255),  // highlight text
        RGB(192, 192, 192),  // button face
        RGB(128, 128, 128),  // button shadow
        RGB(128, 128, 128),  // grey text
        RGB(0, 0, 0),        // button text
        RGB(0, 0, 0),        // inactive caption text
        RGB(255, 255, 255),  // button highlight
    };
    if (index < 0 || index > COLOR_MAX)
        return RGB(0, 0, 0);
    return table[static_cast<size_t>(index)];
}

// ---- Helpers ------------------------------------------------------------------

QImage NewImage(int width, int height, QRgb fill)
{
    QImage img(width, height, QImage::Format_RGB32);
    if (img.isNull())
        return img;
    img.fill(fill);
    return img;
}

const QImage& SourcePixels(HBITMAP bitmap)
{
    if (bitmap->SelectedInto)
        bitmap->SelectedInto->EndPainter();
    return bitmap->Image;
}

void ForceDeselect(HBITMAP bitmap)
{
    if (!bitmap || !bitmap->SelectedInto)
        return;
    HDC dc = bitmap->SelectedInto;
    dc->EndPainter();
    dc->Bitmap = TDeviceContextAccess::Internals(*dc).DefaultBitmap.get();
    dc->Bitmap->SelectedInto = dc;
    bitmap->SelectedInto = nullptr;
    dc->StateChanged();
}

namespace {

TGdiBrush* StockBrush(int index)
{
    static TGdiBrush brushes[6];
    static bool init = false;
    if (!init) {
        init = true;
        const COLORREF colors[6] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                    RGB(64, 64, 64), RGB(0, 0, 0), RGB(0, 0, 0)};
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
    if (pal.Entries.empty()) {
        pal.Stock = true;
        pal.Entries.resize(20);
        PALETTEENTRY sys[256];
        GetSystemPaletteEntries(nullptr, 0, 256, sys);
        for (int i = 0; i < 10; ++i) {
            pal.Entries[i] = sys[i];
            pal.Entries[10 + i] = sys[246 + i];
        }
    }
    return &pal;
}

// The live device contexts, as Windows keeps its handle table.
std::unordered_set<const TDeviceContext*>& LiveDCs()
{
    static std::unordered_set<const TDeviceContext*> live;
    return live;
}

QRect DeviceBounds(const TDeviceContext& dc)
{
    TSize s = dc.DeviceSize();
    return QRect(0, 0, s.cx, s.cy);
}

} // namespace

// ---- Device contexts ------------------------------------------------------------

TDeviceContext::TDeviceContext(TKind kind) : FKind(kind), FPending(std::make_unique<TPending>())
{
    Brush = StockBrush(WHITE_BRUSH);
    Pen = StockPen(BLACK_PEN);
    Font = StockFont();
    Palette = StockPalette();
    BrushState.Color = Brush->Color;
    FDeviceBits = Screen.ColorDepth();
    LiveDCs().insert(this);
}

TDeviceContext::~TDeviceContext()
{
    LiveDCs().erase(this);
    try {
        Flush();
    } catch (...) {
    }
    EndPainter();
    if (Bitmap)
        Bitmap->SelectedInto = nullptr;
}

int TDeviceContext::BitsPixel() const
{
    return FDeviceBits;
}

QTransform TDeviceContext::Transform() const
{
    double sx = 1, sy = 1;
    if (MapMode == MM_ANISOTROPIC && WindowExt.cx != 0 && WindowExt.cy != 0) {
        sx = double(ViewportExt.cx) / WindowExt.cx;
        sy = double(ViewportExt.cy) / WindowExt.cy;
    }
    return QTransform::fromTranslate(-WindowOrg.X, -WindowOrg.Y) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(ViewportOrg.X, ViewportOrg.Y);
}

TPoint TDeviceContext::ToDevice(int32_t x, int32_t y) const
{
    if (MapMode == MM_ANISOTROPIC && WindowExt.cx != 0 && WindowExt.cy != 0)
        return {MulDiv(x - WindowOrg.X, ViewportExt.cx, WindowExt.cx) + ViewportOrg.X,
                MulDiv(y - WindowOrg.Y, ViewportExt.cy, WindowExt.cy) + ViewportOrg.Y};
    return {x - WindowOrg.X + ViewportOrg.X, y - WindowOrg.Y + ViewportOrg.Y};
}

TPoint TDeviceContext::ToLogical(int32_t x, int32_t y) const
{
    if (MapMode == MM_ANISOTROPIC && ViewportExt.cx != 0 && ViewportExt.cy != 0)
        return {MulDiv(x - ViewportOrg.X, WindowExt.cx, ViewportExt.cx) + WindowOrg.X,
                MulDiv(y - ViewportOrg.Y, WindowExt.cy, ViewportExt.cy) + WindowOrg.Y};
    return {x - ViewportOrg.X + WindowOrg.X, y - ViewportOrg.Y + WindowOrg.Y};
}

TSize TDeviceContext::DeviceSize() const
{
    switch (FKind) {
    case dkMemory:
        return Bitmap ? TSize{Bitmap->Image.width(), Bitmap->Image.height()} : TSize{};
    case dkPainter:
        if (FExternalPainter && FExternalPainter->device())
            return {FExternalPainter->device()->width(), FExternalPainter->device()->height()};
        return {};
    case dkMeasure:
        break;
    }
    return {Screen.Width(), Screen.Height()};
}

QRect TDeviceContext::LogicalBounds() const
{
    const TSize size = DeviceSize();
    bool invertible = false;
    const QTransform base = FBaseTransform.inverted(&invertible);
    if (!invertible)
        return QRect(-(1 << 29), -(1 << 29), 1 << 30, 1 << 30);
    QRect area = base.mapRect(QRectF(0, 0, size.cx, size.cy)).toAlignedRect();
    if (HasClip)
        area &= Clip.boundingRect();
    if (area.isEmpty())
        return {};
    const QTransform toLogical = Transform().inverted(&invertible);
    if (!invertible)
        return QRect(-(1 << 29), -(1 << 29), 1 << 30, 1 << 30);
    return toLogical.mapRect(QRectF(area)).toAlignedRect().adjusted(-1, -1, 1, 1);
}

QPainter& TDeviceContext::Painter()
{
    if (FKind == dkMeasure)
        throw EInvalidGraphicOperation("Canvas does not allow drawing");
    QPainter* p = nullptr;
    if (FKind == dkPainter) {
        if (!FExternalPainter || !FExternalPainter->isActive())
            throw EInvalidGraphicOperation("Canvas does not allow drawing");
        p = FExternalPainter;
    } else {
        Reclaim();
        if (!Bitmap || Bitmap->Image.isNull())
            throw EInvalidGraphicOperation("Canvas does not allow drawing");
        if (!FOwnPainter)
            FOwnPainter = std::make_unique<QPainter>();
        if (!FOwnPainter->isActive()) {
            FOwnPainter->begin(&Bitmap->Image);
            FPainterStale = true;
        }
        p = FOwnPainter.get();
    }
    if (FPainterStale) {
        FPainterStale = false;
        p->setTransform(FBaseTransform);
        if (HasClip)
            p->setClipRegion(Clip);
        else
            p->setClipping(false);
        p->setTransform(Transform() * FBaseTransform);
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    return *p;
}

QImage* TDeviceContext::Pixels()
{
    if (FKind != dkMemory)
        return nullptr;
    Reclaim();
    if (!Bitmap)
        return nullptr;
    EndPainter();
    return &Bitmap->Image;
}

void TDeviceContext::EndPainter()
{
    if (FOwnPainter && FOwnPainter->isActive())
        FOwnPainter->end();
    FPainterStale = true;
}

void TDeviceContext::Reclaim()
{
    if (!Home || Bitmap == Home)
        return;
    ForceDeselect(Home);
    EndPainter();
    if (Bitmap)
        Bitmap->SelectedInto = nullptr;
    Bitmap = Home;
    Home->SelectedInto = this;
    FPainterStale = true;
}

void TDeviceContext::StateChanged()
{
    Flush();
    FPainterStale = true;
}

HDC CreateCompatibleDC(HDC)
{
    HDC dc = new TDeviceContext(TDeviceContext::dkMemory);
    auto& in = TDeviceContextAccess::Internals(*dc);
    in.DefaultBitmap = std::make_unique<TGdiBitmap>();
    in.DefaultBitmap->Image = NewImage(1, 1, 0xFF000000u);
    in.DefaultBitmap->Monochrome = true;
    in.DefaultBitmap->BitsPixel = 1;
    in.DefaultBitmap->SelectedInto = dc;
    dc->Bitmap = in.DefaultBitmap.get();
    return dc;
}

HDC CreatePainterDC(QPainter* painter, int logPixelsX, int logPixelsY, int bitsPixel)
{
    HDC dc = new TDeviceContext(TDeviceContext::dkPainter);
    dc->FExternalPainter = painter;
    dc->FBaseTransform = painter ? painter->transform() : QTransform();
    dc->LogPixelsX = logPixelsX;
    dc->LogPixelsY = logPixelsY;
    if (bitsPixel > 0)
        dc->FDeviceBits = bitsPixel;
    return dc;
}

HDC CreateMeasureDC()
{
    return new TDeviceContext(TDeviceContext::dkMeasure);
}

bool DeleteDC(HDC dc)
{
    if (!dc)
        return false;
    delete dc;
    return true;
}

bool IsValidDC(HDC dc)
{
    return dc && LiveDCs().count(dc) != 0;
}

HDC GetDC(HWND)
{
    return CreateMeasureDC();
}

int ReleaseDC(HWND, HDC dc)
{
    return DeleteDC(dc) ? 1 : 0;
}

TPaintScope::TPaintScope(QWidget* widget, const QPaintEvent* event)
    : FPainter(std::make_unique<QPainter>(widget))
{
    FDC = CreatePainterDC(FPainter.get());
    if (event) {
        FDC->HasClip = true;
        FDC->Clip = event->region();
    }
}

TPaintScope::~TPaintScope()
{
    DeleteDC(FDC);
    FPainter->end();
}

// ---- Objects --------------------------------------------------------------------

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28))
        return nullptr;
    auto bmp = std::make_unique<TGdiBitmap>();
    bmp->Image = NewImage(width, height, 0xFF000000u);
    if (bmp->Image.isNull())
        return nullptr;
    bool mono = dc && dc->Kind() == TDeviceContext::dkMemory && dc->Bitmap && dc->Bitmap->Monochrome;
    bmp->Monochrome = mono;
    bmp->BitsPixel = mono ? 1 : static_cast<uint16_t>(dc ? dc->BitsPixel() : Screen.ColorDepth());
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
            const int rowBytes = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(bmp->Image.scanLine(y));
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
            if (bmp->SelectedInto->Home != bmp)
                return nullptr;
            ForceDeselect(bmp);  // a bitmap's canvas lends its bitmap
        }
        dc->Flush();
        dc->EndPainter();
        HBITMAP old = dc->Bitmap;
        if (old)
            old->SelectedInto = nullptr;
        dc->Bitmap = bmp;
        bmp->SelectedInto = dc;
        dc->StateChanged();
        return old;
    }
    case TGdiKind::Brush: {
        HBRUSH old = dc->Brush;
        dc->Brush = static_cast<HBRUSH>(obj);
        dc->BrushState.Color = dc->Brush->Color;
        dc->BrushState.Style = dc->Brush->Style;
        return old;
    }
    case TGdiKind::Pen: {
        HPEN old = dc->Pen;
        dc->Pen = static_cast<HPEN>(obj);
        dc->PenState.Color = dc->Pen->Color;
        dc->PenState.Style = dc->Pen->Style;
        dc->PenState.Width = dc->Pen->Width;
        return old;
    }
    case TGdiKind::Font: {
        HFONT old = dc->Font;
        dc->Font = static_cast<HFONT>(obj);
        dc->FontState = dc->Font->Desc;
        return old;
    }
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
    info.bmWidthBytes = ((info.bmWidth * info.bmBitsPixel + 15) / 16) * 2;
    return true;
}

// ---- State ----------------------------------------------------------------------

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->TextColor, color);
}

COLORREF GetTextColor(HDC dc) { return dc ? dc->TextColor : CLR_INVALID; }

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->BkColor, color);
}

COLORREF GetBkColor(HDC dc) { return dc ? dc->BkColor : CLR_INVALID; }

int SetBkMode(HDC dc, int mode)
{
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->BkMode, mode);
}

int GetBkMode(HDC dc) { return dc ? dc->BkMode : 0; }

unsigned SetTextAlign(HDC dc, unsigned align)
{
    return dc ? std::exchange(dc->TextAlign, align) : 0;
}

unsigned GetTextAlign(HDC dc) { return dc ? dc->TextAlign : 0; }

int SetStretchBltMode(HDC dc, int mode)
{
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return std::exchange(dc->StretchMode, mode);
}

int GetStretchBltMode(HDC dc) { return dc ? dc->StretchMode : 0; }

int SetPolyFillMode(HDC dc, int mode)
{
    if (!dc || (mode != ALTERNATE && mode != WINDING))
        return 0;
    return std::exchange(dc->PolyFillMode, mode);
}

int SetMapMode(HDC dc, int mode)
{
    if (!dc || (mode != MM_TEXT && mode != MM_ANISOTROPIC))
        return 0;
    int old = dc->MapMode;
    dc->StateChanged();
    dc->MapMode = mode;
    if (mode == MM_TEXT) {
        dc->WindowExt = {1, 1};
        dc->ViewportExt = {1, 1};
    }
    return old;
}

int GetMapMode(HDC dc) { return dc ? dc->MapMode : 0; }

namespace {

// The mapping extents change only in MM_ANISOTROPIC and are never zero.
template <class T, class Field>
bool SetMapping(HDC dc, Field field, int x, int y, T* old, bool isExtent)
{
    if (!dc)
        return false;
    if (old)
        *old = dc->*field;
    if (isExtent && dc->MapMode != MM_ANISOTROPIC)
        return true;
    if (isExtent && (x == 0 || y == 0))
        return false;
    dc->StateChanged();
    dc->*field = {x, y};
    return true;
}

} // namespace

bool SetWindowExtEx(HDC dc, int x, int y, TSize* old)
{
    return SetMapping(dc, &std::remove_pointer_t<HDC>::WindowExt, x, y, old, true);
}

bool SetViewportExtEx(HDC dc, int x, int y, TSize* old)
{
    return SetMapping(dc, &std::remove_pointer_t<HDC>::ViewportExt, x, y, old, true);
}

bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* old)
{
    return SetMapping(dc, &std::remove_pointer_t<HDC>::WindowOrg, x, y, old, false);
}

bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old)
{
    return SetMapping(dc, &std::remove_pointer_t<HDC>::ViewportOrg, x, y, old, false);
}

bool LPtoDP(HDC dc, TPoint* points, int count)
{
    if (!dc)
        return false;
    for (int i = 0; i < count; ++i)
        points[i] = dc->ToDevice(points[i].X, points[i].Y);
    return true;
}

bool DPtoLP(HDC dc, TPoint* points, int count)
{
    if (!dc)
        return false;
    for (int i = 0; i < count; ++i)
        points[i] = dc->ToLogical(points[i].X, points[i].Y);
    return true;
}

namespace {

QRect DeviceRectOf(HDC dc, int left, int top, int right, int bottom)
{
    TPoint a = dc->ToDevice(left, top);
    TPoint b = dc->ToDevice(right, bottom);
    return QRect(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)),
                 QPoint(std::max(a.X, b.X) - 1, std::max(a.Y, b.Y) - 1));
}

int RegionKind(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

int SelectClipRgn(HDC dc, HRGN rgn)
{
    if (!dc)
        return RGN_ERROR;
    dc->StateChanged();
    if (!rgn) {
        dc->HasClip = false;
        dc->Clip = QRegion();
        return SIMPLEREGION;
    }
    QRect b = DeviceBounds(*dc);
    dc->Clip = rgn->ToQRegion({b.left(), b.top(), b.right() + 1, b.bottom() + 1});
    dc->HasClip = true;
    return RegionKind(dc->Clip);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    if (!dc)
        return RGN_ERROR;
    dc->StateChanged();
    QRegion r(DeviceRectOf(dc, left, top, right, bottom));
    dc->Clip = dc->HasClip ? dc->Clip.intersected(r) : r.intersected(DeviceBounds(*dc));
    dc->HasClip = true;
    return RegionKind(dc->Clip);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    if (!dc)
        return RGN_ERROR;
    dc->StateChanged();
    QRegion base = dc->HasClip ? dc->Clip : QRegion(DeviceBounds(*dc));
    dc->Clip = base.subtracted(QRegion(DeviceRectOf(dc, left, top, right, bottom)));
    dc->HasClip = true;
    return RegionKind(dc->Clip);
}

int GetClipBox(HDC dc, TRect& r)
{
    if (!dc)
        return RGN_ERROR;
    QRect b = dc->HasClip ? dc->Clip.boundingRect() : DeviceBounds(*dc);
    if (b.isEmpty()) {
        r = TRect{};
        return NULLREGION;
    }
    TPoint a = dc->ToLogical(b.left(), b.top());
    TPoint c = dc->ToLogical(b.right() + 1, b.bottom() + 1);
    r = {std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y)};
    return dc->HasClip ? RegionKind(dc->Clip) : SIMPLEREGION;
}

int GetDeviceCaps(HDC dc, int index)
{
    if (!dc)
        return 0;
    const int bits = dc->BitsPixel();
    const TSize size = dc->DeviceSize();
    switch (index) {
    case BITSPIXEL:
        return bits;
    case PLANES:
        return 1;
    case LOGPIXELSX:
        return dc->LogPixelsX;
    case LOGPIXELSY:
        return dc->LogPixelsY;
    case HORZRES:
        return size.cx;
    case VERTRES:
        return size.cy;
    case HORZSIZE:
        return MulDiv(size.cx, 254, dc->LogPixelsX * 10);
    case VERTSIZE:
        return MulDiv(size.cy, 254, dc->LogPixelsY * 10);
    case NUMCOLORS:
        return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 20 : -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_STRETCHDIB | (bits == 8 ? RC_PALETTE : 0);
    case SIZEPALETTE:
        return bits == 8 ? 256 : 0;
    case NUMRESERVED:
        return bits == 8 ? 20 : 0;
    }
    return 0;
}

// ---- Palettes -------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE& palette)
{
    if (palette.palNumEntries == 0 || palette.palNumEntries > 256)
        return nullptr;
    auto* pal = new TGdiPalette;
    pal->Entries.assign(palette.palPalEntry, palette.palPalEntry + palette.palNumEntries);
    return pal;
}

HPALETTE CreatePaletteFromImage(const QImage& image)
{
    const QList<QRgb> table = image.colorTable();
    if (table.isEmpty() || table.size() > 256)
        return nullptr;
    LOGPALETTE lp;
    lp.palNumEntries = static_cast<uint16_t>(table.size());
    for (qsizetype i = 0; i < table.size(); ++i)
        lp.palPalEntry[i] = {uint8_t(qRed(table[i])), uint8_t(qGreen(table[i])), uint8_t(qBlue(table[i])), 0};
    return CreatePalette(lp);
}

unsigned GetPaletteEntries(HPALETTE pal, unsigned start, unsigned count, PALETTEENTRY* entries)
{
    if (!pal || start >= pal->Entries.size())
        return 0;
    unsigned n = std::min<unsigned>(count, static_cast<unsigned>(pal->Entries.size()) - start);
    if (entries)
        std::copy_n(pal->Entries.begin() + start, n, entries);
    return n;
}

unsigned GetSystemPaletteEntries(HDC, unsigned start, unsigned count, PALETTEENTRY* entries)
{
    static constexpr uint8_t low[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                           {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                           {192, 220, 192}, {166, 202, 240}};
    static constexpr uint8_t high[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128},
                                            {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                            {0, 0, 255},     {255, 0, 255},   {0, 255, 255},
                                            {255, 255, 255}};
    if (start >= 256 || !entries)
        return 0;
    unsigned n = std::min(count, 256u - start);
    for (unsigned i = 0; i < n; ++i) {
        unsigned k = start + i;
        PALETTEENTRY e;
        if (k < 10)
            e = {low[k][0], low[k][1], low[k][2], 0};
        else if (k >= 246)
            e = {high[k - 246][0], high[k - 246][1], high[k - 246][2], 0};
        entries[i] = e;
    }
    return n;
}

HPALETTE SelectPalette(HDC dc, HPALETTE pal, bool)
{
    if (!dc || !pal)
        return nullptr;
    return std::exchange(dc->Palette, pal);
}

unsigned RealizePalette(HDC dc)
{
    if (!dc || !dc->Palette || dc->BitsPixel() != 8)
        return 0;
    return static_cast<unsigned>(dc->Palette->Entries.size());
}

COLORREF ResolveColor(HDC dc, COLORREF color)
{
    if (color & 0x80000000u)
        return GetSysColor(int(color & 0xFF));
    if ((color >> 24) == 0x01) {
        HPALETTE pal = dc && dc->Palette ? dc->Palette : StockPalette();
        unsigned i = color & 0xFFFF;
        if (i >= pal->Entries.size())
            i = 0;
        const PALETTEENTRY& e = pal->Entries[i];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return color & RgbMask;
}
