// The viewer's layout at its width, the scroll bars, view positions, the
// size handler and the keys.
#include "PageViewer.h"

#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

#include "Forms.h"
#include "Graphics.h"

namespace {
// Lays the document out at the viewer's width, fits the paint panel and both scroll bars to the
// result, and turns scroll offsets into positions that outlast a new layout. LayoutDocument
// measures first and then calls LayoutScrollBars, which needs its MaxWidth and DocHeight. Relayout
// wraps the two, taking the view position before and setting it again after. The vertical place is
// held twice, in units of 16 pixels by the bar and in pixels by Document->ScrollY, so code that
// moves one must move the other.
constexpr int32_t Unit = 16; // pixels per vertical scroll unit
constexpr uint32_t MaxBlockIndex = 0xFFFF;
} // namespace

void TPageViewer::LayoutDocument()
{
    MaxWidth = 0;
    TLayoutScope layouting(*this);
    // The 20 pixels are margin, matched by the 20 added to MaxWidth in LayoutScrollBars. The
    // vertical bar's width comes off below whether or not the bar will show, so showing it later
    // needs no second layout.
    int32_t width = this->width() - 20;
    if (ScrollBars == TScrollStyle::ssVertical || ScrollBars == TScrollStyle::ssBoth)
        width -= ScrollBarWidth;
    int32_t maxWidth = 0;
    int32_t cursor = 0;
    DocHeight = Document->Layout(PaintPanel->Canvas(), 0, width, maxWidth, cursor);
    MaxWidth = Sat16(maxWidth);
    // The width this layout was made for: a size event at it only places the bars.
    LastWidth = Sat16(this->width());
    LayoutScrollBars();
}

void TPageViewer::LayoutScrollBars()
{
    const int32_t w = width();
    const int32_t h = height();
    const int32_t b = BorderStyle == htNone ? 0 : 1;
    const int32_t s = ScrollBarWidth;
    const int32_t m = MaxWidth + 20;
    const int32_t d = DocHeight;

    bool vertical = false;
    bool horizontal = false;
    if (ScrollBars == TScrollStyle::ssVertical || ScrollBars == TScrollStyle::ssBoth) {
        const bool both = ScrollBars == TScrollStyle::ssBoth;
        // Each bar takes room from the other. With h 400, w 600, s 16, m 650 and d 390, the height
        // alone passes (390 < 398), but the horizontal bar leaves 16 rows less, and 390 >= 382
        // brings in the vertical bar too.
        vertical = d >= h - 2 || (both && d >= h - 2 - s && m > w - s);
        horizontal = both && (m > w || (vertical && m > w - s));
    } else {
        horizontal = ScrollBars == TScrollStyle::ssHorizontal && m > w;
    }
    const int32_t p = vertical ? w - s : w;
    const int32_t panelHeight = horizontal ? h - 2 * b - s : h - 2 * b;
    PaintPanel->setGeometry(b, b, std::max(0, p - 2 * b), std::max(0, panelHeight));

    HScrollBar->setPageStep(std::max(1, p - 20));
    HScrollBar->setGeometry(b, h - s - b, std::max(0, p - b), s);
    HScrollBar->setVisible(horizontal);

    const int32_t ph = PaintPanel->height();
    VScrollBar->setGeometry(w - s - b, b, s, ph);
    VScrollBar->setPageStep(std::max(1, ph / Unit - 1));
    VScrollBar->setVisible(vertical);
    // The division rounds down, so the extra units let the last lines come fully into view: d 1000
    // and ph 400 give 600 / 16 + 2 = 39, a lowest top of 624 pixels.
    VScrollBar->setRange(0, std::max(0, (d - ph) / Unit + 2));

    HScrollBar->setRange(0, std::max(0, std::max(m, p - 2 * b) - p));
}

void TPageViewer::Relayout()
{
    // A layout now would run on a document still being built, so the wish is only noted in the
    // flag.
    if (Processing) {
        FRelayoutPending = true;
        return;
    }
    TBusyScope busy(*this);
    // Held as a block and an offset in it, not as pixels, because block heights change with the
    // width and the same text should stay at the top.
    const int32_t pos = GetViewPosition();
    LayoutDocument();
    SetViewPosition(pos);
}

void TPageViewer::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Guard([&] {
        if (width() == LastWidth) {
            LayoutScrollBars();
        } else if (Processing) {
            // Laid out at the new width once the load is over.
            FRelayoutPending = true;
            LayoutScrollBars();
            return;
        } else {
            PaintPanel->EraseOnce = true;
            Relayout();
        }
        // Still set here when a resize at an unchanged width comes during a load; the bars are
        // placed, but the view position is left to the load.
        if (Processing)
            return;
        if (PaintPanel->height() > DocHeight)
            SetViewPosition(0);
        else
            SetViewTop(Document->ScrollY);
    });
}

void TPageViewer::SetViewTop(int32_t y)
{
    // Clamped to the bar's range, so the range must be up to date before this call. The bar gets
    // whole units and the document the exact pixel: y 100 gives bar value 6 and ScrollY 100.
    y = std::min(y, VScrollBar->maximum() * Unit);
    y = std::max(y, 0);
    VScrollBar->setValue(y / Unit);
    Document->SetScrollY(y);
    Invalidate();
}

