// Text blocks after layout: drawing with the selection and the printing
// branch, links and characters under a point, character positions, search
// and copy.
#include "DocModel.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Paints the laid-out lines of a text block and answers questions about them: which link or
// character lies under a point, where a character stands, where a string occurs and what the
// selection copies. Draw walks the lines with a running document Y, splitting each into images,
// controls and text stretches of one look. It also records PaintTop and each drawn line's DrawX,
// which the hit tests read, so a block must be drawn before they give useful answers. Selection
// and search positions count through the document; subtracting FirstChar turns them into buffer
// positions.
constexpr int32_t NoLimit = 32000;
// A longer search string is looked up by its first 255 characters.
constexpr int32_t SearchMax = 255;

// Case folding of the single-byte character set, one table for scanning and
// comparing: a to z, the accented small letters (not the division sign) and
// the four small letters of the 0x80 row map to their capitals.
struct TFoldTables {
    std::array<unsigned char, 256> Upper{};
    std::array<unsigned char, 256> Lower{};
    TFoldTables()
    {
        // Both tables start as identity, so a character without a case partner folds to itself.
        for (int c = 0; c < 256; ++c)
            Upper[c] = Lower[c] = static_cast<unsigned char>(c);
        auto pair = [this](int small, int capital) {
            Upper[small] = static_cast<unsigned char>(capital);
            Lower[capital] = static_cast<unsigned char>(small);
        };
        for (int c = 'a'; c <= 'z'; ++c)
            pair(c, c - 32);
        // The capitals lie 32 below: 0xE0 pairs with 0xC0. The division sign 0xF7 would otherwise
        // match the multiplication sign 0xD7, and 0xFF is left out because 32 below it lies the
        // sharp s, not a capital.
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7)
                pair(c, c - 32);
        pair(0x9A, 0x8A); // s with caron
        pair(0x9C, 0x8C); // oe
        pair(0x9E, 0x8E); // z with caron
        pair(0xFF, 0x9F); // y with diaeresis
    }
};

// The tables are built on the first call and shared by later ones.
const TFoldTables& Fold()
{
    static const TFoldTables tables;
    return tables;
}

// The earlier of the next occurrences of C1 and C2 from Pos, or -1.
int32_t ScanEither(const char* text, int32_t pos, int32_t end, char c1, char c2)
{
    for (; pos < end; ++pos)
        if (text[pos] == c1 || text[pos] == c2)
            return pos;
    return -1;
}

// The caller owns the copy; the hit tests hand it straight to a unique_ptr.
TUrlTarget* CopyLink(const TUrlTarget& source)
{
    auto url = new TUrlTarget;
    url->Assign(source);
    return url;
}

// Puts the canvas's text alignment, brush and font colour back after drawing.
class TCanvasStateScope {
public:
    // SetTextAlign returns the former alignment, which is kept for the destructor. With baseline
    // alignment the Y given to a text call is the baseline, so runs of different sizes line up.
    // FAlign reads FDC, so FDC must stay declared before it.
    explicit TCanvasStateScope(TCanvas& canvas)
        : FCanvas(canvas), FDC(canvas.Handle()), FAlign(FDC ? SetTextAlign(FDC, TA_BASELINE) : 0),
          FBrushColor(canvas.Brush().Color()), FBrushStyle(canvas.Brush().Style())
    {
    }
    ~TCanvasStateScope()
    {
        if (FDC)
            SetTextAlign(FDC, FAlign);
        FCanvas.Brush().SetStyle(FBrushStyle);
        FCanvas.Brush().SetColor(FBrushColor);
    }
    TCanvasStateScope(const TCanvasStateScope&) = delete;
    TCanvasStateScope& operator=(const TCanvasStateScope&) = delete;

private:
    TCanvas& FCanvas;
    HDC FDC;
    unsigned FAlign;
    TColor FBrushColor;
    TBrushStyle FBrushStyle;
};

