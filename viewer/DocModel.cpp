// The block interface, the page break and the cell.
#include "DocModel.h"

#include <algorithm>

// ---- TSectionBase --------------------------------------------------------------

void TSectionBase::CopySelection()
{
}

// Default for a block without text: it records the cursor but does not advance it, so the block
// takes up no character positions. It claims the full layout width.
int32_t TSectionBase::Layout(TCanvas&, int32_t, IndentManager& indents, int32_t& maxWidth, int32_t& cursor)
{
    FirstChar = cursor;
    PaintHeight = BlockHeight;
    maxWidth = indents.LayoutWidth;
    return BlockHeight;
}

// Returns the Y where the next block starts, which is how TCell::Draw stacks its blocks.
int32_t TSectionBase::Draw(TCanvas&, const TRect&, IndentManager&, int16_t, int32_t y)
{
    PaintTop = y;
    return y + BlockHeight;
}

bool TSectionBase::UrlAt(TCanvas&, int16_t, int32_t, std::unique_ptr<TUrlTarget>&)
{
    return false;
}

int32_t TSectionBase::CharAtPoint(TCanvas&, int16_t, int32_t, int16_t&, int32_t&, int16_t&, TCell*&)
{
    return -1;
}

int32_t TSectionBase::SearchText(int32_t, const std::string&, bool)
{
    return -1;
}

bool TSectionBase::CharToPoint(TCanvas&, int32_t, int16_t&, int32_t&)
{
    return false;
}

void TSectionBase::RefreshFonts()
{
    RecalcHeight();
}

void TSectionBase::RecalcHeight()
{
}

void TSectionBase::WidthRange(TCanvas&, int32_t& minWidth, int32_t& maxWidth)
{
    minWidth = 0;
    maxWidth = 0;
}

// Document is set before RecalcHeight runs, so an override can read the document's settings.
void TSectionBase::SetDocument(TSectionList* doc)
{
    Document = doc;
    RecalcHeight();
}

// ---- TPage ---------------------------------------------------------------------

TSectionBase* TPage::Clone(TSectionList*) const
{
    return new TPage(*this);
}

int32_t TPage::Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t x, int32_t y)
{
    int32_t result = TSectionBase::Draw(canvas, clip, indents, x, y);
    TSectionList* doc = Document;
    if (doc && doc->IsPrinting) {
        int32_t offset = y - doc->ScrollY;
        // A break within 5 pixels of the clip's top does not end the page. PageBottom only ever
        // moves up here, so the highest break wins: with ScrollY 1000, clip 0..800 and PageBottom
        // 1800, a break at 1500 has offset 500 and sets PageBottom to 1500.
        if (offset > clip.Top + 5 && offset < clip.Bottom && y < doc->PageBottom)
            doc->PageBottom = y;
    }
    return result;
}

// ---- TCell ---------------------------------------------------------------------

TCell::TCell(TSectionList* doc) : Document(doc), Indents(std::make_unique<IndentManager>())
{
}

TCell::TCell(TSectionList* doc, const TCell& source)
    : TFreeList(), Document(doc), FontSize(source.FontSize), Indents(std::make_unique<IndentManager>())
{
    // Clones go through AppendSection, so each is bound to the new document like a parsed block.
    for (int i = 0; i < source.Count(); ++i)
        AppendSection(source.Block(i)->Clone(doc));
}

TCell::~TCell()
{
    Indents.reset();
    TFreeList::Clear();
}

void TCell::AppendSection(TSectionBase* block)
{
    if (!block)
        return;
    // Holds the block until the list has it, so it is freed if Add throws.
    std::unique_ptr<TSectionBase> owned(block);
    Add(block);
    owned.release();
    // An empty preformatted block gets one blank, and this must come first so that the check below
    // then terminates it too.
    if (auto* pre = dynamic_cast<TPreFormated*>(block); pre && pre->CharCount == 0)
        pre->AppendText(" ");
    if (auto* text = dynamic_cast<TSection*>(block); text && text->CharCount > 0)
        text->Terminate();
    block->SetDocument(Document);
}

int32_t TCell::Layout(TCanvas& canvas, int32_t y, int32_t width, int32_t& maxWidth, int32_t& cursor)
{
    Indents->Clear();
    Indents->Reset(0, Sat16(width));
    Indents->LayoutWidth = width;
    CellTop = y;
    FirstChar = cursor;
    int32_t h = 0;
    maxWidth = 0;
    int i = 0;
    while (i < Count()) {
        TSectionBase* block = Block(i);
        int32_t w = 0;
        try {
            h += block->Layout(canvas, y + h, *Indents, w, cursor);
        } catch (const EProcessError& e) {
            // The host hears of the block while it still exists; FreeAt then destroys it. The
            // index stays put because the next block moves into this slot.
            if (Document && Document->Host) {
                Document->Host->LayoutError(e.Message);
                Document->Host->BlockRemoved(*block);
            }
            FreeAt(i);
            continue;
        }
        maxWidth = std::max(maxWidth, w);
        ++i;
    }
    CharCount = cursor - FirstChar;
    // A float can hang below the last block: with CellTop 100, block heights totalling 40 and a
    // float bottom of 180, the cell is 80 high.
    return std::max(h, Indents->FloatBottom() - CellTop);
}

