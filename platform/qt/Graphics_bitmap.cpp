// TBitmap: a device bitmap with its memory-DC canvas, and the bitmap file
// format.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Gdi_internal.h"
#include "Graphics.h"
#include "Screen.h"

// Keeps a bitmap handle, an optional palette and a canvas in step, and reads and writes the pixels
// as a BMP file. The canvas gets a memory DC with the bitmap and palette selected into it; the
// setters for either release that DC first, so CreateHandle can build a fresh one with the new
// objects. SetSize, Assign and LoadFromStream prepare a complete bitmap aside and then pass it to
// SetHandle, which deletes the old one and fires OnChange.
class TBitmap::TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& owner) : FOwner(owner) {}
    ~TBitmapCanvas() override { Release(); }

    void Release()
    {
        HDC dc = CurrentHandle();
        if (!dc)
            return;
        SetHandle(nullptr);
        DeleteDC(dc);
    }

protected:
    void CreateHandle() override
    {
        if (!FOwner.FHandle)
            return;
        // GDI lets a bitmap be selected into only one DC at a time, so it is first taken out of
        // whatever DC still holds it.
        ForceDeselect(FOwner.FHandle);
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, FOwner.FHandle);
        dc->Home = FOwner.FHandle;
        if (FOwner.FPalette)
            SelectPalette(dc, FOwner.FPalette, true);
        SetHandle(dc);
    }

private:
    TBitmap& FOwner;
};

TBitmap::TBitmap() = default;

TBitmap::~TBitmap()
{
    // The canvas goes first, because its DC has the bitmap and palette selected and it refers back
    // to this object.
    FCanvas.reset();
    if (FHandle) {
        ForceDeselect(FHandle);
        DeleteObject(std::exchange(FHandle, nullptr));
    }
    if (FPalette)
        DeleteObject(std::exchange(FPalette, nullptr));
}

// Drops only the DC. The canvas object stays, so a reference obtained from Canvas() remains valid
// across a resize or a load.
void TBitmap::DetachCanvas()
{
    if (FCanvas)
        FCanvas->Release();
}

void TBitmap::Changed()
{
    if (OnChange)
        OnChange();
}

void TBitmap::Assign(const TBitmap& source)
{
    if (&source == this)
        return;
    HBITMAP copy = nullptr;
    if (source.FHandle) {
        copy = new TGdiBitmap;
        copy->Image = SourcePixels(source.FHandle).copy();
        copy->Monochrome = source.FHandle->Monochrome;
        copy->BitsPixel = source.FHandle->BitsPixel;
    }
    HPALETTE pal = nullptr;
    if (source.FPalette) {
        pal = new TGdiPalette;
        pal->Entries = source.FPalette->Entries;
    }
    FTransparent = source.FTransparent;
    // SetPalette does not notify but SetHandle does, so the palette goes first and OnChange sees
    // both in place.
    SetPalette(pal);
    SetHandle(copy);
}

// clang-format off
int32_t TBitmap::Width() const { return FHandle ? FHandle->Image.width() : 0; }
int32_t TBitmap::Height() const { return FHandle ? FHandle->Image.height() : 0; }
bool TBitmap::Empty() const { return !FHandle || FHandle->Image.isNull(); }
// clang-format on

void TBitmap::SetSize(int32_t width, int32_t height)
{
    if (width == Width() && height == Height())
        return;
    DetachCanvas();
    if (width <= 0 || height <= 0) {
        SetHandle(nullptr);
        return;
    }
    auto* bmp = new TGdiBitmap;
    bmp->Image = NewImage(width, height, 0xFFFFFFFFu);
    if (bmp->Image.isNull()) {
        delete bmp;
        throw EOutOfResources();
    }
    bmp->Monochrome = FHandle && FHandle->Monochrome;
    bmp->BitsPixel = bmp->Monochrome ? 1 : static_cast<uint16_t>(Screen.ColorDepth());
    if (FHandle) {
        const QImage& old = SourcePixels(FHandle);
        // Only the overlap is copied, at 4 bytes a pixel; the rest keeps the white fill. Going
        // from 100x50 to 80x60 copies 50 rows of 320 bytes and leaves the last 10 rows white.
        const int w = std::min(width, old.width()), h = std::min(height, old.height());
        for (int y = 0; y < h; ++y)
            std::memcpy(bmp->Image.scanLine(y), old.constScanLine(y), size_t(w) * 4);
    }
    SetHandle(bmp);
}

