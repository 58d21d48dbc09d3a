// The graphics calls of the Windows API over Qt: device contexts on memory
// bitmaps, painters and printers; bitmaps, brushes, pens, fonts, palettes and
// regions as handles; raster operations, DIBs, mapping modes, device caps.
//
// Bitmaps keep 32-bit pixels at every depth they report; a monochrome bitmap
// holds only black and white. Raster operations work on pixels of memory
// bitmaps; on a device whose pixels cannot be read (a widget, a printer) they
// are composed in a memory image that is painted when other drawing follows
// or the page ends.
#pragma once

#include <QImage>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <vector>

#include "SysUtils.h"
#include "TextMeasure.h"

class QPainter;
class QPaintDevice;
class QPaintEvent;
class QWidget;

// ---- Geometry -------------------------------------------------------------

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const TSize&) const = default;
};

inline TPoint Point(int32_t x, int32_t y)
{
    return {x, y};
}
inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return {left, top, right, bottom};
}
// Right and bottom excluded, as everywhere.
bool PtInRect(const TRect& r, const TPoint& p);
bool IsRectEmpty(const TRect& r);
bool IntersectRect(TRect& dst, const TRect& a, const TRect& b);
void OffsetRect(TRect& r, int32_t dx, int32_t dy);
void InflateRect(TRect& r, int32_t dx, int32_t dy);

// ---- Colours ----------------------------------------------------------------

// Red in the low byte. 0x01 in the high byte: a palette index; 0x02: a
// palette-relative RGB value, painted as its RGB value.
using COLORREF = uint32_t;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
// clang-format off
constexpr uint8_t GetRValue(COLORREF c) { return uint8_t(c); }
constexpr uint8_t GetGValue(COLORREF c) { return uint8_t(c >> 8); }
constexpr uint8_t GetBValue(COLORREF c) { return uint8_t(c >> 16); }
constexpr COLORREF PALETTERGB(uint8_t r, uint8_t g, uint8_t b) { return 0x02000000u | RGB(r, g, b); }
constexpr COLORREF PALETTEINDEX(uint16_t i) { return 0x01000000u | i; }
// clang-format on
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// System colour indices.
enum : int {
    // clang-format off
    COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20, COLOR_MAX = 20
    // clang-format on
};
// The fixed default colour scheme of Windows 3.1; black for unknown indices.
COLORREF GetSysColor(int index);

// ---- Handles ----------------------------------------------------------------

enum class TGdiKind : uint8_t { Bitmap, Brush, Pen, Font, Palette, Region };

class TGdiObject {
public:
    explicit TGdiObject(TGdiKind kind) : Kind(kind) {}
    virtual ~TGdiObject() = default;
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;
    const TGdiKind Kind;
    // Stock objects are never deleted.
    bool Stock = false;
};

// A device bitmap: 32-bit pixels (0xFFRRGGBB) always.
class TGdiBitmap : public TGdiObject {
public:
    TGdiBitmap() : TGdiObject(TGdiKind::Bitmap) {}
    QImage Image;            // Format_RGB32
    bool Monochrome = false; // pixels are black or white only
    uint16_t BitsPixel = 24; // what the bitmap reports: 1, or the screen depth at creation
    class TDeviceContext* SelectedInto = nullptr;
};

enum : int { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1 };
class TGdiBrush : public TGdiObject {
public:
    TGdiBrush() : TGdiObject(TGdiKind::Brush) {}
    COLORREF Color = RGB(255, 255, 255);
    int Style = BS_SOLID;
};

// clang-format off
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
             PS_INSIDEFRAME = 6 };
// clang-format on
class TGdiPen : public TGdiObject {
public:
    TGdiPen() : TGdiObject(TGdiKind::Pen) {}
    COLORREF Color = RGB(0, 0, 0);
    int Style = PS_SOLID;
    int Width = 1;
};

class TGdiFont : public TGdiObject {
public:
    TGdiFont() : TGdiObject(TGdiKind::Font) {}
    TFontDesc Desc;
};

