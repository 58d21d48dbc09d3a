// Tables drawn: cell backgrounds, bodies, 3D frames and the border colour,
// the keep-whole rule on paper; the hit tests, search and copy.
#include <algorithm>

#include "DocModel.h"

// Draws the frame as two strokes from the bottom left corner: up and across the top in one colour,
// then down and back along the bottom in the other. Swapping the two colours is all that separates
// a raised frame from a sunken one.
void DrawBorder3D(TCanvas& canvas, const TSectionList* doc, int32_t left, int32_t top, int32_t right,
                  int32_t bottom, bool raised)
{
    // A tall table can start or end far outside the window; the clamp keeps both values within 16
    // bits.
    top = std::clamp(top, -30000, 30000);
    bottom = std::clamp(bottom, -30000, 30000);
    const bool light = LightEdges(doc);
    const TColor lightEdge = light ? clSilver : clBtnHighlight;
    TPen& pen = canvas.Pen();
    pen.SetColor(raised ? lightEdge : clBtnShadow);
    canvas.MoveTo(left, bottom);
    canvas.LineTo(left, top);
    canvas.LineTo(right, top);
    pen.SetColor(raised ? clBtnShadow : lightEdge);
    canvas.LineTo(right, bottom);
    canvas.LineTo(left, bottom);
}

// Returns the top of the next row in document coordinates. It does so even for a row out of view,
// so the caller's running position stays right whatever is skipped.
int32_t TCellList::DrawRow(TCanvas& canvas, TSectionList* doc, const TRect& clip, const int16_t* widths,
                           int32_t x, int32_t y, int16_t inset, int16_t spacing, bool border, HRGN gaps)
{
    const int32_t result = y + Height;
    // Frames and fills use window coordinates, with the scroll position taken off; the cell bodies
    // get document coordinates and are passed y instead.
    const int32_t t = y - doc->ScrollY;
    // A cell spanning rows below shows as long as any of it is in view.
    if (t + Reach < clip.Top || clip.Bottom <= t || (doc->IsPrinting && y >= doc->PageBottom))
        return result;
    int32_t xc = x;
    for (int i = 0; i < Count(); ++i) {
        const TCellObj* cell = Cell(i);
        // Placeholders share one empty body, so they draw nothing here, and neither do real cells
        // without content. Their area also stays in the gap region and takes the border colour.
        if (cell->Body->Count() > 0) {
            const int32_t left = xc + spacing, top = t + spacing;
            if (cell->HasBackground) {
                canvas.Brush().SetColor(PaletteRelative(cell->Background));
                canvas.Brush().SetStyle(bsSolid);
                canvas.FillRect(Rect(left, top, xc + cell->CellWidth, t + cell->CellHeight));
            }
            cell->Body->Draw(canvas, clip, Sat16(cell->CellWidth - 2 * inset - spacing),
                             Sat16(xc + inset + spacing), y + inset + spacing + cell->ContentOffset);
            int32_t r = cell->CellWidth, b = cell->CellHeight;
            if (border) {
                DrawBorder3D(canvas, doc, left, top, xc + cell->CellWidth, t + cell->CellHeight, false);
                // The frame's right and bottom lines lie on the cell's far edges, which a GDI
                // rectangle region leaves out. One more pixel each way keeps the later border fill
                // from painting over them.
                ++r;
                ++b;
            }
            if (gaps) {
                const HRGN cut = CreateRectRgn(left, top, xc + r, t + b);
                const TGdiHolder cutOwner(cut);
                CombineRgn(gaps, gaps, cut, RGN_DIFF);
            }
        }
        // Each slot advances by its own column, placeholders included, so a cell after a wide one
        // still starts at its own column.
        xc += widths[i];
    }
    return result;
}

int32_t ThtmlTable::Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t, int32_t y)
{
    const int32_t result = y + BlockHeight;
    TSectionList* doc = Document;
    if (!doc)
        return result;
    const int32_t scrollY = doc->ScrollY;
    const int32_t t = y - scrollY;
    if (doc->IsPrinting && y > (clip.Top + clip.Bottom) / 2 + clip.Top && result > doc->PageBottom &&
        clip.Bottom - clip.Top > BlockHeight) {
        // The table fits on one page: it starts the next one.
        if (y < doc->PageBottom)
            doc->PageBottom = y;
        return result;
    }
    if (t + BlockHeight < clip.Top || clip.Bottom <= t || (doc->IsPrinting && y >= doc->PageBottom))
        return result;
    const int32_t x1 = indents.LeftAt(y) + RowsLeft;
    // Kept for the hit tests, which compare x with the place where the table was last drawn.
    DrawLeft = Sat16(x1);
    const int16_t boxX = Sat16(x1 + BoxLeft - RowsLeft);
    int32_t y1 = y;
    if (CaptionOnTop)
        y1 = CaptionCell->Body->Draw(canvas, clip, BoxWidth, boxX, y);
    const int32_t rowsTop = y1;
    // The region starts as the visible part of the rows' rectangle. DrawRow cuts out each cell
    // that has content, and what is left is filled with the border colour. Without a border colour
    // it is null and the cutting is skipped.
    const HRGN gaps = HasBorderColor
        ? CreateRectRgn(std::max<int32_t>(clip.Left, x1), std::max(clip.Top, rowsTop - scrollY),
                        std::min<int32_t>(clip.Right, x1 + RowsWidth),
                        std::min(clip.Bottom, rowsTop + RowsHeight - scrollY))
        : nullptr;
    const TGdiHolder gapsOwner(gaps);
    for (int r = 0; r < TableRows.Count(); ++r)
        y1 = Row(r)->DrawRow(canvas, doc, clip, ColumnWidths.data(), x1, y1, Inset, Spacing, HasBorder, gaps);
    if (gaps) {
        canvas.Brush().SetColor(PaletteRelative(BorderColor));
        canvas.Brush().SetStyle(bsSolid);
        canvas.FillRgn(gaps);
    }
    // Drawn after the gap fill, which would otherwise cover the outer frame.
    if (HasBorder)
        DrawBorder3D(canvas, doc, x1, rowsTop - scrollY, x1 + RowsWidth, y1 + Spacing - scrollY, true);
    if (!CaptionOnTop)
        CaptionCell->Body->Draw(canvas, clip, BoxWidth, boxX, rowsTop + RowsHeight);
    return result;
}