// One run of TSection::Draw: the block's X, the running Y (document Y) and
// what the document says about selection, scrolling and printing.
class TLineDrawer {
public:
    TLineDrawer(TSection& block, TCanvas& canvas, IndentManager& indents, int16_t x, int32_t y)
        : S(block), Canvas(canvas), Indents(indents), X(x), Y(y)
    {
        if (const TSectionList* doc = block.Document) {
            ScrollY = doc->ScrollY;
            Printing = doc->IsPrinting;
            BackColor = doc->BackColor;
            // The selection becomes relative to this block and may start below 0 or end past
            // CharCount: with FirstChar 100, a selection from 90 to 120 becomes -10 to 20. Without
            // a document both ends stay 0, which means nothing is selected.
            SelFrom = doc->SelStart - block.FirstChar;
            SelTo = doc->SelEnd - block.FirstChar;
        }
        Pre = dynamic_cast<const TPreFormated*>(&block) != nullptr;
    }

    void DrawLine(int index);
    void DrawLineText(LineRec& line, int32_t start, int32_t count, int16_t descent);
    // Whether the character at Pos is selected, and for how many characters
    // that answer holds.
    bool SelectionRun(int32_t pos, int32_t& limit) const;

    TSection& S;
    TCanvas& Canvas;
    IndentManager& Indents;
    int16_t X;
    // Between lines this is the top of the next line; while a line is drawn it is the bottom of
    // its text, from which baseline and tops are derived.
    int32_t Y;
    int32_t ScrollY = 0;
    bool Printing = false;
    bool Pre = false;
    TColor BackColor = clWhite;
    int32_t SelFrom = 0;
    int32_t SelTo = 0;
};

// The selection is half open. With SelFrom 5 and SelTo 9, position 2 gives false for 3 characters,
// position 5 gives true for 4, and position 9 gives false with no limit. Paper shows no selection.
bool TLineDrawer::SelectionRun(int32_t pos, int32_t& limit) const
{
    limit = NoLimit;
    if (Printing || SelTo <= SelFrom)
        return false;
    if (SelFrom <= pos && pos < SelTo) {
        limit = std::min(SelTo - pos, NoLimit);
        return true;
    }
    if (pos < SelFrom)
        limit = std::min(SelFrom - pos, NoLimit);
    return false;
}

void TLineDrawer::DrawLine(int index)
{
    LineRec& line = *S.TextLines.At<LineRec>(index);
    // Y moves to the text bottom before anything is drawn, since the marker and the text are both
    // placed from there.
    Y += line.SpaceAbove + line.TextHeight;
    if (index == 0)
        S.DrawItemMarker(Canvas, line, X, Y);
    DrawLineText(line, static_cast<int32_t>(line.Start - S.TextBuffer.get()), line.Length, line.Descent);
    Y += line.SpaceBelow;
}

void TLineDrawer::DrawLineText(LineRec& line, int32_t start, int32_t count, int16_t descent)
{
    const char* buf = S.TextBuffer.get();
    int32_t xx = X + line.Indent;
    line.DrawX = Sat16(xx);
    int32_t p = start;
    count = std::min(count, S.CharCount - start);
    TRunCursor runs(*S.FontRuns);
    while (count > 0) {
        int16_t index = 0;
        TFontObj* run = runs.RunAtPos(Sat16(p), index);
        const int32_t overhang = run->Overhang;
        if (TImageObj* img = S.ImageAt(p)) {
            Canvas.SetFont(*run->Font);
            if (img->Floats()) {
                // At the top of the band the layout reserved for it.
                img->Draw(Canvas, Sat16(Indents.LeftEdge + img->Indent), S.PaintTop + img->FloatTop,
                          Y - descent, *run);
            } else {
                img->Draw(Canvas, Sat16(xx), Y - line.TextHeight, Y - descent, *run);
                xx += img->BoxWidth;
            }
            ++p;
            --count;
            continue;
        }
        if (TFormControlObj* control = S.ControlAt(p)) {
            control->Shown = true;
            const int32_t w = control->ControlWidth();
            const int32_t h = control->ControlHeight();
            const int32_t top = (control->MiddleAlign ? Y - descent - h : Y - h) - ScrollY;
            if (Printing) {
                // Black as the text, whatever pen frames drawn before left.
                Canvas.Brush().SetStyle(bsClear);
                Canvas.Pen().SetStyle(psSolid);
                Canvas.Pen().SetWidth(1);
                Canvas.Pen().SetColor(clBlack);
                if (control->IsRadioButton())
                    Canvas.Ellipse(xx, top, xx + w, top + h);
                else
                    Canvas.Rectangle(xx, top, xx + w, top + h);
            } else {
                control->ShowWindowAt(xx, top);
            }
            xx += w;
            ++p;
            --count;
            continue;
        }

        int32_t n = S.TextStretch(p, count, runs);
        int32_t limit = NoLimit;
        const bool selected = SelectionRun(p, limit);
        n = std::min(n, limit);
        Canvas.SetFont(*run->Font);
        if (selected) {
            Canvas.Brush().SetStyle(bsSolid);
            Canvas.Brush().SetColor(run->Font->Color());
            Canvas.Font().SetColor(BackColor);
        } else {
            Canvas.Brush().SetStyle(bsClear);
        }
        if (Printing)
            Canvas.Font().SetColor(clBlack);
        const std::string text(buf + p, static_cast<std::size_t>(n));
        const int32_t width = GetTextWidth(Canvas, buf + p, n);
        const int32_t tx = xx - overhang / 2;
        if (Pre) {
            TRect r = Rect(X, Y - line.TextHeight - line.SpaceAbove - ScrollY, X + Indents.ClipWidth,
                           Y - ScrollY);
            if (selected) {
                // The opaque background covers the stretch, not the whole clip.
                r.Left = std::max(r.Left, tx);
                r.Right = std::min(r.Right, tx + width);
            }
            if (r.Right > r.Left)
                Canvas.TextRect(r, tx, Y - descent - ScrollY, text);
        } else {
            int32_t shift = 0;
            if (run->ScriptKind == ssSup)
                shift = -(run->FontHeight / 3);
            else if (run->ScriptKind == ssSub)
                shift = run->Descent / 2 + 1;
            Canvas.TextOut(tx, Y - descent + shift - ScrollY, text);
        }
        xx += width - overhang;
        p += n;
        count -= n;
    }
}

} // namespace

