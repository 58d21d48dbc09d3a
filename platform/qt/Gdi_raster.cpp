// Raster operations: BitBlt, StretchBlt, PatBlt and their composition on
// devices without readable pixels.
#include <QPainter>
#include <algorithm>
#include <memory>
#include <vector>

#include "Gdi.h"
#include "Gdi_internal.h"

// Combines pattern, source and destination pixels bit by bit under a raster operation code. BitBlt
// and PatBlt lead into StretchBlt, which prepares the visible part of the source and hands it to
// Blit; BlitImage brings a ready image to the same place. Blit changes the pixels of a memory DC
// at once, but for other devices it keeps the result in the context's single pending TRasterLayer,
// where operations on the same rectangle are composed. Flush paints that layer and has to run
// before other drawing, or the older layer would cover the newer output.
uint32_t ApplyRop(uint32_t rop, uint32_t p, uint32_t s, uint32_t d)
{
    switch (rop) {
    case SRCCOPY:
        return s;
    case SRCAND:
        return s & d;
    case SRCPAINT:
        return s | d;
    case SRCINVERT:
        return s ^ d;
    case MERGEPAINT:
        return ~s | d;
    case DSTANDNOTSRC:
        return d & ~s;
    case NOTSRCCOPY:
        return ~s;
    case PATCOPY:
        return p;
    default:
        break;
    }
    // This byte is a truth table: bit i holds the result for pattern bit i & 4, source bit i & 2
    // and destination bit i & 1. For 0x5A, bits 1, 3, 4 and 6 are set, which is p ^ d.
    const uint32_t index = (rop >> 16) & 0xFF;
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(index & (1u << i)))
            continue;
        // The term is one in exactly those bit positions where p, s and d match combination i, so
        // 32 bits are handled at once. The inversions also set the top byte, which is why callers
        // mask the result.
        uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r;
}

