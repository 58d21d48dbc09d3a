// Device contexts: memory, painter and measuring DCs, their painter and the
// paint scope of a widget.
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <unordered_set>

#include "Gdi.h"
#include "Gdi_internal.h"
#include "Screen.h"

namespace {

// The live device contexts, as Windows keeps its handle table.
std::unordered_set<const TDeviceContext*>& LiveDCs()
{
    // Being local to the function, the set is built on first use, so a DC created while other
    // files' statics are still being set up finds it ready.
    static std::unordered_set<const TDeviceContext*> live;
    return live;
}

} // namespace

// ---- Device contexts ------------------------------------------------------------

TDeviceContext::TDeviceContext(TKind kind) : FKind(kind), FPending(std::make_unique<TPending>())
{
    // The painter is left stale or unbegun here; only the drawing objects get their defaults.
    // BrushState.Color is copied from the stock brush so that both agree from the start.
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
    // The DC leaves the live set before anything else, so IsValidDC already answers false while
    // the last flush runs.
    LiveDCs().erase(this);
    try {
        // Pending drawing still goes out, but an exception leaving a destructor would end the
        // program, so it is swallowed here.
        Flush();
    } catch (...) {
    }
    // The painter must end before the image it paints on can go away. After that the bitmap is
    // told that no DC holds it.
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
    // The scale stays 1 unless the mode is anisotropic and both window extents are non-zero, which
    // also prevents a division by zero.
    double sx = 1, sy = 1;
    if (MapMode == MM_ANISOTROPIC && WindowExt.cx != 0 && WindowExt.cy != 0) {
        sx = double(ViewportExt.cx) / WindowExt.cx;
        sy = double(ViewportExt.cy) / WindowExt.cy;
    }
    // Qt applies the leftmost factor first: subtract the window origin, scale, then add the
    // viewport origin. With window origin 10 and extent 100, viewport origin 5 and extent 200, x =
    // 20 becomes (20 - 10) * 2 + 5 = 25.
    return QTransform::fromTranslate(-WindowOrg.X, -WindowOrg.Y) * QTransform::fromScale(sx, sy) *
        QTransform::fromTranslate(ViewportOrg.X, ViewportOrg.Y);
}

TPoint TDeviceContext::ToDevice(int32_t x, int32_t y) const
{
    // Same mapping as Transform() but in whole numbers, for callers that need exact device points.
    if (MapMode == MM_ANISOTROPIC && WindowExt.cx != 0 && WindowExt.cy != 0)
        return {MulDiv(x - WindowOrg.X, ViewportExt.cx, WindowExt.cx) + ViewportOrg.X,
                MulDiv(y - WindowOrg.Y, ViewportExt.cy, WindowExt.cy) + ViewportOrg.Y};
    return {x - WindowOrg.X + ViewportOrg.X, y - WindowOrg.Y + ViewportOrg.Y};
}

TPoint TDeviceContext::ToLogical(int32_t x, int32_t y) const
{
    // The inverse divides by the viewport extents, so those are the ones tested here. The example
    // of Transform() runs back as (25 - 5) * 100 / 200 + 10 = 20.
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
    // Without an inverse the bounds can't be worked out, so a huge rectangle is returned and
    // nothing gets cut away. Starting at -(1 << 29) keeps its far edge within int.
    if (!invertible)
        return QRect(-(1 << 29), -(1 << 29), 1 << 30, 1 << 30);
    QRect area = base.mapRect(QRectF(0, 0, size.cx, size.cy)).toAlignedRect();
    // Clip lives in the space between the base transform and the mapping, so it is intersected
    // before the mapping is undone. Painter() sets it in the same space.
    if (HasClip)
        area &= Clip.boundingRect();
    if (area.isEmpty())
        return {};
    const QTransform toLogical = Transform().inverted(&invertible);
    if (!invertible)
        return QRect(-(1 << 29), -(1 << 29), 1 << 30, 1 << 30);
    // One unit is added on each side so that rounding can't lose an edge pixel.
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
        // Reclaim() may change Bitmap and end the painter, so it has to come before both are
        // looked at.
        Reclaim();
        if (!Bitmap || Bitmap->Image.isNull())
            throw EInvalidGraphicOperation("Canvas does not allow drawing");
        if (!FOwnPainter)
            FOwnPainter = std::make_unique<QPainter>();
        if (!FOwnPainter->isActive()) {
            // A painter that has just begun has Qt's default state, so transform, clip and hints
            // must be applied again.
            FOwnPainter->begin(&Bitmap->Image);
            FPainterStale = true;
        }
        p = FOwnPainter.get();
    }
    if (FPainterStale) {
        FPainterStale = false;
        // The clip is set under the base transform alone, because the mapping must not scale it.
        // Qt keeps it in place when the full transform follows.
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
    // The caller gets direct access to the image, so no painter may be active on it. The next
    // Painter() call begins a new one.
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
    // Home is first taken from whichever DC holds it. The painter must end before Bitmap changes,
    // or Painter() would find it active and go on drawing on the old image.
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
    // Set after the flush, so that the flag stays set even if flushing uses the painter.
    FPainterStale = true;
}

HDC CreateCompatibleDC(HDC)
{
    HDC dc = new TDeviceContext(TDeviceContext::dkMemory);
    auto& in = TDeviceContextAccess::Internals(*dc);
    // A new memory DC holds a 1 by 1 monochrome bitmap, as in Windows. The DC's internals own it;
    // Bitmap only points to it.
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
    // The painter is borrowed, and its transform is taken once, here. Later changes to it by the
    // caller are not picked up.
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
    // Only the pointer's value is looked up, so a handle that was already deleted is not
    // dereferenced.
    return dc && LiveDCs().count(dc) != 0;
}

HDC GetDC(HWND)
{
    // Each call creates a measuring DC that the caller must give back through ReleaseDC. Painter()
    // throws for this kind.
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
        // Drawing is limited to the region that the paint event asks for; without an event the DC
        // has no clip of its own.
        FDC->HasClip = true;
        FDC->Clip = event->region();
    }
}

TPaintScope::~TPaintScope()
{
    // Deleting the DC flushes its pending drawing, which needs the widget's painter still active,
    // so the painter ends afterwards.
    DeleteDC(FDC);
    FPainter->end();
}