// ---- Drawing ---------------------------------------------------------------------

int32_t TSection::Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t x, int32_t y)
{
    // Set before the early return, so that hit tests also know the place of a block that is not
    // painted.
    PaintTop = y;
    const int32_t result = y + BlockHeight;
    TSectionList* doc = Document;
    const int32_t scrollY = doc ? doc->ScrollY : 0;
    // Visibility goes by PaintHeight, but the returned Y goes by BlockHeight and is the same
    // whether or not anything is drawn.
    if (y - scrollY + PaintHeight < clip.Top || y - scrollY >= clip.Bottom)
        return result;

    TCanvasStateScope state(canvas);
    TLineDrawer d(*this, canvas, indents, x, y);
    for (int i = 0; i < TextLines.Count(); ++i) {
        const LineRec* line = TextLines.At<LineRec>(i);
        // A line as tall as the page or taller is drawn even if it crosses the edge, since no
        // later page could hold it whole.
        if (d.Printing && doc && d.Y + line->CoverHeight > doc->PageBottom &&
            line->CoverHeight < clip.Bottom - clip.Top) {
            // This line and the rest go to the next page.
            if (d.Y < doc->PageBottom)
                doc->PageBottom = d.Y;
            break;
        }
        if (d.Printing && d.Y + line->CoverHeight - scrollY < clip.Top) {
            // Printed on an earlier page: nothing of it reaches this one.
            d.Y += line->SpaceAbove + line->TextHeight + line->SpaceBelow;
            continue;
        }
        d.DrawLine(i);
    }
    return result;
}

// ---- Hit tests -------------------------------------------------------------------

