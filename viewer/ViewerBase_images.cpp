// Image files to bitmaps, masks, transparent drawing, DIBs and the palette.
#include <cstring>

#include "../pixloadr/GifTransparency.h"
#include "Forms.h"
#include "ImageDll.h"
#include "ScopeExit.h"
#include "ViewerBase.h"

// Turns image files into bitmaps, builds masks for them and draws them with transparency.
// LoadImageWithMask reads a transparent picture twice, first to make the mask and then to get the
// picture to show. DrawTransparent later joins that pair with the destination, passing the picture
// through a DIB made by HandleToDib and drawn by DrawDib. The reader settings and palette are
// shared by all reads, so InitViewerBase has to run first for them to suit the display.
uint8_t ReaderColorBits = 24;
uint8_t ReaderFlag = 1;
HPALETTE ViewerPalette = nullptr;
const uint8_t ColorLevels[6] = {55, 115, 165, 205, 235, 255};

namespace {

// A memory DC for a scope.
class TMemoryDC {
public:
    explicit TMemoryDC(HDC compatible) : FDC(CreateCompatibleDC(compatible)) {}
    ~TMemoryDC()
    {
        if (FDC)
            DeleteDC(FDC);
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    HDC Get() const { return FDC; }

private:
    HDC FDC;
};

std::string LowerExt(const std::string& fileName)
{
    return LowerCase(ExtractFileExt(fileName)).substr(0, 5);
}

int32_t ColorTableEntries(int32_t bits)
{
    // Up to 8 bits a pixel is an index into the table, so 1 bit needs 2 entries and 8 bits need
    // 256. Deeper pixels hold their colour themselves.
    return bits <= 8 ? (1 << bits) : 0;
}

} // namespace

// ---- Reading ---------------------------------------------------------------------

TBitmap* ReadImageFile(const std::string& fileName)
{
    try {
        auto bitmap = std::make_unique<TBitmap>();
        std::string ext = LowerExt(fileName);
        bool ok = false;
        if (ext == ".bmp") {
            // An exception here must not end the read, since the platform's reader gets its turn
            // next.
            try {
                ok = DllReadBmp(fileName, ReaderColorBits, ReaderFlag, *bitmap, ImageReadProgress);
            } catch (const std::exception&) {
                ok = false;
            }
            if (!ok) {
                // An exception from this call goes to the outer handler and gives nullptr, so ok
                // is set only when the load returns.
                bitmap->LoadFromFile(fileName);
                ok = true;
            }
        } else if (ext == ".gif") {
            ok = DllReadGif(fileName, ReaderColorBits, ReaderFlag, *bitmap, ImageReadProgress);
        } else if (ext == ".png") {
            ok = DllReadPng(fileName, ReaderColorBits, ReaderFlag, *bitmap, ImageReadProgress);
        } else if (ext == ".jpg") {
            ok = DllReadJpg(fileName, ReaderColorBits, ReaderFlag, *bitmap, ImageReadProgress);
        }
        // Any extension but the four above leaves ok false, ".jpeg" included.
        return ok ? bitmap.release() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

TBitmap* LoadImageWithMask(const std::string& fileName, uint8_t& transp, TBitmap*& mask)
{
    if (!FileExists(fileName))
        return nullptr;
    TColor color = 0;
    // A transparent colour stored in the GIF overrides the kind the caller passed in, even
    // TranspNone. Otherwise the caller's kind stands.
    if (SameText(ExtractFileExt(fileName), ".gif") && GetGifTransparentColor(fileName, color))
        transp = TranspOwn;
    mask = nullptr;
    if (transp == TranspNone)
        return ReadImageFile(fileName);

    // The copy for the mask is read without a reader palette, and the palette is back in place for
    // the second read. ReadImageFile answers standard exceptions with nullptr, so they do not skip
    // the restoring line.
    HPALETTE saved = ReaderPalette;
    ReaderPalette = nullptr;
    std::unique_ptr<TBitmap> working(ReadImageFile(fileName));
    ReaderPalette = saved;
    if (!working)
        return nullptr;
    std::unique_ptr<TBitmap> ownMask(transp == TranspOwn ? MakeMask(working.get(), true, color)
                                                         : MakeMask(working.get(), false, 0));
    if (!ownMask)
        return nullptr;
    TBitmap* shown = ReadImageFile(fileName);
    // The mask is handed over only with a picture; if the second read fails, ownMask frees it and
    // the caller gets null for both.
    if (shown)
        mask = ownMask.release();
    return shown;
}

bool GetGifTransparentColor(const std::string& fileName, TColor& color)
{
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
        return GifTransparentColorOf(file, color);
    } catch (const std::exception&) {
        return false;
    }
}

bool GifTransparentColorOf(TStream& stream, TColor& color)
{
    // A short read counts as a failure, so a truncated stream does not pass half-filled bytes on
    // as data.
    auto read = [&](uint8_t* out, int count) { return stream.Read(out, count) == count; };
    gif::TRgb rgb;
    if (!gif::TransparentColor(read, rgb))
        return false;
    color = TColor(RGB(rgb.R, rgb.G, rgb.B));
    return true;
}

// ---- Masks and transparent drawing -----------------------------------------

TBitmap* MakeMask(TBitmap* bitmap, bool useColor, TColor color)
{
    if (!bitmap || bitmap->Empty())
        return nullptr;
    try {
        const int32_t w = bitmap->Width(), h = bitmap->Height();
        HDC src = bitmap->Canvas().Handle();
        // Row h - 1 is the bottom one, so without a given colour the bottom-left pixel decides.
        COLORREF t = useColor ? COLORREF(color) : COLORREF(bitmap->Canvas().Pixel(0, h - 1));
        t = PALETTERGB(GetRValue(t), GetGValue(t), GetBValue(t));
        HBITMAP mono = CreateBitmap(w, h, 1, 1, nullptr);
        if (!mono)
            return nullptr;
        auto mask = std::make_unique<TBitmap>();
        mask->SetHandle(mono);
        TPaletteScope palette(src, bitmap->Palette());
        // A blit from colour to monochrome makes pixels of the source's background colour white
        // and all others black. Setting the transparent colour as background therefore makes the
        // blit itself produce the mask.
        COLORREF oldBk = SetBkColor(src, t);
        bool ok = BitBlt(mask->Canvas().Handle(), 0, 0, w, h, src, 0, 0, SRCCOPY);
        SetBkColor(src, oldBk);
        return ok ? mask.release() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void DrawTransparent(HDC dc, TBitmap* bitmap, TBitmap* mask, int16_t x, int16_t y, int16_t width,
                     int16_t height)
{
    if (!bitmap || !mask || bitmap->Empty() || mask->Empty())
        return;
    {
        // A monochrome device: a bitmap compatible with it has one bit.
        HBITMAP probe = CreateCompatibleBitmap(dc, 1, 1);
        TGdiHolder probeHolder(probe);
        BITMAP bm;
        if (!probe || !GetObject(probe, bm) || int(bm.bmPlanes) * bm.bmBitsPixel == 1)
            return;
    }
    const int32_t bw = bitmap->Width(), bh = bitmap->Height();
    HDC maskDC = mask->Canvas().Handle();
    HDC bmpDC = bitmap->Canvas().Handle();

    // The caller's picture is saved before it is changed and put back after.
    TMemoryDC saveDC(bmpDC);
    HBITMAP saveBits = CreateCompatibleBitmap(bmpDC, bw, bh);
    TGdiHolder saveHolder(saveBits);
    if (!saveDC.Get() || !saveBits)
        return;
    HGDIOBJ oldSave = SelectObject(saveDC.Get(), saveBits);
    BitBlt(saveDC.Get(), 0, 0, bw, bh, bmpDC, 0, 0, SRCCOPY);

    // A one-bit source takes its colours from these settings: set bits become white and clear bits
    // black, as the AND below needs.
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    // When the picture shrinks, dropped rows are ORed into the kept ones instead of being lost.
    int oldStretch = SetStretchBltMode(dc, STRETCH_ORSCANS);
    COLORREF oldBmpBk = SetBkColor(bmpDC, RGB(255, 255, 255));
    COLORREF oldBmpText = SetTextColor(bmpDC, RGB(0, 0, 0));
    try {
        // Three steps join picture P and destination D. Where the mask is white, D AND white stays
        // D, P is blackened, and the OR gives D. Where it is black, D is blackened, P stays, and
        // the OR gives P.
        StretchBlt(dc, x, y, width, height, maskDC, 0, 0, mask->Width(), mask->Height(), SRCAND);
        BitBlt(bmpDC, 0, 0, bw, bh, maskDC, 0, 0, DSTANDNOTSRC);
        std::unique_ptr<uint8_t[]> info;
        TDibBits bits;
        uint16_t infoSize = 0;
        int32_t imageSize = 0;
        HandleToDib(dc, bitmap->Handle(), bitmap->Palette(), info, bits, infoSize, imageSize);
        DrawDib(dc, x, y, width, height, info.get(), bits->Ptr, SRCPAINT);
    } catch (const std::exception&) {
        // Nothing more is drawn; the picture and the DC are put back below.
    }
    // Reached after an exception too, so the caller's bitmap gets its blackened pixels back and
    // can be drawn again.
    BitBlt(bmpDC, 0, 0, bw, bh, saveDC.Get(), 0, 0, SRCCOPY);
    SetBkColor(bmpDC, oldBmpBk);
    SetTextColor(bmpDC, oldBmpText);
    // GDI does not delete a bitmap that is selected into a DC, and saveHolder deletes saveBits
    // before saveDC goes.
    SelectObject(saveDC.Get(), oldSave);
    SetStretchBltMode(dc, oldStretch);
    SetBkColor(dc, oldBk);
    SetTextColor(dc, oldText);
}

// ---- DIBs ------------------------------------------------------------------------

int32_t DibRowBytes(int32_t bits)
{
    // DIB rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) /
    // 32 is 8 words, so 32 bytes.
    return ((bits + 31) / 32) * 4;
}

void InitBitmapInfoHeader(HBITMAP bitmap, uint8_t* header)
{
    BITMAP bm;
    if (!GetObject(bitmap, bm))
        throw EOutOfMemory();
    BITMAPINFOHEADER h;
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = 1;
    int32_t bits = int32_t(bm.bmPlanes) * bm.bmBitsPixel;
    // These depths are asked for as 24 bits, and GetDIBits converts. The row size below must use
    // the changed depth, as it decides how much memory is allocated.
    if (bits == 16 || bits == 32)
        bits = 24;
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = uint32_t(DibRowBytes(bits * bm.bmWidth)) * uint32_t(bm.bmHeight);
    WriteBitmapInfoHeader(header, h);
}

// The depth change must match InitBitmapInfoHeader, because GetDIBits writes the colour table
// behind the header in a block of this size. A 4-bit bitmap needs 40 + 4 * 16 = 104 bytes, a
// 32-bit one just 40.
static uint16_t DibInfoSize(HBITMAP bitmap)
{
    BITMAP bm;
    if (!GetObject(bitmap, bm))
        throw EOutOfMemory();
    int32_t bits = int32_t(bm.bmPlanes) * bm.bmBitsPixel;
    if (bits == 16 || bits == 32)
        bits = 24;
    return static_cast<uint16_t>(40 + 4 * ColorTableEntries(bits));
}

void ReadDibBits(HDC dc, HBITMAP bitmap, HPALETTE palette, uint8_t* header, TDibBits& bits)
{
    // The header block must have room for the colour table as well, as DibInfoSize reckons it.
    InitBitmapInfoHeader(bitmap, header);
    BITMAPINFOHEADER h;
    ReadBitmapInfoHeader(header, h);
    bits.reset(AllocDibMemory(static_cast<int32_t>(h.biSizeImage)));
    int rows = 0;
    {
        TPaletteScope selection(dc, palette);
        rows = GetDIBits(dc, bitmap, 0, static_cast<unsigned>(h.biHeight), bits->Ptr, header, DIB_RGB_COLORS);
    }
    // No rows means failure; the block is dropped so that the caller never holds unfilled pixels.
    if (rows == 0) {
        bits.reset();
        throw EOutOfMemory();
    }
}

void HandleToDib(HDC dc, HBITMAP bitmap, HPALETTE palette, std::unique_ptr<uint8_t[]>& info, TDibBits& bits,
                 uint16_t& infoSize, int32_t& imageSize)
{
    bits.reset();
    infoSize = DibInfoSize(bitmap);
    info = std::make_unique<uint8_t[]>(infoSize);
    std::memset(info.get(), 0, infoSize);
    // If ReadDibBits throws, info is emptied as bits already is, so the caller is not left with a
    // header without pixels. Dismiss keeps it on success.
    TScopeExit dropInfo([&info] { info.reset(); });
    ReadDibBits(dc, bitmap, palette, info.get(), bits);
    BITMAPINFOHEADER h;
    ReadBitmapInfoHeader(info.get(), h);
    imageSize = static_cast<int32_t>(h.biSizeImage);
    dropInfo.Dismiss();
}

bool BitmapToDib(HDC dc, TBitmap* bitmap, std::unique_ptr<uint8_t[]>& info, uint16_t& infoSize,
                 TDibBits& bits)
{
    bits.reset();
    infoSize = DibInfoSize(bitmap->Handle());
    info = std::make_unique<uint8_t[]>(infoSize);
    std::memset(info.get(), 0, infoSize);
    TScopeExit dropInfo([&info] { info.reset(); });
    // The palette is selected into this temporary DC, which leaves the caller's DC as it was.
    TMemoryDC mem(dc);
    ReadDibBits(mem.Get(), bitmap->Handle(), bitmap->Palette(), info.get(), bits);
    dropInfo.Dismiss();
    return true;
}

void DrawDib(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* info,
             const uint8_t* bits, uint32_t rasterOp)
{
    BITMAPINFOHEADER h;
    ReadBitmapInfoHeader(info, h);
    // The source is the whole DIB, with its size taken from the header, so the header and bits
    // must come from the same conversion.
    StretchDIBits(dc, x, y, width, height, 0, 0, h.biWidth, h.biHeight, bits, info, DIB_RGB_COLORS, rasterOp);
}

// ---- Progress, palette and start-up -------------------------------------------

int16_t ImageReadProgress()
{
    if (!Application)
        return 1;
    // A termination that comes up while messages are handled below is reported at the next call.
    if (Application->Terminated())
        return 0;
    // Event handlers can run here in the middle of a read, before ReadImageFile has returned.
    Application->ProcessMessages();
    return 1;
}

void Make256Palette(HDC dc)
{
    auto lp = std::make_unique<LOGPALETTE>();
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    // Fills all 256 entries first. The loops below overwrite 10 to 249, so the system's colours
    // stay at 0 to 9 and 250 to 255.
    GetSystemPaletteEntries(dc, 0, 256, lp->palPalEntry);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k) {
                // The cube takes entries 10 to 225. For i = 1, j = 2, k = 3 the index is 10 + 36 +
                // 12 + 3 = 61, with red 205, green 165 and blue 115.
                PALETTEENTRY& e = lp->palPalEntry[10 + 36 * i + 6 * j + k];
                e.peRed = ColorLevels[k];
                e.peGreen = ColorLevels[j];
                e.peBlue = ColorLevels[i];
                e.peFlags = 0;
            }
    for (int g = 1; g <= 24; ++g) {
        PALETTEENTRY& e = lp->palPalEntry[225 + g];
        // Greys from 135 to 250 in steps of 5, at entries 226 to 249.
        e.peRed = e.peGreen = e.peBlue = static_cast<uint8_t>(130 + 5 * g);
        e.peFlags = 0;
    }
    // The old palette goes before its handle is overwritten, or it would leak.
    FreeViewerPalette();
    ViewerPalette = CreatePalette(*lp);
    ReaderPalette = ViewerPalette;
}

void FreeViewerPalette()
{
    if (ViewerPalette) {
        // The readers may share this handle and must not keep it once it is deleted; a different
        // palette of theirs is left alone.
        if (ReaderPalette == ViewerPalette)
            ReaderPalette = nullptr;
        DeleteObject(ViewerPalette);
        ViewerPalette = nullptr;
    }
}

void InitViewerBase()
{
    {
        HDC dc = GetDC(nullptr);
        TScopeExit release([dc] { ReleaseDC(nullptr, dc); });
        ReaderColorBits = static_cast<uint8_t>(DisplayColorBits(dc));
        ReaderFlag = 1;
        ViewerPalette = nullptr;
        // Only a display of 8 bits gets a palette; at other depths ViewerPalette stays null.
        if (ReaderColorBits == 8)
            Make256Palette(dc);
    }
    // Registered at every depth, since the function does nothing when there is no palette.
    AddExitProc(FreeViewerPalette);
    ReaderReserved = 0;
}
