// Shared by the Gdi sources only.
#pragma once

#include <QImage>
#include <QPainter>
#include <memory>

#include "Gdi.h"

// A raster composition on a device without readable pixels: for each pixel
// of the destination rectangle (logical coordinates) the result is
// (D AND K) XOR X of the unknown destination D.
// A plain copy waits as Copy alone (its pixels with alpha replace the
// destination's; an RGB32 copy, often a view of a source bitmap's pixels, is
// all opaque) until another operation on the rectangle needs X and K.
struct TRasterLayer {
    TRect Rect;
    QImage X, K;
    QImage Copy;
};

struct TDeviceContext::TPending {
    std::unique_ptr<TGdiBitmap> DefaultBitmap;
    std::unique_ptr<TRasterLayer> Layer;
};

struct TDeviceContextAccess {
    static TDeviceContext::TPending& Internals(TDeviceContext& dc) { return *dc.FPending; }
};

constexpr uint32_t RgbMask = 0x00FFFFFFu;

// COLORREF (red low) <-> QImage pixel (0xFFRRGGBB).
inline QRgb ToPixel(COLORREF c)
{
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF FromPixel(QRgb p)
{
    return RGB(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
}
inline QColor ToQt(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The pixels of a bitmap with any painting on it finished.
const QImage& SourcePixels(HBITMAP bitmap);
// Takes the bitmap out of the DC it is selected into.
void ForceDeselect(HBITMAP bitmap);
QImage NewImage(int width, int height, QRgb fill);

// The stock objects, made on first use and never deleted.
TGdiBrush* StockBrush(int index);
TGdiPen* StockPen(int index);
TGdiFont* StockFont();
TGdiPalette* StockPalette();