namespace {

// The line under block-relative Y: its index, its top and the characters of
// the lines before it; -1 when Y is below the last line.
int LineAtY(const TSection& block, int32_t y, int32_t& top, int32_t& before)
{
    top = 0;
    before = 0;
    for (int i = 0; i < block.TextLines.Count(); ++i) {
        const LineRec* line = block.TextLines.At<LineRec>(i);
        int32_t advance = line->SpaceAbove + line->TextHeight + line->SpaceBelow;
        // With three lines advancing 20 each, y 45 gives index 2, top 40 and the characters of the
        // first two lines in before. A negative y falls on the first line.
        if (top + advance > y)
            return i;
        top += advance;
        before += line->Length;
    }
    return -1;
}

// The images decide a point that falls on one of them (Y in document
// pixels): an image map, or the link of the image's run, with the point
// inside the image appended for ISMAP.
bool ImageDecides(TSection& block, int16_t x, int32_t y, std::unique_ptr<TUrlTarget>& url, bool& result)
{
    // The return value says that an image was hit and settles the matter; result says whether it
    // leads to a link. An image without a link therefore returns true with result false, and the
    // text test is skipped.
    result = false;
    int16_t ix = 0, iy = 0, charPos = 0;
    bool isMap = false, mapFound = false;
    TMapItem* map = nullptr;
    if (!block.InlineImages->HitTest(x, y, ix, iy, charPos, isMap, mapFound, map))
        return false;
    if (mapFound) {
        result = map->UrlAt(ix, iy, url);
        return true;
    }
    int16_t index = 0;
    const TFontObj* run = block.FontRuns->RunAtPos(charPos, index);
    if (run && !run->LinkDest->Href.empty()) {
        url.reset(CopyLink(*run->LinkDest));
        // The point is appended as a query: 12 across and 34 down gives "?12,34".
        if (isMap)
            url->Href = ShortStr(url->Href + "?" + std::to_string(ix) + "," + std::to_string(iy));
        result = true;
    }
    return true;
}

} // namespace

bool TSection::UrlAt(TCanvas& canvas, int16_t x, int32_t y, std::unique_ptr<TUrlTarget>& url)
{
    bool result = false;
    // The images work in document pixels, the lines below in block-relative ones, hence PaintTop +
    // y here and plain y later.
    if (InlineImages->Count() > 0 && ImageDecides(*this, x, PaintTop + y, url, result))
        return result;
    int32_t top = 0;
    int32_t before = 0;
    int i = LineAtY(*this, y, top, before);
    if (i < 0)
        return false;
    const LineRec* line = TextLines.At<LineRec>(i);
    if (x < line->DrawX)
        return false;
    const int32_t start = static_cast<int32_t>(line->Start - TextBuffer.get());
    int32_t c = CountToX(canvas, x - line->DrawX, start, line->Length);
    // A point right of the last character counts as a miss, even if that character belongs to a
    // link.
    if (c >= line->Length)
        return false;
    int16_t index = 0;
    const TFontObj* run = FontRuns->RunAtPos(Sat16(start + c), index);
    if (run->LinkDest->Href.empty())
        return false;
    url.reset(CopyLink(*run->LinkDest));
    return true;
}

// Finds the character boundary nearest to the point, as a document position, or -1 below the last
// line. A point left of the line gives the line's first character.
int32_t TSection::CharAtPoint(TCanvas& canvas, int16_t x, int32_t y, int16_t& charX, int32_t& lineY,
                              int16_t& lineHeight, TCell*&)
{
    int32_t top = 0;
    int32_t before = 0;
    int i = LineAtY(*this, y, top, before);
    if (i < 0)
        return -1;
    const LineRec* line = TextLines.At<LineRec>(i);
    lineHeight = line->TextHeight;
    lineY = top + line->SpaceAbove;
    if (x < line->DrawX)
        return FirstChar + before;
    const int32_t start = static_cast<int32_t>(line->Start - TextBuffer.get());
    const int32_t dx = x - line->DrawX;
    int32_t c = CountToX(canvas, dx, start, line->Length);
    int32_t w = MeasureText(canvas, start, c, false);
    int32_t cx = line->DrawX + w;
    if (c < line->Length) {
        int32_t cw = MeasureText(canvas, start + c, 1, false);
        // Past the middle of a character the boundary after it is nearer: with characters 10 wide,
        // dx 27 and c 2, the middle lies at 25, so c becomes 3.
        if (w + cw / 2 < dx) {
            ++c;
            cx += cw;
        }
    }
    charX = Sat16(cx);
    return FirstChar + before + c;
}

bool TSection::CharToPoint(TCanvas& canvas, int32_t pos, int16_t& x, int32_t& y)
{
    if (CharCount == 0 || pos < FirstChar || pos > FirstChar + CharCount)
        return false;
    int32_t p = pos - FirstChar;
    int32_t top = PaintTop;
    for (int i = 0; i < TextLines.Count(); ++i) {
        const LineRec* line = TextLines.At<LineRec>(i);
        // Each line passed takes its length off p: with lines of 10 and 8 characters, p 13 is
        // character 3 of the second line.
        if (p < line->Length) {
            const int32_t start = static_cast<int32_t>(line->Start - TextBuffer.get());
            x = Sat16(MeasureText(canvas, start, p, false) + line->Indent);
            y = top;
            return true;
        }
        top += line->SpaceAbove + line->TextHeight + line->SpaceBelow;
        p -= line->Length;
    }
    return false;
}