struct PALETTEENTRY {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
    bool operator==(const PALETTEENTRY&) const = default;
};
// A logical palette of up to 256 entries.
struct LOGPALETTE {
    uint16_t palVersion = 0x300;
    uint16_t palNumEntries = 0;
    PALETTEENTRY palPalEntry[256];
};
class TGdiPalette : public TGdiObject {
public:
    TGdiPalette() : TGdiObject(TGdiKind::Palette) {}
    std::vector<PALETTEENTRY> Entries;
};

// A set of pixels. Membership is exact: a pixel belongs to a rectangle when
// it lies inside with the right and bottom edges excluded, to an ellipse or a
// polygon when its centre lies inside the shape (polygons by the winding or
// the alternate rule).
class TGdiRegion : public TGdiObject {
public:
    TGdiRegion() : TGdiObject(TGdiKind::Region) {}
    enum TShape : uint8_t { rsRect, rsEllipse, rsPolygon, rsCombined, rsDifference };
    TShape Shape = rsRect;
    TRect Bounds;               // rectangle, ellipse box, polygon bounds
    std::vector<TPoint> Points; // polygon
    bool Winding = false;
    // Combined: the union of the parts; difference: the first part without
    // the others.
    std::vector<std::unique_ptr<TGdiRegion>> Parts;
    bool Contains(int32_t x, int32_t y) const;
    // The region as Qt rectangles, limited to Limit.
    QRegion ToQRegion(const TRect& limit) const;
};

class TDeviceContext;
using HGDIOBJ = TGdiObject*;
using HBITMAP = TGdiBitmap*;
using HBRUSH = TGdiBrush*;
using HPEN = TGdiPen*;
using HFONT = TGdiFont*;
using HPALETTE = TGdiPalette*;
using HRGN = TGdiRegion*;
using HDC = TDeviceContext*;
using HWND = QWidget*;

// ---- Raster operations ----------------------------------------------------

// Ternary raster operations: bits 16..23 hold the result for the eight
// combinations of pattern (0xF0), source (0xCC) and destination (0xAA).
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t SRCERASE = 0x00440328;
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t NOTSRCERASE = 0x001100A6;
constexpr uint32_t MERGECOPY = 0x00C000CA;
constexpr uint32_t MERGEPAINT = 0x00BB0226;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t PATPAINT = 0x00FB0A09;
constexpr uint32_t PATINVERT = 0x005A0049;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;
// Destination AND NOT source.
constexpr uint32_t DSTANDNOTSRC = 0x00220326;

// The result bits of a raster operation for pattern, source and destination
// words, bit by bit.
uint32_t ApplyRop(uint32_t rop, uint32_t p, uint32_t s, uint32_t d);

// clang-format off
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4,
             STRETCH_ANDSCANS = 1, STRETCH_ORSCANS = 2, STRETCH_DELETESCANS = 3 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : unsigned { TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
                  TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };
// clang-format on
enum : int { MM_TEXT = 1, MM_ANISOTROPIC = 8 };

// ---- Device contexts ------------------------------------------------------

// Raised where a device does not allow an operation: drawing on a measuring
// canvas, painting outside a paint event.
class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
};

class EOutOfResources : public Exception {
public:
    EOutOfResources() : Exception("Out of Resources") {}
    using Exception::Exception;
};

class TDeviceContext {
public:
    enum TKind : uint8_t {
        dkMemory,  // draws into the selected bitmap
        dkPainter, // draws with a painter it was given (a paint event, a printer page)
        dkMeasure  // selects fonts and measures; drawing raises
    };

    TKind Kind() const { return FKind; }
    ~TDeviceContext();
    TDeviceContext(const TDeviceContext&) = delete;
    TDeviceContext& operator=(const TDeviceContext&) = delete;

