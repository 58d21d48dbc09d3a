// The viewer control: construction, properties, the busy state and the
// widget's event entry points.
#include "PageViewer.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "Dialogs.h"
#include "FormWindows.h"
#include "Forms.h"
#include "Graphics.h"
#include "ScopeExit.h"
#include "WinApi.h"

namespace {

// Only the three keyboard modifiers are mapped; the mouse-button and double-click bits of
// TShiftState are never set here. Shift with Ctrl gives 1 | 4 = 5.
TShiftState ShiftOf(Qt::KeyboardModifiers m)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    return s;
}

// The virtual-key code of a Qt key; 0 for keys without one.
uint16_t VirtualKeyOf(int key)
{
    // Qt numbers these keys by their upper-case ASCII codes, which are also the virtual-key codes,
    // so a cast is enough: Key_A is 0x41 in both.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<uint16_t>(key);
    // The function keys run without gaps in both numberings, so the distance from F1 carries over:
    // F5 gives 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<uint16_t>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    // clang-format off
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    // Callers take 0 as "no virtual key" and raise no key-down or key-up event for it.
    default: return 0;
        // clang-format on
    }
}

} // namespace

// The order matters: the panel comes before Document, which takes its window handle, and Document
// comes before the SetDef calls, which write into it.
TPageViewer::TPageViewer(QWidget* parent) : QWidget(parent)
{
    resize(150, 150);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);

    PaintPanel = new TPaintPanel(this, this);
    PaintPanel->move(1, 1);
    setCursor(Screen.Cursors(Cursor));
    PaintPanel->setCursor(Screen.Cursors(Cursor));
    // The call goes through the virtual PanelPaint, so a subclass that overrides it also changes
    // what the panel paints.
    PaintPanel->PaintHandler = [this](TPaintPanel& panel) { PanelPaint(panel); };

    VScrollBar = new QScrollBar(Qt::Vertical, this);
    VScrollBar->setSingleStep(1);
    // A click on a bar must not take the keyboard focus away from the viewer; the same holds for
    // the horizontal bar.
    VScrollBar->setFocusPolicy(Qt::NoFocus);
    VScrollBar->setRange(0, 0);
    VScrollBar->hide();
    // The bar's extent in the style: an unshown bar's own width means nothing.
    ScrollBarWidth = static_cast<int16_t>(
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, VScrollBar));
    HScrollBar = new QScrollBar(Qt::Horizontal, this);
    HScrollBar->setSingleStep(15);
    HScrollBar->setFocusPolicy(Qt::NoFocus);
    HScrollBar->setRange(0, 0);
    HScrollBar->hide();
    // At actionTriggered the slider position is the new one and value() the
    // old one; moves made by code trigger no action.
    for (QScrollBar* bar : {VScrollBar, HScrollBar})
        connect(bar, &QAbstractSlider::actionTriggered, this, SafeHandler([this, bar](int action) {
                    if (action != QAbstractSlider::SliderNoAction)
                        ScrollBarScroll(bar, bar->sliderPosition());
                }));

    FCanvas = std::make_unique<TControlCanvas>(this);
    Document = std::make_unique<TSectionList>(this, WindowHandleOf(PaintPanel));
    Anchors = std::make_unique<TStringList>();
    Anchors->SetSorted(true);
    Parser = std::make_unique<THtmlParser>();

    // Processing is still false here, so these setters pass their values straight to Document and
    // the panel instead of leaving them pending.
    SetDefBackground(clBtnFace);
    SetDefFontColor(clBtnText);
    SetDefHotSpotColor(clBlue);
    SetDefFontSize(12);
    SetDefFontName("Times New Roman");
    SetDefPreFontName("Courier New");
    SetImageCacheCount(5);

    HistoryFiles = std::make_unique<TStringList>();
    HistoryTitles = std::make_unique<TStringList>();

    // The timer has no Qt parent: the unique_ptr alone owns it. Its 20 ms interval gives up to 50
    // auto-scroll passes a second while it runs.
    FAutoTimer = std::make_unique<QTimer>();
    FAutoTimer->setInterval(20);
    QObject::connect(FAutoTimer.get(), &QTimer::timeout, this, SafeHandler([this] { AutoScrollTick(); }));

    SetMessageHandler(WM_FORMSUBMIT, [this](TMessage&) { WMFormSubmit(); });
    SetMessageHandler(WM_AUTOSCROLL, [this](TMessage&) { WMAutoScroll(); });
    SetMessageHandler(WM_PENDINGLAYOUT, [this](TMessage&) { WMPendingLayout(); });
    SetMessageHandler(WM_GETDLGCODE, [](TMessage& m) { m.Result = DLGC_WANTARROWS; });
    // Takes the keys posted by PassKeyDown. The message carries no shift state, so 0 is passed;
    // key is a local copy because HandleKeyDown may change it.
    SetMessageHandler(WM_KEYDOWN, [this](TMessage& m) {
        uint16_t key = static_cast<uint16_t>(m.WParam);
        HandleKeyDown(key, 0);
    });
}

