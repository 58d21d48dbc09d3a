// Spacing blocks: paragraph and heading gaps, and the HR rule.
#include "DocModel.h"

#include "HtmlParser.h"

static int32_t DocFontSize(const TSectionList* doc)
{
    // A block without a document counts as size 0, so the part of its height that scales with the
    // font becomes 0.
    return doc ? doc->FontSize : 0;
}

static void WriteEmptyLine(const TSectionList* doc)
{
    // Without a document or an open clipboard buffer nothing is written; otherwise the block adds
    // a line of zero characters.
    if (doc && doc->ClipBuffer)
        WriteTextLine(*doc->ClipBuffer, nullptr, 0);
}

// ---- TParagraphSpace -----------------------------------------------------------

TSectionBase* TParagraphSpace::Clone(TSectionList*) const
{
    return new TParagraphSpace(*this);
}

void TParagraphSpace::CopySelection()
{
    WriteEmptyLine(Document);
}

void TParagraphSpace::RecalcHeight()
{
    // The gap is 14 at font size 12 and scales from there: size 24 gives 28, and size 10 gives 12
    // because MulDiv rounds to the nearest integer.
    BlockHeight = MulDiv(14, DocFontSize(Document), 12);
}

// ---- THeadingSpace -------------------------------------------------------------

TSectionBase* THeadingSpace::Clone(TSectionList*) const
{
    return new THeadingSpace(*this);
}

void THeadingSpace::CopySelection()
{
    WriteEmptyLine(Document);
}

void THeadingSpace::RecalcHeight()
{
    // Indexed by heading level for font size 12. Slot 0 is not read, since a level outside 1 to 6
    // takes 8 directly. Level 2 at size 18 gives 12 * 18 / 12 = 18.
    static const int32_t gaps[7] = {8, 16, 12, 10, 8, 6, 4};
    int32_t n = (Level >= 1 && Level <= 6) ? gaps[Level] : 8;
    BlockHeight = MulDiv(n, DocFontSize(Document), 12);
}

// True for paper and for a plain white page. Callers then draw the light edge in silver instead of
// the button highlight colour.
bool LightEdges(const TSectionList* doc)
{
    if (!doc)
        return false;
    const bool imageBackground = doc->ViewImages && doc->BackgroundBitmap;
    return doc->IsPrinting || ((doc->BackColor & 0xFFFFFF) == 0xFFFFFF && !imageBackground);
}

// ---- THorzLine -----------------------------------------------------------------

THorzLine::THorzLine(const TAttributeList& attributes)
{
    TAttribute* a = nullptr;
    if (attributes.Find(atSize, a) && a->Value >= 1 && a->Value <= 20)
        Thickness = static_cast<int16_t>(a->Value);
    if (attributes.Find(atWidth, a) && a->Value > 0) {
        if (a->Text.find('%') != std::string::npos) {
            // A percentage above 100 leaves RuleWidth at its default, though the value is still
            // marked as a percentage.
            if (a->Value <= 100)
                RuleWidth = static_cast<int16_t>(a->Value);
            WidthIsPercent = true;
        } else {
            RuleWidth = Sat16(a->Value);
        }
    }
}

THorzLine::THorzLine(const THorzLine& source)
    : TSectionBase(), Thickness(source.Thickness), RuleWidth(source.RuleWidth),
      WidthIsPercent(source.WidthIsPercent)
{
}

TSectionBase* THorzLine::Clone(TSectionList*) const
{
    return new THorzLine(*this);
}

void THorzLine::CopySelection()
{
    WriteEmptyLine(Document);
}

void THorzLine::RecalcHeight()
{
    // At font size 12 and thickness 2 this is 20 - 2 + 2 = 20; Draw centres the rule in that
    // height.
    BlockHeight = MulDiv(20, DocFontSize(Document), 12) - 2 + Thickness;
}

int32_t THorzLine::Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                          int32_t& cursor)
{
    return TSectionBase::Layout(canvas, y, indents, maxWidth, cursor);
}

int32_t THorzLine::Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t x, int32_t y)
{
    int32_t result = TSectionBase::Draw(canvas, clip, indents, x, y);
    TSectionList* doc = Document;
    if (!doc)
        return result;
    int32_t t = y - doc->ScrollY;
    if (t + BlockHeight < clip.Top || clip.Bottom <= t || (doc->IsPrinting && y >= doc->PageBottom))
        return result;
    int32_t lineTop = t + (BlockHeight - Thickness) / 2;
    int32_t l = indents.LeftAt(y);
    int32_t r = indents.RightAt(y);
    int32_t x1, x2;
    if (RuleWidth < 0) {
        x1 = l + 10;
        x2 = r - 10;
    } else {
        // Centred between the indents: with room from 0 to 600, 50% gives w = 300, so the rule
        // runs from 150 to 450.
        int32_t w = WidthIsPercent ? MulDiv(r - l, RuleWidth, 100) : RuleWidth;
        x1 = l + (r - l - w) / 2;
        x2 = x1 + w;
    }
    const bool light = LightEdges(doc);
    TPen& pen = canvas.Pen();
    pen.SetColor(clBtnShadow);
    // One path goes round the box: left and top in shadow, then right and bottom in the light
    // colour, which makes the rule look sunken.
    canvas.MoveTo(x1, lineTop + Thickness);
    canvas.LineTo(x1, lineTop);
    canvas.LineTo(x2, lineTop);
    pen.SetColor(light ? clSilver : clBtnHighlight);
    canvas.LineTo(x2, lineTop + Thickness);
    canvas.LineTo(x1, lineTop + Thickness);
    return result;
}