namespace {

bool UsesSource(uint32_t rop)
{
    const uint32_t index = (rop >> 16) & 0xFF;
    // Compares the half of the truth table with source 1 to the half with source 0; if they agree,
    // the source has no influence. 0xCC gives 0x33 against 0, so it does; 0x55 gives 0x11 twice,
    // so it doesn't.
    return ((index >> 2) & 0x33) != (index & 0x33);
}

// The source, stretched to the destination size, already converted for the
// destination: 0xFF in the top byte where a pixel exists, 0 where the source
// rectangle left the source bitmap. Only Part of the destination (relative to
// its normalised rectangle) is made, each pixel as the whole stretch gives it.
// A pixel is either opaque or all zero, so the premultiplied form holds the
// same bits as the plain one and a painter draws it without converting it.
QImage StretchSource(HDC dest, bool destMono, HDC src, int xs, int ys, int sw, int sh, int dw, int dh,
                     const QRect& part)
{
    QImage out(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    out.fill(0u);
    src->Reclaim();
    HBITMAP sb = src->Bitmap;
    const QImage& simg = SourcePixels(sb);
    const bool srcMono = sb->Monochrome;
    const COLORREF text = ResolveColor(dest, dest->TextColor);
    const COLORREF bk = ResolveColor(dest, dest->BkColor);
    const COLORREF srcBk = ResolveColor(src, src->BkColor);
    const bool flipX = (sw < 0) != (dw < 0);
    const bool flipY = (sh < 0) != (dh < 0);
    // Normalise the source rectangle.
    if (sw < 0) {
        xs += sw;
        sw = -sw;
    }
    if (sh < 0) {
        ys += sh;
        sh = -sh;
    }
    dw = std::abs(dw);
    dh = std::abs(dh);
    const int mode = dest->StretchMode;
    const bool combine = (mode == BLACKONWHITE || mode == WHITEONBLACK) && (sw > dw || sh > dh);
    const bool plain = srcMono == destMono;

    auto convert = [&](QRgb px) -> uint32_t {
        uint32_t c = px & RgbMask;
        if (srcMono && !destMono)
            return ToPixel(c == RgbMask ? bk : text) & RgbMask;
        if (!srcMono && destMono)
            return (FromPixel(px) == srcBk) ? RgbMask : 0u;
        return c;
    };

    // The source columns of each output column: [x0, x1).
    std::vector<std::pair<int, int>> columns(size_t(part.width()));
    for (int i = 0; i < part.width(); ++i) {
        const int ox = part.left() + i;
        const int dx = flipX ? dw - 1 - ox : ox;
        int x0 = xs + int(int64_t(dx) * sw / dw);
        int x1 = xs + int(int64_t(dx + 1) * sw / dw);
        if (x1 <= x0 || !combine)
            x1 = x0 + 1;
        columns[size_t(i)] = {x0, x1};
    }
    for (int j = 0; j < part.height(); ++j) {
        const int oy = part.top() + j;
        const int dy = flipY ? dh - 1 - oy : oy;
        int y0 = ys + int(int64_t(dy) * sh / dh);
        int y1 = ys + int(int64_t(dy + 1) * sh / dh);
        if (y1 <= y0 || !combine)
            y1 = y0 + 1;
        QRgb* orow = reinterpret_cast<QRgb*>(out.scanLine(j));
        if (y1 == y0 + 1 && plain) {
            // One source pixel per output pixel, taken as it is.
            if (y0 < 0 || y0 >= simg.height())
                continue;
            const QRgb* srow = reinterpret_cast<const QRgb*>(simg.constScanLine(y0));
            const int sourceWidth = simg.width();
            if (sw == dw && !flipX) {
                // At equal width the columns follow each other: a row copy of
                // the part that lies inside the source.
                const int first = columns.empty() ? 0 : columns[0].first;
                const int from = std::max(0, -first);
                const int to = std::min(part.width(), sourceWidth - first);
                for (int i = from; i < to; ++i)
                    orow[i] = 0xFF000000u | (srow[first + i] & RgbMask);
                continue;
            }
            for (int i = 0; i < part.width(); ++i) {
                const int x = columns[size_t(i)].first;
                if (x >= 0 && x < sourceWidth)
                    orow[i] = 0xFF000000u | (srow[x] & RgbMask);
            }
            continue;
        }
        for (int i = 0; i < part.width(); ++i) {
            const auto [x0, x1] = columns[size_t(i)];
            bool any = false;
            uint32_t acc = mode == BLACKONWHITE ? RgbMask : 0u;
            for (int y = y0; y < y1; ++y) {
                if (y < 0 || y >= simg.height())
                    continue;
                const QRgb* srow = reinterpret_cast<const QRgb*>(simg.constScanLine(y));
                for (int x = x0; x < x1; ++x) {
                    if (x < 0 || x >= simg.width())
                        continue;
                    uint32_t v = convert(srow[x]);
                    if (!any)
                        acc = v;
                    else
                        acc = mode == BLACKONWHITE ? (acc & v) : (acc | v);
                    any = true;
                }
            }
            if (any)
                orow[i] = 0xFF000000u | acc;
        }
    }
    return out;
}

// The pattern is one solid colour for the whole operation, and a BS_NULL brush is replaced by the
// background colour.
uint32_t PatternOf(HDC dest, bool destMono)
{
    COLORREF c = ResolveColor(dest, dest->BrushState.Color);
    if (dest->BrushState.Style == BS_NULL)
        c = ResolveColor(dest, dest->BkColor);
    uint32_t p = ToPixel(c) & RgbMask;
    if (destMono) {
        // For a monochrome target the colour is forced to black or white by brightness: grey 127
        // gives black, grey 128 white.
        int lum = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
        p = lum >= 128 ? RgbMask : 0u;
    }
    return p;
}

// Applies the operation to the destination rectangle (logical) of a memory DC.
void ApplyToPixels(HDC dest, const QRect& logical, const QImage* source, uint32_t pattern, uint32_t rop)
{
    TPoint a = dest->ToDevice(logical.left(), logical.top());
    TPoint b = dest->ToDevice(logical.left() + logical.width(), logical.top() + logical.height());
    // The mapping may mirror an axis, so the corners are sorted. QRect built from two points
    // includes both, hence the - 1: edges 10 and 14 give pixels 10 to 13.
    QRect dev(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)),
              QPoint(std::max(a.X, b.X) - 1, std::max(a.Y, b.Y) - 1));
    if (dev.isEmpty())
        return;
    QImage scaled;
    // The source was made in logical units; when the mapping scales, it is resized by nearest
    // pixel, as blending would disturb both the colours and the missing-pixel marks.
    if (source && source->size() != dev.size()) {
        scaled = source->scaled(dev.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        source = &scaled;
    }
    QImage* img = dest->Pixels();
    QRegion area(dev);
    // Cutting to the image keeps the row and column accesses below within its memory.
    area = area.intersected(QRect(0, 0, img->width(), img->height()));
    if (dest->HasClip)
        area = area.intersected(dest->Clip);
    const bool mono = dest->Bitmap->Monochrome;
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(img->scanLine(y));
            // Offsets count from the uncut dev rectangle, so source and destination stay aligned
            // where the clip removes the top or left.
            const QRgb* srow = source ? reinterpret_cast<const QRgb*>(source->constScanLine(y - dev.top()))
                                      : nullptr;
            if (srow && rop == SRCCOPY && !mono) {
                // A plain copy: the existing source pixels as they are.
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb sp = srow[x - dev.left()];
                    if (sp & 0xFF000000u)
                        row[x] = sp | 0xFF000000u;
                }
                continue;
            }
            for (int x = r.left(); x <= r.right(); ++x) {
                uint32_t s = 0;
                if (srow) {
                    QRgb sp = srow[x - dev.left()];
                    if (!(sp & 0xFF000000u))
                        continue;
                    s = sp & RgbMask;
                }
                uint32_t v = ApplyRop(rop, pattern, s, row[x] & RgbMask) & RgbMask;
                // A mixed result is judged by the sum of its channels: 0x808080 gives 384 and
                // becomes white, 0x7F7F7F gives 381 and becomes black.
                if (mono)
                    v = v == RgbMask ? RgbMask
                                     : ((v & 0xFF) + ((v >> 8) & 0xFF) + (v >> 16) >= 383 ? RgbMask : 0u);
                row[x] = 0xFF000000u | v;
            }
        }
    }
}

} // namespace