int32_t TPageViewer::BlockTopOf(int index) const
{
    int32_t top = 0;
    // An index past the end counts as the last block, and an empty document gives 0.
    const int last = std::min(index, Document->Count() - 1);
    for (int i = 0; i < last; ++i)
        top += Document->Block(i)->BlockHeight;
    return top;
}

int32_t TPageViewer::GetViewPosition() const
{
    const int32_t y = Document->ScrollY;
    int index = 0;
    int32_t top = 0;
    if (!Document->FindBlockAtY(y, index, top))
        return 0;
    uint32_t offset;
    if (static_cast<uint32_t>(index) > MaxBlockIndex) {
        // The 16-bit index cannot name the block: the last one it can name.
        index = static_cast<int>(MaxBlockIndex);
        offset = static_cast<uint32_t>(std::min<int64_t>(int64_t(y) - BlockTopOf(index), 0xFFFF));
    } else {
        offset = static_cast<uint32_t>(y - top) & 0xFFFFu;
    }
    // Block index in the high 16 bits, pixels below the block's top in the low 16: block 3 at 40
    // pixels is 3 * 65536 + 40 = 196648.
    return static_cast<int32_t>((static_cast<uint32_t>(index) << 16) | offset);
}

void TPageViewer::SetViewPosition(int32_t pos)
{
    // Unpacked as unsigned, since an index from 32768 up makes the packed value negative and a
    // signed shift would spoil it.
    const uint32_t u = static_cast<uint32_t>(pos);
    const int index = static_cast<int>(u >> 16);
    const int32_t offset = static_cast<int32_t>(u & 0xFFFFu);
    if (index < Document->Count())
        SetViewTop(BlockTopOf(index) + offset);
}

int32_t TPageViewer::GetScrollPos() const
{
    return VScrollBar->value();
}

void TPageViewer::SetScrollPos(int32_t value)
{
    int v = std::max<int>(value, 0);
    v = std::min(v, VScrollBar->maximum());
    // An equal value is skipped, which also keeps a ScrollY that lies between two units.
    if (v != GetScrollPos())
        SetViewTop(v * Unit);
}

void TPageViewer::ScrollBarScroll(QScrollBar* sender, int pos)
{
    setFocus();
    if (sender == VScrollBar)
        Document->SetScrollY(pos * Unit);
    PaintPanel->update();
}

void TPageViewer::PanelWheel(int steps)
{
    if (!VScrollBar->isVisible())
        return;
    const auto action = steps < 0 ? QAbstractSlider::SliderSingleStepAdd
                                  : QAbstractSlider::SliderSingleStepSub;
    for (int i = std::abs(steps) * QApplication::wheelScrollLines(); i > 0; --i)
        VScrollBar->triggerAction(action);
}

void TPageViewer::HandleKeyDown(uint16_t& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(*this, key, shift);
    // The handler takes the key by reference and can set it to 0 to keep it from the viewer.
    if (key == 0)
        return;
    const int old = VScrollBar->value();
    int next = old;
    bool vertical = true;
    switch (key) {
    // clang-format off
    case VK_PRIOR: next = old - VScrollBar->pageStep(); break;
    case VK_NEXT: next = old + VScrollBar->pageStep(); break;
    case VK_END: next = DocHeight / Unit; break;
    case VK_HOME: next = 0; break;
    case VK_UP: next = old - VScrollBar->singleStep(); break;
    case VK_DOWN: next = old + VScrollBar->singleStep(); break;
    default: vertical = false;
        // clang-format on
    }
    if (vertical) {
        next = std::min(std::max(next, 0), VScrollBar->maximum());
        const int32_t oldY = Document->ScrollY;
        VScrollBar->setValue(next);
        Document->SetScrollY(next * Unit);
        // A single step moves the pixels already drawn and paints just the strip. The distance
        // comes from oldY, not from the bar, because ScrollY may lie between units: from 100 to
        // unit 7 is 12 pixels, not 16.
        if (std::abs(old - next) == VScrollBar->singleStep())
            ScrollPanel(0, oldY - next * Unit);
        else
            PaintPanel->update();
        return;
    }
    if (key == VK_LEFT || key == VK_RIGHT) {
        const int step = key == VK_LEFT ? -HScrollBar->singleStep() : HScrollBar->singleStep();
        HScrollBar->setValue(std::clamp(HScrollBar->value() + step, 0, HScrollBar->maximum()));
        PaintPanel->update();
    }
}

void TPageViewer::ScrollPanel(int dx, int dy)
{
    if (!PaintPanel->isVisible()) {
        PaintPanel->update();
        return;
    }
    PaintPanel->scroll(dx, dy);
    // Paint the uncovered strip now.
    const int w = PaintPanel->width();
    const int h = PaintPanel->height();
    QRect strip;
    // Moving up by 16 in a panel 400 high uncovers rows 384 to 399; the limits keep a jump larger
    // than the panel inside it.
    if (dy < 0)
        strip = QRect(0, std::max(0, h + dy), w, std::min(h, -dy));
    else if (dy > 0)
        strip = QRect(0, 0, w, std::min(h, dy));
    if (dx < 0)
        strip |= QRect(std::max(0, w + dx), 0, std::min(w, -dx), h);
    else if (dx > 0)
        strip |= QRect(0, 0, std::min(w, dx), h);
    if (!strip.isEmpty())
        PaintPanel->repaint(strip);
}
