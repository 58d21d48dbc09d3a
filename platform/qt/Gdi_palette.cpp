// Logical palettes, the system palette and the resolution of palette colours.
#include <algorithm>
#include <utility>

#include "Gdi.h"
#include "Gdi_internal.h"

// ---- Palettes -------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE& palette)
{
    // Checked before allocating, so a refused palette leaves nothing to free.
    if (palette.palNumEntries == 0 || palette.palNumEntries > 256)
        return nullptr;
    // The new object is handed out as a raw pointer; nothing here keeps track of it.
    auto* pal = new TGdiPalette;
    pal->Entries.assign(palette.palPalEntry, palette.palPalEntry + palette.palNumEntries);
    return pal;
}

HPALETTE CreatePaletteFromImage(const QImage& image)
{
    const QList<QRgb> table = image.colorTable();
    // Images that store colours directly have no colour table and give null.
    if (table.isEmpty() || table.size() > 256)
        return nullptr;
    LOGPALETTE lp;
    lp.palNumEntries = static_cast<uint16_t>(table.size());
    for (qsizetype i = 0; i < table.size(); ++i)
        lp.palPalEntry[i] = {uint8_t(qRed(table[i])), uint8_t(qGreen(table[i])), uint8_t(qBlue(table[i])), 0};
    return CreatePalette(lp);
}

unsigned GetPaletteEntries(HPALETTE pal, unsigned start, unsigned count, PALETTEENTRY* entries)
{
    // Rejecting a start past the end also keeps the subtraction below from wrapping. With 256
    // entries, start 250 and count 20 yield 6.
    if (!pal || start >= pal->Entries.size())
        return 0;
    unsigned n = std::min<unsigned>(count, static_cast<unsigned>(pal->Entries.size()) - start);
    // Without a buffer the count is still returned, so a caller can ask for the size first.
    if (entries)
        std::copy_n(pal->Entries.begin() + start, n, entries);
    return n;
}

unsigned GetSystemPaletteEntries(HDC, unsigned start, unsigned count, PALETTEENTRY* entries)
{
    static constexpr uint8_t low[10][3] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                           {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                           {192, 220, 192}, {166, 202, 240}};
    static constexpr uint8_t high[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                            {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                            {0, 255, 255},   {255, 255, 255}};
    if (start >= 256 || !entries)
        return 0;
    unsigned n = std::min(count, 256u - start);
    for (unsigned i = 0; i < n; ++i) {
        // The tables are indexed by position in the whole palette, not in the output: k 250 reads
        // high[4].
        unsigned k = start + i;
        PALETTEENTRY e;
        if (k < 10)
            e = {low[k][0], low[k][1], low[k][2], 0};
        else if (k >= 246)
            e = {high[k - 246][0], high[k - 246][1], high[k - 246][2], 0};
        entries[i] = e;
    }
    return n;
}

HPALETTE SelectPalette(HDC dc, HPALETTE pal, bool)
{
    if (!dc || !pal)
        return nullptr;
    // Returns the palette selected before, which may be null, so that the caller can put it back;
    // neither one is freed.
    return std::exchange(dc->Palette, pal);
}

unsigned RealizePalette(HDC dc)
{
    // Only a device with 8 bits per pixel reports entries; elsewhere the result is 0.
    if (!dc || !dc->Palette || dc->BitsPixel() != 8)
        return 0;
    return static_cast<unsigned>(dc->Palette->Entries.size());
}

COLORREF ResolveColor(HDC dc, COLORREF color)
{
    // The top bit marks a system colour with its index in the low byte: 0x80000005 asks for index
    // 5. It is tested first, before the top byte is compared as a whole.
    if (color & 0x80000000u)
        return GetSysColor(int(color & 0xFF));
    if ((color >> 24) == 0x01) {
        // 0x01000003 means entry 3 of the selected palette; the stock palette steps in when the DC
        // has none or is null.
        HPALETTE pal = dc && dc->Palette ? dc->Palette : StockPalette();
        unsigned i = color & 0xFFFF;
        // An index past the end falls back to entry 0; CreatePalette refuses empty palettes, so
        // its palettes have one.
        if (i >= pal->Entries.size())
            i = 0;
        const PALETTEENTRY& e = pal->Entries[i];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return color & RgbMask;
}