// Composition on painter devices.
namespace {

// The destination can't be read here, so the operation is folded into X and K instead of being
// applied.
void ComposeLayer(HDC dest, const QRect& logical, const QImage* source, uint32_t pattern, uint32_t rop)
{
    auto& in = TDeviceContextAccess::Internals(*dest);
    TRect r{logical.left(), logical.top(), logical.left() + logical.width(),
            logical.top() + logical.height()};
    // A layer covers a single rectangle; one for another rectangle is painted first so that the
    // order of operations is kept.
    if (in.Layer && !(in.Layer->Rect == r))
        dest->Flush();
    if (in.Layer && !in.Layer->Copy.isNull()) {
        // The waiting copy decides its pixels; the others stay the destination's.
        TRasterLayer& l = *in.Layer;
        l.X = QImage(logical.size(), QImage::Format_RGB32);
        l.K = QImage(logical.size(), QImage::Format_RGB32);
        if (l.X.isNull() || l.K.isNull())
            return;
        for (int y = 0; y < logical.height(); ++y) {
            const QRgb* cr = reinterpret_cast<const QRgb*>(l.Copy.constScanLine(y));
            QRgb* xr = reinterpret_cast<QRgb*>(l.X.scanLine(y));
            QRgb* kr = reinterpret_cast<QRgb*>(l.K.scanLine(y));
            for (int x = 0; x < logical.width(); ++x) {
                // A copied pixel no longer depends on D, so K is 0 and X its colour; a missing one
                // gets K all ones and X 0, which leaves D unchanged.
                const bool known = (cr[x] & 0xFF000000u) != 0;
                xr[x] = known ? (cr[x] & RgbMask) : 0u;
                kr[x] = known ? 0u : RgbMask;
            }
        }
        l.Copy = QImage();
    }
    if (!in.Layer) {
        auto layer = std::make_unique<TRasterLayer>();
        layer->Rect = r;
        layer->X = QImage(logical.size(), QImage::Format_RGB32);
        layer->K = QImage(logical.size(), QImage::Format_RGB32);
        if (layer->X.isNull() || layer->K.isNull())
            return;
        // X 0 with K all ones is the neutral start: (D AND K) XOR X is D itself.
        layer->X.fill(0u);
        layer->K.fill(RgbMask);
        in.Layer = std::move(layer);
    }
    TRasterLayer& l = *in.Layer;
    for (int y = 0; y < logical.height(); ++y) {
        QRgb* xr = reinterpret_cast<QRgb*>(l.X.scanLine(y));
        QRgb* kr = reinterpret_cast<QRgb*>(l.K.scanLine(y));
        const QRgb* sr = source ? reinterpret_cast<const QRgb*>(source->constScanLine(y)) : nullptr;
        for (int x = 0; x < logical.width(); ++x) {
            uint32_t s = 0;
            if (sr) {
                if (!(sr[x] & 0xFF000000u))
                    continue;
                s = sr[x] & RgbMask;
            }
            uint32_t xv = xr[x] & RgbMask, kv = kr[x] & RgbMask;
            // Each bit of D is 0 or 1, for which the layer so far gives xv or kv ^ xv. Running the
            // operation on both outcomes yields the new X and, by their difference, the new K.
            // SRCAND with a black source makes both 0; SRCPAINT with colour c then gives X = c and
            // K = 0, an opaque pixel.
            uint32_t r0 = ApplyRop(rop, pattern, s, xv) & RgbMask;
            uint32_t r1 = ApplyRop(rop, pattern, s, kv ^ xv) & RgbMask;
            xr[x] = r0;
            kr[x] = r0 ^ r1;
        }
    }
}

void Blit(HDC dest, int x, int y, int w, int h, const QImage* source, uint32_t pattern, uint32_t rop)
{
    QRect logical(std::min(x, x + w), std::min(y, y + h), std::abs(w), std::abs(h));
    if (dest->Kind() == TDeviceContext::dkMemory) {
        ApplyToPixels(dest, logical, source, pattern, rop);
        return;
    }
    // A plain copy is what the painter does: it waits as it is, and only an
    // operation that follows on the same rectangle composes with it.
    auto& in = TDeviceContextAccess::Internals(*dest);
    if (rop == SRCCOPY && source &&
        (source->format() == QImage::Format_RGB32 || source->format() == QImage::Format_ARGB32 ||
         source->format() == QImage::Format_ARGB32_Premultiplied)) {
        dest->Flush();
        auto layer = std::make_unique<TRasterLayer>();
        layer->Rect = {logical.left(), logical.top(), logical.left() + logical.width(),
                       logical.top() + logical.height()};
        layer->Copy = *source;
        in.Layer = std::move(layer);
        return;
    }
    // Composed until other drawing follows, so that operations on the same
    // rectangle combine exactly.
    ComposeLayer(dest, logical, source, pattern, rop);
}

// The part of a bitmap's pixels as an image of its own that shares them: the
// view keeps them alive, and the bitmap's next change copies them first. Null
// when no view can be made.
QImage SourceView(const QImage& pixels, const QRect& part)
{
    if (part == pixels.rect())
        return pixels;
    auto owner = std::make_unique<QImage>(pixels);
    const uchar* first = owner->constScanLine(part.top()) + size_t(part.left()) * sizeof(QRgb);
    QImage view(
        first, part.width(), part.height(), owner->bytesPerLine(), QImage::Format_RGB32,
        [](void* info) { delete static_cast<QImage*>(info); }, owner.get());
    if (!view.isNull())
        owner.release();
    return view;
}

// An unstretched copy of colour pixels onto a device without readable pixels
// needs no converted source: the shown part of the source bitmap waits as it
// is. False when the blit is not such a copy.
bool CopyUnstretched(HDC dest, HDC src, const QRect& logical, const QRect& shown, TPoint a, TPoint b,
                     uint32_t rop)
{
    if (rop != SRCCOPY || dest->Kind() == TDeviceContext::dkMemory || b.X - a.X != logical.width() ||
        b.Y - a.Y != logical.height())
        return false;
    src->Reclaim();
    HBITMAP sb = src->Bitmap;
    if (!sb || sb->Monochrome)
        return false;
    const QImage& pixels = SourcePixels(sb);
    const QRect part = shown.translated(a.X - logical.left(), a.Y - logical.top());
    if (pixels.format() != QImage::Format_RGB32 || !pixels.rect().contains(part))
        return false;
    QImage view = SourceView(pixels, part);
    if (view.isNull())
        return false;
    Blit(dest, shown.left(), shown.top(), shown.width(), shown.height(), &view, 0, rop);
    return true;
}

} // namespace