    // Drawing state, in the terms of the Windows calls below.
    COLORREF TextColor = RGB(0, 0, 0);
    COLORREF BkColor = RGB(255, 255, 255);
    int BkMode = OPAQUE;
    unsigned TextAlign = TA_TOP;
    int StretchMode = BLACKONWHITE;
    int PolyFillMode = ALTERNATE;
    int MapMode = MM_TEXT;
    TPoint WindowOrg, ViewportOrg;
    TSize WindowExt{1, 1}, ViewportExt{1, 1};
    TPoint PenPos;
    TGdiBrush BrushState;
    TGdiPen PenState;
    TFontDesc FontState;
    HBRUSH Brush = nullptr;
    HPEN Pen = nullptr;
    HFONT Font = nullptr;
    HBITMAP Bitmap = nullptr; // memory DC: the selected bitmap
    // A bitmap's own canvas DC: it yields the bitmap to a DC that selects it
    // and takes it back when it draws again.
    HBITMAP Home = nullptr;
    HPALETTE Palette = nullptr;
    bool HasClip = false;
    QRegion Clip; // device coordinates

    int LogPixelsX = 96, LogPixelsY = 96;
    int BitsPixel() const;

    // Logical to device coordinates and back.
    QTransform Transform() const;
    TPoint ToDevice(int32_t x, int32_t y) const;
    TPoint ToLogical(int32_t x, int32_t y) const;
    // The device's size in pixels.
    TSize DeviceSize() const;
    // The logical rectangle that covers every pixel drawing can reach (the
    // device within the clip), a pixel wider on each side for rounding.
    QRect LogicalBounds() const;

    // The painter, begun on the device with the current mapping and clip;
    // raises EInvalidGraphicOperation on a measuring DC.
    QPainter& Painter();
    // The pixels of a memory DC's bitmap, after pending painting has been
    // done; nullptr on other devices.
    QImage* Pixels();
    // Paints what raster operations composed on a device without readable pixels.
    void Flush();
    // Ends the own painter (before the target image changes or goes away).
    void EndPainter();
    // Mapping, clip or target changed: the painter takes them on next use.
    void StateChanged();
    // Selects the home bitmap again when another DC borrowed it.
    void Reclaim();

private:
    friend HDC CreateCompatibleDC(HDC);
    friend HDC CreatePainterDC(QPainter*, int, int, int);
    friend HDC CreateMeasureDC();
    friend struct TRasterLayer;
    explicit TDeviceContext(TKind kind);

    TKind FKind;
    QPainter* FExternalPainter = nullptr;
    QTransform FBaseTransform; // the external painter's own transform
    int FDeviceBits = 24;
    std::unique_ptr<QPainter> FOwnPainter;
    bool FPainterStale = true;
    struct TPending;
    std::unique_ptr<TPending> FPending;
    friend struct TDeviceContextAccess;
};

// A memory DC; its default bitmap is a monochrome bitmap of 1 x 1 pixel, as on
// Windows (so a bitmap compatible with a fresh memory DC is monochrome).
HDC CreateCompatibleDC(HDC dc);
// A DC that draws with Painter (owned by the caller, active for the DC's
// life) at the given resolution; BitsPixel 0 means the screen's depth.
HDC CreatePainterDC(QPainter* painter, int logPixelsX = 96, int logPixelsY = 96, int bitsPixel = 0);
// A DC for measuring: it selects fonts and measures text; drawing raises.
HDC CreateMeasureDC();
// Paints what is pending, then frees the DC; a selected bitmap stays.
bool DeleteDC(HDC dc);
// Whether DC is a live device context (not yet deleted).
bool IsValidDC(HDC dc);

// The screen's DC: a measuring DC of the screen's resolution and depth.
HDC GetDC(HWND wnd);
int ReleaseDC(HWND wnd, HDC dc);

// The DC of a paint event: a painter on the widget for the scope, clipped to
// the event's region.
class TPaintScope {
public:
    TPaintScope(QWidget* widget, const QPaintEvent* event);
    ~TPaintScope();
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;
    HDC Handle() const { return FDC; }

private:
    std::unique_ptr<QPainter> FPainter;
    HDC FDC = nullptr;
};