// clang-format off
void TBitmap::SetWidth(int32_t width) { SetSize(width, Height()); }
void TBitmap::SetHeight(int32_t height) { SetSize(Width(), height); }
// clang-format on

TCanvas& TBitmap::Canvas()
{
    if (!FCanvas)
        FCanvas = std::make_unique<TBitmapCanvas>(*this);
    return *FCanvas;
}

// Takes ownership of the given handle and deletes the previous one. Without the equality test,
// setting the current handle again would delete the very bitmap being kept.
void TBitmap::SetHandle(HBITMAP bitmap)
{
    if (bitmap == FHandle)
        return;
    DetachCanvas();
    if (FHandle) {
        ForceDeselect(FHandle);
        DeleteObject(FHandle);
    }
    FHandle = bitmap;
    Changed();
}

// The caller becomes the owner; OnChange is not fired.
HBITMAP TBitmap::ReleaseHandle()
{
    DetachCanvas();
    return std::exchange(FHandle, nullptr);
}

void TBitmap::SetPalette(HPALETTE palette)
{
    if (palette == FPalette)
        return;
    DetachCanvas();
    if (FPalette)
        DeleteObject(FPalette);
    FPalette = palette;
}

HPALETTE TBitmap::ReleasePalette()
{
    DetachCanvas();
    return std::exchange(FPalette, nullptr);
}

bool TBitmap::Monochrome() const
{
    return FHandle && FHandle->Monochrome;
}

void TBitmap::SetMonochrome(bool value)
{
    if (!FHandle || FHandle->Monochrome == value)
        return;
    DetachCanvas();
    if (value) {
        QImage& img = FHandle->Image;
        for (int y = 0; y < img.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            // Pure white stays white and every other colour turns black, even 0xFEFEFE. The image
            // keeps 32 bits a pixel, and switching back later does not restore the colours.
            for (int x = 0; x < img.width(); ++x)
                row[x] = (row[x] & RgbMask) == RgbMask ? 0xFFFFFFFFu : 0xFF000000u;
        }
        FHandle->BitsPixel = 1;
    } else {
        FHandle->BitsPixel = static_cast<uint16_t>(Screen.ColorDepth());
    }
    FHandle->Monochrome = value;
    Changed();
}

TColor TBitmap::TransparentColor()
{
    if (Empty())
        return clNone;
    return TColor(FromPixel(SourcePixels(FHandle).pixel(0, Height() - 1)));
}

const QImage& TBitmap::Image() const
{
    static const QImage empty;
    return FHandle ? SourcePixels(FHandle) : empty;
}

// ---- Files --------------------------------------------------------------------

void TBitmap::LoadFromStream(TStream& stream)
{
    uint8_t fh[14];
    if (stream.Read(fh, 14) != 14 || fh[0] != 'B' || fh[1] != 'M')
        throw EInvalidGraphic("Bitmap image is not valid");
    const uint32_t offBits = uint32_t(fh[10]) | (uint32_t(fh[11]) << 8) | (uint32_t(fh[12]) << 16) |
        (uint32_t(fh[13]) << 24);
    // The rest of the stream: header, colour table and pixels.
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    for (;;) {
        int32_t n = stream.Read(buf, sizeof buf);
        if (n <= 0)
            break;
        data.insert(data.end(), buf, buf + n);
        // Caps the data at 512 MB. This also keeps 14 + hsize below from wrapping in 32 bits,
        // since hsize may not exceed the data size.
        if (data.size() > (size_t(1) << 29))
            throw EInvalidGraphic("Bitmap image is not valid");
    }
    if (data.size() < 12)
        throw EInvalidGraphic("Bitmap image is not valid");
    const uint32_t hsize = uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) |
        (uint32_t(data[3]) << 24);
    if (hsize > data.size() || (hsize != 12 && hsize < 40))
        throw EInvalidGraphic("Bitmap image is not valid");
    // Pixels at the offset the file header gives, else straight after the table.
    size_t bitsAt = offBits >= 14 + hsize && offBits - 14 < data.size() ? offBits - 14 : 0;
    uint16_t bpp = hsize == 12 ? uint16_t(data[10] | (data[11] << 8)) : uint16_t(data[14] | (data[15] << 8));
    // Without a usable offset the colour table has to be measured. A 12-byte header is followed by
    // 3-byte entries, so 4 bits a pixel gives 12 + 3 * 16 = 60; longer headers use 4-byte entries.
    if (bitsAt == 0) {
        size_t table = 0;
        if (bpp <= 8 && hsize >= 40) {
            BITMAPINFOHEADER h;
            ReadBitmapInfoHeader(data.data(), h);
            table = 4 * size_t(DibColorCount(h));
        } else if (bpp <= 8) {
            table = 3 * (size_t(1) << bpp);
        }
        bitsAt = hsize + table;
    }
    if (bitsAt > data.size())
        throw EInvalidGraphic("Bitmap image is not valid");
    QImage img = DecodeDib(data.data(), bitsAt, data.data() + bitsAt, data.size() - bitsAt);

    auto* bmp = new TGdiBitmap;
    bmp->Image = img;
    // One bit a pixel is not enough, as the two table colours may be, say, red and white. A single
    // pixel that is neither black nor white makes this a colour bitmap.
    bool mono = bpp == 1;
    if (mono) {
        for (int y = 0; y < img.height() && mono; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((row[x] & RgbMask) != 0 && (row[x] & RgbMask) != RgbMask) {
                    mono = false;
                    break;
                }
        }
    }
    bmp->Monochrome = mono;
    bmp->BitsPixel = mono ? 1 : static_cast<uint16_t>(Screen.ColorDepth());
    // The old picture is untouched up to here, so a file rejected by the checks above leaves it as
    // it was.
    SetPalette(nullptr);
    SetHandle(bmp);
}

