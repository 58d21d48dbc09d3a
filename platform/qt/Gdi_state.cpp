// The state a device context keeps: colours and modes, the mapping between
// logical and device coordinates, the clip region and the device's capabilities.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "Gdi.h"
#include "Gdi_internal.h"

namespace {

// The whole surface in device pixels, which stands in for the clip while HasClip is false.
QRect DeviceBounds(const TDeviceContext& dc)
{
    TSize s = dc.DeviceSize();
    return QRect(0, 0, s.cx, s.cy);
}

} // namespace

// ---- State ----------------------------------------------------------------------

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    if (!dc)
        return CLR_INVALID;
    // The setters hand back the previous value, so a caller can change the state for a while and
    // then restore it.
    return std::exchange(dc->TextColor, color);
}

COLORREF GetTextColor(HDC dc)
{
    return dc ? dc->TextColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->BkColor, color);
}

COLORREF GetBkColor(HDC dc)
{
    return dc ? dc->BkColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode)
{
    // An unknown mode is refused with 0, and the DC keeps the old one.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->BkMode, mode);
}

int GetBkMode(HDC dc)
{
    return dc ? dc->BkMode : 0;
}

unsigned SetTextAlign(HDC dc, unsigned align)
{
    return dc ? std::exchange(dc->TextAlign, align) : 0;
}

unsigned GetTextAlign(HDC dc)
{
    return dc ? dc->TextAlign : 0;
}

int SetStretchBltMode(HDC dc, int mode)
{
    // A range test is enough because the stretch modes are consecutive numbers from BLACKONWHITE
    // to HALFTONE.
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return std::exchange(dc->StretchMode, mode);
}

int GetStretchBltMode(HDC dc)
{
    return dc ? dc->StretchMode : 0;
}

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
    // Changes to the mapping or the clip announce themselves through StateChanged before they
    // touch a field; the colour and mode setters above do not.
    dc->StateChanged();
    dc->MapMode = mode;
    // MM_TEXT means one unit per pixel, so extents left from MM_ANISOTROPIC must go. The origins
    // stay.
    if (mode == MM_TEXT) {
        dc->WindowExt = {1, 1};
        dc->ViewportExt = {1, 1};
    }
    return old;
}

int GetMapMode(HDC dc)
{
    return dc ? dc->MapMode : 0;
}

namespace {

// The mapping extents change only in MM_ANISOTROPIC and are never zero.
template <class T, class Field>
bool SetMapping(HDC dc, Field field, int x, int y, T* old, bool isExtent)
{
    if (!dc)
        return false;
    // The old value is reported even when the change is then ignored or refused.
    if (old)
        *old = dc->*field;
    // In MM_TEXT an extent call changes nothing yet still reports success.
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
    // Points are converted in place; a count of zero or less touches none and still succeeds.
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
    // Extents may be negative, so the mapped corners can swap sides and are sorted again. A QRect
    // made from two points includes the second one, hence the -1: device edges 10 and 20 give
    // pixels 10 to 19. Equal edges give an empty rectangle.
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
    // No region means no clip at all. That differs from an empty region, which sets HasClip and
    // leaves no pixel to draw on.
    if (!rgn) {
        dc->HasClip = false;
        dc->Clip = QRegion();
        return SIMPLEREGION;
    }
    QRect b = DeviceBounds(*dc);
    // The region is taken in device coordinates, without the mapping. QRect::right() is the last
    // pixel inside, so a surface 100 wide gives 99 + 1 = 100 as the exclusive edge. Clip holds its
    // own pixels, so later changes to rgn do not reach it.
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
    // The rectangle is logical here and is mapped first. The first clip is cut to the surface;
    // later calls can only shrink it.
    dc->Clip = dc->HasClip ? dc->Clip.intersected(r) : r.intersected(DeviceBounds(*dc));
    dc->HasClip = true;
    return RegionKind(dc->Clip);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    if (!dc)
        return RGN_ERROR;
    dc->StateChanged();
    // Without a clip the whole surface is the starting point, since there must be something to
    // subtract from.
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
    // The +1 makes the far corner exclusive before the mapping, and sorting the corners again
    // covers negative extents.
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
        // Millimetres are pixels * 25.4 / dpi, scaled by ten to stay in integers: 960 pixels at 96
        // dpi give 960 * 254 / 960 = 254.
        return MulDiv(size.cx, 254, dc->LogPixelsX * 10);
    case VERTSIZE:
        return MulDiv(size.cy, 254, dc->LogPixelsY * 10);
    case NUMCOLORS:
        // Above 8 bits there is no colour table to count, so the answer is -1. The 20 for 8 bits
        // matches NUMRESERVED.
        return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 20 : -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_STRETCHDIB | (bits == 8 ? RC_PALETTE : 0);
    case SIZEPALETTE:
        return bits == 8 ? 256 : 0;
    case NUMRESERVED:
        return bits == 8 ? 20 : 0;
    }
    // An unknown index gives 0, the same answer as a null DC.
    return 0;
}
