// The document root: page-wide state, the image fetch and the placeholders.
#include "DocModel.h"

#include <algorithm>

#include "ScopeExit.h"
#include "Screen.h"

TSectionList::TSectionList(TDocumentHost* host, TWindowHandle controlParent)
    : TCell(this), Host(host), ControlParent(controlParent), ImageCache(std::make_unique<TStringBitmapList>())
{
    // FetchImage looks pictures up by key with Find, which relies on the list being sorted.
    ImageCache->SetSorted(true);
}

TSectionList::TSectionList(const TSectionList& source)
    : TCell(this), ViewImages(source.ViewImages), IsPrinting(source.IsPrinting), ScrollY(source.ScrollY),
      ControlsPending(source.ControlsPending), SelStart(source.SelStart), SelEnd(source.SelEnd),
      FontName(source.FontName), PreFontName(source.PreFontName), FontColor(source.FontColor),
      LinkColor(source.LinkColor), Host(nullptr), ControlParent(source.ControlParent),
      BackColor(source.BackColor)
{
    // The copy holds clones of the sections with itself as their owner. Its Host is null, so calls
    // such as SetBackColor on the copy notify nobody.
    FontSize = source.FontSize;
    for (int i = 0; i < source.Count(); ++i)
        AppendSection(source.Block(i)->Clone(this));
}

TSectionList::~TSectionList()
{
    BackgroundName.reset();
    // This is a borrowed pointer to a picture that the cache owns, so it is dropped before the
    // cache goes.
    BackgroundBitmap = nullptr;
    ImageCache.reset();
    Forms.Clear();
    ImageMaps.Clear();
}

void TSectionList::Clear()
{
    // Only the reference is dropped. ImageCache survives a Clear, so pictures already fetched are
    // found again by key for the next content.
    BackgroundBitmap = nullptr;
    BackgroundName.reset();
    Forms.Clear();
    SelStart = 0;
    SelEnd = 0;
    ImageMaps.Clear();
    TCell::Clear();
}

void TSectionList::SetDefaultStyle(const std::string& fontName, const std::string& preFontName,
                                   int16_t fontSize, TColor fontColor, TColor linkColor, TColor background)
{
    // Names are cut to at most 33 characters; a 40-character name keeps its first 33.
    FontName = fontName.substr(0, 33);
    PreFontName = preFontName.substr(0, 33);
    FontSize = fontSize;
    FontColor = fontColor;
    LinkColor = linkColor;
    SetBackColor(background);
    RefreshFonts();
}

void TSectionList::SetBackColor(TColor color)
{
    BackColor = color;
    if (Host)
        Host->BackgroundChanged(*this);
}

void TSectionList::SetBackgroundName(const std::optional<std::string>& name)
{
    // FetchBackground fetches only while the bitmap is null, so resetting it here makes the new
    // name take effect. A name without a value leaves the page with no background picture.
    BackgroundBitmap = nullptr;
    BackgroundName = name;
}

// Unmarks the controls and leaves the hiding to the next Draw, which hides those still unmarked
// after the blocks are painted. An unchanged position returns early and keeps the marks.
void TSectionList::SetScrollY(int32_t y)
{
    if (y == ScrollY)
        return;
    ScrollY = y;
    ControlsPending = true;
    for (int f = 0; f < Forms.Count(); ++f) {
        ThtmlForm* form = Form(f);
        for (int c = 0; c < form->Controls.Count(); ++c)
            form->Control(c)->Shown = false;
    }
}

int32_t TSectionList::Layout(TCanvas& canvas, int32_t y, int32_t width, int32_t& maxWidth, int32_t& cursor)
{
    // Stamp 0 is skipped when the counter wraps round, so no layout pass ever runs under it.
    if (++LayoutStamp == 0)
        LayoutStamp = 1;
    FLayingOut = true;
    // The scope guard clears the flag even when sizing or layout throws.
    TScopeExit laidOut([this] { FLayingOut = false; });
    for (int f = 0; f < Forms.Count(); ++f)
        Form(f)->SizeControls(canvas);
    return TCell::Layout(canvas, y, width, maxWidth, cursor);
}

int32_t TSectionList::Draw(TCanvas& canvas, const TRect& clip, int16_t clipWidth, int16_t x, int32_t y)
{
    // The clip is in window coordinates and PageBottom in document coordinates: a clip bottom of
    // 600 at ScrollY 1000 gives 1600.
    PageBottom = clip.Bottom + ScrollY;
    int32_t result;
    {
        // The canvas's handle is asked for only when there is a palette.
        TPaletteScope palette(ViewerPalette ? canvas.Handle() : nullptr, ViewerPalette);
        result = TCell::Draw(canvas, clip, clipWidth, x, y);
    }
    // This has to follow the drawing: a control marked Shown by then keeps its window, and one
    // left unmarked since SetScrollY is hidden.
    if (ControlsPending) {
        for (int f = 0; f < Forms.Count(); ++f) {
            ThtmlForm* form = Form(f);
            for (int c = 0; c < form->Controls.Count(); ++c) {
                TFormControlObj* control = form->Control(c);
                if (control->HasWindow() && !control->Shown)
                    control->HideWindow();
            }
        }
        ControlsPending = false;
    }
    return result;
}