TPageViewer::~TPageViewer()
{
    // The timer goes first, so that no auto-scroll pass can reach a viewer whose document is
    // already gone.
    FAutoTimer.reset();
    // Form controls are the panel's children: the document frees them first.
    Anchors->Clear();
    // Must happen here: left to the base class, QWidget's destructor would delete the panel and
    // its child controls. Anchors is emptied before this because it holds bare pointers to the
    // document's blocks.
    Document.reset();
}

// ---- Properties ------------------------------------------------------------------

void TPageViewer::SetProcessing(bool value)
{
    // Setting the state it already has raises no event and posts nothing.
    if (Processing == value)
        return;
    Processing = value;
    if (OnProcessing)
        OnProcessing(*this, value);
    // Tests the member and not value, since the OnProcessing handler may have changed the state
    // again. The message is posted, not run here, so the caller finishes before the late layout
    // starts.
    if (!Processing && (FFontsPending || FRelayoutPending))
        PostMessage(this, WM_PENDINGLAYOUT, 0, 0);
}

// Processing is a flag and not a count: the end of an inner scope would clear it for the outer one
// as well, so scopes must not be nested on one viewer.
TPageViewer::TBusyScope::TBusyScope(TPageViewer& viewer) : FViewer(viewer)
{
    Begin();
}

TPageViewer::TBusyScope::TBusyScope(TPageViewer& viewer, TCursor cursor) : FViewer(viewer)
{
    FCursor.emplace(cursor);
    Begin();
}

void TPageViewer::TBusyScope::Begin()
{
    // No destructor runs when the constructor raises: a handler of
    // OnProcessing that raises would leave Processing set.
    TScopeExit undo([this] { End(); });
    FViewer.SetProcessing(true);
    // From here on the destructor does the ending; without the dismissal Processing would fall as
    // soon as Begin returns.
    undo.Dismiss();
}

void TPageViewer::TBusyScope::End()
{
    // Does nothing for a scope made without a cursor, as the optional is then empty.
    FCursor.reset();
    FViewer.SetProcessing(false);
}

void TPageViewer::WMPendingLayout()
{
    if (Processing)
        return; // posted again when it falls
    // Both flags are copied and cleared before the work, so a change that arrives during it sets
    // them anew and is not lost. Several changes made during one load cost a single refresh.
    const bool fonts = FFontsPending;
    const bool relayout = FRelayoutPending;
    FFontsPending = false;
    FRelayoutPending = false;
    if (fonts) {
        Document->FontName = DefFontName;
        Document->PreFontName = DefPreFontName;
        Document->FontSize = DefFontSize;
        Document->FontColor = DefFontColor;
        Document->LinkColor = DefHotSpotColor;
        Document->RefreshFonts();
    }
    if (relayout && Document->Count() > 0) {
        Relayout();
        SetViewTop(Document->ScrollY);
    }
    Invalidate();
}

void TPageViewer::SetViewImages(bool value)
{
    if (value == Document->ViewImages || Processing)
        return;
    TBusyScope busy(*this, crHourGlass);
    Document->ViewImages = value;
    if (Document->Count() > 0) {
        // The position is kept as block and offset, not as a pixel height, because showing or
        // hiding images changes the heights above it. Block 3 with offset 20 is 3 * 65536 + 20 =
        // 196628 and names the same place after the layout.
        const int32_t pos = GetViewPosition();
        LayoutDocument();
        SetViewPosition(pos);
        Invalidate();
    }
    Document->FetchBackground();
}

