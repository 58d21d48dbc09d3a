// List items: bulleted, numbered and definition entries. They lay out as
// text blocks indented by their level; only the marker before the first
// line is their own.
#include "DocModel.h"

#include <string>

namespace {

// Bullets are coloured by level on a page whose background is light.
bool LightBackground(TColor back)
{
    if (back == clBtnFace)
        return true;
    const TColor rgb = back & 0xFFFFFF;
    return rgb == clWhite || rgb == clSilver;
}

// The distance of a number's end and of a bullet's centre from the text.
constexpr int32_t NumberGap = 5;
constexpr int32_t BulletGap = 8;

} // namespace

TUListItem::TUListItem(TParserShared& shared, int16_t level, const TMyFont& afont, const TUrlTarget* url)
    : TSection(shared, level, afont, url, paLeft)
{
    ItemKind = ikUnordered;
    // Only list items draw a marker. The run's font is shared, so the run
    // changes a copy of it, never this one.
    MarkerFont = FontRuns->Run(0)->Font;
}

TUListItem::TUListItem(TSectionList* doc, const TUListItem& source)
    : TSection(doc, source), Plain(source.Plain)
{
}

TSectionBase* TUListItem::Clone(TSectionList* doc) const
{
    return new TUListItem(doc, *this);
}

TOListItem::TOListItem(TParserShared& shared, int16_t level, int16_t number, const TMyFont& afont,
                       const TUrlTarget* url)
    : TUListItem(shared, level, afont, url)
{
    ItemNumber = number;
    ItemKind = ikOrdered;
}

TSectionBase* TOListItem::Clone(TSectionList* doc) const
{
    return new TOListItem(doc, *this);
}

TDListItem::TDListItem(TParserShared& shared, int16_t level, const TMyFont& afont, const TUrlTarget* url)
    : TUListItem(shared, level, afont, url)
{
    ItemKind = ikDefinition;
}

TSectionBase* TDListItem::Clone(TSectionList* doc) const
{
    return new TDListItem(doc, *this);
}

void TUListItem::DrawBullet(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Ellipse(cx - 2, cy - 2, cx + 3, cy + 3);
}

void TUListItem::DrawItemMarker(TCanvas& canvas, const LineRec& line, int16_t x, int32_t y)
{
    if (ItemKind != ikOrdered && (ItemKind != ikUnordered || Plain))
        return;
    const TSectionList* doc = Document;
    const int32_t scrollY = doc ? doc->ScrollY : 0;
    const int32_t xm = MarkerX + x;

    if (ItemKind == ikOrdered) {
        canvas.SetFont(*MarkerFont);
        const std::string s = std::to_string(ItemNumber) + ".";
        canvas.Brush().SetStyle(bsClear);
        const int32_t width = GetTextWidth(canvas, s.data(), static_cast<int32_t>(s.size()));
        canvas.TextOut(xm - NumberGap - width, y - line.Descent - scrollY, s);
        return;
    }

    const TColor back = doc ? doc->BackColor : clWhite;
    const TColor text = doc ? doc->FontColor : clBlack;
    if (LightBackground(back)) {
        static const TColor byLevel[6] = {clRed, clNavy, clMaroon, clRed, clNavy, clMaroon};
        // Deeper levels take the colours an earlier bullet leaves behind.
        const TColor pen = ListLevel >= 0 && ListLevel < 6 ? byLevel[ListLevel] : text;
        const TColor brush = ListLevel >= 0 && ListLevel < 6 ? byLevel[ListLevel] : back;
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(brush);
        canvas.Pen().SetColor(pen);
    } else {
        canvas.Pen().SetColor(text);
        canvas.Brush().SetStyle(bsClear);
    }
    DrawBullet(canvas, xm - BulletGap, y - line.TextHeight / 2 - scrollY);
    canvas.Brush().SetColor(back);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Pen().SetColor(text);
}
