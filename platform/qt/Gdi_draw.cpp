// Lines, shapes, pixels and text on a device context.
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>

#include "Gdi.h"
#include "Gdi_internal.h"

namespace {

// Draws lines, shapes, single pixels and text on a device context, mostly through its QPainter.
// Begin hands out that painter after flushing a waiting raster layer, so new drawing lands on top
// of earlier raster operations. Line plots the segments for LineTo, Polyline and Polygon, while
// the filled shapes use brush colours passed through ResolveColor. MoveToEx, LineTo and, with
// TA_UPDATECP, ExtTextOut share the current position in PenPos.
QPainter& Begin(HDC dc)
{
    // A null DC throws here, so LineTo or Rectangle raise an exception where GetPixel and MoveToEx
    // return a failure value.
    if (!dc)
        throw EInvalidGraphicOperation("Canvas does not allow drawing");
    dc->Flush();
    return dc->Painter();
}

// clang-format off
bool HasPen(HDC dc) { return dc->PenState.Style != PS_NULL; }
bool HasBrush(HDC dc) { return dc->BrushState.Style != BS_NULL; }
QColor PenColor(HDC dc) { return ToQt(ResolveColor(dc, dc->PenState.Color)); }
QColor BrushColor(HDC dc) { return ToQt(ResolveColor(dc, dc->BrushState.Color)); }
int PenWidth(HDC dc) { return std::max(1, dc->PenState.Width); }
// clang-format on

// A Windows line: from A towards B, B itself left out. A pen of width 1
// plots exactly the pixels of the line; wider pens are drawn by Qt.
void Line(HDC dc, QPainter& p, TPoint a, TPoint b)
{
    // The end point is left out, so a line from a point to itself has no pixel to plot.
    if (!HasPen(dc) || a == b)
        return;
    const QColor color = PenColor(dc);
    if (PenWidth(dc) > 1) {
        // A flat cap ends the stroke at B; a square or round cap would reach beyond it by half the
        // width.
        QPen pen(color, PenWidth(dc), Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(a.X, a.Y, b.X, b.Y);
        return;
    }
    int dx = std::abs(b.X - a.X), dy = std::abs(b.Y - a.Y);
    int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
    int x = a.X, y = a.Y;
    // Steps along the longer axis, dx times, so B is never plotted. From (0,0) to (5,2), err
    // starts at 2 and the runs are x 0-1 on row 0, x 2-3 on row 1 and x 4 on row 2.
    if (dx >= dy) {
        int err = dx / 2;
        int runStart = x;
        for (int i = 0; i < dx; ++i) {
            int nx = x + sx;
            err -= dy;
            bool step = err < 0;
            if (step)
                err += dx;
            // Pixels on one row are gathered and filled together once the row is about to change;
            // the test for the last step closes the final run.
            if (step || i == dx - 1) {
                // When the line goes left, runStart is the right end of the run, so the ends are
                // sorted first.
                int l = std::min(runStart, x), r = std::max(runStart, x);
                p.fillRect(QRect(l, y, r - l + 1, 1), color);
                runStart = nx;
            }
            x = nx;
            if (step)
                y += sy;
        }
    } else {
        // Steep lines do the same with the axes swapped, gathering vertical runs.
        int err = dy / 2;
        int runStart = y;
        for (int i = 0; i < dy; ++i) {
            int ny = y + sy;
            err -= dx;
            bool step = err < 0;
            if (step)
                err += dy;
            if (step || i == dy - 1) {
                int t = std::min(runStart, y), bt = std::max(runStart, y);
                p.fillRect(QRect(x, t, 1, bt - t + 1), color);
                runStart = ny;
            }
            y = ny;
            if (step)
                x += sx;
        }
    }
}

// Accepts the corners in any order and keeps right and bottom exclusive: (10, 5, 2, 1) gives
// origin (2, 1) and size 8 by 4.
QRect Normal(int left, int top, int right, int bottom)
{
    return QRect(std::min(left, right), std::min(top, bottom), std::abs(right - left),
                 std::abs(bottom - top));
}

} // namespace

COLORREF GetPixel(HDC dc, int x, int y)
{
    if (!dc)
        return CLR_INVALID;
    QImage* img = dc->Pixels();
    if (!img)
        return CLR_INVALID;
    TPoint d = dc->ToDevice(x, y);
    if (d.X < 0 || d.Y < 0 || d.X >= img->width() || d.Y >= img->height())
        return CLR_INVALID;
    // The clip is compared in device coordinates, after the mapping, as is the image size above.
    if (dc->HasClip && !dc->Clip.contains(QPoint(d.X, d.Y)))
        return CLR_INVALID;
    return FromPixel(img->pixel(d.X, d.Y));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    if (!dc)
        return CLR_INVALID;
    COLORREF c = ResolveColor(dc, color);
    if (QImage* img = dc->Pixels()) {
        // The image is written directly, without Begin, so pending raster output has to be
        // finished here.
        dc->Flush();
        TPoint d = dc->ToDevice(x, y);
        if (d.X < 0 || d.Y < 0 || d.X >= img->width() || d.Y >= img->height())
            return CLR_INVALID;
        if (dc->HasClip && !dc->Clip.contains(QPoint(d.X, d.Y)))
            return CLR_INVALID;
        // A monochrome bitmap holds just black or white, chosen by weighted brightness: pure green
        // gives 150 and turns white, pure red gives 76 and turns black. The caller gets back the
        // colour really stored.
        if (dc->Bitmap->Monochrome)
            c = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100 >= 128 ? RgbMask : 0;
        img->setPixel(d.X, d.Y, ToPixel(c));
        return c;
    }
    // Without an image there is no bounds or clip test, and the resolved colour is returned
    // whether or not the pixel is visible.
    Begin(dc).fillRect(QRect(x, y, 1, 1), ToQt(c));
    return c;
}

bool MoveToEx(HDC dc, int x, int y, TPoint* old)
{
    if (!dc)
        return false;
    if (old)
        *old = dc->PenPos;
    dc->PenPos = {x, y};
    return true;
}

bool LineTo(HDC dc, int x, int y)
{
    QPainter& p = Begin(dc);
    Line(dc, p, dc->PenPos, {x, y});
    // The position moves even if a null pen drew nothing. The next LineTo then starts on the pixel
    // this one left out, so joined lines have no gaps.
    dc->PenPos = {x, y};
    return true;
}

bool Polyline(HDC dc, const TPoint* points, int count)
{
    // Tested before Begin, so too few points return false without flushing, even for a null DC.
    if (count < 2)
        return false;
    QPainter& p = Begin(dc);
    for (int i = 1; i < count; ++i)
        Line(dc, p, points[i - 1], points[i]);
    return true;
}

bool Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    QPainter& p = Begin(dc);
    QRect r = Normal(left, top, right, bottom);
    if (r.width() < 1 || r.height() < 1)
        return true;
    if (!HasPen(dc)) {
        // Without a pen Windows fills one pixel less on the right and bottom.
        if (HasBrush(dc))
            p.fillRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1), BrushColor(dc));
        return true;
    }
    // The pen is capped at the rectangle's size so that the bands stay inside it: a width of 5 on
    // a 3 by 8 rectangle becomes 3 and covers it whole.
    const int w = std::min({PenWidth(dc), r.width(), r.height()});
    // The interior is filled only if the bands leave some: width 10 with w 3 leaves 4 columns,
    // width 6 leaves none.
    if (HasBrush(dc) && r.width() > 2 * w && r.height() > 2 * w)
        p.fillRect(r.adjusted(w, w, -w, -w), BrushColor(dc));
    const QColor c = PenColor(dc);
    p.fillRect(QRect(r.left(), r.top(), r.width(), w), c);
    // QRect::bottom() is the last row inside, hence the + 1: with top 0, height 10 and w 3 the
    // band covers rows 7 to 9.
    p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), c);
    p.fillRect(QRect(r.left(), r.top(), w, r.height()), c);
    p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), c);
    return true;
}

