// Inline images: the IMG attributes, the box size and the image list.
#include "DocModel.h"

#include <algorithm>

#include "HtmlParser.h"

// Reads an image's attributes, works out its picture and box size, and finds images by text
// position. ResolveSize has to run before the box extents are used: it sets the document, fetches
// the picture if needed and computes the sizes that the list's height and width lookups report.
// Those lookups rely on increasing CharPos.
TImageObj::TImageObj(int16_t charPos, const TAttributeList& attributes) : CharPos(charPos)
{
    for (int i = 0; i < attributes.Count(); ++i) {
        const TAttribute* a = attributes.Item(i);
        if (!a)
            continue;
        switch (a->Which) {
        case atSrc:
            SrcName = a->Text;
            break;
        case atAlt:
            AltText = a->Text;
            break;
        case atAlign: {
            std::string v = UpperCase(a->Text);
            if (v == "TOP")
                AlignKind = iaTop;
            else if (v == "MIDDLE")
                AlignKind = iaMiddle;
            else if (v == "LEFT")
                AlignKind = iaLeft;
            else if (v == "RIGHT")
                AlignKind = iaRight;
            break;
        }
        case atBorder:
            // Only a border of 0 turns the link frame off; other widths do not change its
            // thickness.
            NoBorder = a->Value == 0;
            break;
        case atWidth:
            AttrWidth = Sat16(a->Value);
            break;
        case atHeight:
            AttrHeight = Sat16(a->Value);
            break;
        case atHspace:
            // The sign is dropped and the result capped at 20: -5 gives 5 and -30 gives 20.
            // Widening to 64 bits first keeps the negation of the smallest 32-bit value from
            // overflowing.
            SideSpace = Sat16(std::min<int64_t>(20, a->Value < 0 ? -int64_t(a->Value) : a->Value));
            break;
        case atIsmap:
            HasIsMap = true;
            break;
        case atUsemap: {
            HasUseMap = true;
            std::string v = TrimSpaces(UpperCase(a->Text));
            // The leading # is removed so that the reference can equal a map's name: "#Nav"
            // becomes "NAV". A lone # is kept.
            if (v.size() > 1 && v[0] == '#')
                v.erase(0, 1);
            MapRef = v;
            break;
        }
        case atTransp:
            TranspKind = TranspCorner;
            break;
        default:
            break;
        }
    }
    // The size attributes count only as a pair. A width of 100 without a height is dropped, and
    // the picture's own size is used.
    if (AttrHeight <= 0 || AttrWidth <= 0) {
        AttrHeight = 0;
        AttrWidth = 0;
    }
}

// Picture and mask are copied as pointers, so both images refer to the same bitmaps and the copy
// need not fetch again. Frame state and picture size are left for ResolveSize.
TImageObj::TImageObj(const TImageObj& source)
    : TObject(), CharPos(source.CharPos), BoxHeight(source.BoxHeight), BoxWidth(source.BoxWidth),
      AttrHeight(source.AttrHeight), AttrWidth(source.AttrWidth), SrcName(source.SrcName),
      AltText(source.AltText), AlignKind(source.AlignKind), NoBorder(source.NoBorder),
      Picture(source.Picture), PicMask(source.PicMask), TranspKind(source.TranspKind),
      HasIsMap(source.HasIsMap), FloatTop(source.FloatTop), SideSpace(source.SideSpace)
{
}

void TImageObj::ResolveSize(TSectionList* doc, TCanvas& canvas, const TFontObj& fontRun)
{
    Document = doc;
    bool shown = doc && doc->ViewImages;
    // A failed fetch stores the failure bitmap as the picture, so later calls do not try again.
    if (shown && !Picture) {
        Picture = doc->FetchImage(SrcName, TranspKind, PicMask);
        if (!Picture) {
            Picture = FailedImageBitmap();
            PicMask = nullptr;
        }
    }
    TBitmap* pic = shown ? Picture : ImagesOffBitmap();
    bool placeholder = !shown || pic == FailedImageBitmap();
    int32_t picW = pic ? pic->Width() : 0;
    int32_t picH = pic ? pic->Height() : 0;
    // Placeholders keep their own size, whatever the attributes ask for.
    if (placeholder || AttrWidth == 0) {
        PicHeight = Sat16(picH);
        PicWidth = Sat16(picW);
    } else {
        PicHeight = AttrHeight;
        PicWidth = AttrWidth;
    }
    int32_t boxH = PicHeight;
    int32_t boxW = PicWidth;
    bool link = !fontRun.LinkDest->Href.empty();
    // A placeholder is framed for its ALT text or a link, even with a border of 0; a real picture
    // only for a link with its border on.
    Framed = placeholder ? (AltText.has_value() || link) : (link && !NoBorder);
    if (Framed) {
        // One pixel on each side for the frame.
        boxH += 2;
        boxW += 2;
    }
    if (AltText && placeholder) {
        // The text is measured with the canvas font, so the run's font must be selected first.
        canvas.SetFont(*fontRun.Font);
        const std::string& alt = *AltText;
        // The text stands beside the placeholder: a bitmap 20 wide, a frame of 2 and text of 50
        // give 20 + 2 + 50 + 4 = 76.
        boxW += GetTextWidth(canvas, alt.data(), static_cast<int32_t>(alt.size())) + 4;
        boxH = std::max(boxH, CurrentMeasurer().Metrics(canvas.Font().Desc()).tmHeight);
    }
    BoxHeight = Sat16(boxH);
    BoxWidth = Sat16(boxW);
}

// ---- TImageList ----------------------------------------------------------------

std::unique_ptr<TImageList> TImageList::CreateCopy(const TImageList& source)
{
    auto list = std::make_unique<TImageList>();
    for (int i = 0; i < source.Count(); ++i) {
        auto img = std::make_unique<TImageObj>(*source.Image(i));
        // The copy is released only once the list has it, so a failing add does not leak it.
        list->Add(img.get());
        img.release();
    }
    return list;
}

// Images are kept in increasing CharPos: the first at CharPos or after.
int TImageList::FirstFrom(int16_t charPos) const
{
    return FirstIndexFrom(Count(), charPos, [this](int i) { return Image(i)->CharPos; });
}

TImageObj* TImageList::FindAt(int16_t charPos) const
{
    const int i = FirstFrom(charPos);
    return i < Count() && Image(i)->CharPos == charPos ? Image(i) : nullptr;
}

namespace {

// One box extent of the image at CharPos, with its AlignKind; -1 when no
// image stands there.
int16_t ExtentAt(const TImageList& images, int16_t charPos, uint8_t& alignKind, int16_t TImageObj::*extent)
{
    // The member pointer lets height and width share one lookup; without an image alignKind is
    // left unchanged.
    const TImageObj* img = images.FindAt(charPos);
    if (!img)
        return -1;
    alignKind = img->AlignKind;
    return img->*extent;
}

} // namespace

int16_t TImageList::HeightAt(int16_t charPos, uint8_t& alignKind) const
{
    return ExtentAt(*this, charPos, alignKind, &TImageObj::BoxHeight);
}

int16_t TImageList::WidthAt(int16_t charPos, uint8_t& alignKind) const
{
    return ExtentAt(*this, charPos, alignKind, &TImageObj::BoxWidth);
}

int16_t TImageList::NextImageDistance(int16_t charPos) const
{
    const int i = FirstFrom(charPos);
    if (i < Count())
        return static_cast<int16_t>(Image(i)->CharPos - charPos);
    // Stands for no further image; an image at the position itself gives 0.
    return 9999;
}