void TBitmap::LoadFromFile(const std::string& fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TBitmap::SaveToStream(TStream& stream)
{
    if (Empty())
        throw EInvalidGraphic("Bitmap is empty");
    const bool mono = Monochrome();
    const int bpp = mono ? 1 : 24;
    const int32_t w = Width(), h = Height();
    // DIB rows are padded to 4 bytes: 10 pixels at 24 bits are 30 bytes, stored as 32. Pixels
    // start at offset 54, or at 62 after the two-entry table of a monochrome bitmap.
    const size_t rowBytes = size_t(DibRowBytesOf(w * bpp));
    const size_t tableBytes = mono ? 8 : 0;
    const size_t imageBytes = rowBytes * size_t(h);
    std::vector<uint8_t> out(14 + 40 + tableBytes + imageBytes, 0);
    const uint32_t fileSize = uint32_t(out.size());
    const uint32_t offBits = uint32_t(14 + 40 + tableBytes);
    out[0] = 'B';
    out[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        out[2 + i] = uint8_t(fileSize >> (8 * i));
        out[10 + i] = uint8_t(offBits >> (8 * i));
    }
    std::vector<uint8_t> info(40 + tableBytes);
    BITMAPINFOHEADER hdr;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biBitCount = uint16_t(bpp);
    WriteBitmapInfoHeader(info.data(), hdr);
    HDC dc = CreateCompatibleDC(nullptr);
    int rows = GetDIBits(dc, FHandle, 0, unsigned(h), out.data() + offBits, info.data(), DIB_RGB_COLORS);
    DeleteDC(dc);
    if (rows != h)
        throw EInvalidGraphic("Bitmap image is not valid");
    // Copied only after GetDIBits has run, so that whatever it puts into info, such as the colour
    // table, reaches the file.
    std::memcpy(out.data() + 14, info.data(), info.size());
    stream.WriteBuffer(out.data(), int32_t(out.size()));
}

void TBitmap::SaveToFile(const std::string& fileName)
{
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

// Depths above 8 bits are counted as 24 bits without a colour table. A 32-bit 10x10 bitmap gives
// 40 and 320; an 8-bit one gives 40 + 4 * 256 = 1064 and 120. If the bitmap cannot be queried,
// both sizes are 0.
void GetDIBSizes(HBITMAP bitmap, int32_t& infoHeaderSize, uint32_t& imageSize)
{
    BITMAP bm;
    if (!GetObject(bitmap, bm)) {
        infoHeaderSize = 0;
        imageSize = 0;
        return;
    }
    int bits = bm.bmBitsPixel * bm.bmPlanes;
    if (bits > 8)
        bits = 24;
    infoHeaderSize = 40 + (bits <= 8 ? 4 * (1 << bits) : 0);
    imageSize = uint32_t(DibRowBytesOf(bm.bmWidth * bits)) * uint32_t(bm.bmHeight);
}
