// Device-independent bitmaps: the header record, decoding, GetDIBits and
// StretchDIBits.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Gdi.h"
#include "Gdi_internal.h"

bool BlitImage(HDC dest, int x, int y, int width, int height, const QImage& source, uint32_t rop);

namespace {

uint16_t Get16(const uint8_t* p)
{
    // Bytes are put together one by one, lowest first, so neither alignment nor the byte order of
    // the machine matters.
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

[[noreturn]] void Bad(const char* what)
{
    throw EInvalidGraphic(std::string("Invalid bitmap: ") + what);
}

// Bit position and width of a channel mask.
void MaskShift(uint32_t mask, int& shift, int& bits)
{
    shift = 0;
    bits = 0;
    // A zero mask has no set bit, so the loop below would never end. For 0x07E0 the loops give
    // shift 5 and 6 bits.
    if (!mask)
        return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
}

uint8_t Channel(uint32_t v, uint32_t mask)
{
    int shift, bits;
    MaskShift(mask, shift, bits);
    // A channel without a mask reads as 0, which also avoids dividing by a zero maximum.
    if (!bits)
        return 0;
    uint32_t c = (v & mask) >> shift;
    uint32_t max = (bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
    // Scales the channel to 0..255, rounding down. With mask 0x7C00, v = 0x4000 gives c = 16 and
    // 16 * 255 / 31 = 131.
    return uint8_t(c * 255 / max);
}

// Runs of an RLE8 / RLE4 stream into an index image (row 0 = bottom row).
void DecodeRle(const uint8_t* p, size_t size, int width, int height, bool four, std::vector<uint8_t>& idx)
{
    // Everything starts as index 0, so pixels that the stream skips or never reaches keep that
    // colour.
    idx.assign(size_t(width) * height, 0);
    size_t i = 0;
    int x = 0, y = 0;
    auto put = [&](uint8_t v) {
        // Pixels past the right edge or the top row are dropped. x still advances, so an overlong
        // run doesn't wrap into the next row.
        if (x < width && y < height)
            idx[size_t(y) * width + x] = v;
        ++x;
    };
    while (i + 1 < size + 1 && y < height) {
        // A stream that stops without an end code is accepted, and the rows decoded so far are
        // kept. A cut-off delta or literal run is an error.
        if (i + 2 > size)
            break;
        uint8_t n = p[i], c = p[i + 1];
        i += 2;
        if (n > 0) {
            // In RLE4 the two nibbles of c alternate, high one first: n = 5 with c = 0x12 gives 1,
            // 2, 1, 2, 1.
            for (int k = 0; k < n; ++k)
                put(four ? ((k & 1) ? (c & 0x0F) : (c >> 4)) : c);
        } else if (c == 0) {
            x = 0;
            ++y;
        } else if (c == 1) {
            return;
        } else if (c == 2) {
            if (i + 2 > size)
                Bad("truncated RLE delta");
            // A delta moves the position right and up without writing, and the skipped pixels stay
            // 0.
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {
            // A literal run of c pixels: 5 pixels take 3 bytes in RLE4 and 5 bytes in RLE8. The
            // length is checked before the bytes are read.
            const size_t bytes = four ? (size_t(c) + 1) / 2 : c;
            if (i + bytes > size)
                Bad("truncated RLE run");
            for (int k = 0; k < c; ++k)
                put(four ? ((k & 1) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4)) : p[i + k]);
            i += bytes;
            // Literal runs are padded to an even number of bytes, so an odd one is followed by a
            // filler byte.
            if (bytes & 1)
                ++i;
        }
    }
}

} // namespace

void ReadBitmapInfoHeader(const uint8_t* p, BITMAPINFOHEADER& h)
{
    // Reads 40 bytes at fixed offsets without a length check, so the caller must make sure that
    // they are there.
    h.biSize = Get32(p);
    h.biWidth = int32_t(Get32(p + 4));
    h.biHeight = int32_t(Get32(p + 8));
    h.biPlanes = Get16(p + 12);
    h.biBitCount = Get16(p + 14);
    h.biCompression = Get32(p + 16);
    h.biSizeImage = Get32(p + 20);
    h.biXPelsPerMeter = int32_t(Get32(p + 24));
    h.biYPelsPerMeter = int32_t(Get32(p + 28));
    h.biClrUsed = Get32(p + 32);
    h.biClrImportant = Get32(p + 36);
}

void WriteBitmapInfoHeader(uint8_t* p, const BITMAPINFOHEADER& h)
{
    // biSize is written as given, so a header longer than 40 bytes keeps its size and its colour
    // table stays where it was.
    Put32(p, h.biSize);
    Put32(p + 4, uint32_t(h.biWidth));
    Put32(p + 8, uint32_t(h.biHeight));
    Put16(p + 12, h.biPlanes);
    Put16(p + 14, h.biBitCount);
    Put32(p + 16, h.biCompression);
    Put32(p + 20, h.biSizeImage);
    Put32(p + 24, uint32_t(h.biXPelsPerMeter));
    Put32(p + 28, uint32_t(h.biYPelsPerMeter));
    Put32(p + 32, h.biClrUsed);
    Put32(p + 36, h.biClrImportant);
}

uint32_t DibColorCount(const BITMAPINFOHEADER& h)
{
    if (h.biBitCount > 8)
        return 0;
    const uint32_t full = 1u << h.biBitCount;
    // Zero means a full table, and a count that is too large is cut to it. With 8 bits, 20 used
    // colours give 20, while 0 or 300 give 256.
    return h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full;
}

QImage DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize)
{
    // Everything is checked before pixels are read. Malformed input throws through Bad(), and the
    // result is an RGB32 image with its top row first.
    if (!info || infoSize < 12)
        Bad("no header");
    const uint32_t hsize = Get32(info);
    // Two layouts are accepted: the old 12-byte header and those of 40 bytes or more. As hsize
    // can't exceed infoSize, the header fields read below lie inside the buffer.
    if (hsize > infoSize || (hsize != 12 && hsize < 40))
        Bad("header size");
    int32_t width, height;
    uint16_t bpp;
    uint32_t compression = BI_RGB;
    uint32_t clrUsed = 0;
    size_t entrySize = 4;
    if (hsize == 12) {
        // The 12-byte header has 16-bit sizes and colour entries of three bytes instead of four.
        width = Get16(info + 4);
        height = int16_t(Get16(info + 6));
        bpp = Get16(info + 10);
        entrySize = 3;
    } else {
        BITMAPINFOHEADER h;
        ReadBitmapInfoHeader(info, h);
        width = h.biWidth;
        height = h.biHeight;
        bpp = h.biBitCount;
        compression = h.biCompression;
        clrUsed = h.biClrUsed;
    }
    const bool topDown = height < 0;
    // INT32_MIN has no positive counterpart, so it must be refused before std::abs.
    if (height == INT32_MIN)
        Bad("height");
    height = std::abs(height);
    // The product is taken in 64 bits so that it can't overflow. The limit is 2^26 pixels: 8192 by
    // 8192 just passes.
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 26))
        Bad("size");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        Bad("bit count");
    uint32_t rmask = 0, gmask = 0, bmask = 0;
    size_t tableAt = hsize;
    if (compression == 3) { // bit fields
        if (bpp != 16 && bpp != 32)
            Bad("bit fields");
        // Headers of 52 bytes or more contain the masks. A shorter one has them right behind it,
        // where infoSize must be checked again.
        if (hsize >= 52) {
            rmask = Get32(info + 40);
            gmask = Get32(info + 44);
            bmask = Get32(info + 48);
        } else {
            if (infoSize < hsize + 12)
                Bad("bit fields");
            rmask = Get32(info + hsize);
            gmask = Get32(info + hsize + 4);
            bmask = Get32(info + hsize + 8);
            tableAt += 12;
        }
    } else if (compression == BI_RGB) {
        // Plain 16-bit pixels have five bits for each colour. The other depths need no masks here.
        if (bpp == 16) {
            rmask = 0x7C00;
            gmask = 0x03E0;
            bmask = 0x001F;
        }
    } else if (!(compression == BI_RLE8 && bpp == 8) && !(compression == BI_RLE4 && bpp == 4)) {
        Bad("compression");
    }

    std::vector<QRgb> table;
    if (bpp <= 8) {
        uint32_t n = 1u << bpp;
        if (clrUsed && clrUsed < n)
            n = clrUsed;
        if (clrUsed > 256)
            Bad("colour count");
        // The comparison keeps the unsigned subtraction from wrapping when the table would start
        // past the end.
        size_t available = infoSize > tableAt ? (infoSize - tableAt) / entrySize : 0;
        if (available < n)
            Bad("colour table");
        // The table gets its full size, with black for missing entries, so that no pixel index can
        // run past it. A 4-bit image with 3 colours has black in entries 3 to 15.
        table.resize(size_t(1) << bpp, 0xFF000000u);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* e = info + tableAt + i * entrySize;
            // Entries are stored as blue, green, red. A fourth byte is ignored and alpha is set to
            // opaque.
            table[i] = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
        }
    }

    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    const size_t rowBytes = size_t(DibRowBytesOf(int32_t(width) * bpp));
    // Dividing the buffer size by the row size checks the length without a product that could
    // overflow.
    if (!rle && (!bits || bitsSize / rowBytes < size_t(height)))
        Bad("pixel data");
    // Runs reach at most 255 pixels per two bytes, and deltas skip little.
    if (rle && uint64_t(width) * uint64_t(height) > std::max<uint64_t>(65536, uint64_t(bitsSize) * 256))
        Bad("pixel data");
    QImage img(width, height, QImage::Format_RGB32);
    // Qt returns a null image when it can't allocate the pixels, and scanLine() would then have
    // nothing to point to.
    if (img.isNull())
        throw EOutOfMemory();
    if (rle) {
        if (topDown)
            Bad("top-down RLE");
        std::vector<uint8_t> idx;
        DecodeRle(bits, bits ? bitsSize : 0, width, height, compression == BI_RLE4, idx);
        for (int y = 0; y < height; ++y) {
            // Row 0 of the indexes is the bottom row, so it goes to the last scan line.
            QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(height - 1 - y));
            for (int x = 0; x < width; ++x)
                row[x] = table[idx[size_t(y) * width + x]];
        }
        return img;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = bits + rowBytes * y;
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(topDown ? y : height - 1 - y));
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
            case 1:
                // The leftmost pixel is in the highest bit. Pixel 10 is bit 5 of byte 1.
                row[x] = table[(s[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                row[x] = table[(s[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F];
                break;
            case 8:
                row[x] = table[s[x]];
                break;
            case 16: {
                uint32_t v = Get16(s + 2 * x);
                row[x] = qRgb(Channel(v, rmask), Channel(v, gmask), Channel(v, bmask));
                break;
            }
            case 24:
                row[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                break;
            case 32: {
                uint32_t v = Get32(s + 4 * x);
                // Without bit fields the top byte of a pixel is dropped and alpha is set to
                // opaque.
                row[x] = compression == 3 ? qRgb(Channel(v, rmask), Channel(v, gmask), Channel(v, bmask))
                                          : (0xFF000000u | (v & RgbMask));
                break;
            }
            }
        }
    }
    return img;
}

namespace {

// The nearest entry of a table.
uint32_t Nearest(const std::vector<PALETTEENTRY>& table, QRgb px)
{
    int best = 0;
    int64_t bestD = INT64_MAX;
    const int r = qRed(px), g = qGreen(px), b = qBlue(px);
    for (size_t i = 0; i < table.size(); ++i) {
        int dr = r - table[i].peRed, dg = g - table[i].peGreen, db = b - table[i].peBlue;
        int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        // A strict comparison, so the lower index wins a tie. An exact match ends the search, and
        // an empty table gives 0.
        if (d < bestD) {
            bestD = d;
            best = int(i);
            if (d == 0)
                break;
        }
    }
    return uint32_t(best);
}

std::vector<PALETTEENTRY> TableFor(HDC dc, HBITMAP bitmap, int bpp)
{
    std::vector<PALETTEENTRY> t;
    if (bpp == 1) {
        // Index 1 must be white here, as GetDIBits sets a bit when the nearest entry is 1.
        t = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        (void)bitmap;
        return t;
    }
    const size_t n = size_t(1) << bpp;
    // A palette selected by the caller comes first; with a stock palette or none, the system
    // colours are used.
    if (dc && dc->Palette && !dc->Palette->Stock)
        t = dc->Palette->Entries;
    else if (bpp == 4) {
        PALETTEENTRY sys[256];
        GetSystemPaletteEntries(nullptr, 0, 256, sys);
        // The 16 colours of the VGA.
        t.assign(sys, sys + 8);
        // The first and last eight system entries make 16. The two in the middle, 7 and 8, are
        // then replaced by the greys.
        t.insert(t.end(), sys + 248, sys + 256);
        t[7] = {128, 128, 128, 0};
        t[8] = {192, 192, 192, 0};
    } else {
        PALETTEENTRY sys[256];
        GetSystemPaletteEntries(nullptr, 0, 256, sys);
        t.assign(sys, sys + 256);
    }
    // Cuts or fills up the table so that an index fits the pixel size. A 20-entry palette at 8
    // bits grows to 256, and the added black entries lose ties to earlier ones.
    t.resize(n);
    return t;
}

} // namespace

int GetDIBits(HDC dc, HBITMAP bitmap, unsigned startScan, unsigned scanLines, void* bits, void* info,
              unsigned usage)
{
    (void)usage;
    if (!bitmap || !info)
        return 0;
    uint8_t* ip = static_cast<uint8_t*>(info);
    BITMAPINFOHEADER h;
    ReadBitmapInfoHeader(ip, h);
    // The colour table is placed by biSize, so a header without the 40-byte layout is refused.
    if (h.biSize < 40)
        return 0;
    const QImage& img = SourcePixels(bitmap);
    const int width = img.width(), height = img.height();
    // A bit count of 0 asks for a choice: 1 for monochrome bitmaps, otherwise 24.
    if (h.biBitCount == 0)
        h.biBitCount = bitmap->Monochrome ? 1 : 24;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return 0;
    h.biWidth = width;
    // A height given by the caller is kept, because its sign selects the row order below.
    if (h.biHeight == 0)
        h.biHeight = height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    const int32_t rowBytes = DibRowBytesOf(width * bpp);
    // This is the size of the whole bitmap, even if fewer rows are asked for.
    h.biSizeImage = uint32_t(rowBytes) * uint32_t(height);
    std::vector<PALETTEENTRY> table;
    if (bpp <= 8) {
        table = TableFor(dc, bitmap, bpp);
        // Zero stands for a full table, which is what gets written. The caller's buffer needs room
        // for 4 bytes times 2^bpp after the header.
        h.biClrUsed = 0;
        for (size_t i = 0; i < table.size(); ++i) {
            uint8_t* e = ip + h.biSize + 4 * i;
            e[0] = table[i].peBlue;
            e[1] = table[i].peGreen;
            e[2] = table[i].peRed;
            e[3] = 0;
        }
    }
    WriteBitmapInfoHeader(ip, h);
    // Without a pixel buffer the call only fills in the header and table, so callers can learn the
    // size first.
    if (!bits)
        return height;
    const bool topDown = h.biHeight < 0;
    uint8_t* out = static_cast<uint8_t*>(bits);
    // Pictures repeat their colours: remember the nearest entries found.
    std::unordered_map<QRgb, uint32_t> nearest;
    auto index = [&](QRgb px) {
        auto it = nearest.find(px);
        if (it != nearest.end())
            return it->second;
        uint32_t i = Nearest(table, px);
        nearest.emplace(px, i);
        return i;
    };
    int done = 0;
    for (unsigned line = 0; line < scanLines; ++line) {
        const int dibRow = int(startScan + line);
        // Asking for more rows than there are is no error; the result tells how many were written.
        if (dibRow >= height)
            break;
        // Rows count from the bottom unless the height is negative. With height 10, startScan 2
        // begins at image row 7.
        const int y = topDown ? dibRow : height - 1 - dibRow;
        const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uint8_t* d = out + size_t(line) * rowBytes;
        // The 1-bit and 4-bit cases below only OR bits in, so the row must start at zero. This
        // also clears the padding.
        std::memset(d, 0, size_t(rowBytes));
        for (int x = 0; x < width; ++x) {
            const QRgb px = src[x];
            switch (bpp) {
            case 1:
                // In a monochrome bitmap only pure white sets the bit. In others the nearer of
                // black and white decides, so a grey of 200 counts as white.
                if ((px & RgbMask) == RgbMask || (!bitmap->Monochrome && index(px) == 1))
                    d[x / 8] |= uint8_t(0x80 >> (x % 8));
                break;
            case 4:
                d[x / 2] |= uint8_t(index(px) << ((x & 1) ? 0 : 4));
                break;
            case 8:
                d[x] = uint8_t(index(px));
                break;
            case 24:
                d[3 * x] = uint8_t(qBlue(px));
                d[3 * x + 1] = uint8_t(qGreen(px));
                d[3 * x + 2] = uint8_t(qRed(px));
                break;
            case 32:
                Put32(d + 4 * x, px & RgbMask);
                break;
            }
        }
        ++done;
    }
    return done;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const void* info, unsigned usage, uint32_t rop)
{
    (void)usage;
    if (!dc || !info || dc->Kind() == TDeviceContext::dkMeasure || width == 0 || height == 0)
        return 0;
    const uint8_t* ip = static_cast<const uint8_t*>(info);
    BITMAPINFOHEADER h;
    ReadBitmapInfoHeader(ip, h);
    if (h.biSize < 40)
        return 0;
    // The caller passes no lengths, so both are worked out from the header. An 8-bit DIB with a
    // 40-byte header and a full table has 40 + 4 * 256 = 1064 bytes of info.
    const size_t infoSize = h.biSize + 4 * size_t(DibColorCount(h)) + (h.biCompression == 3 ? 12 : 0);
    const int32_t absHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The length of compressed data can't be computed from width and height, so biSizeImage has to
    // supply it.
    size_t bitsSize = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4
        ? h.biSizeImage
        : size_t(DibRowBytesOf(h.biWidth * h.biBitCount)) * size_t(absHeight);
    QImage img;
    try {
        img = DecodeDib(ip, infoSize, static_cast<const uint8_t*>(bits), bitsSize);
    } catch (const EInvalidGraphic&) {
        // A DIB that can't be decoded draws nothing and returns 0 instead of throwing.
        return 0;
    }
    // Source rectangle: DIB coordinates count rows from the bottom.
    if (srcWidth <= 0 || srcHeight <= 0)
        return 0;
    // The decoded image has its top row first, so a bottom-up ySrc is turned round: with 100 rows,
    // ySrc 10 and srcHeight 20, the part starts at row 70.
    const int top = h.biHeight > 0 ? img.height() - (ySrc + srcHeight) : ySrc;
    QImage part = img.copy(xSrc, top, srcWidth, srcHeight).convertToFormat(QImage::Format_ARGB32);
    // Stretch to the destination size with the DC's stretch mode.
    TGdiBitmap tmp;
    tmp.Image = part.convertToFormat(QImage::Format_RGB32);
    // Only the part of the destination that the device can show is stretched.
    const QRect logical(std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height));
    const QRect shown = logical & dc->LogicalBounds();
    // Having nothing visible is not a failure, so the result is the same as after drawing.
    if (shown.isEmpty())
        return srcHeight;
    QImage stretched;
    {
        HDC src = CreateCompatibleDC(nullptr);
        SelectObject(src, &tmp);
        HDC probe = CreateCompatibleDC(nullptr);
        TGdiBitmap holder;
        // The scratch bitmap is only as large as the visible part, so a huge stretch doesn't need
        // a huge image.
        holder.Image = NewImage(shown.width(), shown.height(), 0xFF000000u);
        SelectObject(probe, &holder);
        probe->StretchMode = dc->StretchMode;
        // The full signed size is passed, so scale and mirroring stay right; only the origin
        // moves. With x = -900 and shown.left() = 0, the stretch starts 900 pixels left of the
        // scratch bitmap.
        StretchBlt(probe, x - shown.left(), y - shown.top(), width, height, src, 0, 0, srcWidth, srcHeight,
                   SRCCOPY);
        stretched = probe->Pixels()->copy();
        // Both DCs are deleted while their bitmaps still exist, because the destructor writes to
        // the selected bitmap.
        DeleteDC(probe);
        DeleteDC(src);
    }
    // The raster operation is applied only here, against the real destination. The stretch itself
    // was a plain copy.
    BlitImage(dc, shown.left(), shown.top(), shown.width(), shown.height(),
              stretched.convertToFormat(QImage::Format_ARGB32), rop);
    return srcHeight;
}
