// The binding of the image-reader library PIXLOADR.DLL.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Graphics.h"
#include "WinApi.h"

// The readers' progress callback: 1 to go on, 0 to stop.
using TReadProgress = int16_t (*)();

extern HMODULE ImageDllHandle;
// The palette every reader maps its picture to (none on deep displays).
extern HPALETTE ReaderPalette;
extern int16_t ReaderReserved;

// Loads the library from the Windows folder and binds its readers; when it
// is missing or cannot be loaded, says so (the file and the loader's reason
// on stderr) and ends the program with exit code 1.
void LoadImageDll();
// Loads the library file Target (DOS form), writing it first when it is
// missing: Write fills a new file, which goes in place only once it is
// complete, synced and loads with all four readers, and never over a file
// that appeared meanwhile (this run then keeps its own copy loaded). A file
// there already is loaded as it is. Answers Target when this run placed
// the file, else empty. An exception of
// Write leaves nothing behind; a library that does not load ends the
// program as LoadImageDll does.
std::string PlaceAndLoadImageDll(const std::string& target, const std::function<void(TStream&)>& write);
void FreeImageDll();
void InitImageDll();
// The colour class handed to the readers: 4, 8 or 24.
int16_t DisplayColorBits(HDC dc);
int16_t DisplayColorBitsOf(int bitsPixel);
void ReportImageDllError(int16_t code);

// Reads the file into Bitmap (its picture and palette); false, with Bitmap
// untouched, when the reader fails or is not bound.
bool DllReadBmp(const std::string& fileName, int16_t colorBits, int16_t flag, TBitmap& bitmap,
                TReadProgress callback);
bool DllReadGif(const std::string& fileName, int16_t colorBits, int16_t flag, TBitmap& bitmap,
                TReadProgress callback);
bool DllReadJpg(const std::string& fileName, int16_t colorBits, int16_t flag, TBitmap& bitmap,
                TReadProgress callback);
bool DllReadPng(const std::string& fileName, int16_t colorBits, int16_t flag, TBitmap& bitmap,
                TReadProgress callback);
