// The viewer control: a widget that shows an HTML page, a plain-text file or
// a single image through a parsed document, with its paint panel, frame,
// scroll bars, anchors and history.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DocModel.h"
#include "HtmlParser.h"
#include "Messages.h"
#include "Screen.h"

class QScrollBar;
class QTimer;
class TControlCanvas;
class TPageViewer;

// ---- Types of the control ----------------------------------------------------

enum THTMLBorderStyle : uint8_t { htFocused = 0, htNone = 1, htSingle = 2 };
enum TPageKind : uint8_t { pkHtml = 0, pkText = 1, pkImage = 2 };
// Which scroll bars may appear.
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
// A set of shift-state bits.
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;

constexpr intptr_t DLGC_WANTARROWS = 1;

// The viewer's own messages.
constexpr uint32_t WM_FORMSUBMIT = WM_USER + 100;
constexpr uint32_t WM_AUTOSCROLL = WM_USER + 102;
// Font and layout changes that waited for the end of a load.
constexpr uint32_t WM_PENDINGLAYOUT = WM_USER + 103;

using THotSpotEvent = std::function<void(TPageViewer& sender, const std::string& src)>;
using THotSpotClickEvent = std::function<void(TPageViewer& sender, const std::string& src, bool& handled)>;
using TProcessingEvent = std::function<void(TPageViewer& sender, bool processingOn)>;
// Bitmap handed over (or left none) and its transparent colour (-1 for none).
using TGetBitmapEvent =
    std::function<void(TPageViewer& sender, const std::string& src, TBitmap*& bitmap, TColor& color)>;
// The image cache's key of a reference that OnBitmapRequest supplies: the
// name of the file or entry it stands for.
using TBitmapKeyEvent = std::function<std::string(TPageViewer& sender, const std::string& src)>;
// The handler owns the result lines.
using TFormSubmitEvent = std::function<void(TPageViewer& sender, const std::string& action,
                                            const std::string& method, std::unique_ptr<TStringList> results)>;
