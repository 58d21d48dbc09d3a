// Small types and helpers of the HTML viewer: owning lists, tag attributes,
// link destinations, DIB memory, link-name conversion, the image cache, and
// image reading and bitmap drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes.h"
#include "Graphics.h"

// ---- Owning list -------------------------------------------------------------

// A list that owns its items: each is a TObject, freed when the list is
// cleared or destroyed. Items enter as TObject pointers only, so the
// pointer the list frees is always the one it was given.
class TFreeList : public TList {
public:
    TFreeList() = default;
    ~TFreeList() override;

    int Add(TObject* item) { return TList::Add(item); }
    void Insert(int index, TObject* item) { TList::Insert(index, item); }
    TObject* Obj(int index) const { return static_cast<TObject*>(Items(index)); }
    template <class T>
    T* At(int index) const
    {
        return static_cast<T*>(Obj(index));
    }
    // Frees every item, then empties the list.
    void Clear() override;
    // Frees the item at Index and removes it.
    void FreeAt(int index);
};

// ---- Attributes and links ----------------------------------------------------

// One attribute of a parsed tag: its symbol code, the numeric value the
// attribute reader derived and the value text.
class TAttribute : public TObject {
public:
    TAttribute(uint8_t which, int32_t value, std::string text)
        : Which(which), Value(value), Text(ShortStr(std::move(text)))
    {
    }
    uint8_t Which;
    int32_t Value;
    std::string Text;
};

// The attributes of one tag, in the order they stood.
class TAttributeList : public TFreeList {
public:
    TAttribute* Item(int index) const { return At<TAttribute>(index); }
    // The first attribute with that code; Attr untouched when none.
    bool Find(uint8_t which, TAttribute*& attr) const;
};

// A link destination: HREF and TARGET, each empty when absent.
class TUrlTarget : public TObject {
public:
    void Assign(const std::optional<std::string>& url, const std::optional<std::string>& target);
    // clang-format off
    void Assign(const TUrlTarget& source) { Href = source.Href; TargetName = source.TargetName; }
    void Clear() { Href.clear(); TargetName.clear(); }
    // clang-format on
    std::string Href;
    std::string TargetName;
};

// ---- DIB memory ----------------------------------------------------------------

// A block of memory for the pixel bits of a device-independent bitmap.
// All blocks come from the one heap; Handle stays 0.
class AllocRec : public TObject {
public:
    ~AllocRec() override;
    uint8_t* Ptr = nullptr;
    int32_t Size = 0;
    uint16_t Handle = 0;
};

constexpr int32_t GlobalDibThreshold = 65280;

// A block of Size bytes; EOutOfMemory when it cannot be had.
AllocRec* AllocDibMemory(int32_t size);
void FreeDibMemory(AllocRec* rec);

using TDibBits = std::unique_ptr<AllocRec>;

// ---- Name and string helpers -----------------------------------------------

// A link text as a DOS-style file name: the first ".html" becomes ".htm";
// a name with a '/' is lower-cased, loses a "file:///" or "file://" and
// gets ':' for '|' and '\' for '/'.
std::string LinkToDosName(const std::string& name);
// S without characters 0 to 32 at either end.
std::string TrimSpaces(const std::string& s);
// Sets the length of S to N (at most 255), keeping the stored characters.
void SetTextLength(std::string& s, int n);

// Where copied text goes.
class TTextSink {
public:
    virtual ~TTextSink() = default;
    virtual void AppendText(const char* text, int32_t count) = 0;
};

// A text sink that collects into a string.
class TStringSink : public TTextSink {
public:
    void AppendText(const char* text, int32_t count) override
    {
        if (count > 0)
            Text.append(text, static_cast<std::size_t>(count));
    }
    std::string Text;
};

// Count bytes at Buffer, then CR LF.
void WriteTextLine(TTextSink& sink, const char* buffer, int32_t count);

// ---- Client-side image maps ------------------------------------------------

// A MAP element: its name and its areas. AreaHrefs holds each area's link
// (empty for none) with the area's region, in image pixels, as its object;
// AreaTargetNames the targets in the same order. The map owns the regions.
class TMapItem : public TObject {
public:
    TMapItem() = default;
    ~TMapItem() override;
    TMapItem(const TMapItem&) = delete;
    TMapItem& operator=(const TMapItem&) = delete;

    // One area from the attributes of an AREA tag; an area whose shape
    // cannot be made is left out.
    void AddArea(const TAttributeList& attributes);
    // The link of the first area that holds (X, Y); false when that area has
    // no link or no area holds the point (Url then untouched).
    bool UrlAt(int16_t x, int16_t y, std::unique_ptr<TUrlTarget>& url) const;
    int AreaCount() const { return AreaHrefs.Count(); }

    std::string Name;
    TStringList AreaHrefs;
    TStringList AreaTargetNames;
};

// ---- Image cache -------------------------------------------------------------

