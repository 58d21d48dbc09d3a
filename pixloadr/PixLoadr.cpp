// The image-reader library: BMP, GIF, JPEG and PNG files read with Qt's
// image readers and handed back as a QImage.
#include "PixLoadr.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QList>

#include "GifTransparency.h"

// C linkage keeps the reader names unmangled, so they can be looked up by plain name. Default
// visibility exports them even when the library is built with hidden symbols.
#define PIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Nearest entry of the palette by squared distance.
QRgb NearestOf(const QList<QRgb>& palette, QRgb c)
{
    // The palette must not be empty, which MapToPalette checks first. On equal distances the
    // earlier entry stays, because only a smaller distance replaces it. Example: for
    // (100,100,100), black is 30000 away and white 72075, so black is chosen.
    QRgb best = palette.front();
    long bestDist = -1;
    for (QRgb p : palette) {
        long dr = qRed(p) - qRed(c), dg = qGreen(p) - qGreen(c), db = qBlue(p) - qBlue(c);
        long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            best = p;
            bestDist = d;
        }
    }
    return best;
}

// The rows are accessed as QRgb, so the image must already have 32-bit pixels. An empty palette
// leaves the colours as they are.
void MapToPalette(QImage& image, const QList<QRgb>& palette)
{
    if (palette.isEmpty())
        return;
    // Remembers the answer for each distinct colour, so the palette is searched once per colour
    // and not once per pixel.
    QHash<QRgb, QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb c = row[x] | 0xFF000000u;
            auto it = seen.find(c);
            if (it == seen.end())
                it = seen.insert(c, NearestOf(palette, c) | 0xFF000000u);
            row[x] = *it;
        }
    }
}

// Pixels that the reader made transparent take the GIF's own colour, read
// from the file's start.
void RestoreGifTransparency(QImage& image, QFile& file)
{
    gif::TRgb rgb;
    // The image reader has moved the file position, and the GIF header has to be parsed from byte
    // 0.
    if (!file.seek(0))
        return;
    // A short read counts as the end of the data, so a truncated file ends the parse without a
    // colour and leaves the pixels unchanged.
    auto read = [&](uint8_t* out, int count) {
        return count >= 0 && file.read(reinterpret_cast<char*>(out), count) == count;
    };
    if (!gif::TransparentColor(read, rgb))
        return;
    const QRgb own = qRgb(rgb.R, rgb.G, rgb.B);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) == 0)
                row[x] = own;
    }
}

int16_t ReadPicture(const char* fileName, const char* format, bool isGif, void** bitmap, void** palette,
                    TPixProgress callback)
{
    if (!fileName || !bitmap)
        return PixBadArgument;
    // Asked before the file is opened, so a stop leaves the picture slot untouched. A null
    // callback means nobody is asked.
    if (callback && callback() == 0)
        return PixStopped;
    QFile file(QString::fromUtf8(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return PixNoFile;
    // Read from the file as far as the picture goes: bytes after it (a
    // file of any size) are never held in memory.
    QImageReader reader(&file, format);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    // A null image has two causes: an error on the file itself gives PixNoFile, data that does not
    // decode gives PixBadImage.
    if (image.isNull())
        return file.error() != QFileDevice::NoError ? PixNoFile : PixBadImage;
    // RestoreGifTransparency finds its pixels by alpha 0, so it needs ARGB32 and has to run before
    // the change to RGB32 discards alpha.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (isGif)
        RestoreGifTransparency(image, file);
    image = image.convertToFormat(QImage::Format_RGB32);
    // Both the slot and the pointer in it may be null; the picture then keeps its own colours.
    if (palette && *palette)
        MapToPalette(image, *static_cast<const QList<QRgb>*>(*palette));
    *bitmap = new QImage(std::move(image));
    return 1;
}

} // namespace

// The colour class, flag word and reserved word are accepted for the shared signature but have no
// effect.
PIX_EXPORT int16_t rbmp(const char* fileName, int16_t, int16_t, void** bitmap, void** palette,
                        TPixProgress callback, int16_t)
{
    return ReadPicture(fileName, "bmp", false, bitmap, palette, callback);
}

PIX_EXPORT int16_t rgif(const char* fileName, int16_t, int16_t, void** bitmap, void** palette,
                        TPixProgress callback, int16_t, const char*)
{
    return ReadPicture(fileName, "gif", true, bitmap, palette, callback);
}

PIX_EXPORT int16_t rjpg(const char* fileName, int16_t, int16_t, void** bitmap, void** palette,
                        TPixProgress callback, int16_t)
{
    return ReadPicture(fileName, "jpeg", false, bitmap, palette, callback);
}

PIX_EXPORT int16_t rpng(const char* fileName, int16_t, int16_t, void** bitmap, void** palette,
                        TPixProgress callback, int16_t)
{
    return ReadPicture(fileName, "png", false, bitmap, palette, callback);
}
