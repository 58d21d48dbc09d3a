// Line layout, drawing, hit tests, search and copy of text blocks.
//
// Lines are not broken yet: a text block lays out with no height but keeps
// its place in the document's character numbering, and draws, hits, finds
// and copies nothing.
#include "DocModel.h"

int32_t TSection::Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                         int32_t& cursor)
{
    PaintTop = y;
    TextLines.Clear();
    int32_t height = TSectionBase::Layout(canvas, y, indents, maxWidth, cursor);
    cursor = FirstChar + CharCount;
    return height;
}

int32_t TSection::Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t x,
                       int32_t y)
{
    return TSectionBase::Draw(canvas, clip, indents, x, y);
}

bool TSection::UrlAt(TCanvas& canvas, int16_t x, int32_t y, std::unique_ptr<TUrlTarget>& url)
{
    return TSectionBase::UrlAt(canvas, x, y, url);
}

int32_t TSection::CharAtPoint(TCanvas& canvas, int16_t x, int32_t y, int16_t& charX, int32_t& lineY,
                              int16_t& lineHeight, TCell*& cell)
{
    return TSectionBase::CharAtPoint(canvas, x, y, charX, lineY, lineHeight, cell);
}

int32_t TSection::SearchText(int32_t from, const std::string& s, bool matchCase)
{
    return TSectionBase::SearchText(from, s, matchCase);
}

bool TSection::CharToPoint(TCanvas& canvas, int32_t pos, int16_t& x, int32_t& y)
{
    return TSectionBase::CharToPoint(canvas, pos, x, y);
}

void TSection::CopySelection() {}

void TSection::WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth)
{
    TSectionBase::WidthRange(canvas, minWidth, maxWidth);
}

bool TSection::LineTopAt(int32_t y, int32_t& top) const
{
    top = 0;
    for (int i = 0; i < TextLines.Count(); ++i) {
        const LineRec* line = TextLines.At<LineRec>(i);
        if (top + line->CoverHeight > y)
            return true;
        top += line->CoverHeight;
    }
    return false;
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
    StoreText(text.data(), static_cast<int32_t>(std::min(text.size(), ShortStringMax)));
}

int32_t TPreFormated::Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                             int32_t& cursor)
{
    return TSection::Layout(canvas, y, indents, maxWidth, cursor);
}

void TPreFormated::WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth)
{
    TSection::WidthRange(canvas, minWidth, maxWidth);
}