// ---- Windows ----------------------------------------------------------------

// Asks for a repaint of R (the whole window for nullptr); painting happens in
// the paint event. Erase has no effect: widgets paint their own background.
bool InvalidateRect(HWND wnd, const TRect* r, bool erase);
// Paints the window at once (its paint event runs before this returns).
bool UpdateWindow(HWND wnd);
// Moves the window's pixels by (DX, DY) (only those inside Scroll when
// given) and asks for a repaint of the uncovered part.
bool ScrollWindow(HWND wnd, int dx, int dy, const TRect* scroll, const TRect* clip);
bool GetCursorPos(TPoint& p);
bool ScreenToClient(HWND wnd, TPoint& p);
bool ClientToScreen(HWND wnd, TPoint& p);

// ---- Objects --------------------------------------------------------------

// A bitmap in the format of the DC's device (monochrome for a memory DC
// holding a monochrome bitmap); its pixels start black. Nullptr when the
// size is not positive or too large.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Planes * BitsPerPixel = 1 gives a monochrome bitmap; Bits (rows of words,
// most significant bit first, 1 = white) may be nullptr.
HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel, const void* bits);
// A bitmap handle over a copy of Image, in colour.
HBITMAP CreateBitmapFromImage(const QImage& image);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
HFONT CreateFontIndirect(const TFontDesc& desc);

// clang-format off
enum : int { WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, BLACK_BRUSH = 4, NULL_BRUSH = 5,
             WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13 };
// clang-format on
HGDIOBJ GetStockObject(int index);

// Selecting copies the object's values into the DC (a brush, pen or font
// changed later must be selected again). A bitmap can be selected into one
// memory DC at a time; the answer is the previous object of that kind, or
// nullptr on failure. Regions become the clip region (a copy); the answer is
// then a non-null marker.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
// Frees the object; false for stock objects and bitmaps selected into a DC.
bool DeleteObject(HGDIOBJ obj);

struct BITMAP {
    int32_t bmType = 0;
    int32_t bmWidth = 0;
    int32_t bmHeight = 0;
    int32_t bmWidthBytes = 0;
    uint8_t bmPlanes = 1;
    uint8_t bmBitsPixel = 1;
};
bool GetObject(HBITMAP bitmap, BITMAP& info);

// ---- State ----------------------------------------------------------------

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
unsigned SetTextAlign(HDC dc, unsigned align);
unsigned GetTextAlign(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);

int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
// The extents matter only in MM_ANISOTROPIC; Old may be nullptr.
bool SetWindowExtEx(HDC dc, int x, int y, TSize* old);
bool SetViewportExtEx(HDC dc, int x, int y, TSize* old);
bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* old);
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old);
bool LPtoDP(HDC dc, TPoint* points, int count);
bool DPtoLP(HDC dc, TPoint* points, int count);

enum : int { NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, RGN_ERROR = 0 };
// Region in logical coordinates of the current mapping; nullptr removes the clip.
int SelectClipRgn(HDC dc, HRGN rgn);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// The clip's bounds in logical coordinates (the whole device without a clip).
int GetClipBox(HDC dc, TRect& r);

// clang-format off
enum : int { HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14,
             NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104,
             NUMRESERVED = 106 };
// clang-format on
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_STRETCHDIB = 0x2000;
int GetDeviceCaps(HDC dc, int index);

// ---- Drawing --------------------------------------------------------------

// The colour of a pixel of a memory DC; CLR_INVALID outside or elsewhere.
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
bool MoveToEx(HDC dc, int x, int y, TPoint* old);
// A line with the pen from the current position to (X, Y), the end point left out.
bool LineTo(HDC dc, int x, int y);
// Pen outline and brush fill; the right and bottom edges are left out.
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
bool Ellipse(HDC dc, int left, int top, int right, int bottom);
bool Polygon(HDC dc, const TPoint* points, int count);
bool Polyline(HDC dc, const TPoint* points, int count);
int FillRect(HDC dc, const TRect& r, HBRUSH brush);
int FrameRect(HDC dc, const TRect& r, HBRUSH brush);
bool InvertRect(HDC dc, const TRect& r);
bool PatBlt(HDC dc, int x, int y, int width, int height, uint32_t rop);
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, uint32_t rop);
bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, uint32_t rop);

