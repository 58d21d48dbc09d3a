// Regions: rectangles, ellipses, polygons and their unions, with exact pixel
// membership.
#include <algorithm>

#include "Gdi.h"

namespace {

// The compilers' 128-bit integer, an extension that -Wpedantic accepts as such.
__extension__ typedef __int128 TInt128;

// Corners may arrive in any order: (10, 20, 4, 5) becomes {4, 5, 10, 20}, so the box has no
// negative width or height.
TRect NormalRect(int left, int top, int right, int bottom)
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// Twice the pixel centre, so that all arithmetic stays in integers.
bool InEllipse(const TRect& b, int32_t x, int32_t y)
{
    const int64_t w = b.Width(), h = b.Height();
    // The squares below lose the sign, and a box of zero width and height would make both sides 0
    // and so hold every pixel.
    if (w <= 0 || h <= 0)
        return false;
    // Centre of the pixel minus centre of the box, doubled: (2x + 1) - (l + r).
    const int64_t dx = int64_t(2) * x + 1 - (int64_t(b.Left) + b.Right);
    const int64_t dy = int64_t(2) * y + 1 - (int64_t(b.Top) + b.Bottom);
    // (dx / w)^2 + (dy / h)^2 <= 1, in exact integers (128-bit products).
    const TInt128 lhs = static_cast<TInt128>(dx * dx) * (h * h) + static_cast<TInt128>(dy * dy) * (w * w);
    const TInt128 rhs = static_cast<TInt128>(w * w) * (h * h);
    // In the box {0, 0, 4, 4} pixel (1, 0) has dx = -1 and dy = -3: 1 * 16 + 9 * 16 = 160 <= 256,
    // inside. Pixel (0, 0) has -3 and -3, which gives 288, outside.
    return lhs <= rhs;
}

// Sends a ray from the pixel centre to the right and counts the edges it meets, once plainly and
// once signed by direction.
bool InPolygon(const std::vector<TPoint>& pts, bool winding, int32_t x, int32_t y)
{
    // Sample at the pixel centre (x + 0.5, y + 0.5), doubled to integers.
    const int64_t px = int64_t(2) * x + 1, py = int64_t(2) * y + 1;
    int wind = 0;
    int crossings = 0;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        const TPoint& a = pts[i];
        // The modulo joins the last vertex to the first, so the outline need not repeat its start.
        const TPoint& b = pts[(i + 1) % n];
        const int64_t ay = int64_t(2) * a.Y, by = int64_t(2) * b.Y;
        // An edge counts only when its ends lie on opposite sides of the sample row. Doubled
        // vertices are even and py is odd, so no vertex lies on the row and a horizontal edge is
        // skipped.
        if ((ay <= py) == (by <= py))
            continue;
        // X of the edge at py, compared with px: sign of the cross product.
        const int64_t ax = int64_t(2) * a.X, bx = int64_t(2) * b.X;
        // For pixel (1, 1) and the edge (4, 0) to (4, 4), cross = 0 * 3 - (3 - 8) * 8 = 40 with Y
        // growing, so the edge lies to the right. A centre exactly on an edge gives 0 and does not
        // count.
        const int64_t cross = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
        const bool up = by > ay;
        // The edge lies right of the point when cross has the edge's direction sign.
        const bool right = up ? cross > 0 : cross < 0;
        if (right) {
            ++crossings;
            wind += up ? 1 : -1;
        }
    }
    // Inside two overlapping loops of the same direction wind is 2 or -2 and crossings is 2:
    // inside by winding, outside by parity.
    return winding ? wind != 0 : (crossings & 1) != 0;
}

} // namespace

bool TGdiRegion::Contains(int32_t x, int32_t y) const
{
    switch (Shape) {
    case rsRect:
        return x >= Bounds.Left && x < Bounds.Right && y >= Bounds.Top && y < Bounds.Bottom;
    case rsEllipse:
        return InEllipse(Bounds, x, y);
    case rsPolygon:
        // A centre at x = Right lies half a pixel past the last vertex, so this early exit loses
        // no pixel.
        if (x < Bounds.Left || x >= Bounds.Right || y < Bounds.Top || y >= Bounds.Bottom)
            return false;
        return InPolygon(Points, Winding, x, y);
    case rsCombined:
        return std::any_of(Parts.begin(), Parts.end(), [&](const auto& p) { return p->Contains(x, y); });
    // Parts[0] is the base and the later parts are cut from it, so a difference needs at least one
    // part.
    case rsDifference:
        return Parts[0]->Contains(x, y) &&
            std::none_of(Parts.begin() + 1, Parts.end(), [&](const auto& p) { return p->Contains(x, y); });
    }
    return false;
}

// Rectangles convert directly, unions and differences recurse, and ellipses and polygons are
// scanned pixel by pixel through Contains. The cost of that scan grows with the area, which limit
// keeps down.
QRegion TGdiRegion::ToQRegion(const TRect& limit) const
{
    if (Shape == rsRect) {
        TRect r;
        if (!IntersectRect(r, Bounds, limit))
            return QRegion();
        return QRegion(r.Left, r.Top, r.Width(), r.Height());
    }
    if (Shape == rsCombined) {
        QRegion all;
        for (const auto& p : Parts)
            all = all.united(p->ToQRegion(limit));
        return all;
    }
    if (Shape == rsDifference) {
        QRegion cut;
        for (std::size_t i = 1; i < Parts.size(); ++i)
            cut = cut.united(Parts[i]->ToQRegion(limit));
        return Parts[0]->ToQRegion(limit).subtracted(cut);
    }
    TRect area;
    if (!IntersectRect(area, Bounds, limit))
        return QRegion();
    QRegion out;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        int32_t x = area.Left;
        while (x < area.Right) {
            while (x < area.Right && !Contains(x, y))
                ++x;
            // Each run of inside pixels becomes one strip a pixel high: the first row of the
            // ellipse in {0, 0, 4, 4} holds x = 1 and 2 and gives QRect(1, 0, 2, 1).
            int32_t start = x;
            while (x < area.Right && Contains(x, y))
                ++x;
            if (x > start)
                out = out.united(QRect(start, y, x - start, 1));
        }
    }
    return out;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    // Nothing here keeps the new region, so the caller owns it.
    auto* r = new TGdiRegion;
    r->Shape = TGdiRegion::rsRect;
    r->Bounds = NormalRect(left, top, right, bottom);
    return r;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    auto* r = new TGdiRegion;
    r->Shape = TGdiRegion::rsEllipse;
    r->Bounds = NormalRect(left, top, right, bottom);
    return r;
}

HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode)
{
    if (!points || count < 3)
        return nullptr;
    auto* r = new TGdiRegion;
    r->Shape = TGdiRegion::rsPolygon;
    // A fill mode other than WINDING selects the parity rule.
    r->Winding = fillMode == WINDING;
    r->Points.assign(points, points + count);
    TRect b{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (int i = 1; i < count; ++i) {
        b.Left = std::min(b.Left, points[i].X);
        b.Top = std::min(b.Top, points[i].Y);
        b.Right = std::max(b.Right, points[i].X);
        b.Bottom = std::max(b.Bottom, points[i].Y);
    }
    r->Bounds = b;
    return r;
}

bool PtInRegion(HRGN rgn, int x, int y)
{
    return rgn && rgn->Contains(x, y);
}

namespace {

// Parts are owned by their region, so a copy has to clone the whole tree, one call for each part.
std::unique_ptr<TGdiRegion> CopyRegion(const TGdiRegion& src)
{
    auto r = std::make_unique<TGdiRegion>();
    r->Shape = src.Shape;
    r->Bounds = src.Bounds;
    r->Points = src.Points;
    r->Winding = src.Winding;
    for (const auto& p : src.Parts)
        r->Parts.push_back(CopyRegion(*p));
    return r;
}

void MoveContent(TGdiRegion& dest, TGdiRegion& src)
{
    dest.Shape = src.Shape;
    dest.Bounds = src.Bounds;
    dest.Points = std::move(src.Points);
    dest.Winding = src.Winding;
    dest.Parts = std::move(src.Parts);
}

// The region's content, leaving it empty.
std::unique_ptr<TGdiRegion> TakeRegion(TGdiRegion& src)
{
    // Shape and Bounds stay in src, so the caller must fill it again, as CombineRgn does with
    // dest.
    auto r = std::make_unique<TGdiRegion>();
    MoveContent(*r, src);
    src.Points.clear();
    src.Parts.clear();
    return r;
}

} // namespace

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    const bool two = mode == RGN_OR || mode == RGN_DIFF;
    if (!dest || !src1 || (two && !src2) || (!two && mode != RGN_COPY))
        return RGN_ERROR;
    if (mode == RGN_COPY && src1 == dest)
        return COMPLEXREGION;
    // Sources are copied first, as Dest may be one of them.
    std::unique_ptr<TGdiRegion> b = two ? CopyRegion(*src2) : nullptr;
    // src2 may also be dest, which is why b is copied before dest is emptied here. Taking the
    // content instead of copying it spares a deep copy each time a region grows in place.
    std::unique_ptr<TGdiRegion> a = src1 == dest ? TakeRegion(*dest) : CopyRegion(*src1);
    if (mode == RGN_COPY) {
        MoveContent(*dest, *a);
        return COMPLEXREGION;
    }
    if (mode == RGN_DIFF) {
        // Cuts from one region gather in one difference.
        if (a->Shape != TGdiRegion::rsDifference) {
            // Cutting A and then B from R gives one node with the parts {R, A, B}, not a
            // difference inside a difference. Bounds stay those of R, as a cut never enlarges the
            // region.
            auto diff = std::make_unique<TGdiRegion>();
            diff->Shape = TGdiRegion::rsDifference;
            diff->Bounds = a->Bounds;
            diff->Parts.push_back(std::move(a));
            a = std::move(diff);
        }
        a->Parts.push_back(std::move(b));
        MoveContent(*dest, *a);
        return COMPLEXREGION;
    }
    dest->Shape = TGdiRegion::rsCombined;
    dest->Points.clear();
    dest->Bounds = {std::min(a->Bounds.Left, b->Bounds.Left), std::min(a->Bounds.Top, b->Bounds.Top),
                    std::max(a->Bounds.Right, b->Bounds.Right), std::max(a->Bounds.Bottom, b->Bounds.Bottom)};
    dest->Parts.clear();
    // Unions do nest: adding A and then B to R gives {{R, A}, B}, and Contains recurses through
    // each level.
    dest->Parts.push_back(std::move(a));
    dest->Parts.push_back(std::move(b));
    return COMPLEXREGION;
}

int GetRgnBox(HRGN rgn, TRect& r)
{
    if (!rgn)
        return RGN_ERROR;
    r = rgn->Bounds;
    if (rgn->Shape == TGdiRegion::rsPolygon) {
        // Polygon bounds hold the vertices; pixels reach one less.
        return IsRectEmpty(r) ? NULLREGION : COMPLEXREGION;
    }
    // The kind follows from the box and the shape alone; no pixels are examined.
    return IsRectEmpty(r) ? NULLREGION : (rgn->Shape == TGdiRegion::rsRect ? SIMPLEREGION : COMPLEXREGION);
}