void TDeviceContext::Flush()
{
    if (!FPending || !FPending->Layer)
        return;
    std::unique_ptr<TRasterLayer> layer = std::move(FPending->Layer);
    if (!layer->Copy.isNull()) {
        const TRect& r = layer->Rect;
        Painter().drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), layer->Copy);
        return;
    }
    // Opaque or all zero: the premultiplied form, which paints without a conversion.
    QImage out(layer->X.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(0u);
    for (int y = 0; y < out.height(); ++y) {
        const QRgb* xr = reinterpret_cast<const QRgb*>(layer->X.constScanLine(y));
        const QRgb* kr = reinterpret_cast<const QRgb*>(layer->K.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((kr[x] & RgbMask) == 0)
                o[x] = 0xFF000000u | (xr[x] & RgbMask);
    }
    const TRect& r = layer->Rect;
    Painter().drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), out);
}

bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, uint32_t rop)
{
    if (!dest || width == 0 || height == 0 || dest->Kind() == TDeviceContext::dkMeasure)
        return false;
    const bool destMono = dest->Kind() == TDeviceContext::dkMemory && dest->Bitmap &&
        dest->Bitmap->Monochrome;
    const uint32_t pattern = PatternOf(dest, destMono);
    if (!UsesSource(rop)) {
        Blit(dest, x, y, width, height, nullptr, pattern, rop);
        return true;
    }
    if (!src || src->Kind() != TDeviceContext::dkMemory || !src->Bitmap || srcWidth == 0 || srcHeight == 0)
        return false;
    // Only the part of the destination that the device can show is made.
    const QRect logical(std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height));
    const QRect shown = logical & dest->LogicalBounds();
    if (shown.isEmpty())
        return true;
    // The source rectangle in the source's device pixels.
    TPoint a = src->ToDevice(xSrc, ySrc);
    TPoint b = src->ToDevice(xSrc + srcWidth, ySrc + srcHeight);
    if (width > 0 && height > 0 && CopyUnstretched(dest, src, logical, shown, a, b, rop))
        return true;
    QImage s = StretchSource(dest, destMono, src, a.X, a.Y, b.X - a.X, b.Y - a.Y, width, height,
                             shown.translated(-logical.topLeft()));
    if (s.isNull())
        return false;
    Blit(dest, shown.left(), shown.top(), shown.width(), shown.height(), &s, pattern, rop);
    return true;
}

bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, uint32_t rop)
{
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

bool PatBlt(HDC dc, int x, int y, int width, int height, uint32_t rop)
{
    // PatBlt has no source to offer, so operations that need one are refused.
    if (UsesSource(rop))
        return false;
    return StretchBlt(dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

// Paints a prepared image (pixels with top byte 0xFF exist) with a raster
// operation; used by StretchDIBits.
bool BlitImage(HDC dest, int x, int y, int width, int height, const QImage& source, uint32_t rop)
{
    const bool destMono = dest->Kind() == TDeviceContext::dkMemory && dest->Bitmap &&
        dest->Bitmap->Monochrome;
    QImage s = source;
    if (destMono) {
        // There is no source DC here, so the destination's own background decides which pixels
        // turn white.
        const COLORREF bk = ResolveColor(dest, dest->BkColor);
        s = source.convertToFormat(QImage::Format_ARGB32);
        // Only the colour bits are replaced; the top byte stays, so missing pixels remain missing.
        // Writing detaches the shared QImage data, leaving the caller's image untouched.
        for (int yy = 0; yy < s.height(); ++yy) {
            QRgb* row = reinterpret_cast<QRgb*>(s.scanLine(yy));
            for (int xx = 0; xx < s.width(); ++xx)
                row[xx] = (row[xx] & 0xFF000000u) | (FromPixel(row[xx]) == bk ? RgbMask : 0u);
        }
    }
    Blit(dest, x, y, width, height, &s, PatternOf(dest, destMono), rop);
    return true;
}