void TPageViewer::SetDefBackground(TColor value)
{
    // Unlike the font setters, a background set while Processing is dropped, not kept for later.
    if (Processing)
        return;
    DefBackground = value;
    Document->BackColor = value;
    PaintPanel->Color = PaletteRelative(value);
    Invalidate();
}

void TPageViewer::SetBorderStyle(THTMLBorderStyle value)
{
    if (value == BorderStyle)
        return;
    BorderStyle = value;
    LayoutScrollBars();
    DrawBorder();
}

void TPageViewer::SetDefFontName(const std::string& value)
{
    ApplyFontName(DefFontName, Document->FontName, value);
}

void TPageViewer::SetDefPreFontName(const std::string& value)
{
    ApplyFontName(DefPreFontName, Document->PreFontName, value);
}

void TPageViewer::ApplyFontName(std::string& defName, std::string& docName, const std::string& value)
{
    // The cut comes before the comparisons, so two names that differ only after character 31 count
    // as the same.
    const std::string name = value.substr(0, 31);
    if (Processing) {
        // While Processing, the default name is the newest value and the document's may lag behind
        // it, so the comparison is with the default.
        if (SameText(name, defName))
            return;
        defName = name;
        // A new typeface changes the text's widths, so a layout is needed as well as new fonts.
        FFontsPending = FRelayoutPending = true;
        return;
    }
    if (SameText(name, docName))
        return;
    defName = name;
    docName = name;
    Document->RefreshFonts();
    if (Document->Count() > 0)
        Relayout();
    Invalidate();
}

void TPageViewer::SetDefFontSize(int16_t value)
{
    // Smaller sizes are raised to 6: a value of 4, or a negative one, is stored as 6.
    value = std::max<int16_t>(value, 6);
    DefFontSize = value;
    if (Processing) {
        FFontsPending = FRelayoutPending = true;
        return;
    }
    Document->FontSize = value;
    Document->RefreshFonts();
    if (Document->Count() > 0)
        Relayout();
    Invalidate();
}

void TPageViewer::SetDefFontColor(TColor value)
{
    ApplyFontColor(DefFontColor, Document->FontColor, value);
}

void TPageViewer::SetDefHotSpotColor(TColor value)
{
    ApplyFontColor(DefHotSpotColor, Document->LinkColor, value);
}

void TPageViewer::ApplyFontColor(TColor& defColor, TColor& docColor, TColor value)
{
    defColor = value;
    if (Processing) {
        // A colour moves no text, so no relayout is asked for, here or in the direct path below.
        FFontsPending = true;
        return;
    }
    docColor = value;
    Document->RefreshFonts();
    Invalidate();
}

void TPageViewer::SetNoSelect(bool value)
{
    if (value == NoSelect)
        return;
    NoSelect = value;
    // Turning selection off also drops the current one, with -1 in both ends for none; turning it
    // on again does not bring it back.
    if (value) {
        Document->SelStart = -1;
        Document->SelEnd = -1;
        PaintPanel->update();
    }
}

void TPageViewer::SetImageCacheCount(int16_t value)
{
    // Values outside 0 to 20 go to the nearer end: 25 becomes 20 and -3 becomes 0. The comparison
    // below uses the clamped value.
    value = std::clamp<int16_t>(value, 0, 20);
    if (value == ImageCacheCount)
        return;
    ImageCacheCount = value;
    Document->ImageCache->SetUsageLimit(value);
}

void TPageViewer::AgeImageCache()
{
    Document->ImageCache->AgeItems();
}

void TPageViewer::SetScrollBars(TScrollStyle value)
{
    if (value == ScrollBars)
        return;
    ScrollBars = value;
    // The new style is stored at once, and only the layout waits for WMPendingLayout.
    if (Processing) {
        FRelayoutPending = true;
        return;
    }
    {
        // The inner block ends the busy state before the repaint is asked for.
        TBusyScope busy(*this);
        LayoutDocument();
    }
    Invalidate();
}

void TPageViewer::SetCaretIndex(int32_t pos)
{
    // A negative position is ignored and the caret stays where it was.
    if (pos >= 0)
        CaretIndex = pos;
}

