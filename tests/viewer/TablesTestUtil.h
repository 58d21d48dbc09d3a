// Helpers of the table tests: pages parsed into a document with the
// fixed-metric font, laid out and drawn on a memory bitmap, and the grid of
// a table as a string.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Dialogs.h"
#include "DocDump.h"
#include "DocModelTestUtil.h"
#include "HtmlParser.h"
#include "ParsedDoc.h"

class TablesFixture : public DocFixture {
protected:
    void Parse(const std::string& html)
    {
        Doc.Clear();
        Anchors.Clear();
        Parser.ParseBufferAsHtml(&Doc, &Anchors, html.data(), int32_t(html.size()));
    }
    int32_t Lay(int32_t width = 600)
    {
        int32_t maxWidth = 0, cursor = 0;
        return Doc.Layout(Bitmap.Canvas(), 0, width, maxWidth, cursor);
    }
    // The document drawn from ScrollY on a page of its background colour.
    void Draw(int w, int h, int32_t scrollY = 0)
    {
        Bitmap.SetSize(w, h);
        Bitmap.Canvas().Brush().SetColor(Doc.BackColor);
        Bitmap.Canvas().FillRect(Rect(0, 0, w, h));
        Doc.SetScrollY(scrollY);
        Doc.Draw(Bitmap.Canvas(), Rect(0, 0, w, h), 1300, 0, 0);
    }
    TColor Px(int x, int y) { return Bitmap.Canvas().Pixel(x, y); }
    // The first table of the document, at any depth of the first blocks.
    ThtmlTable* Table(int n = 0) const
    {
        for (int i = 0; i < Doc.Count(); ++i)
            if (auto* t = dynamic_cast<ThtmlTable*>(Doc.Block(i)))
                if (n-- == 0)
                    return t;
        return nullptr;
    }
    // Rows separated by " | ": "C" for a real cell (or the text of its first
    // block), "P" for a placeholder.
    static std::string Grid(const ThtmlTable& t)
    {
        std::string out;
        for (int r = 0; r < t.TableRows.Count(); ++r) {
            if (r > 0)
                out += " |";
            const TCellList* row = t.Row(r);
            for (int i = 0; i < row->Count(); ++i) {
                const TCellObj* c = row->Cell(i);
                std::string name = "P";
                if (!c->IsPlaceholder()) {
                    name = "C";
                    if (c->Body->Count() > 0)
                        if (auto* s = dynamic_cast<const TSection*>(c->Body->Block(c->Body->Count() - 1)))
                            if (s->CharCount > 0)
                                name = std::string(s->TextBuffer.get(), std::size_t(s->CharCount));
                }
                out += (out.empty() || out.back() == '|' ? (out.empty() ? "" : " ") : " ") + name;
            }
        }
        return out;
    }

    TStringList Anchors;
    THtmlParser Parser;
    TBitmap Bitmap;
};