// Transparency kinds of a picture.
constexpr uint8_t TranspNone = 0;   // opaque
constexpr uint8_t TranspCorner = 1; // the bottom-left pixel's colour
constexpr uint8_t TranspOwn = 2;    // the image's own transparent colour

// One cached picture with its mask; it owns both.
class TBitmapItem : public TObject {
public:
    TBitmapItem(TBitmap* image, TBitmap* mask, uint8_t transp);
    ~TBitmapItem() override;
    int16_t AccessCount = 0;
    uint8_t Transp;
    TBitmap* MImage;
    TBitmap* Mask;
};

// The image cache: keys are the trimmed upper-case image references, each
// with its TBitmapItem, which the cache owns.
class TStringBitmapList : public TStringList {
public:
    TStringBitmapList() = default;
    ~TStringBitmapList() override;
    // Drops the items not used for more than N page loads, then keeps N.
    void SetUsageLimit(int16_t n);
    // One page load older; drops the items beyond the limit.
    void AgeItems();
    // The picture of item Index, now just used.
    TBitmap* GetImage(int index);
    TBitmapItem* Item(int index) const { return static_cast<TBitmapItem*>(GetObject(index)); }
    void Clear() override;

    int16_t MaxUsage = 4;

private:
    void FreeItem(int index);
};

// A GDI object (none allowed) freed at the end of a scope.
class TGdiHolder {
public:
    explicit TGdiHolder(HGDIOBJ obj) : FObj(obj) {}
    ~TGdiHolder()
    {
        if (FObj)
            DeleteObject(FObj);
    }
    TGdiHolder(const TGdiHolder&) = delete;
    TGdiHolder& operator=(const TGdiHolder&) = delete;

private:
    HGDIOBJ FObj;
};

// A palette (none allowed) selected and realised into a DC (none allowed)
// for a scope, as a background palette unless told otherwise; the DC's
// palette before it is selected back at its end.
class TPaletteScope {
public:
    TPaletteScope(HDC dc, HPALETTE palette, bool forceBackground = true)
        : FDC(dc), FForceBackground(forceBackground)
    {
        if (dc && palette) {
            FOld = SelectPalette(dc, palette, forceBackground);
            RealizePalette(dc);
        }
    }
    ~TPaletteScope()
    {
        if (FOld)
            SelectPalette(FDC, FOld, FForceBackground);
    }
    TPaletteScope(const TPaletteScope&) = delete;
    TPaletteScope& operator=(const TPaletteScope&) = delete;

private:
    HDC FDC;
    bool FForceBackground;
    HPALETTE FOld = nullptr;
};

// ---- Image reading and drawing -------------------------------------------

// Unit-wide values set by InitViewerBase.
extern uint8_t ReaderColorBits;
extern uint8_t ReaderFlag;
extern HPALETTE ViewerPalette;
extern const uint8_t ColorLevels[6];

// Reads a .bmp, .gif, .png or .jpg file through the image library (a
// .bmp also through the platform's reader); none on any failure.
TBitmap* ReadImageFile(const std::string& fileName);
// Reads the file and, for kinds 1 and 2, builds its mask.
TBitmap* LoadImageWithMask(const std::string& fileName, uint8_t& transp, TBitmap*& mask);
// The transparent colour of a GIF file; false when it has none.
bool GetGifTransparentColor(const std::string& fileName, TColor& color);
// The same on a stream positioned at the start of the GIF data.
bool GifTransparentColorOf(TStream& stream, TColor& color);
// A monochrome mask: set where Bitmap has the transparent colour.
TBitmap* MakeMask(TBitmap* bitmap, bool useColor, TColor color);
// Bitmap stretched into the rectangle, the destination kept where Mask is set.
void DrawTransparent(HDC dc, TBitmap* bitmap, TBitmap* mask, int16_t x, int16_t y, int16_t width,
                     int16_t height);

// A DIB: the 40-byte header and its colour table, and the bits.
bool BitmapToDib(HDC dc, TBitmap* bitmap, std::unique_ptr<uint8_t[]>& info, uint16_t& infoSize,
                 TDibBits& bits);
void HandleToDib(HDC dc, HBITMAP bitmap, HPALETTE palette, std::unique_ptr<uint8_t[]>& info, TDibBits& bits,
                 uint16_t& infoSize, int32_t& imageSize);
void ReadDibBits(HDC dc, HBITMAP bitmap, HPALETTE palette, uint8_t* header, TDibBits& bits);
void InitBitmapInfoHeader(HBITMAP bitmap, uint8_t* header);
int32_t DibRowBytes(int32_t bits);
void DrawDib(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* info,
             const uint8_t* bits, uint32_t rasterOp);

// A picture of the viewer's resources (BITMAP Id); raises when missing.
TBitmap* LoadBitmapResource(int id);

// The readers' progress callback: 0 when the application is ending.
int16_t ImageReadProgress();
void Make256Palette(HDC dc);
void FreeViewerPalette();
void InitViewerBase();