void TPageViewer::SetTabStop(bool value)
{
    setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TPageViewer::Invalidate()
{
    // Both calls are needed: the frame belongs to the viewer, the page to the panel, which is a
    // widget of its own.
    update();
    PaintPanel->update();
}

// ---- Document host ----------------------------------------------------------------

bool TPageViewer::RequestBitmap(const std::string& src, TBitmap*& bitmap, TColor& color)
{
    if (!OnBitmapRequest)
        return false;
    OnBitmapRequest(*this, src, bitmap, color);
    // True says that a handler was asked, not that it supplied a bitmap: it may have left none.
    return true;
}

std::string TPageViewer::ImageKey(const std::string& src)
{
    if (OnBitmapRequest && OnBitmapKey)
        return OnBitmapKey(*this, src);
    return ExpandLinkName(src);
}

void TPageViewer::BackgroundChanged(TSectionList& doc)
{
    PaintPanel->Color = PaletteRelative(doc.BackColor);
    PaintPanel->update();
}

void TPageViewer::LayoutError(const std::string& message)
{
    MessageDlg(message, mtError, {mbOK}, 0);
}

void TPageViewer::PassKeyDown(uint16_t key)
{
    // Posted, so that the control handing on the key returns before the viewer acts on it.
    PostMessage(this, WM_KEYDOWN, key, 0);
}

// A block freed after a layout error takes its anchors with it: the blocks
// inside it are gathered once, and the list is rebuilt in one pass.
void TPageViewer::BlockRemoved(TSectionBase& block)
{
    std::unordered_set<const TSectionBase*> removed;
    block.GatherBlocks(removed);
    std::vector<std::pair<std::string, void*>> kept;
    kept.reserve(std::size_t(Anchors->Count()));
    bool any = false;
    for (int i = 0; i < Anchors->Count(); ++i) {
        void* holder = Anchors->Objects(i);
        // The list stores a void pointer made from a TSection, so it must go back to TSection
        // first; a direct cast to the base could give a wrong address. Anchors without a block are
        // kept.
        if (holder && removed.count(static_cast<const TSectionBase*>(static_cast<TSection*>(holder))))
            any = true;
        else
            kept.emplace_back(Anchors->Strings(i), holder);
    }
    // No anchor pointed into the freed block, so the list can stay as it is.
    if (!any)
        return;
    // In list order: each name goes to the end of the sorted list.
    Anchors->Clear();
    for (const auto& [name, holder] : kept)
        Anchors->AddObject(name, holder);
}

// ---- Widget events ------------------------------------------------------------------

bool TPageViewer::event(QEvent* e)
{
    // The viewer's own posted messages are tried first; an event taken there does not reach
    // QWidget.
    return DispatchMessages(e) || QWidget::event(e);
}

void TPageViewer::keyPressEvent(QKeyEvent* e)
{
    Guard([&] {
        uint16_t key = VirtualKeyOf(e->key());
        if (key != 0)
            HandleKeyDown(key, ShiftOf(e->modifiers()));
        // Independent of the virtual key: a character whose key has no code still arrives here,
        // and so does one whose key OnKeyDown set to 0.
        if (OnKeyPress && !e->text().isEmpty()) {
            std::string text;
            // Only text that becomes exactly one code page 1252 character is reported; anything
            // else raises no OnKeyPress.
            if (Utf8ToCp1252(e->text().toStdString(), text) && text.size() == 1) {
                // A local copy: a handler may write to it, but the change is not used.
                char c = text[0];
                OnKeyPress(*this, c);
            }
        }
    });
    e->accept();
}

void TPageViewer::keyReleaseEvent(QKeyEvent* e)
{
    Guard([&] {
        uint16_t key = VirtualKeyOf(e->key());
        if (OnKeyUp && key != 0)
            OnKeyUp(*this, key, ShiftOf(e->modifiers()));
    });
    e->accept();
}

void TPageViewer::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    Guard([&] {
        if (OnEnter)
            OnEnter(*this);
        DrawBorder();
    });
}

void TPageViewer::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    Guard([&] { DrawBorder(); });
}

uint32_t TPageViewer::Now() const
{
    // GetTickCount wraps to 0 after about 49.7 days, so times should be compared by unsigned
    // 32-bit subtraction, which stays right across the wrap.
    return TickCount ? TickCount() : GetTickCount();
}