// ---- Text -----------------------------------------------------------------

bool TextOut(HDC dc, int x, int y, const char* text, int count);
constexpr unsigned ETO_OPAQUE = 2;
constexpr unsigned ETO_CLIPPED = 4;
bool ExtTextOut(HDC dc, int x, int y, unsigned options, const TRect* r, const char* text, int count);
bool GetTextExtentPoint(HDC dc, const char* text, int count, TSize& size);
bool GetTextMetrics(HDC dc, TEXTMETRIC& tm);

// ---- Palettes -------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE& palette);
// The colour table of an indexed image as a palette; nullptr for other images.
HPALETTE CreatePaletteFromImage(const QImage& image);
unsigned GetPaletteEntries(HPALETTE pal, unsigned start, unsigned count, PALETTEENTRY* entries);
// The 20 static colours at 0..9 and 246..255, black between.
unsigned GetSystemPaletteEntries(HDC dc, unsigned start, unsigned count, PALETTEENTRY* entries);
HPALETTE SelectPalette(HDC dc, HPALETTE pal, bool forceBackground);
// The number of entries mapped into the system palette: the palette's size on
// an 8-bit display, else 0.
unsigned RealizePalette(HDC dc);
// The RGB value a colour paints with on DC (palette indices through the
// selected palette).
COLORREF ResolveColor(HDC dc, COLORREF color);

// ---- Regions --------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
// Nullptr for fewer than 3 points.
HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode);
bool PtInRegion(HRGN rgn, int x, int y);
enum : int { RGN_OR = 2, RGN_DIFF = 4, RGN_COPY = 5 };
// Dest := Src1 OR Src2 (RGN_OR), Src1 without Src2 (RGN_DIFF) or a copy of
// Src1 (RGN_COPY). Dest may be one of the sources.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int GetRgnBox(HRGN rgn, TRect& r);
// Paints the region's pixels with the brush.
bool FillRgn(HDC dc, HRGN rgn, HBRUSH brush);

// ---- Device-independent bitmaps -------------------------------------------

struct BITMAPINFOHEADER {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr unsigned DIB_RGB_COLORS = 0;
constexpr unsigned DIB_PAL_COLORS = 1;

// The 40 bytes of a header, little-endian, field by field.
void ReadBitmapInfoHeader(const uint8_t* p, BITMAPINFOHEADER& h);
void WriteBitmapInfoHeader(uint8_t* p, const BITMAPINFOHEADER& h);
// Bytes of one row of Bits bits, padded to 4 bytes.
inline int32_t DibRowBytesOf(int32_t bits)
{
    return ((bits + 31) / 32) * 4;
}
// Colour-table entries a header implies (biClrUsed, else 2^bits for up to 8 bits).
uint32_t DibColorCount(const BITMAPINFOHEADER& h);

// Info is a header followed by room for the colour table; Bits nullptr fills
// in biSizeImage (and the colour table) only. Rows bottom-up for a positive
// biHeight. Supported: 1, 4, 8, 24 and 32 bits. The answer is the number of
// rows read, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, unsigned startScan, unsigned scanLines, void* bits, void* info,
              unsigned usage);
// Stretches the DIB's source rectangle (in DIB coordinates, y from the
// bottom row for bottom-up DIBs as on Windows) onto the destination with the
// raster operation; colours from the colour table. The answer is the number
// of rows, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const void* info, unsigned usage, uint32_t rop);

// A DIB (header, colour table, pixels) to an image, checked against the
// sizes given: raises EInvalidGraphic on anything malformed. Handles 1, 4, 8,
// 16, 24 and 32 bits, BI_RGB, BI_RLE8 and BI_RLE4, and the 12-byte header.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};
QImage DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);