// Blocks are stacked, so the widest one decides: ranges 50..200 and 80..120 give 80..200.
void TCell::WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth)
{
    minWidth = 0;
    maxWidth = 0;
    for (int i = 0; i < Count(); ++i) {
        int32_t mn = 0, mx = 0;
        Block(i)->WidthRange(canvas, mn, mx);
        minWidth = std::max(minWidth, mn);
        maxWidth = std::max(maxWidth, mx);
    }
}

int32_t TCell::Draw(TCanvas& canvas, const TRect& clip, int16_t clipWidth, int16_t x, int32_t y)
{
    // Uses the LayoutWidth stored by Layout, which must therefore have run before.
    Indents->Reset(x, Sat16(x + Indents->LayoutWidth));
    Indents->ClipWidth = clipWidth;
    for (int i = 0; i < Count(); ++i)
        y = Block(i)->Draw(canvas, clip, *Indents, x, y);
    return y;
}

bool TCell::UrlAt(TCanvas& canvas, int16_t x, int32_t y, std::unique_ptr<TUrlTarget>& url)
{
    int32_t top = 0;
    for (int i = 0; i < Count(); ++i) {
        TSectionBase* block = Block(i);
        // The hit test uses PaintHeight but stacking uses BlockHeight, so areas may overlap. With
        // BlockHeight 20 and PaintHeight 60, Y 30 asks this block first and, if it has no link
        // there, the following ones.
        if (top <= y && y < top + block->PaintHeight && block->UrlAt(canvas, x, y - top, url))
            return true;
        top += block->BlockHeight;
    }
    return false;
}

// A block's bottom edge belongs to the next block, and empty blocks are passed over: heights 20,
// 0, 30 with Y 20 give index 2 and top 20. When nothing is found, index and blockTop stay
// unchanged.
TSectionBase* TCell::FindBlockAtY(int32_t y, int& index, int32_t& blockTop) const
{
    int32_t top = 0;
    for (int i = 0; i < Count(); ++i) {
        TSectionBase* block = Block(i);
        int32_t bottom = top + block->BlockHeight;
        if (bottom > y) {
            index = i;
            blockTop = top;
            return block;
        }
        top = bottom;
    }
    return nullptr;
}

int32_t TCell::CharAtPoint(TCanvas& canvas, int16_t x, int32_t y, int16_t& charX, int32_t& lineY,
                           int16_t& lineHeight, TCell*& cell)
{
    int index = 0;
    int32_t top = 0;
    TSectionBase* block = FindBlockAtY(y, index, top);
    if (!block)
        return -1;
    int32_t result = block->CharAtPoint(canvas, x, y - top, charX, lineY, lineHeight, cell);
    // The block answers relative to its own top; adding top makes the line position relative to
    // this cell.
    lineY += top;
    // A cell already set by a nested call is kept, so the innermost one is reported; callers must
    // start with a null cell.
    if (result >= 0 && !cell)
        cell = this;
    return result;
}

int32_t TCell::SearchText(int32_t from, const std::string& s, bool matchCase)
{
    for (int i = 0; i < Count(); ++i) {
        int32_t r = Block(i)->SearchText(from, s, matchCase);
        if (r >= 0)
            return r;
    }
    return -1;
}

bool TCell::CharToPoint(TCanvas& canvas, int32_t pos, int16_t& x, int32_t& y)
{
    for (int i = 0; i < Count(); ++i)
        if (Block(i)->CharToPoint(canvas, pos, x, y))
            return true;
    return false;
}

void TCell::CopySelection()
{
    TSectionList* doc = Document;
    if (!doc || doc->SelEnd <= doc->SelStart)
        return;
    for (int i = 0; i < Count(); ++i) {
        TSectionBase* block = Block(i);
        // SelEnd is exclusive: a block holding characters 10 to 19 is skipped when SelStart is 20.
        // The break below relies on FirstChar never decreasing from block to block.
        if (block->FirstChar + block->CharCount <= doc->SelStart)
            continue;
        if (block->FirstChar >= doc->SelEnd)
            break;
        block->CopySelection();
    }
}

void TCell::RefreshFonts()
{
    for (int i = 0; i < Count(); ++i)
        Block(i)->RefreshFonts();
}
