// The viewer's text search: the next match after the caret, selected and
// brought into view.
#include "PageViewer.h"

#include "Graphics.h"

namespace {
constexpr int32_t Unit = 16; // pixels per vertical scroll unit
}

bool TPageViewer::Find(const std::string& s, bool matchCase)
{
    // The text goes to the search as a zero-terminated string.
    const std::string text = s.substr(0, s.find('\0'));
    if (text.empty())
        return false;
    const int32_t pos = Document->SearchText(CaretIndex, text, matchCase);
    if (pos < 0)
        return false;
    Document->SelStart = pos;
    Document->SelEnd = pos + static_cast<int32_t>(text.size());
    SetCaretIndex(Document->SelEnd);

    int16_t x = 0;
    int32_t y = 0;
    if (Document->CharToPoint(PaintPanel->Canvas(), pos, x, y)) {
        // In pixels: the view's top is the document's scroll offset.
        const int32_t top = Document->ScrollY;
        const int32_t client = height();
        if (y < top || y > top + client - 20)
            SetViewTop((y - client / 2) / Unit * Unit);
    }
    Invalidate();
    return true;
}
