// The binding of PIXLOADR.DLL: loading, the readers' wrappers and the
// colour class of the display.
#include "ImageDll.h"

#include <QImage>
#include <QList>
#include <memory>

#include "../pixloadr/PixLoadr.h"
#include "Dialogs.h"

// 0 means not loaded; values from 32 up are a loaded library, as LoadLibrary reported errors on
// 16-bit Windows by smaller numbers.
HMODULE ImageDllHandle = 0;
// When set, each read is given its colours and the resulting bitmap gets a palette made from them.
// When null, the bitmap gets none.
HPALETTE ReaderPalette = nullptr;
int16_t ReaderReserved = 0;

namespace {
// The bound entries are null before LoadImageDll and after FreeImageDll, and the wrappers test for
// that before each call.
TPixGifReader FReadGif = nullptr;
TPixReader FReadBmp = nullptr;
TPixReader FReadJpg = nullptr;
TPixReader FReadPng = nullptr;

// The fixed text every GIF read is handed.
const char GifText[4] = "PLR";

// Needs ImageDllHandle to be set first. T must match the entry's real signature, as the cast
// checks nothing.
template <class T>
T Bind(const char* name)
{
    return reinterpret_cast<T>(GetProcAddress(ImageDllHandle, name));
}

// One read through a bound entry; Call runs it with the picture and palette
// slots. The picture becomes Bitmap's on success.
template <class Call>
bool ReadWith(bool bound, const std::string& fileName, TBitmap& bitmap, Call call)
{
    if (!bound) {
        ReportImageDllError(0);
        return false;
    }
    std::string host = HostPathOf(fileName);
    // Declared here and not inside the call, because the reader gets a pointer into this string.
    std::string name = host.empty() ? fileName : host;
    // The reader maps to a copy of the reader palette's colours.
    QList<QRgb> colours;
    if (ReaderPalette) {
        for (const PALETTEENTRY& e : ReaderPalette->Entries)
            colours.append(qRgb(e.peRed, e.peGreen, e.peBlue));
    }
    void* picture = nullptr;
    // The slot points at the local list, which lives until the read is over. Whatever the reader
    // leaves in the slot is not used.
    void* palette = ReaderPalette ? &colours : nullptr;
    int16_t result = call(name.c_str(), &picture, &palette);
    // Taken over before the result is looked at, so the picture is freed on every way out, also
    // when the reader reports an error.
    std::unique_ptr<QImage> image(static_cast<QImage*>(picture));
    if (result < 1 || !image || image->isNull()) {
        // Results below 1 are the reader's error codes. A read that claims success but brings no
        // usable picture is reported as 0.
        ReportImageDllError(result < 1 ? result : int16_t(0));
        return false;
    }
    HBITMAP handle = CreateBitmapFromImage(*image);
    if (!handle)
        return false;
    HPALETTE pal = nullptr;
    if (ReaderPalette) {
        LOGPALETTE lp;
        // A palette is cut to 256 entries, the limit the loop below relies on.
        lp.palNumEntries = static_cast<uint16_t>(std::min<size_t>(ReaderPalette->Entries.size(), 256));
        for (uint16_t i = 0; i < lp.palNumEntries; ++i)
            lp.palPalEntry[i] = ReaderPalette->Entries[i];
        pal = CreatePalette(lp);
    }
    // Bitmap is changed only here, after everything else has worked, so a failed read leaves it as
    // it was.
    bitmap.SetHandle(handle);
    bitmap.SetPalette(pal);
    return true;
}
} // namespace

// Has to run before any of the DllRead functions, which otherwise return false. If the library
// can't be loaded, a message is shown and Halt is called with 1.
void LoadImageDll()
{
    ImageDllHandle = LoadLibrary("PIXLOADR.DLL");
    if (ImageDllHandle >= 32) {
        FReadGif = Bind<TPixGifReader>("rgif");
        FReadBmp = Bind<TPixReader>("rbmp");
        FReadJpg = Bind<TPixReader>("rjpg");
        FReadPng = Bind<TPixReader>("rpng");
        return;
    }
    MessageBox("The required file, PIXLOADR.DLL, could not be found", "Error", MB_OK);
    Halt(1);
}

void FreeImageDll()
{
    if (ImageDllHandle >= 32)
        FreeLibrary(ImageDllHandle);
    // Clearing the handle makes a second call skip FreeLibrary, and clearing the entries stops
    // later reads from jumping into an unloaded library.
    ImageDllHandle = 0;
    FReadGif = nullptr;
    FReadBmp = nullptr;
    FReadJpg = nullptr;
    FReadPng = nullptr;
}

void InitImageDll()
{
}

// Reduces a colour depth to 4, 8 or 24: 1 gives 4, 15 gives 8, and both 16 and 32 give 24.
int16_t DisplayColorBitsOf(int bits)
{
    if (bits <= 4)
        return 4;
    if (bits >= 16)
        return 24;
    return 8;
}

int16_t DisplayColorBits(HDC dc)
{
    return DisplayColorBitsOf(GetDeviceCaps(dc, BITSPIXEL));
}

void ReportImageDllError(int16_t)
{
}

// Shared by the three formats whose entries have the same signature. The lambda may capture by
// reference, as ReadWith calls it before returning, and only if entry is not null.
static bool ReadPlain(TPixReader entry, const std::string& fileName, int16_t colorBits, int16_t flag,
                      TBitmap& bitmap, TReadProgress callback)
{
    return ReadWith(entry != nullptr, fileName, bitmap, [&](const char* name, void** pic, void** pal) {
        return entry(name, colorBits, flag, pic, pal, callback, ReaderReserved);
    });
}

bool DllReadBmp(const std::string& fileName, int16_t colorBits, int16_t flag, TBitmap& bitmap,
                TReadProgress callback)
{
    return ReadPlain(FReadBmp, fileName, colorBits, flag, bitmap, callback);
}

bool DllReadJpg(const std::string& fileName, int16_t colorBits, int16_t flag, TBitmap& bitmap,
                TReadProgress callback)
{
    return ReadPlain(FReadJpg, fileName, colorBits, flag, bitmap, callback);
}

bool DllReadPng(const std::string& fileName, int16_t colorBits, int16_t flag, TBitmap& bitmap,
                TReadProgress callback)
{
    return ReadPlain(FReadPng, fileName, colorBits, flag, bitmap, callback);
}

// Can't go through ReadPlain, because the GIF entry takes GifText as one more argument at the end.
bool DllReadGif(const std::string& fileName, int16_t colorBits, int16_t flag, TBitmap& bitmap,
                TReadProgress callback)
{
    return ReadWith(FReadGif != nullptr, fileName, bitmap, [&](const char* name, void** pic, void** pal) {
        return FReadGif(name, colorBits, flag, pic, pal, callback, ReaderReserved, GifText);
    });
}
