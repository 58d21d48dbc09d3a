// The paint panel, the page background and the viewer's frame.
#include "PageViewer.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "Forms.h"
#include "Graphics.h"
#include "ScopeExit.h"

namespace {

// A memory DC with a bitmap selected, freed with the scope.
class TMemoryDC {
public:
    TMemoryDC(HDC like, int width, int height)
    {
        FDC = CreateCompatibleDC(like);
        FBitmap = CreateCompatibleBitmap(like, width, height);
        if (!FDC || !FBitmap) {
            // A constructor that throws gets no destructor call, so whichever of the two handles
            // was made must be freed here.
            Free();
            throw EOutOfResources();
        }
        FOld = SelectObject(FDC, FBitmap);
    }
    ~TMemoryDC() { Free(); }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    HDC Handle() const { return FDC; }

private:
    void Free()
    {
        // GDI won't delete a bitmap properly while it is selected into a DC, so the old one goes
        // back first, then the DC and the bitmap are deleted.
        if (FDC && FOld)
            SelectObject(FDC, FOld);
        if (FDC)
            DeleteDC(FDC);
        if (FBitmap)
            DeleteObject(FBitmap);
        FDC = nullptr;
        FBitmap = nullptr;
        FOld = nullptr;
    }
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOld = nullptr;
};

// The canvas lends a DC for a scope.
class TLentHandle {
public:
    TLentHandle(TCanvas& canvas, HDC dc) : FCanvas(canvas) { FCanvas.SetHandle(dc); }
    // Takes the DC away again before its owner deletes it; the canvas must be declared outside
    // this scope and the DC must outlive it.
    ~TLentHandle() { FCanvas.SetHandle(nullptr); }
    TLentHandle(const TLentHandle&) = delete;
    TLentHandle& operator=(const TLentHandle&) = delete;

private:
    TCanvas& FCanvas;
};

TShiftState ButtonsOf(const QMouseEvent* e)
{
    TShiftState s = 0;
    if (e->modifiers() & Qt::ShiftModifier)
        s |= ssShift;
    if (e->modifiers() & Qt::AltModifier)
        s |= ssAlt;
    if (e->modifiers() & Qt::ControlModifier)
        s |= ssCtrl;
    // These are the buttons still held, so on a release the button that went up is no longer among
    // them.
    if (e->buttons() & Qt::LeftButton)
        s |= ssLeft;
    if (e->buttons() & Qt::RightButton)
        s |= ssRight;
    if (e->buttons() & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

// False for other buttons, in which case the output is left unset and must not be read.
bool ButtonOf(const QMouseEvent* e, TMouseButton& button)
{
    switch (e->button()) {
    // clang-format off
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    default: return false;
        // clang-format on
    }
}

} // namespace

// ---- Paint panel ----------------------------------------------------------------

TPaintPanel::TPaintPanel(QWidget* parent, TPageViewer* viewer) : QWidget(parent), Viewer(viewer)
{
    // Qt then erases nothing before a paint. Paint covers the whole clip from its bitmap, and when
    // it returns early the old pixels stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, moves with no button down would not arrive and links could not react to
    // hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    FCanvas = std::make_unique<TControlCanvas>(this);
}

TPaintPanel::~TPaintPanel() = default;

bool TPaintPanel::event(QEvent* e)
{
    // Page keys that form controls post on reach the viewer.
    if (Viewer &&
        DispatchWindowMessage(e, [this](TMessage& m) { SendMessage(Viewer, m.Msg, m.WParam, m.LParam); }))
        return true;
    return QWidget::event(e);
}

void TPaintPanel::paintEvent(QPaintEvent* e)
{
    Guard([&] { Paint(e); });
}

void TPaintPanel::Paint(const QPaintEvent* e)
{
    // During a load or layout the old picture stays.
    if (!Viewer || Viewer->Layouting || Viewer->GetProcessing())
        return;
    TControlPaint paint(*FCanvas, e);
    TCanvas& canvas = *FCanvas;
    canvas.Brush().SetColor(Color);
    const TRect r = canvas.ClipRect();
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    // Multiplied in 64 bits, since a clip of 70000 by 70000 would overflow 32.
    if (int64_t(r.Width()) * r.Height() > MaxBitmapPixels)
        throw EOutOfResources();
    TMemoryDC memory(canvas.Handle(), r.Width(), r.Height());
    // Shifts the origin so that drawing keeps panel coordinates: with a clip at 100, 200 that
    // point lands on the bitmap's first pixel.
    SetWindowOrgEx(memory.Handle(), r.Left, r.Top, nullptr);
    TCanvas mem;
    {
        TLentHandle lent(mem, memory.Handle());
        MemCanvas = &mem;
        // The pointer is to a local canvas, so it is cleared even when drawing throws. PanelPaint
        // draws nothing while it is null.
        TScopeExit noMem([this] { MemCanvas = nullptr; });
        DrawBackground(mem, r);
        if (PaintHandler)
            PaintHandler(*this);
    }
    {
        HDC screen = canvas.Handle();
        TPaletteScope palette(screen, ViewerPalette, false);
        BitBlt(screen, r.Left, r.Top, r.Width(), r.Height(), memory.Handle(), r.Left, r.Top, SRCCOPY);
    }
    EraseOnce = false;
}

void TPaintPanel::DrawBackground(TCanvas& canvas, const TRect& clip)
{
    if (!canvas.HandleAllocated())
        return;
    HDC dc = canvas.Handle();
    TSectionList& doc = *Viewer->Document;
    const int32_t y = doc.ScrollY;
    const int32_t h = Viewer->HScrollBar->value();

    HPALETTE oldPalette = nullptr;
    if (ViewerPalette) {
        oldPalette = SelectPalette(dc, ViewerPalette, false);
        RealizePalette(dc);
    }
    // Puts the old palette back on each way out: after tiling, after the plain fill and on an
    // exception.
    struct TPaletteBack {
        HDC DC;
        HPALETTE Old;
        ~TPaletteBack()
        {
            if (Old) {
                SelectPalette(DC, Old, false);
                RealizePalette(DC);
            }
        }
    } paletteBack{dc, oldPalette};
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(PaletteRelative(Color));

    TBitmap* tile = doc.BackgroundBitmap;
    if (doc.ViewImages && !doc.IsPrinting && tile && !tile->Empty()) {
        try {
            const int32_t bw = tile->Width();
            const int32_t bh = tile->Height();
            // The tiles scroll with the content. With h 250 and a tile 100 wide, the first one
            // starts at 200 - 250 = -50.
            const int32_t x0 = (h / bw) * bw - h;
            int32_t y0 = (y / bh) * bh - y;
            std::unique_ptr<uint8_t[]> info;
            uint16_t infoSize = 0;
            TDibBits bits;
            if (!BitmapToDib(dc, tile, info, infoSize, bits))
                throw EOutOfResources();
            // The picture is converted once into this DC and then copied for each tile, which is
            // cheaper than drawing the DIB every time.
            TMemoryDC t(dc, bw, bh);
            HPALETTE tileOld = nullptr;
            if (ViewerPalette) {
                tileOld = SelectPalette(t.Handle(), ViewerPalette, false);
                RealizePalette(t.Handle());
            }
            DrawDib(t.Handle(), 0, 0, static_cast<int16_t>(bw), static_cast<int16_t>(bh), info.get(),
                    bits->Ptr, SRCCOPY);
            // The rows above the clip are skipped; the grid stays the same.
            if (clip.Top > y0)
                y0 += ((clip.Top - y0) / bh) * bh;
            // Starts at the tile that covers the clip's left edge: x0 -50 and a clip from 120 skip
            // one tile of 100 and begin at 50.
            int32_t left = x0;
            if (clip.Left > x0)
                left += ((clip.Left - x0) / bw) * bw;
            int32_t ty = y0;
            do {
                int32_t tx = left;
                do {
                    BitBlt(dc, tx, ty, bw, bh, t.Handle(), 0, 0, SRCCOPY);
                    tx += bw;
                } while (tx < clip.Right);
                ty += bh;
            } while (ty < clip.Bottom);
            // The palette must be out of the tile's DC before that DC is deleted at the end of the
            // block.
            if (tileOld)
                SelectPalette(t.Handle(), tileOld, false);
            return;
        } catch (const std::exception&) {
            // A picture that cannot be tiled leaves the plain colour.
        }
    }
    canvas.FillRect(clip);
}

void TPaintPanel::mousePressEvent(QMouseEvent* e)
{
    TMouseButton button;
    if (Viewer && ButtonOf(e, button)) {
        const QPoint p = e->position().toPoint();
        Guard([&] { Viewer->PanelMouseDown(button, ButtonsOf(e), p.x(), p.y()); });
    }
    e->accept();
}

void TPaintPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    TMouseButton button;
    if (Viewer && ButtonOf(e, button)) {
        const QPoint p = e->position().toPoint();
        // Qt sends this event in place of the second press, so it is passed on as a press with
        // ssDouble added.
        Guard([&] { Viewer->PanelMouseDown(button, ButtonsOf(e) | ssDouble, p.x(), p.y()); });
    }
    e->accept();
}

void TPaintPanel::mouseMoveEvent(QMouseEvent* e)
{
    if (Viewer) {
        const QPoint p = e->position().toPoint();
        Guard([&] { Viewer->PanelMouseMove(ButtonsOf(e), p.x(), p.y()); });
    }
    e->accept();
}

void TPaintPanel::mouseReleaseEvent(QMouseEvent* e)
{
    TMouseButton button;
    if (Viewer && ButtonOf(e, button)) {
        const QPoint p = e->position().toPoint();
        Guard([&] { Viewer->PanelMouseUp(button, ButtonsOf(e), p.x(), p.y()); });
    }
    e->accept();
}

void TPaintPanel::wheelEvent(QWheelEvent* e)
{
    if (Viewer) {
        // Fine wheels send parts of a notch, which are added up: two turns of 80 make 160, one
        // step with 40 left over. The division rounds toward zero, so turning the other way works
        // alike.
        FWheelRest += e->angleDelta().y();
        const int steps = FWheelRest / 120;
        FWheelRest -= steps * 120;
        if (steps != 0)
            Guard([&] { Viewer->PanelWheel(steps); });
    }
    e->accept();
}

// ---- Viewer side ---------------------------------------------------------------------

void TPageViewer::PanelPaint(TPaintPanel& sender)
{
    // The page is drawn into the memory canvas, which exists only during Paint.
    if (Layouting || !sender.MemCanvas)
        return;
    // Wide preformatted text is drawn as far as the content reaches.
    const int16_t clipWidth = Sat16(std::max<int32_t>(1300, int32_t(MaxWidth) + 20));
    // The text starts 10 pixels in, less the horizontal scroll, so a bar value of 66 draws from
    // -56. The vertical scroll is not passed here.
    Document->Draw(*sender.MemCanvas, Rect(10, 1, sender.width(), sender.height()), clipWidth,
                   Sat16(10 - HScrollBar->value()), 0);
}

void TPageViewer::paintEvent(QPaintEvent* e)
{
    Guard([&] {
        TControlPaint paint(*FCanvas, e);
        TCanvas& canvas = *FCanvas;
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(Color);
        canvas.FillRect(Rect(0, 0, width(), height()));
        const bool shown = BorderStyle == htSingle || (BorderStyle == htFocused && hasFocus());
        // A frame that is not to show is drawn in the background colour, which wipes one left from
        // when the viewer had the focus.
        canvas.Pen().SetColor(shown ? clBtnText : PaletteRelative(Color));
        // With a clear brush the rectangle is an outline and leaves the filled inside alone.
        canvas.Brush().SetStyle(bsClear);
        canvas.Rectangle(0, 0, width(), height());
    });
}

// The frame is the one-pixel ring at the edge: only it is repainted.
void TPageViewer::DrawBorder()
{
    const QRect all = rect();
    update(QRegion(all).subtracted(QRegion(all.adjusted(1, 1, -1, -1))));
}
