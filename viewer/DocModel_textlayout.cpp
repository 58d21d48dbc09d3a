// Line layout of text blocks: measuring, fitting characters into the width
// the indent manager leaves, breaking words, floats, alignment, BR CLEAR and
// the width range; preformatted blocks.
//
// Positions are block positions (0 = the first character). Every scan is
// bounded by CharCount; a marker byte with no image or control behind it is
// plain text.
#include "DocModel.h"

#include <algorithm>
#include <vector>

#include "ScopeExit.h"

namespace {

// Breaks a block's text into LineRec records and works out the widths the block can take.
// TSection::Layout drives a TLineBuilder: FitCount says how many characters fit at the current Y,
// Layout moves that count to a usable break, and FinishLine stores the line and moves Y and PStart
// on. The two builder methods share the list of deferred floats, so a FitCount has to be followed
// by its FinishLine before the next one. TPreFormated runs the same loop with a very large width.
// MeasureText, CountToX and WidthRange measure the text without touching the stored lines.
constexpr int32_t PreLineWidth = 32000;
// Upper bound on the minimum width a preformatted block reports, however long its lines are.
constexpr int32_t PreMinWidth = 500;

void SelectRunFont(TCanvas& canvas, const TMyFont& font)
{
    if (!(canvas.Font().Desc() == font.Desc()) || canvas.Font().Color() != font.Color())
        canvas.SetFont(font);
}

// The largest count of the first Max characters at Text whose width minus
// the overhang is at most Room (0 when not even one fits).
int32_t FittingChars(TCanvas& canvas, const char* text, int32_t max, int32_t room, int32_t overhang)
{
    // Binary search that relies on the width not shrinking as characters are added: the first low
    // characters are known to fit. With 10-pixel characters, no overhang, room 35 and max 5,
    // counts 3 (fits) and 4 (too wide) are tried and the answer is 3.
    int32_t low = 0;
    int32_t high = max - 1;
    while (high >= low) {
        int32_t mid = (low + high) / 2;
        if (GetTextWidth(canvas, text, mid + 1) - overhang > room)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return low;
}

bool IsPreformatted(const TSection& block)
{
    return dynamic_cast<const TPreFormated*>(&block) != nullptr;
}

// One run of TSection::Layout: the running Y, the line being built and the
// floats that wait for the end of their line.
class TLineBuilder {
public:
    TLineBuilder(TSection& block, TCanvas& canvas, IndentManager& indents, int32_t y)
        : S(block), Canvas(canvas), Indents(indents), Y(y), Buf(block.TextBuffer.get()), Runs(*block.FontRuns)
    {
    }

    // How many characters from Start (N left in the block) fit into Width.
    int32_t FitCount(int32_t width, int32_t start, int32_t n);
    // Records the Count characters from PStart as one line.
    void FinishLine(int32_t count);
    // Places a float at the first row from Y where it fits beside the floats
    // of its margin; answers that row.
    int32_t PlaceFloat(TImageObj* img, int32_t y)
    {
        // The row has to be asked for before AddFloat, while the margin holds only the earlier
        // floats. FloatTop is kept relative to PaintTop, so Layout must set PaintTop before any
        // float is placed.
        const int32_t row = Indents.FloatRow(y, img->AlignKind == iaLeft,
                                             int32_t(img->BoxWidth) + img->SideSpace);
        Indents.AddFloat(row, img);
        img->FloatTop = row - S.PaintTop;
        return row;
    }
    // Does no bounds check of its own; callers keep pos below CharCount.
    bool IsBreak(int32_t pos) const { return Buf[pos] == ' ' || S.ImageAt(pos) || S.ControlAt(pos); }

    TSection& S;
    TCanvas& Canvas;
    IndentManager& Indents;
    // Top of the line being built; Layout has already added the clear offset to it for the first
    // line.
    int32_t Y;
    const char* Buf;
    TRunCursor Runs;
    int32_t PStart = 0;
    int32_t PendingAbove = 0; // the clear offset of the first line
    // How far the floats placed by the latest FitCount reach below Y; FinishLine turns it into the
    // line's CoverHeight.
    int32_t FloatHeight = 0;
    // Floats met after other content on the line. They are borrowed pointers, placed below the
    // line and dropped from here by FinishLine.
    std::vector<TImageObj*> Deferred;
};

// Walks the line in steps of one marker or one single-font stretch, adding up the used width. The
// result can be 0 when the first item is too wide, and it ignores word boundaries; Layout deals
// with both. Reaching n returns at once, as the rest of the block then fits.
int32_t TLineBuilder::FitCount(int32_t width, int32_t start, int32_t n)
{
    bool atLineStart = true;
    FloatHeight = 0;
    int32_t taken = 0;
    int32_t used = 0;
    int32_t p = start;
    for (;;) {
        int16_t overhang = 0;
        SelectRunFont(Canvas, *Runs.FontAtPos(Sat16(p), overhang));
        int32_t step = 1;
        if (TImageObj* img = S.ImageAt(p)) {
            if (!img->Floats()) {
                used += img->BoxWidth;
                atLineStart = false;
                if (used > width)
                    break;
            } else if (!atLineStart) {
                // The float takes a character position but no width here. Layout's walk back to a
                // break stops at this marker at the latest, so the finished line still contains
                // it.
                Deferred.push_back(img);
            } else {
                // A float that does not fit beside the floats already on
                // this line is left to the next line, which places it; once
                // placed it belongs to this line, fitting or not.
                int32_t need = img->BoxWidth + img->SideSpace;
                // With nothing taken yet the float is placed even if too wide; otherwise it would
                // be pushed to the next line for ever.
                if (taken > 0 && used + need > width)
                    break;
                const int32_t row = PlaceFloat(img, Y);
                // The width was read before this float was added, so its space is charged by hand.
                // A float that had to go to a lower row does not narrow this line.
                if (row == Y)
                    used += need;
                // Measured from Y, not from the float's own row: with Y 100, row 120 and a
                // 50-pixel image the reach is 70.
                FloatHeight = std::max<int32_t>(FloatHeight, row - Y + img->BoxHeight);
                if (taken + step >= n)
                    return n;
                taken += step;
                if (used > width)
                    break;
                p += step;
                continue;
            }
            if (taken + step >= n)
                return n;
            taken += step;
        } else if (TFormControlObj* control = S.ControlAt(p)) {
            used += control->ControlWidth();
            if (used > width)
                break;
            atLineStart = false;
            if (taken + step >= n)
                return n;
            taken += step;
        } else {
            int32_t max = S.TextStretch(p, S.CharCount - p, Runs);
            step = FittingChars(Canvas, Buf + p, max, width - used, overhang);
            if (taken + step >= n)
                return n;
            taken += step;
            // Fewer characters than the stretch holds means the line is full; otherwise the next
            // run or marker may still fit.
            if (step < max)
                break;
            used += GetTextWidth(Canvas, Buf + p, step) - overhang;
            atLineStart = false;
        }
        p += step;
    }
    return taken;
}

void TLineBuilder::FinishLine(int32_t count)
{
    const int32_t end = PStart + count;
    int32_t textHeight = 0;
    int32_t above = 0;
    int32_t below = 0;
    int32_t d = 0;
    int16_t lineDescent = 0;

    // A line made up only of images and controls keeps a text height of 0, so its markers alone
    // set its height. One holding just a float gets no height, and the next line starts at the
    // same Y beside it.
    bool onlyMarkers = true;
    for (int32_t i = PStart; i < end && onlyMarkers; ++i)
        onlyMarkers = S.ImageAt(i) || S.ControlAt(i);
    if (!onlyMarkers) {
        int32_t p = PStart;
        while (p < end) {
            int16_t index = 0;
            int16_t descent = 0;
            int32_t height = Runs.RunAtPos(Sat16(p), index)->LineMetrics(descent);
            d = descent;
            if (height > textHeight) {
                textHeight = height;
                lineDescent = descent;
            }
            // At least one step, so a run length of 0 cannot stall the loop.
            p += std::max<int32_t>(1, Runs.RunLengthFrom(Sat16(p), Sat16(S.CharCount)));
        }
    }

    for (int32_t i = PStart; i < end; ++i) {
        if (TImageObj* img = S.ImageAt(i)) {
            int32_t h = img->BoxHeight;
            switch (img->AlignKind) {
            case iaTop:
                // The image top meets the text top and the excess hangs below: a 50-pixel image on
                // 20-pixel text gives 30. Images smaller than the text give negative values, which
                // max discards.
                below = std::max(below, h - textHeight);
                break;
            case iaMiddle: {
                // The excess is split, with an odd pixel going above: 51 on 20 leaves 31, so 15
                // below and 16 above.
                int32_t m = (h - textHeight) / 2;
                below = std::max(below, m);
                above = std::max(above, h - textHeight - m);
                break;
            }
            case iaBottom:
                // The image stands on the baseline: height 50, text 20 and descent 4 need 34
                // above.
                above = std::max(above, h - (textHeight - d));
                break;
            default:
                break;
            }
        } else if (TFormControlObj* control = S.ControlAt(i)) {
            int32_t h = control->ControlHeight();
            if (control->MiddleAlign)
                above = std::max(above, h - (textHeight - d));
            else
                above = std::max(above, h - textHeight);
        }
    }

    auto line = std::make_unique<LineRec>();
    // Points into TextBuffer, so the stored lines are valid only while that buffer stays in place.
    line->Start = S.TextBuffer.get() + PStart;
    line->TextHeight = Sat16(textHeight);
    line->Length = Sat16(count);
    line->Descent = lineDescent;
    // Read after FitCount, so floats it placed on this row are taken into account.
    int32_t left = Indents.LeftAt(Y);
    int32_t indent = left;
    // Only a centred or right-aligned line needs its width.
    if (S.Alignment == paCenter)
        indent = std::max(left, (Indents.RightAt(Y) + left - S.MeasureText(Canvas, PStart, count, true)) / 2);
    else if (S.Alignment == paRight)
        indent = Indents.RightAt(Y) - S.MeasureText(Canvas, PStart, count, true);
    line->Indent = Sat16(indent);
    // PendingAbove counts towards the block height but not towards the advance below, because
    // Layout has already added it to Y.
    int32_t spaceAbove = PendingAbove + above;
    PendingAbove = 0;
    line->SpaceAbove = Sat16(spaceAbove);
    line->SpaceBelow = Sat16(below);

    S.BlockHeight += textHeight + below + spaceAbove;
    int32_t advance = textHeight + below + above;
    Y += advance;
    // CoverHeight is measured from the line's top. A deferred float starts below the line, hence
    // the added advance: a 20-pixel line with a 50-pixel float right under it covers 70.
    int32_t cover = std::max(advance, FloatHeight);
    for (TImageObj* img : Deferred) {
        const int32_t row = PlaceFloat(img, Y);
        cover = std::max<int32_t>(cover, row - Y + img->BoxHeight + advance);
    }
    Deferred.clear();
    line->CoverHeight = Sat16(cover);

    S.TextLines.Add(line.get());
    // Given up only once Add has returned, so an exception there still frees the record.
    line.release();
    PStart = end;
}

// The offset BR CLEAR imposes at Y: -1 when nothing is to be cleared.
int32_t ClearOffset(const TSection& block, const IndentManager& indents, int32_t y)
{
    if (block.BreakClear == bcNone)
        return 0;
    int32_t leftClear = 0;
    int32_t rightClear = 0;
    indents.ClearPositions(leftClear, rightClear);
    // The offset is one less than the distance: with y 100 and a left clear position of 130 it is
    // 29, and with a position of 100 or less it is -1. Only a block without BR CLEAR gets 0.
    switch (block.BreakClear) {
    case bcLeft:
        return std::max(leftClear - y, 0) - 1;
    case bcRight:
        return std::max(rightClear - y, 0) - 1;
    default:
        return std::max({leftClear - y, rightClear - y, 0}) - 1;
    }
}

} // namespace

// ---- Measuring -------------------------------------------------------------------

int32_t TSection::TextStretch(int32_t pos, int32_t count, TRunCursor& runs) const
{
    // Cut at the nearest of the run's end, the next image and the next control, so the stretch can
    // be measured with one font. The result is at least 1, which keeps the callers' loops moving.
    int32_t n = std::min<int32_t>(count, runs.RunLengthFrom(Sat16(pos), Sat16(CharCount)));
    n = std::min<int32_t>(n, InlineImages->NextImageDistance(Sat16(pos)));
    n = std::min<int32_t>(n, Controls->NextControlDistance(Sat16(pos)));
    return std::max<int32_t>(1, n);
}

// Adds up text, inline images and controls as if on one line; floats add nothing. It uses its own
// run cursor but leaves the canvas with the last font it selected. A start past the end makes
// count negative and gives 0.
int32_t TSection::MeasureText(TCanvas& canvas, int32_t start, int32_t count, bool stripTrailing) const
{
    const char* buf = TextBuffer.get();
    if (!buf || start < 0)
        return 0;
    count = std::min(count, CharCount - start);
    // Stops at one character, so a line of blanks still measures one blank.
    if (stripTrailing)
        while (count > 1 && buf[start + count - 1] == ' ')
            --count;
    TRunCursor runs(*FontRuns);
    int32_t total = 0;
    int32_t p = start;
    while (count > 0) {
        int32_t step = 1;
        if (TImageObj* img = ImageAt(p)) {
            if (!img->Floats())
                total += img->BoxWidth;
        } else if (TFormControlObj* control = ControlAt(p)) {
            total += control->ControlWidth();
        } else {
            step = TextStretch(p, count, runs);
            int16_t overhang = 0;
            SelectRunFont(canvas, *runs.FontAtPos(Sat16(p), overhang));
            total += GetTextWidth(canvas, buf + p, step) - overhang;
        }
        p += step;
        count -= step;
    }
    return total;
}

// Counts the characters lying wholly within width: at 35 pixels with 10-pixel characters the
// answer is 3. Unlike FitCount it places no floats, and steps over them at no width.
int32_t TSection::CountToX(TCanvas& canvas, int32_t width, int32_t start, int32_t count) const
{
    const char* buf = TextBuffer.get();
    if (!buf || start < 0)
        return 0;
    count = std::min(count, CharCount - start);
    TRunCursor runs(*FontRuns);
    int32_t taken = 0;
    int32_t used = 0;
    int32_t p = start;
    while (taken < count) {
        if (TImageObj* img = ImageAt(p)) {
            if (!img->Floats())
                used += img->BoxWidth;
            if (used > width)
                break;
            ++taken;
            ++p;
        } else if (TFormControlObj* control = ControlAt(p)) {
            used += control->ControlWidth();
            if (used > width)
                break;
            ++taken;
            ++p;
        } else {
            int32_t max = TextStretch(p, count - taken, runs);
            int16_t overhang = 0;
            SelectRunFont(canvas, *runs.FontAtPos(Sat16(p), overhang));
            int32_t step = FittingChars(canvas, buf + p, max, width - used, overhang);
            taken += step;
            if (step < max)
                break;
            used += GetTextWidth(canvas, buf + p, step) - overhang;
            p += step;
        }
    }
    return std::min(taken, count);
}

// ---- Layout ----------------------------------------------------------------------

int32_t TSection::Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                         int32_t& cursor)
{
    PaintTop = y;
    FirstChar = cursor;
    BlockHeight = 0;
    TextLines.Clear();
    // Must come before the margins are read below, since they depend on the list level.
    indents.SetListLevel(y, ListLevel);

    // An empty block has no lines and leaves cursor alone; its height is just the clear offset,
    // which can be -1.
    if (CharCount == 0 || !TextBuffer) {
        int32_t h = ClearOffset(*this, indents, y);
        BlockHeight = h;
        PaintHeight = h;
        maxWidth = 0;
        return h;
    }

    MarkerX = indents.LeftAt(y);
    maxWidth = indents.LayoutWidth;
    for (int i = 0; i < InlineImages->Count(); ++i) {
        TImageObj* img = InlineImages->Image(i);
        int16_t index = 0;
        // Sizes have to be resolved before the line loop, which reads BoxWidth and BoxHeight.
        img->ResolveSize(Document, canvas, *FontRuns->RunAtPos(img->CharPos, index));
        maxWidth = std::max<int32_t>(maxWidth, img->BoxWidth + ListIndent);
    }
    for (int i = 0; i < Controls->Count(); ++i)
        maxWidth = std::max<int32_t>(maxWidth, Controls->Control(i)->ControlWidth() + ListIndent);

    TLineBuilder b(*this, canvas, indents, y);
    const int32_t last = CharCount - 1;
    const bool pre = IsPreformatted(*this);
    bool firstLine = true;
    for (;;) {
        int32_t nn = last - b.PStart + 1;
        if (nn < 1)
            break;
        if (firstLine) {
            // Y is moved before the margins are read, so the first line gets the width available
            // below the cleared floats.
            b.PendingAbove = ClearOffset(*this, indents, b.Y);
            b.Y += b.PendingAbove;
            firstLine = false;
        }
        int32_t width = pre ? PreLineWidth : indents.RightAt(b.Y) - indents.LeftAt(b.Y);
        // At least one character per line, so an image or control wider than the line still moves
        // the loop on.
        int32_t n = std::max<int32_t>(1, b.FitCount(width, b.PStart, nn));
        if (n >= nn) {
            b.FinishLine(nn);
            break;
        }
        int32_t c = b.PStart + n - 1;
        if (b.Buf[c] == ' ') {
            // Further blanks stay on this line, so that the next one starts with a word or marker.
            while (n < nn && b.Buf[b.PStart + n] == ' ')
                ++n;
            b.FinishLine(n);
            if (n >= nn)
                break;
            continue;
        }
        // A line may end right before an image or control; c + 1 is in range because n is below
        // nn.
        if (ImageAt(c + 1) || ControlAt(c + 1)) {
            b.FinishLine(n);
            continue;
        }
        // Go back to the last break. In "the quick fox" with 6 characters fitting, c is 5 and brk
        // stops at 3, so the line is "the " and the next starts at "quick".
        int32_t brk = c;
        while (!b.IsBreak(brk) && brk > b.PStart)
            --brk;
        // A lone blank at the line start does not count as a break, so it stays with the long word
        // after it.
        if (b.IsBreak(brk) && (brk > b.PStart || b.Buf[brk] != ' ')) {
            // The line ends with that blank or marker; an image or control at
            // the line start keeps a line of its own rather than pulling the
            // next word past the width.
            b.FinishLine(brk - b.PStart + 1);
            continue;
        }
        // A word longer than the line: it stays whole, with the blanks after it.
        int32_t e = c;
        // With "extraordinary day" and 5 characters fitting, e runs from 4 to 12, then over the
        // blank to 13: a line of 14 characters. Testing e against last first keeps e + 1 inside
        // the text.
        while (e < last && !b.IsBreak(e + 1))
            ++e;
        while (e < last && b.Buf[e + 1] == ' ')
            ++e;
        b.FinishLine(e - b.PStart + 1);
        if (e >= last)
            break;
    }

    cursor = FirstChar + CharCount;
    if (ListLevel > 0)
        BlockHeight = std::max(BlockHeight, indents.LevelClearY() - PaintTop);
    // Floats hanging below the text count only in PaintHeight, not in the returned height.
    PaintHeight = std::max(indents.FloatBottom() - PaintTop, BlockHeight);
    return BlockHeight;
}

