// The call contract of the image-reader library PIXLOADR.DLL.
//
// Each reader takes a zero-terminated host file name (UTF-8), the display's colour class
// (4, 8 or 24), a flag word, the picture and palette slots, the progress
// callback and a reserved word; rgif also takes a fixed three-character
// text. A result of 1 or more is success; below 1 a failure code.
//
// The picture crosses the interface as objects of Qt's own types:
// - *Bitmap receives a new QImage (32-bit pixels) that the caller owns and
//   frees; it is left alone on failure.
// - *Palette, when the caller sets it, points to a QList<QRgb> the caller
//   owns: the reader maps the picture's colours to the nearest of its
//   entries. The reader never replaces it.
// The reader calls Callback once before it decodes; an answer of 0 stops it.
// A GIF's transparent pixels come back in the GIF's own transparent colour.
#pragma once

#include <cstdint>

extern "C" {
typedef int16_t (*TPixProgress)(void);
typedef int16_t (*TPixReader)(const char* fileName, int16_t colorBits, int16_t flag, void** bitmap,
                              void** palette, TPixProgress callback, int16_t reserved);
typedef int16_t (*TPixGifReader)(const char* fileName, int16_t colorBits, int16_t flag, void** bitmap,
                                 void** palette, TPixProgress callback, int16_t reserved, const char* text);
}

// Failure codes.
constexpr int16_t PixStopped = 0;      // the callback answered 0
constexpr int16_t PixNoFile = -1;      // the file cannot be opened or read
constexpr int16_t PixBadImage = -2;    // not a picture of this reader's format
constexpr int16_t PixBadArgument = -3; // missing file name or picture slot