// ---- Hit tests ---------------------------------------------------------------------

TCellObj* ThtmlTable::RowsSearch(int32_t x, int32_t y, int32_t& rowTop) const
{
    int32_t rt = 0;
    for (int r = 0; r < TableRows.Count() && rt <= y; ++r) {
        const TCellList* row = Row(r);
        // Reach, not Height, decides whether a row can be skipped: with a height of 20 and a cell
        // spanning down to 60, a point at y = 45 still belongs to this row.
        if (rt + row->Reach <= y) {
            rt += row->Height;
            continue;
        }
        int32_t xc = DrawLeft;
        for (int i = 0; i < row->Count(); ++i) {
            TCellObj* cell = row->Cell(i);
            if (xc <= x && x < xc + cell->CellWidth && rt <= y && y < rt + cell->CellHeight) {
                rowTop = rt;
                return cell;
            }
            xc += ColumnWidths[std::size_t(i)];
        }
        rt += row->Height;
    }
    return nullptr;
}

bool ThtmlTable::UrlAt(TCanvas& canvas, int16_t x, int32_t y, std::unique_ptr<TUrlTarget>& url)
{
    if (y > BlockHeight)
        return false;
    const bool inRows = DrawLeft <= x && x <= DrawLeft + RowsWidth;
    const int32_t b0 = DrawLeft + BoxLeft - RowsLeft;
    const bool inBox = b0 <= x && x <= b0 + BoxWidth;
    auto rows = [&](int32_t yr) {
        int32_t rt = 0;
        TCellObj* cell = inRows ? RowsSearch(x, yr, rt) : nullptr;
        // The body counts y from its own top, so the row's top, the padding and the vertical
        // alignment offset come off. DrawRow adds the same amounts, and the two must stay in step.
        return cell && cell->Body->UrlAt(canvas, x, yr - rt - (Spacing + Inset + cell->ContentOffset), url);
    };
    if (CaptionOnTop) {
        if (y < CaptionHeight)
            return inBox && CaptionCell->Body->UrlAt(canvas, x, y, url);
        return rows(y - CaptionHeight);
    }
    if (y < RowsHeight)
        return rows(y);
    return inBox && CaptionCell->Body->UrlAt(canvas, x, y - RowsHeight, url);
}

int32_t ThtmlTable::CharAtPoint(TCanvas& canvas, int16_t x, int32_t y, int16_t& charX, int32_t& lineY,
                                int16_t& lineHeight, TCell*& cell)
{
    if (y > BlockHeight)
        return -1;
    const bool inRows = DrawLeft <= x && x <= DrawLeft + RowsWidth;
    const int32_t b0 = DrawLeft + BoxLeft - RowsLeft;
    const bool inBox = b0 <= x && x <= b0 + BoxWidth;
    auto rows = [&](int32_t yr) -> int32_t {
        int32_t rt = 0;
        TCellObj* hit = inRows ? RowsSearch(x, yr, rt) : nullptr;
        if (!hit)
            return -1;
        const int32_t off = Spacing + Inset + hit->ContentOffset;
        const int32_t result = hit->Body->CharAtPoint(canvas, x, yr - rt - off, charX, lineY, lineHeight,
                                                      cell);
        // The body reports the line's position from its own top; the offsets taken off for the
        // call go back on, and the caption's height follows below if the caption is on top.
        lineY += off + rt;
        return result;
    };
    auto caption = [&](int32_t yc) -> int32_t {
        return inBox ? CaptionCell->Body->CharAtPoint(canvas, x, yc, charX, lineY, lineHeight, cell) : -1;
    };
    if (CaptionOnTop) {
        if (y < CaptionHeight)
            return caption(y);
        const int32_t result = rows(y - CaptionHeight);
        lineY += CaptionHeight;
        return result;
    }
    if (y < RowsHeight)
        return rows(y);
    const int32_t result = caption(y - RowsHeight);
    lineY += RowsHeight;
    return result;
}

// ---- Search and copy ---------------------------------------------------------------

bool ThtmlTable::CharToPoint(TCanvas& canvas, int32_t pos, int16_t& x, int32_t& y)
{
    // A quick way out for a position past the table's last character, before the bodies are asked
    // one by one.
    if (CharCount == 0 || FirstChar + CharCount < pos)
        return false;
    return AnyBody([&](TCell& body) { return body.CharToPoint(canvas, pos, x, y); });
}

int32_t ThtmlTable::SearchText(int32_t from, const std::string& s, bool matchCase)
{
    int32_t found = -1;
    AnyBody([&](TCell& body) {
        found = body.SearchText(from, s, matchCase);
        return found >= 0;
    });
    return found;
}

void ThtmlTable::CopySelection()
{
    // Returning false keeps the walk going, so each body gets its turn to add its selected text.
    AnyBody([](TCell& body) {
        body.CopySelection();
        return false;
    });
}