// Looks in the cache first, then asks the host, then loads by name. On entry transp is the
// transparency wanted; it becomes TranspOwn when the picture brings its own mask. The returned
// bitmap and mask belong to the cache, so callers must not free them. Null means no picture.
TBitmap* TSectionList::FetchImage(const std::optional<std::string>& src, uint8_t& transp, TBitmap*& mask)
{
    mask = nullptr;
    if (!src || !ImageCache)
        return nullptr;
    // Unless the host's supplier answers, the key is the file name itself.
    const std::string keyName = Host ? Host->ImageKey(*src) : *src;
    // Names differing only in case or outer blanks share one entry: " logo.gif" and "LOGO.GIF"
    // both become "LOGO.GIF".
    std::string key = TrimSpaces(UpperCase(keyName));
    int index = 0;
    if (ImageCache->Find(key, index)) {
        TBitmapItem* item = ImageCache->Item(index);
        TBitmap* bitmap = ImageCache->GetImage(index);
        if (item->Transp == TranspOwn) {
            transp = TranspOwn;
        } else if (transp == TranspCorner && !item->Mask) {
            item->Mask = MakeMask(bitmap, false, 0);
            if (item->Mask)
                item->Transp = TranspCorner;
        }
        mask = item->Mask;
        return bitmap;
    }

    std::unique_ptr<TBitmap> bitmap;
    std::unique_ptr<TBitmap> ownMask;
    TBitmap* requested = nullptr;
    TColor color = -1;
    // A true answer from the host is final: if it gives no bitmap, the file is not tried. A colour
    // of -1 means the host named no transparent colour.
    if (Host && Host->RequestBitmap(*src, requested, color)) {
        bitmap.reset(requested);
        if (bitmap) {
            if (color != -1) {
                ownMask.reset(MakeMask(bitmap.get(), true, color));
                transp = TranspOwn;
            } else if (transp == TranspCorner) {
                ownMask.reset(MakeMask(bitmap.get(), false, 0));
            }
        }
    } else {
        TBitmap* m = nullptr;
        bitmap.reset(LoadImageWithMask(keyName, transp, m));
        ownMask.reset(m);
    }
    if (!bitmap)
        return nullptr;
    // The cache takes both; should that fail, neither is used.
    try {
        // The pointers are released only after the item is built, so a throwing constructor leaves
        // them with their smart pointers. Without a mask the entry is recorded as TranspNone,
        // whatever was asked for.
        auto item = std::make_unique<TBitmapItem>(bitmap.get(), ownMask.get(), ownMask ? transp : TranspNone);
        bitmap.release();
        ownMask.release();
        ImageCache->AddObject(key, item.get());
        TBitmapItem* cached = item.release();
        mask = cached->Mask;
        return cached->MImage;
    } catch (const std::exception&) {
        return nullptr;
    }
}

TBitmap* TSectionList::FetchBackground()
{
    if (ViewImages && BackgroundName && !BackgroundBitmap) {
        uint8_t transp = TranspNone;
        TBitmap* mask = nullptr;
        BackgroundBitmap = FetchImage(BackgroundName, transp, mask);
        // The name is used up by the first attempt, so a background that cannot be loaded is not
        // requested again at each call.
        BackgroundName.reset();
    }
    return BackgroundBitmap;
}

// Adds up the heights of the blocks before block n. An n past the end is held at the last block:
// with heights 20, 30 and 40, both n = 2 and n = 9 give 50.
int32_t TSectionList::BlockTop(int16_t n) const
{
    if (n <= 0 || Count() < 2)
        return 0;
    int last = std::min<int>(n, Count() - 1);
    int32_t top = 0;
    for (int i = 0; i < last; ++i)
        top += Block(i)->BlockHeight;
    return top;
}

// Finds the block at y and, for a text section, narrows top to the line hit. When no block is
// there it returns null and leaves top and index untouched.
TSectionBase* TSectionList::BlockAtChar(int32_t y, int32_t& top, int16_t& index) const
{
    int i = 0;
    int32_t blockTop = 0;
    TSectionBase* block = FindBlockAtY(y, i, blockTop);
    if (!block)
        return nullptr;
    index = static_cast<int16_t>(i);
    top = blockTop;
    if (auto* text = dynamic_cast<TSection*>(block)) {
        int32_t lineTop = 0;
        // The line search works relative to the block: y = 130 in a block starting at 100 asks for
        // 30, and a line starting at 24 gives a top of 124.
        text->LineTopAt(y - blockTop, lineTop);
        top = blockTop + lineTop;
    }
    return block;
}

// ---- Placeholders and the link cursor --------------------------------------

namespace {
// Both placeholders are owned here and handed out as plain pointers, which are null until
// InitDocModel has run and again after FreePlaceholders.
std::unique_ptr<TBitmap> FImagesOff;
std::unique_ptr<TBitmap> FFailedImage;
bool FLinkCursorLoaded = false;

void FreePlaceholders()
{
    FImagesOff.reset();
    FFailedImage.reset();
}
} // namespace

TBitmap* ImagesOffBitmap()
{
    return FImagesOff.get();
}

TBitmap* FailedImageBitmap()
{
    return FFailedImage.get();
}

void InitDocModel()
{
    FFailedImage.reset(LoadBitmapResource(1001));
    FImagesOff.reset(LoadBitmapResource(1002));
    AddExitProc(FreePlaceholders);
}

void LoadLinkCursor()
{
    if (FLinkCursorLoaded)
        return;
    Screen.SetCursors(LinkCursor, LoadCursorResource(1003));
    // Set only after the cursor is registered, so a load that throws is tried again at the next
    // call.
    FLinkCursorLoaded = true;
}
