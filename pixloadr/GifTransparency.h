// The transparent colour of a GIF file, read as far as needed: the header
// and screen descriptor, the global colour table when its flag is set,
// extension blocks up to the first graphic control extension, and then the
// descriptor of the first image with its local table when it has one.
// Shared by the image-reader library and the viewer's mask code.
#pragma once

#include <cstdint>

namespace gif {

struct TRgb {
    uint8_t R = 0, G = 0, B = 0;
};

// Read(Buffer, Count) fills Buffer with the next Count bytes and answers
// false at the end of the data.
template <class ReadFn>
bool TransparentColor(ReadFn&& read, TRgb& color)
{
    uint8_t head[13];
    if (!read(head, 13) || head[0] != 'G' || head[1] != 'I' || head[2] != 'F' || head[4] != '9')
        return false;
    // A colour table: up to 256 entries of three bytes.
    struct TTable {
        uint8_t Rgb[768];
        int Count = 0;
    };
    auto readTable = [&](uint8_t packed, TTable& table) {
        table.Count = 1 << ((packed & 7) + 1);
        return read(table.Rgb, table.Count * 3);
    };
    auto skipSubBlocks = [&]() {
        uint8_t size = 0, data[255];
        for (;;) {
            if (!read(&size, 1))
                return false;
            if (size == 0)
                return true;
            if (!read(data, size))
                return false;
        }
    };
    TTable global;
    if ((head[10] & 0x80) && !readTable(head[10], global))
        return false;

    bool haveControl = false;
    int index = -1;
    for (;;) {
        uint8_t intro = 0;
        if (!read(&intro, 1))
            return false;
        if (intro == 0x21) {
            uint8_t label = 0;
            if (!read(&label, 1))
                return false;
            if (label == 0xF9 && !haveControl) {
                uint8_t size = 0, data[255];
                if (!read(&size, 1) || size < 4 || !read(data, size))
                    return false;
                haveControl = true;
                if (!(data[0] & 1))
                    return false;
                index = data[3];
            }
            if (!skipSubBlocks())
                return false;
        } else if (intro == 0x2C) {
            if (!haveControl)
                return false;
            uint8_t desc[9];
            if (!read(desc, 9))
                return false;
            const TTable* table = &global;
            TTable local;
            if (desc[8] & 0x80) {
                if (!readTable(desc[8], local))
                    return false;
                table = &local;
            }
            if (index < 0 || index >= table->Count)
                return false;
            color.R = table->Rgb[3 * index];
            color.G = table->Rgb[3 * index + 1];
            color.B = table->Rgb[3 * index + 2];
            return true;
        } else {
            return false; // the trailer, or no GIF block at all
        }
    }
}

} // namespace gif
