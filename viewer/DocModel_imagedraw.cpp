// Inline images on the page: drawing with the frame and the ALT text, the
// picture on screen and printer with its transparency, and the hit test.
#include <algorithm>

#include "DocModel.h"

namespace {

// What an image shows: its picture and mask while the document shows images
// and the picture is there, else the images-off placeholder without a mask.
struct TShownPicture {
    TBitmap* Picture;
    TBitmap* Mask;
    bool Placeholder;
};

TShownPicture ShownPicture(const TImageObj& img)
{
    const TSectionList* doc = img.Document;
    if (doc && doc->ViewImages && img.Picture)
        return {img.Picture, img.PicMask, img.Picture == FailedImageBitmap()};
    return {ImagesOffBitmap(), nullptr, true};
}

// Bitmap stretched onto the rectangle as a DIB with the raster operation;
// false when it could not be converted.
bool StretchAsDib(HDC dc, TBitmap* bitmap, int16_t x, int16_t y, int16_t width, int16_t height, uint32_t rop)
{
    std::unique_ptr<uint8_t[]> info;
    uint16_t infoSize = 0;
    TDibBits bits;
    try {
        if (!BitmapToDib(dc, bitmap, info, infoSize, bits) || !bits)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    DrawDib(dc, x, y, width, height, info.get(), bits->Ptr, rop);
    return true;
}

} // namespace

void TImageObj::Draw(TCanvas& canvas, int16_t x, int32_t lineTop, int32_t baseline, const TFontObj& fontRun)
{
    const int32_t scrollY = Document ? Document->ScrollY : 0;
    lineTop -= scrollY;
    baseline -= scrollY;
    const TShownPicture shown = ShownPicture(*this);
    canvas.Brush().SetStyle(bsClear);

    int32_t top = lineTop;
    if (AlignKind == iaMiddle)
        top = baseline + fontRun.Descent - fontRun.CharHeight / 2 - BoxHeight / 2;
    else if (AlignKind == iaBottom)
        top = baseline - BoxHeight;

    if (Framed)
        PaintPicture(canvas, Sat16(x + 1), top + 1);
    else
        PaintPicture(canvas, x, top);

    const bool altShown = AltText.has_value() && shown.Placeholder;
    const bool link = !fontRun.LinkDest->Href.empty();
    if (!altShown && !(link && Framed))
        return;
    const TColor color = fontRun.Font->Color();
    canvas.Pen().SetColor(color);
    canvas.Font().SetColor(color);
    if (altShown) {
        const TEXTMETRIC tm = CurrentMeasurer().Metrics(canvas.Font().Desc());
        const int32_t textBase = top + BoxHeight - (BoxHeight / 2 - tm.tmHeight / 2 + tm.tmDescent);
        HDC dc = canvas.Handle();
        const unsigned oldAlign = SetTextAlign(dc, TA_BASELINE);
        const int32_t picWidth = shown.Picture ? shown.Picture->Width() : 0;
        canvas.TextOut(x + picWidth + 2, textBase, *AltText);
        SetTextAlign(dc, oldAlign);
    }
    canvas.Rectangle(x, top, x + BoxWidth, top + BoxHeight);
}

void TImageObj::PaintPicture(TCanvas& canvas, int16_t x, int32_t y)
{
    PaintX = x;
    PaintY = y + (Document ? Document->ScrollY : 0);
    const TShownPicture shown = ShownPicture(*this);
    if (!shown.Picture || shown.Picture->Empty() || PicWidth <= 0 || PicHeight <= 0)
        return;
    HDC dc = canvas.Handle();
    const int16_t top = Sat16(y);
    const bool transparent = TranspKind != TranspNone && shown.Mask;
    if (Document && Document->IsPrinting) {
        // The printer gets the picture as it is; the mask ORed over it turns
        // the transparent parts white.
        TPaletteScope palette(dc, shown.Picture->Palette());
        if (StretchAsDib(dc, shown.Picture, x, top, PicWidth, PicHeight, SRCCOPY) && transparent)
            StretchAsDib(dc, shown.Mask, x, top, PicWidth, PicHeight, SRCPAINT);
        return;
    }
    if (transparent)
        DrawTransparent(dc, shown.Picture, shown.Mask, x, top, PicWidth, PicHeight);
    else
        StretchAsDib(dc, shown.Picture, x, top, PicWidth, PicHeight, SRCCOPY);
}

// ---- Hit test --------------------------------------------------------------------

bool TImageList::HitTest(int16_t x, int32_t y, int16_t& ix, int16_t& iy, int16_t& charPos, bool& isMap,
                         bool& mapFound, TMapItem*& map) const
{
    for (int i = 0; i < Count(); ++i) {
        const TImageObj* img = Image(i);
        const int32_t dx = int32_t(x) - img->PaintX;
        const int32_t dy = y - img->PaintY;
        const int32_t width = img->Framed ? img->BoxWidth - 2 : img->BoxWidth;
        const int32_t height = img->Framed ? img->BoxHeight - 2 : img->BoxHeight;
        if (dx < 0 || dx >= width || dy < 0 || dy >= height)
            continue;
        ix = Sat16(dx);
        iy = Sat16(dy);
        isMap = img->HasIsMap;
        charPos = img->CharPos;
        mapFound = false;
        if (img->HasUseMap && img->Document) {
            const TFreeList& maps = img->Document->ImageMaps;
            for (int k = 0; k < maps.Count(); ++k) {
                map = maps.At<TMapItem>(k);
                if (map && img->MapRef && map->Name == *img->MapRef) {
                    mapFound = true;
                    break;
                }
            }
        }
        return true;
    }
    return false;
}