// The minimum is the widest word or inline image, the maximum all text on one line; both add the
// floats and the list indent. With a widest word of 70, floats of 100 and an indent of 30 the
// minimum is 200.
void TSection::WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth)
{
    minWidth = 0;
    maxWidth = 0;
    const char* buf = TextBuffer.get();
    if (!buf)
        return;
    for (int i = 0; i < InlineImages->Count(); ++i) {
        TImageObj* img = InlineImages->Image(i);
        int16_t index = 0;
        img->ResolveSize(Document, canvas, *FontRuns->RunAtPos(img->CharPos, index));
        if (img->Floats())
            maxWidth += img->BoxWidth + img->SideSpace;
        else
            minWidth = std::max<int32_t>(minWidth, img->BoxWidth);
    }
    const int32_t floats = maxWidth;
    maxWidth += MeasureText(canvas, 0, CharCount, false) + ListIndent;

    // Unlike IsBreak, a control does not end a word here: its width is measured together with the
    // letters it touches.
    auto wordEnd = [&](int32_t p) { return buf[p] == ' ' || ImageAt(p); };
    int32_t p = 0;
    while (p < CharCount && buf[p] == ' ')
        ++p;
    while (p < CharCount) {
        int32_t start = p;
        while (p < CharCount && !wordEnd(p))
            ++p;
        if (p > start)
            minWidth = std::max(minWidth, MeasureText(canvas, start, p - start, false));
        while (p < CharCount && wordEnd(p))
            ++p;
    }
    minWidth += floats + ListIndent;
}

