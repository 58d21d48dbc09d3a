// Test helpers for the image library: a reader palette, a GIF made by hand,
// and the built library installed in a Windows folder of the test's own.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRgb>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "ImageDll.h"

// The reader palette of two colours, black and red, for the object's life;
// then none again.
class TBlackRedReaderPalette {
public:
    TBlackRedReaderPalette()
    {
        LOGPALETTE lp;
        lp.palNumEntries = 2;
        lp.palPalEntry[0] = {0, 0, 0, 0};
        lp.palPalEntry[1] = {255, 0, 0, 0};
        Palette = CreatePalette(lp);
        ReaderPalette = Palette;
    }
    ~TBlackRedReaderPalette()
    {
        ReaderPalette = nullptr;
        DeleteObject(Palette);
    }
    TBlackRedReaderPalette(const TBlackRedReaderPalette&) = delete;
    TBlackRedReaderPalette& operator=(const TBlackRedReaderPalette&) = delete;

    HPALETTE Palette;
};

// A GIF89a of 4-colour pixels (indices 0 to 3) whose LZW data spells every
// pixel out, with a clear code after every two so the code size stays 3.
inline std::vector<uint8_t> MakeTestGif(int w, int h, const std::vector<int>& pixels,
                                        const std::vector<QRgb>& colors, int transparent)
{
    std::vector<uint8_t> b = {
        'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0x81, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const QRgb c = i < int(colors.size()) ? colors[size_t(i)] : 0;
        b.insert(b.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
    }
    if (transparent >= 0)
        b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(transparent), 0});
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 2});
    std::vector<int> codes = {4};
    for (size_t i = 0; i < pixels.size(); ++i) {
        codes.push_back(pixels[i]);
        if (i % 2 == 1)
            codes.push_back(4);
    }
    codes.push_back(5);
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc |= uint32_t(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        data.push_back(uint8_t(acc));
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        b.push_back(uint8_t(n));
        b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    b.insert(b.end(), {0, 0x3B});
    return b;
}

// Copies the built PIXLOADR.DLL into <Dir>/win and points the Windows
// folder there; Remove frees the library and restores the setting.
class TImageLibraryFolder {
public:
    void Install(const QTemporaryDir& dir)
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("win")));
        const QString built =
            QFileInfo(QFile::symLinkTarget("/proc/self/exe")).dir().filePath("../pixloadr/PIXLOADR.DLL");
        ASSERT_TRUE(QFile::copy(built, dir.filePath("win/PIXLOADR.DLL"))) << built.toStdString();
        const char* old = getenv("QRV_WINDOWS_DIR");
        FOld = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("QRV_WINDOWS_DIR", dir.filePath("win").toLocal8Bit().constData(), 1);
    }
    void Remove()
    {
        FreeImageDll();
        if (FOld)
            setenv("QRV_WINDOWS_DIR", FOld->c_str(), 1);
        else
            unsetenv("QRV_WINDOWS_DIR");
    }

private:
    std::optional<std::string> FOld;
};