using TViewerNotifyEvent = std::function<void(TPageViewer& sender)>;
using TViewerMouseEvent =
    std::function<void(TPageViewer& sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TViewerMouseMoveEvent = std::function<void(TPageViewer& sender, TShiftState shift, int x, int y)>;
using TViewerKeyEvent = std::function<void(TPageViewer& sender, uint16_t& key, TShiftState shift)>;
using TViewerKeyPressEvent = std::function<void(TPageViewer& sender, char& key)>;

// The view position and page kind of a history entry.
class PositionObj : public TObject {
public:
    PositionObj(int32_t viewPos, TPageKind pageKind) : ViewPos(viewPos), PageKind(pageKind) {}
    int32_t ViewPos;
    TPageKind PageKind;
};

// ---- Paint panel -----------------------------------------------------------------

// The child that shows the document: each repaint is composed in a memory
// bitmap of the part to repaint (background, then the document) and copied
// to the screen in one step. It is opaque, so that a scroll moves its pixels
// and only the uncovered strip is painted.
class TPaintPanel : public QWidget {
public:
    TPaintPanel(QWidget* parent, TPageViewer* viewer);
    ~TPaintPanel() override;

    // The background of the clip rectangle (panel coordinates) into Canvas:
    // the colour, or the background picture tiled on a grid anchored at
    // document point (0, 0).
    void DrawBackground(TCanvas& canvas, const TRect& clip);
    // The panel's canvas: it measures outside the paint event.
    TControlCanvas& Canvas() { return *FCanvas; }

    std::function<void(TPaintPanel& sender)> PaintHandler;
    TPageViewer* Viewer;
    // The memory bitmap's canvas; only while the panel paints.
    TCanvas* MemCanvas = nullptr;
    // Set after a width change; the next paint clears it.
    bool EraseOnce = false;
    // The page background colour (palette-relative).
    TColor Color = PaletteRelative(clBtnFace);
    // Largest memory bitmap the panel makes; a larger repaint raises "Out of
    // Resources" (tests lower it).
    int32_t MaxBitmapPixels = 16384 * 16384;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void Paint(const QPaintEvent* e);
    std::unique_ptr<TControlCanvas> FCanvas;
    int FWheelRest = 0;
};

// ---- Viewer ------------------------------------------------------------------------

class TPageViewer : public QWidget, public TMessageTarget, public TDocumentHost {
public:
    explicit TPageViewer(QWidget* parent = nullptr);
    ~TPageViewer() override;
    TPageViewer(const TPageViewer&) = delete;
    TPageViewer& operator=(const TPageViewer&) = delete;

    // ---- Loading ----
    // Name may end in '#' and an anchor. Nothing while Processing or for an
    // empty name; a missing file raises EInOutError "Can't locate file: ".
    void OpenHtmlFile(const std::string& name);
    void OpenTextFile(const std::string& name);
    void OpenImageFile(const std::string& name);
    // Builds and shows the page from the HTML text of Stream, from its top.
    // Nothing while Processing. CurrentFile becomes Name before the load
    // ends (observers of its end see it); an error of the parse is raised
    // after the page is finished.
    void LoadStream(TStream& stream, const std::string& name = {});
    // Empties the page; CurrentFile, PageKind and the history stay.
    virtual void Clear();
    bool GoToAnchor(const std::string& dest);

    // ---- Properties ----
    const std::string& GetCurrentFile() const { return CurrentFile; }
    const std::string& GetPageTitle() const { return PageTitle; }
    const std::string& GetLinkUrl() const { return LinkUrl; }
    bool GetViewImages() const { return Document->ViewImages; }
    void SetViewImages(bool value);
    TColor GetDefBackground() const { return DefBackground; }
    void SetDefBackground(TColor value);
    THTMLBorderStyle GetBorderStyle() const { return BorderStyle; }
    void SetBorderStyle(THTMLBorderStyle value);
    int16_t GetHistoryMaxCount() const { return HistoryMaxCount; }
    void SetHistoryMaxCount(int16_t value);
    std::string GetDefFontName() const { return DefFontName; }
    std::string GetDefPreFontName() const { return DefPreFontName; }
    void SetDefFontName(const std::string& value);
    void SetDefPreFontName(const std::string& value);
    int16_t GetDefFontSize() const { return DefFontSize; }
    void SetDefFontSize(int16_t value);
    TColor GetDefFontColor() const { return DefFontColor; }
    void SetDefFontColor(TColor value);
    TColor GetDefHotSpotColor() const { return DefHotSpotColor; }
    void SetDefHotSpotColor(TColor value);
    void SetOnBitmapRequest(TGetBitmapEvent value) { OnBitmapRequest = std::move(value); }
    void SetOnBitmapKey(TBitmapKeyEvent value) { OnBitmapKey = std::move(value); }
    void SetOnFormSubmit(TFormSubmitEvent value) { OnFormSubmit = std::move(value); }
    bool GetNoSelect() const { return NoSelect; }
    void SetNoSelect(bool value);
    int16_t GetImageCacheCount() const { return ImageCacheCount; }
    void SetImageCacheCount(int16_t value);
    TScrollStyle GetScrollBars() const { return ScrollBars; }
    void SetScrollBars(TScrollStyle value);
    int32_t GetCaretIndex() const { return CaretIndex; }
    void SetCaretIndex(int32_t pos);
    bool GetProcessing() const { return Processing; }
    // The control's own colour; the frame takes it where it is not shown.
    TColor Color = clBtnFace;
    // The platform's tab stop: the viewer takes the focus by Tab too.
    void SetTabStop(bool value);
    void EmptyHistory();

    // ---- History moves, reload and find ----
    // Shows history entry Index (0 = newest); nothing while Processing or
    // for an index outside the lists.
    int16_t GetHistoryCurrent() const { return HistoryCurrent; }
    void SetHistoryCurrent(int16_t index);
    // Loads the shown file again and keeps the view position.
    void Reload();
    // Selects the next match of S after CaretIndex and brings it into view;
    // false (selection and caret unchanged) when there is none.
    bool Find(const std::string& s, bool matchCase);

    // ---- Printing ----
    // Prints pages FromPage to ToPage (from 1) of the shown document on the
    // program's printer: a copy laid out at the paper's width, one logical
    // unit a screen pixel. Nothing while Processing, and no job when
    // FromPage lies past the last page; a printer that cannot begin raises
    // EPrinter.
    void Print(int16_t fromPage, int16_t toPage);

    // ---- View ----
    // Block index in the high 16 bits, pixel offset in that block in the
    // low 16 bits, unsigned. A view below block 65,535 is saved as block
    // 65,535 with its offset capped at 65,535 pixels.
    int32_t GetViewPosition() const;
    void SetViewPosition(int32_t pos);
    // The vertical position in 16-pixel units (32-bit: long documents pass
    // 32,767 units).
    int32_t GetScrollPos() const;
    void SetScrollPos(int32_t value);
    // The top of top-level block N (32-bit arithmetic for any block count).
    int32_t BlockTopOf(int index) const;

    // A link or image reference as a full file name (BASE applied).
    std::string ExpandLinkName(const std::string& name) override;

    // ---- Events ----
    THotSpotEvent OnHotSpotCovered;
    THotSpotClickEvent OnHotSpotClick;
    TGetBitmapEvent OnBitmapRequest;
    // Asked only beside OnBitmapRequest; without it the key is ExpandLinkName's.
    TBitmapKeyEvent OnBitmapKey;
    TFormSubmitEvent OnFormSubmit;
    TViewerNotifyEvent OnHistoryChange;
    TProcessingEvent OnProcessing;
    TViewerMouseEvent OnMouseDown;
    TViewerMouseEvent OnMouseUp;
    TViewerMouseMoveEvent OnMouseMove;
    TViewerKeyEvent OnKeyDown;
    TViewerKeyEvent OnKeyUp;
    TViewerKeyPressEvent OnKeyPress;
    TViewerNotifyEvent OnEnter;

    // ---- Fields ----
    bool Layouting = false;
    std::string PageTitle;
    std::string Base;
    // The page ended inside a comment (its end was dropped).
    bool ParsedOpenComment = false;
    std::unique_ptr<TStringList> Anchors; // sorted, upper case, block as object
    std::unique_ptr<TStringList> HistoryFiles;
    std::unique_ptr<TStringList> HistoryTitles;
    // Pages built so far (each load's completion counts one), for observers.
    uint32_t LoadCount = 0;
    std::string FormAction;
    std::string FormMethod;
    std::unique_ptr<TStringList> FormResults;
    int16_t LastWidth = 0;
    int16_t ScrollBarWidth = 0;
    int16_t MaxWidth = 0;
    int32_t DocHeight = 0;
    bool AutoScrolling = false;
    bool SelectArmed = false;
    std::string LinkUrl;
    std::string CurrentFile;
    TFreeList HistoryPositions;
    TPageKind PageKind = pkHtml;
    TCursor Cursor = crIBeam;
    std::unique_ptr<TSectionList> Document;
    TPaintPanel* PaintPanel = nullptr;
    QScrollBar* VScrollBar = nullptr;
    QScrollBar* HScrollBar = nullptr;
    int32_t MouseDownPos = -1;
    // The parser of the pages (its title and BASE are read by FinishLoad).
    std::unique_ptr<THtmlParser> Parser;

    // Auto-scroll: the clock in milliseconds and the pointer in panel
    // coordinates; tests replace them.
    std::function<uint32_t()> TickCount;
    std::function<QPoint()> PointerPos;

    // ---- Panel events (bound through the virtual operations) ----
    virtual void PanelPaint(TPaintPanel& sender);
    virtual void PanelMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void PanelMouseMove(TShiftState shift, int x, int y);
    virtual void PanelMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void PanelWheel(int steps);
    // Key handling: Key 0 after OnKeyDown stops it.
    void HandleKeyDown(uint16_t& key, TShiftState shift);
    // The scroll bars' handler: Pos is the bar's new position.
    void ScrollBarScroll(QScrollBar* sender, int pos);
    // One pass of the drag auto-scroll (the timer calls it).
    void AutoScrollTick();
    bool GetUrlAt(int x, int y, std::unique_ptr<TUrlTarget>& target);
    void ExtendSelection(int x, int y);

protected:
    // Processing for a scope: on at construction, off again at its end, also
    // when an exception passes or turning it on raised.
    class TBusyScope {
    public:
        explicit TBusyScope(TPageViewer& viewer);
        // With the screen cursor for the scope too: set before Processing
        // rises, the one before back before Processing falls.
        TBusyScope(TPageViewer& viewer, TCursor cursor);
        ~TBusyScope() { End(); }
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        void Begin();
        void End();
        TPageViewer& FViewer;
        std::optional<TCursorScope> FCursor;
    };

    // Layouting for a scope: on at construction, the state before it back at
    // its end.
    class TLayoutScope {
    public:
        explicit TLayoutScope(TPageViewer& viewer) : FViewer(viewer), FWas(viewer.Layouting)
        {
            FViewer.Layouting = true;
        }
        ~TLayoutScope() { FViewer.Layouting = FWas; }
        TLayoutScope(const TLayoutScope&) = delete;
        TLayoutScope& operator=(const TLayoutScope&) = delete;

    private:
        TPageViewer& FViewer;
        bool FWas;
    };

    // ---- Loading, layout and history, for subclasses ----
    void LoadDocument(const std::string& name, TPageKind kind);
    void FinishLoad();
    void SetProcessing(bool value);
    void AgeImageCache();
    void PushHistory(const std::string& oldFile, const std::string& oldTitle, int32_t oldPos,
                     TPageKind oldKind);
    void SetViewTop(int32_t y);
    void LayoutDocument();
    void LayoutScrollBars();
    void Relayout();
    // Makes history entry Index the current one and gives its file name and
    // view position, without loading anything or raising OnHistoryChange.
    // False, with Name and Pos untouched, for the current index, an index
    // outside the lists, or while Processing.
    bool MoveToHistory(int16_t index, std::string& name, int32_t& pos);

    virtual bool DoHotSpotClick();
    virtual void FollowLink();
    // Moves the panel's pixels (the platform's scroll); the uncovered strip
    // is painted at once.
    virtual void ScrollPanel(int dx, int dy);

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // TDocumentHost
    bool RequestBitmap(const std::string& src, TBitmap*& bitmap, TColor& color) override;
    std::string ImageKey(const std::string& src) override;
    bool CanSubmit() const override { return static_cast<bool>(OnFormSubmit); }
    void SubmitForm(const std::string& action, const std::string& method,
                    std::unique_ptr<TStringList> results) override;
    void BackgroundChanged(TSectionList& doc) override;
    void LayoutError(const std::string& message) override;
    void PassKeyDown(uint16_t key) override;
    void BlockRemoved(TSectionBase& block) override;

    void OpenFile(const std::string& name, TPageKind kind);
    void Invalidate();
    void DrawBorder();
    void WMFormSubmit();
    void WMAutoScroll();
    void WMPendingLayout();
    void ApplyDefaultStyle();
    // Sets DefName (one of the default font names) and the document's
    // DocName to Value cut to 31 characters, or only DefName while Processing.
    void ApplyFontName(std::string& defName, std::string& docName, const std::string& value);
    // Sets DefColor (the text or the link colour) and the document's
    // DocColor to Value, or only DefColor while Processing.
    void ApplyFontColor(TColor& defColor, TColor& docColor, TColor value);
    // False for the current index, an index outside the lists or while
    // Processing. Otherwise the entry left takes the shown page's title, view
    // position and kind when it names that page, and true.
    bool LeaveHistoryEntry(int16_t index);
    int32_t CharAt(int x, int y);
    uint32_t Now() const;
    QPoint Pointer() const;

    // Properties whose Set functions hold their rules.
    bool Processing = false;
    std::string DefFontName;
    std::string DefPreFontName;
    TColor DefFontColor = clBtnText;
    TColor DefHotSpotColor = clBlue;
    TColor DefBackground = clBtnFace;
    int16_t DefFontSize = 12;
    int16_t HistoryMaxCount = 0;
    int16_t HistoryCurrent = 0;
    int16_t ImageCacheCount = 0;
    bool NoSelect = false;
    TScrollStyle ScrollBars = TScrollStyle::ssBoth;
    THTMLBorderStyle BorderStyle = htFocused;
    int32_t CaretIndex = 0;
    // Changes that arrived while Processing, run once it falls.
    bool FFontsPending = false;
    bool FRelayoutPending = false;
    std::unique_ptr<QTimer> FAutoTimer;
    uint32_t FLastStep = 0;
    bool FFirstStep = false;
    std::unique_ptr<TControlCanvas> FCanvas;
};