bool TSection::LineTopAt(int32_t y, int32_t& top) const
{
    top = 0;
    for (int i = 0; i < TextLines.Count(); ++i) {
        const LineRec* line = TextLines.At<LineRec>(i);
        // Unlike the hit tests this steps by CoverHeight: covers of 20 and 30 with y 35 give top
        // 20.
        if (top + line->CoverHeight > y)
            return true;
        top += line->CoverHeight;
    }
    return false;
}

// ---- Search and copy -------------------------------------------------------------

int32_t TSection::SearchText(int32_t from, const std::string& s, bool matchCase)
{
    const char* text = TextBuffer.get();
    if (CharCount == 0 || !text || from >= FirstChar + CharCount)
        return -1;
    // The string ends at its first zero byte; without one, find returns npos and the minimum is
    // SearchMax.
    const std::string what = s.substr(0, std::min<std::size_t>(s.find('\0'), SearchMax));
    const int32_t len = static_cast<int32_t>(what.size());
    if (len == 0)
        return -1;
    // A start before this block means its first character, so a search can run on from an earlier
    // block.
    int32_t i = from < FirstChar ? 0 : from - FirstChar;
    const int32_t end = CharCount;

    if (matchCase) {
        for (; i + len <= end; ++i)
            if (std::memcmp(text + i, what.data(), static_cast<std::size_t>(len)) == 0)
                return FirstChar + i;
        return -1;
    }

    const TFoldTables& fold = Fold();
    const unsigned char first = static_cast<unsigned char>(what[0]);
    // Going through the capital first gives both forms whichever case was typed: a and A both lead
    // to the pair a, A.
    const char c1 = static_cast<char>(fold.Lower[fold.Upper[first]]);
    const char c2 = static_cast<char>(fold.Upper[first]);
    for (int32_t c = ScanEither(text, i, end, c1, c2); c >= 0; c = ScanEither(text, c + 1, end, c1, c2)) {
        // Later hits lie even closer to the end, so the search can stop here.
        if (end - c < len)
            return -1;
        // The scan has already matched the first character.
        int32_t k = 1;
        while (k < len &&
               fold.Upper[static_cast<unsigned char>(text[c + k])] ==
                   fold.Upper[static_cast<unsigned char>(what[k])])
            ++k;
        if (k == len)
            return FirstChar + c;
    }
    return -1;
}

void TSection::CopySelection()
{
    TSectionList* doc = Document;
    if (!doc || !doc->ClipBuffer || !TextBuffer)
        return;
    TTextSink& sink = *doc->ClipBuffer;
    const int32_t selFrom = doc->SelStart - FirstChar;
    const int32_t selTo = doc->SelEnd - FirstChar;
    for (int i = 0; i < TextLines.Count(); ++i) {
        const LineRec* line = TextLines.At<LineRec>(i);
        const int32_t o = static_cast<int32_t>(line->Start - TextBuffer.get());
        // A line that ends where the selection starts holds none of it.
        if (o >= selTo || o + line->Length <= selFrom)
            continue;
        // The selection is clamped to the line: a line at 20 with 10 characters and a selection
        // from 25 to 40 give a 5 and b 10.
        const int32_t a = std::max(selFrom - o, 0);
        const int32_t b = std::min<int32_t>(line->Length, selTo - o);
        // A line copied from its first character gets three blanks per list level of indent.
        if (a == 0)
            for (int k = 0; k < line->Indent / ListIndentStep; ++k)
                sink.AppendText("   ", 3);
        // Image and control markers are not text.
        int32_t run = a;
        // The loop runs to b itself so that the last piece is written too; k == b is tested first,
        // so the character at b is not read.
        for (int32_t k = a; k <= b; ++k) {
            if (k == b || line->Start[k] == ImageMarker || line->Start[k] == ControlMarker) {
                sink.AppendText(line->Start + run, k - run);
                run = k + 1;
            }
        }
        // Each laid-out line copied to its end gets a line break, wrapped lines included; a
        // selection stopping inside the line adds none.
        if (b == line->Length)
            sink.AppendText("\r\n", 2);
    }
}