bool Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    QPainter& p = Begin(dc);
    QRect r = Normal(left, top, right, bottom);
    if (r.width() < 1 || r.height() < 1)
        return true;
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide under any painter scaling.
    p.setPen(HasPen(dc) ? QPen(PenColor(dc), PenWidth(dc) > 1 ? PenWidth(dc) : 0) : QPen(Qt::NoPen));
    p.setBrush(HasBrush(dc) ? QBrush(BrushColor(dc)) : QBrush(Qt::NoBrush));
    // Qt's outline reaches one pixel past the given size, so the size is reduced to keep right and
    // bottom exclusive.
    p.drawEllipse(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
    return true;
}

bool Polygon(HDC dc, const TPoint* points, int count)
{
    if (count < 2)
        return false;
    QPainter& p = Begin(dc);
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].X, points[i].Y);
    // The fill goes first and without a pen; the edges then cover its rim with the same pixels
    // LineTo would plot.
    if (HasBrush(dc)) {
        p.setPen(Qt::NoPen);
        p.setBrush(BrushColor(dc));
        p.drawPolygon(poly, dc->PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    }
    // The modulo closes the shape: three points give the edges 0-1, 1-2 and 2-0.
    for (int i = 0; i < count; ++i)
        Line(dc, p, points[i], points[(i + 1) % count]);
    return true;
}

int FillRect(HDC dc, const TRect& r, HBRUSH brush)
{
    if (!brush)
        return 0;
    QPainter& p = Begin(dc);
    if (brush->Style != BS_NULL && !IsRectEmpty(r))
        p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQt(ResolveColor(dc, brush->Color)));
    return 1;
}

