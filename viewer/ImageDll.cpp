// The binding of PIXLOADR.DLL: loading, the readers' wrappers and the
// colour class of the display.
#include "ImageDll.h"

#include <QImage>
#include <QList>
#include <cstdio>
#include <memory>

#include "../pixloadr/PixLoadr.h"
#include "Dialogs.h"
#include "PlaceFile.h"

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
    std::string name = host.empty() ? fileName : host;
    // The reader maps to a copy of the reader palette's colours.
    QList<QRgb> colours;
    if (ReaderPalette) {
        for (const PALETTEENTRY& e : ReaderPalette->Entries)
            colours.append(qRgb(e.peRed, e.peGreen, e.peBlue));
    }
    void* picture = nullptr;
    void* palette = ReaderPalette ? &colours : nullptr;
    int16_t result = call(name.c_str(), &picture, &palette);
    std::unique_ptr<QImage> image(static_cast<QImage*>(picture));
    if (result < 1 || !image || image->isNull()) {
        ReportImageDllError(result < 1 ? result : int16_t(0));
        return false;
    }
    HBITMAP handle = CreateBitmapFromImage(*image);
    if (!handle)
        return false;
    HPALETTE pal = nullptr;
    if (ReaderPalette) {
        LOGPALETTE lp;
        lp.palNumEntries = static_cast<uint16_t>(std::min<size_t>(ReaderPalette->Entries.size(), 256));
        for (uint16_t i = 0; i < lp.palNumEntries; ++i)
            lp.palPalEntry[i] = ReaderPalette->Entries[i];
        pal = CreatePalette(lp);
    }
    bitmap.SetHandle(handle);
    bitmap.SetPalette(pal);
    return true;
}

// Binds the readers of ImageDllHandle; the first entry missing, or empty.
std::string BindReaders()
{
    FReadGif = Bind<TPixGifReader>("rgif");
    FReadBmp = Bind<TPixReader>("rbmp");
    FReadJpg = Bind<TPixReader>("rjpg");
    FReadPng = Bind<TPixReader>("rpng");
    const std::pair<const void*, const char*> entries[] = {{reinterpret_cast<const void*>(FReadGif), "rgif"},
                                                           {reinterpret_cast<const void*>(FReadBmp), "rbmp"},
                                                           {reinterpret_cast<const void*>(FReadJpg), "rjpg"},
                                                           {reinterpret_cast<const void*>(FReadPng), "rpng"}};
    for (const auto& [entry, name] : entries)
        if (!entry)
            return std::string("no entry ") + name;
    return {};
}

[[noreturn]] void ImageDllMissing(const std::string& file, const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n", file.c_str(), reason.c_str());
    std::fflush(stderr);
    MessageBox("The required file, PIXLOADR.DLL, could not be found", "Error", MB_OK);
    Halt(1);
}

std::string ShownPath(const std::string& dosName)
{
    const std::string host = HostPathForCreate(dosName);
    return host.empty() ? dosName : host;
}

// Loads a new library file that is not in place yet and places it when it
// has all its readers. False, with Reason, when it does not load.
bool LoadAndPlace(TNewFile& file, bool& placed, std::string& reason)
{
    // By a name never loaded before: the loader knows files by their names.
    ImageDllHandle = LoadHostLibrary(file.PrivatePath(), &reason);
    if (ImageDllHandle < 32)
        return false;
    reason = BindReaders();
    if (reason.empty()) {
        try {
            placed = file.Place(TPlaceMode::NoReplace);
            return true;
        } catch (...) {
            FreeImageDll();
            throw;
        }
    }
    FreeImageDll();
    return false;
}
} // namespace

void LoadImageDll()
{
    std::string reason;
    ImageDllHandle = LoadLibrary("PIXLOADR.DLL", &reason);
    if (ImageDllHandle >= 32) {
        BindReaders();
        return;
    }
    const std::string windows = GetWindowsDirectory();
    ImageDllMissing(windows.empty() ? std::string("PIXLOADR.DLL") : ShownPath(windows + "\\PIXLOADR.DLL"),
                    reason);
}

std::string PlaceAndLoadImageDll(const std::string& target, const std::function<void(TStream&)>& write)
{
    // Loading is the check: a file that goes between a look and the load
    // (its writer ended) is written here like one that was never there.
    std::string reason;
    ImageDllHandle = LoadLibrary(target, &reason);
    if (ImageDllHandle >= 32) {
        BindReaders();
        return {};
    }
    if (ImageDllHandle != SE_ERR_FNF)
        ImageDllMissing(ShownPath(target), reason);
    bool placed = false, loaded = false;
    {
        TNewFile file(target, "~PX");
        write(file.Stream());
        loaded = LoadAndPlace(file, placed, reason);
    }
    // A file that does not load is gone with its TNewFile.
    if (!loaded)
        ImageDllMissing(ShownPath(target), reason);
    return placed ? target : std::string();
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