// ---- TPreFormated --------------------------------------------------------------

TSectionBase* TPreFormated::Clone(TSectionList* doc) const
{
    return new TPreFormated(doc, *this);
}

void TPreFormated::AppendText(const std::string& text)
{
    if (text.empty() || CharCount > TextLimit)
        return;
    // Text beyond ShortStringMax in one call is dropped.
    StoreText(text.data(), static_cast<int32_t>(std::min(text.size(), ShortStringMax)));
}

int32_t TPreFormated::Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                             int32_t& cursor)
{
    // The lines are as wide as their text; the cell's width comes back after.
    TScopeExit restoreWidth([&indents, saved = indents.LayoutWidth] { indents.LayoutWidth = saved; });
    indents.LayoutWidth = PreLineWidth;
    // The base layout reports at least LayoutWidth, now PreLineWidth, so its figure is thrown away
    // and WidthRange supplies the real text width.
    int32_t ignored = 0;
    int32_t height = TSection::Layout(canvas, y, indents, ignored, cursor);
    int32_t minWidth = 0;
    WidthRange(canvas, minWidth, maxWidth);
    return height;
}

// Lines are not meant to wrap, so the minimum follows the full width up to PreMinWidth: 300 gives
// 300, 900 gives 500. Images are resolved first because MeasureText reads their BoxWidth.
void TPreFormated::WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth)
{
    for (int i = 0; i < InlineImages->Count(); ++i) {
        TImageObj* img = InlineImages->Image(i);
        int16_t index = 0;
        img->ResolveSize(Document, canvas, *FontRuns->RunAtPos(img->CharPos, index));
    }
    maxWidth = MeasureText(canvas, 0, CharCount, false) + ListIndent;
    minWidth = std::min(maxWidth, PreMinWidth);
}