bool FillRgn(HDC dc, HRGN rgn, HBRUSH brush)
{
    if (!dc || !rgn || !brush)
        return false;
    QPainter& p = Begin(dc);
    if (brush->Style == BS_NULL)
        return true;
    const QColor c = ToQt(ResolveColor(dc, brush->Color));
    for (const QRect& r : rgn->ToQRegion(rgn->Bounds))
        p.fillRect(r, c);
    return true;
}

int FrameRect(HDC dc, const TRect& r, HBRUSH brush)
{
    if (!brush)
        return 0;
    QPainter& p = Begin(dc);
    // Nothing to draw still counts as success; 0 is kept for a missing brush.
    if (brush->Style == BS_NULL || IsRectEmpty(r))
        return 1;
    const QColor c = ToQt(ResolveColor(dc, brush->Color));
    p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
    return 1;
}

bool InvertRect(HDC dc, const TRect& r)
{
    // DSTINVERT depends on the destination alone, so it passes PatBlt's refusal of operations that
    // need a source.
    return PatBlt(dc, r.Left, r.Top, r.Width(), r.Height(), DSTINVERT);
}

// ---- Text -------------------------------------------------------------------

bool GetTextExtentPoint(HDC dc, const char* text, int count, TSize& size)
{
    if (!dc)
        return false;
    TTextMeasurer& m = CurrentMeasurer();
    size.cx = m.TextWidth(dc->FontState, text, count);
    size.cy = m.Metrics(dc->FontState).tmHeight;
    return true;
}

bool GetTextMetrics(HDC dc, TEXTMETRIC& tm)
{
    if (!dc)
        return false;
    tm = CurrentMeasurer().Metrics(dc->FontState);
    return true;
}

bool ExtTextOut(HDC dc, int x, int y, unsigned options, const TRect* r, const char* text, int count)
{
    QPainter& p = Begin(dc);
    TTextMeasurer& m = CurrentMeasurer();
    const TEXTMETRIC tm = m.Metrics(dc->FontState);
    const int32_t width = count > 0 ? m.TextWidth(dc->FontState, text, count) : 0;
    const bool updateCP = (dc->TextAlign & TA_UPDATECP) != 0;
    // In this mode the caller's x and y are ignored in favour of the current position.
    if (updateCP) {
        x = dc->PenPos.X;
        y = dc->PenPos.Y;
    }
    int32_t left = x;
    // Both horizontal bits are tested together because TA_CENTER includes the bit of TA_RIGHT.
    // With x 100 and width 40 the text starts at 60 for right and 80 for centre.
    switch (dc->TextAlign & 6) {
    case TA_RIGHT:
        left = x - width;
        break;
    case TA_CENTER:
        left = x - width / 2;
        break;
    default:
        break;
    }
    int32_t baseline;
    switch (dc->TextAlign & 24) {
    case TA_BASELINE:
        baseline = y;
        break;
    case TA_BOTTOM:
        baseline = y - tm.tmDescent;
        break;
    default:
        // By default y is the top of the text cell: y 10 with an ascent of 12 puts the baseline at
        // 22.
        baseline = y + tm.tmAscent;
        break;
    }
    const QColor bk = ToQt(ResolveColor(dc, dc->BkColor));
    // Restores the painter on every way out, exceptions included, so the clip and pen set below do
    // not leak into later drawing.
    struct TSaved {
        QPainter& P;
        explicit TSaved(QPainter& p) : P(p) { P.save(); }
        ~TSaved() { P.restore(); }
    } saved(p);
    // Set before the fills so that it limits the backgrounds as well as the glyphs, and it can
    // only narrow an existing clip.
    if (r && (options & ETO_CLIPPED))
        p.setClipRect(QRect(r->Left, r->Top, r->Width(), r->Height()), Qt::IntersectClip);
    // This fill covers the whole rectangle whatever BkMode says, and also when there is no text.
    if (r && (options & ETO_OPAQUE) && !IsRectEmpty(*r))
        p.fillRect(QRect(r->Left, r->Top, r->Width(), r->Height()), bk);
    if (dc->BkMode == OPAQUE && width > 0)
        p.fillRect(QRect(left, baseline - tm.tmAscent, width, tm.tmHeight), bk);
    p.setPen(ToQt(ResolveColor(dc, dc->TextColor)));
    m.DrawText(p, dc->FontState, left, baseline, text, count);
    // Only left-aligned text advances the position, and only in x.
    if (updateCP && (dc->TextAlign & 6) == TA_LEFT)
        dc->PenPos.X = x + width;
    return true;
}

bool TextOut(HDC dc, int x, int y, const char* text, int count)
{
    return ExtTextOut(dc, x, y, 0, nullptr, text, count);
}
