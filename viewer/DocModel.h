// The document model of the HTML viewer: blocks and cells, the document
// root, fonts and font runs, the indent manager, text blocks, spacing
// blocks, tables, inline images (data) and the declarations the forms
// build on.
//
// Widths measured from text (layout widths, width ranges, text extents) are
// 32-bit; stored X fields keep 16 bits and saturate.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Graphics.h"
#include "HtmlParser.h"
#include "ViewerBase.h"

class TSectionList;
class TCell;
class TSection;
class TSectionBase;
class IndentManager;
class TFontObj;
class TImageObj;
class ThtmlForm;
class TFormControlObj;

// A window as the model holds it, opaque: the panel the form controls are
// made in and the controls' own windows. FormWindows.h turns a handle into
// its widget and back.
class TWindowTag;
using TWindowHandle = TWindowTag*;

// The first of Count items kept in increasing position whose position
// (PositionAt of its index) is Pos or more; Count when none is.
template <class TPositionAt>
int FirstIndexFrom(int count, int16_t pos, TPositionAt positionAt)
{
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (positionAt(mid) < pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// A value cut into a 16-bit field.
inline int16_t Sat16(int64_t v)
{
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : (v > INT16_MAX ? INT16_MAX : v));
}

// ---- Shared with the parser ------------------------------------------------

// The SUB and SUP state of the parser, and the script kind of a font run.
enum class TSubSupMode : uint8_t { ssNone = 0, ssSub = 1, ssSup = 2 };
// Its names in the global scope as enumerators: TScrollStyle::ssNone would shadow a constant.
using enum TSubSupMode;

// The parser-wide values that blocks and runs read while they are made.
// The parser's context holds one and hands it to the constructors.
class TMyFont;

struct TParserShared {
    TFontStyles InlineStyle = 0; // bold, italic, underline
    TSubSupMode SubSupMode = ssNone;
    ThtmlForm* CurrentForm = nullptr; // the form new controls join
    // The fonts of the last runs made: a new run equal to one shares it.
    std::vector<std::shared_ptr<TMyFont>> RecentFonts;
};

// The error a block's layout raises to be dropped from its cell.
class EProcessError : public Exception {
public:
    using Exception::Exception;
};

// How the document reaches its viewer.
class TDocumentHost {
public:
    virtual ~TDocumentHost() = default;
    // A link or image reference as a full file name.
    virtual std::string ExpandLinkName(const std::string& name) = 0;
    // The owner's image supplier: false when none is assigned. Otherwise
    // Bitmap is the picture handed over (or none) and Color its transparent
    // colour (-1 for none).
    virtual bool RequestBitmap(const std::string& src, TBitmap*& bitmap, TColor& color) = 0;
    // The image cache's key of a reference: the file it names for the page
    // being built, so that equal references from two folders stay apart.
    // When RequestBitmap declines, it must be ExpandLinkName's name: the
    // picture is read from it.
    virtual std::string ImageKey(const std::string& src) { return ExpandLinkName(src); }
    // True while a form submission has a receiver.
    virtual bool CanSubmit() const = 0;
    virtual void SubmitForm(const std::string& action, const std::string& method,
                            std::unique_ptr<TStringList> results) = 0;
    // The document's background colour changed.
    virtual void BackgroundChanged(TSectionList& doc) = 0;
    // A block's layout failed with Message; the block is dropped next.
    virtual void LayoutError(const std::string& message) = 0;
    // Page Up, Page Down, End or Home pressed in a form control: the viewer
    // takes it as its own key once the control's handler has finished.
    virtual void PassKeyDown(uint16_t key) = 0;
    // A block is about to be freed after its layout failed.
    virtual void BlockRemoved(TSectionBase& block) = 0;
};

// ---- Indent manager ----------------------------------------------------------

// A horizontal band taken at one margin, over Top..Bottom inclusive.
class IndentRec : public TObject {
public:
    int16_t X = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
    int16_t Level = 0; // open list level, or 0
};

constexpr int32_t OpenLevelBottom = 9999999;
constexpr int16_t ListIndentStep = 35;

// The bands taken by floating images and list levels while a cell lays out.
class IndentManager : public TObject {
public:
    void Clear();
    void Reset(int16_t left, int16_t right);
    int16_t LeftAt(int32_t y) const;
    int16_t RightAt(int32_t y) const;
    void AddFloat(int32_t y, TImageObj* img);
    // The first row at or below Y where a float Width wide (its side space
    // included) fits beside the bands of its margin within the cell; below
    // all floats of that margin when it fits at none.
    int32_t FloatRow(int32_t y, bool left, int32_t width) const;
    void SetListLevel(int32_t y, int16_t level);
    void ClearPositions(int32_t& leftClear, int32_t& rightClear) const;
    int32_t FloatBottom() const;
    int32_t LevelClearY() const;

    int32_t LayoutWidth = 0;
    int16_t ClipWidth = 0;
    TFreeList LeftRecs;
    TFreeList RightRecs;
    int16_t OpenLevel = 0;
    int16_t LeftEdge = 0;
    int16_t RightEdge = 0;

private:
    // The bands of one margin that can still cover a row at or below PruneY,
    // open list levels apart: layout asks from the top down, so a query at or
    // below PruneY scans only these; a query above it scans the whole list.
    // Every band starts at or above PruneY (its row is asked before it is
    // added), so a query at or below it needs only the bottoms.
    struct TLiveBands {
        std::vector<IndentRec*> Recs;
        int32_t PruneY = INT32_MIN;
        void Clear()
        {
            Recs.clear();
            PruneY = INT32_MIN;
        }
    };

    // The largest bottom of the bands of one margin that are done (level 0:
    // floats and closed list levels, whose rows no longer change).
    struct TDoneBands {
        bool Any = false;
        int32_t Bottom = 0;
        void Take(int32_t bottom)
        {
            Bottom = Any ? std::max(Bottom, bottom) : bottom;
            Any = true;
        }
    };
    // A band in the order of its margin's list.
    struct TOrderedRec {
        int Order;
        IndentRec* Rec;
    };

    IndentRec* AddRec(TFreeList& list, int32_t x, int32_t top, int32_t bottom, int16_t level);
    // OpenX: the largest X of the margin's open list levels (0 when none).
    static int32_t EdgeAt(const TFreeList& all, TLiveBands& live, int32_t openX, int32_t y, bool left);
    // A left band that is done: its row and X are final.
    void LeftBandDone(int order, const IndentRec& rec);

    mutable TLiveBands FLeftLive;
    mutable TLiveBands FRightLive;
    TDoneBands FLeftDone;
    TDoneBands FRightDone;
    // Open list levels of the left margin, in list order.
    std::vector<TOrderedRec> FOpen;
    // The largest X of FOpen: open levels cover every row from their top
    // on, which the live list need not walk.
    int32_t FOpenX = 0;
    // The done left bands as a staircase: X rising, bottom falling, so the
    // first entry right of an X holds the largest bottom of all that are.
    std::map<int16_t, int32_t> FDoneByX;
    int FLastDone = -1; // list index of the last done left band
};

// ---- Block interface ---------------------------------------------------------

// A block of the document. Y values are document pixels; character
// positions follow the document's continuous numbering.
class TSectionBase : public TObject {
public:
    TSectionBase() = default;
    // The printing copy's base: BlockHeight only.
    TSectionBase(const TSectionBase& source) : TObject(), BlockHeight(source.BlockHeight) {}
    TSectionBase& operator=(const TSectionBase&) = delete;

    // A copy of this block's class for another document.
    virtual TSectionBase* Clone(TSectionList* doc) const = 0;
    virtual void CopySelection();
    virtual int32_t Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                           int32_t& cursor);
    virtual int32_t Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t x, int32_t y);
    // Y relative to the block's top; Url is a new object when true.
    virtual bool UrlAt(TCanvas& canvas, int16_t x, int32_t y, std::unique_ptr<TUrlTarget>& url);
    virtual int32_t CharAtPoint(TCanvas& canvas, int16_t x, int32_t y, int16_t& charX, int32_t& lineY,
                                int16_t& lineHeight, TCell*& cell);
    virtual int32_t SearchText(int32_t from, const std::string& s, bool matchCase);
    virtual bool CharToPoint(TCanvas& canvas, int32_t pos, int16_t& x, int32_t& y);
    virtual void RefreshFonts();
    virtual void RecalcHeight();
    virtual void WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth);
    // True when Block is this one or lies inside it.
    virtual bool Contains(const TSectionBase* block) const { return block == this; }
    // Adds this block and every block inside it.
    virtual void GatherBlocks(std::unordered_set<const TSectionBase*>& blocks) const { blocks.insert(this); }

    void SetDocument(TSectionList* doc);

    TSectionList* Document = nullptr;
    int32_t BlockHeight = 0;
    int32_t PaintHeight = 0;
    int32_t PaintTop = 0;
    int32_t FirstChar = 0;
    int32_t CharCount = 0;
};

// A page break: no height; while printing it ends the page.
class TPage : public TSectionBase {
public:
    TPage() = default;
    TSectionBase* Clone(TSectionList* doc) const override;
    int32_t Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t x, int32_t y) override;
};

// ---- Cell ----------------------------------------------------------------------

// The blocks of the document body or of a table cell, stacked vertically.
class TCell : public TFreeList {
public:
    explicit TCell(TSectionList* doc);
    // The printing copy: every block cloned for Doc.
    TCell(TSectionList* doc, const TCell& source);
    ~TCell() override;

    TSectionBase* Block(int index) const { return At<TSectionBase>(index); }
    // Takes ownership; a missing block is ignored.
    void AppendSection(TSectionBase* block);

    virtual int32_t Layout(TCanvas& canvas, int32_t y, int32_t width, int32_t& maxWidth, int32_t& cursor);
    virtual void WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth);
    virtual int32_t Draw(TCanvas& canvas, const TRect& clip, int16_t clipWidth, int16_t x, int32_t y);
    virtual bool UrlAt(TCanvas& canvas, int16_t x, int32_t y, std::unique_ptr<TUrlTarget>& url);
    TSectionBase* FindBlockAtY(int32_t y, int& index, int32_t& blockTop) const;
    int32_t CharAtPoint(TCanvas& canvas, int16_t x, int32_t y, int16_t& charX, int32_t& lineY,
                        int16_t& lineHeight, TCell*& cell);
    int32_t SearchText(int32_t from, const std::string& s, bool matchCase);
    bool CharToPoint(TCanvas& canvas, int32_t pos, int16_t& x, int32_t& y);
    void CopySelection();
    void RefreshFonts();

    TSectionList* Document;
    int16_t FontSize = 0;
    int32_t CellTop = 0;
    int32_t FirstChar = 0;
    int32_t CharCount = 0;
    std::unique_ptr<IndentManager> Indents;
};

// ---- Fonts ---------------------------------------------------------------------

// Width of Count characters in the canvas's font (the width part of the
// text extent), in 32 bits.
int32_t GetTextWidth(TCanvas& canvas, const char* text, int32_t count);

// A run's font: it also knows its size at the default size 12 and whether
// it follows the fixed-pitch default name.
class TMyFont : public TFont {
public:
    TMyFont() = default;
    // Copies NominalSize and FixedPitch from a TMyFont, then the font.
    void Assign(const TFont& source);
    void SetNominalSize(const TSectionList* doc, int16_t value);
    void ApplyDocumentStyle(const TSectionList* doc, TColor color);

    int16_t NominalSize = 0;
    bool FixedPitch = false;
};

// Every property of two run fonts is the same.
bool SameRunFont(const TMyFont& a, const TMyFont& b);
// A font equal to Font for a new run: one of the recent runs' when equal,
// else a new one that later runs may share.
std::shared_ptr<TMyFont> SharedRunFont(TParserShared& shared, const TMyFont& font);

// One font run of a text block: its font, metrics and link.
class TFontObj : public TObject {
public:
    // Owns AFont and re-reads the metrics on every change of it.
    TFontObj(TMyFont* afont, int16_t pos);
    // Shares a font that no run changes in place: a run that changes its
    // font makes it its own first (OwnFont).
    TFontObj(std::shared_ptr<TMyFont> font, int16_t pos);
    // The printing copy: metrics read once, no subscription.
    explicit TFontObj(const TFontObj& source);
    ~TFontObj() override;
    TFontObj& operator=(const TFontObj&) = delete;

    void ReadMetrics();
    void ApplyDocumentStyle(const TSectionList* doc);
    int16_t LineMetrics(int16_t& descent) const
    {
        descent = Descent;
        return FontHeight;
    }

    // The run's font to change: a copy of its own while others share it;
    // the metrics follow every change of it.
    TMyFont& OwnFont();
    // Shares Font from now on.
    void ShareFont(std::shared_ptr<TMyFont> font);

    int16_t StartPos;
    std::shared_ptr<TMyFont> Font;
    int16_t FontHeight = 0;
    int16_t CharHeight = 0;
    int16_t Overhang = 0;
    int16_t Descent = 0;
    TSubSupMode ScriptKind = ssNone;
    // Never changed in place: runs of one link share it, runs without a
    // link share the empty one.
    std::shared_ptr<const TUrlTarget> LinkDest;
};

// The link of runs that have none.
const std::shared_ptr<const TUrlTarget>& NoLink();
// A run link with the fields of Url.
std::shared_ptr<const TUrlTarget> MakeRunLink(const TUrlTarget& url);

// The runs of one text block, in increasing StartPos; the first at 0.
class TFontList : public TFreeList {
public:
    TFontList() = default;
    // Copies of every run of Source.
    static std::unique_ptr<TFontList> CreateFrom(const TFontList& source);

    TFontObj* Run(int index) const { return At<TFontObj>(index); }
    void ApplyDocumentStyle(const TSectionList* doc);
    TFontObj* RunAtPos(int16_t pos, int16_t& index) const;

private:
    friend class TRunCursor;
    int FirstRunFrom(int16_t pos) const;
    // RunAtPos from First, the first run from Pos.
    TFontObj* RunAtFirst(int first, int16_t pos, int16_t& index) const;
};

// The look-ups by position along one block. It answers RunAtPos as the list
// does, stepping from the position asked last instead of searching, so that
// a walk along a block costs a step per run; a new cursor searches. The
// list must not change while it is in use.
class TRunCursor {
public:
    explicit TRunCursor(const TFontList& runs) : FRuns(runs) {}
    TFontObj* RunAtPos(int16_t pos, int16_t& index) { return FRuns.RunAtFirst(Seek(pos), pos, index); }
    // The font of the run at Pos (none without a run) and its overhang.
    TMyFont* FontAtPos(int16_t pos, int16_t& overhang);
    // Characters from Pos to the start of the next run (or to Length).
    int16_t RunLengthFrom(int16_t pos, int16_t length);

private:
    // The first run whose StartPos is Pos or more.
    int Seek(int16_t pos);

    const TFontList& FRuns;
    int FFirst = -1; // none asked yet
};

// ---- Inline images (data) ----------------------------------------------------

enum TImageAlign : uint8_t { iaTop = 0, iaMiddle = 1, iaBottom = 2, iaLeft = 3, iaRight = 4 };

class TImageObj : public TObject {
public:
    TImageObj(int16_t charPos, const TAttributeList& attributes);
    // The printing copy (pictures shared).
    explicit TImageObj(const TImageObj& source);
    TImageObj& operator=(const TImageObj&) = delete;

    bool Floats() const { return AlignKind == iaLeft || AlignKind == iaRight; }
    // Fetches the picture when images are shown and sizes the box.
    void ResolveSize(TSectionList* doc, TCanvas& canvas, const TFontObj& fontRun);
    // Drawing and the printing picture: the inline-image code.
    void Draw(TCanvas& canvas, int16_t x, int32_t lineTop, int32_t baseline, const TFontObj& fontRun);
    void PaintPicture(TCanvas& canvas, int16_t x, int32_t y);

    int16_t CharPos;
    int16_t BoxHeight = 0;
    int16_t BoxWidth = 0;
    int16_t AttrHeight = 0;
    int16_t AttrWidth = 0;
    int16_t PicHeight = 0;
    int16_t PicWidth = 0;
    std::optional<std::string> SrcName;
    std::optional<std::string> AltText;
    uint8_t AlignKind = iaBottom;
    bool NoBorder = false;
    TBitmap* Picture = nullptr; // not owned: the cache's or a placeholder
    TBitmap* PicMask = nullptr; // not owned
    TSectionList* Document = nullptr;
    uint8_t TranspKind = TranspNone;
    bool HasIsMap = false;
    bool HasUseMap = false;
    bool Framed = false;
    int16_t PaintX = 0;
    int16_t Indent = 0;
    int32_t PaintY = 0;
    // A float: the top of its band below the top of its block.
    int32_t FloatTop = 0;
    std::optional<std::string> MapRef;
    int16_t SideSpace = 5;
};

class TMapItem;

// The images of one text block, in CharPos order.
class TImageList : public TFreeList {
public:
    TImageList() = default;
    static std::unique_ptr<TImageList> CreateCopy(const TImageList& source);

    TImageObj* Image(int index) const { return At<TImageObj>(index); }
    TImageObj* FindAt(int16_t charPos) const;
    int16_t HeightAt(int16_t charPos, uint8_t& alignKind) const;
    int16_t WidthAt(int16_t charPos, uint8_t& alignKind) const;
    int16_t NextImageDistance(int16_t charPos) const;
    // The image hit test: the inline-image code.
    bool HitTest(int16_t x, int32_t y, int16_t& ix, int16_t& iy, int16_t& charPos, bool& isMap,
                 bool& mapFound, TMapItem*& map) const;

private:
    int FirstFrom(int16_t charPos) const;
};

// ---- Forms ---------------------------------------------------------------------

class TControlWindow; // a control's window (FormWindows.cpp)
struct TControlWindowDeleter {
    void operator()(TControlWindow* window) const;
};

// A form control of a page. Its window control is made when the control is
// first placed, with the size FitToFont gave it; until then the control keeps
// its state itself. The document and the blocks reach the window only
// through these virtual operations.
class TFormControlObj : public TObject {
public:
    // Joins the parser's current form, making one when there is none; the
    // maker adds the finished control with ThtmlForm::AddControl.
    TFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                    const TAttributeList& attributes);
    ~TFormControlObj() override;
    TFormControlObj(const TFormControlObj&) = delete;
    TFormControlObj& operator=(const TFormControlObj&) = delete;

    virtual void ResetToInitial() {}
    // False when there is no pair number Index; a true result with an empty
    // Pair skips the pair.
    virtual bool SubmitPair(int32_t index, std::string& pair);
    virtual void FitToFont(TCanvas& canvas);
    // The window control's size; 0 when the control has none.
    virtual int32_t ControlWidth() const { return WinWidth; }
    virtual int32_t ControlHeight() const { return WinHeight; }
    // True once the window control exists.
    virtual bool HasWindow() const;
    // A hidden input: no window, no character place.
    virtual bool Hidden() const { return false; }
    virtual void HideWindow();
    // Puts the window at (Left, Top) of the document's control parent and
    // shows it; a document without one shows nothing, and a place outside
    // the parent makes no window.
    virtual void ShowWindowAt(int32_t left, int32_t top);
    // A radio button: printing outlines its place as an ellipse.
    virtual bool IsRadioButton() const { return false; }

    // The window control, made on first use: a child of the document's
    // control parent (none for a bare document), at left 0 and top -400,
    // hidden. None for a control without a window.
    TWindowHandle Window();

    int16_t CharPos;
    TSectionList* Document;
    ThtmlForm* Form = nullptr; // none for a printing copy's stand-in
    std::string Value;
    std::string Name;
    bool MiddleAlign = false;
    bool Shown = false;
    int32_t WinWidth = 0;
    int32_t WinHeight = 0;

protected:
    // A control of no form at the place of Source (the printing copy's).
    TFormControlObj(TSectionList* doc, const TFormControlObj& source);
    // Makes the class's window control (parent may be none); the base makes none.
    virtual TWindowHandle CreateWindow(TWindowHandle parent);

    std::unique_ptr<TControlWindow, TControlWindowDeleter> WinControl;
};

// INPUT TYPE=hidden: a pair without a window.
class THiddenFormControlObj : public TFormControlObj {
public:
    using TFormControlObj::TFormControlObj;
    bool Hidden() const override { return true; }
    bool SubmitPair(int32_t index, std::string& pair) override;
};

// A text box: INPUT without TYPE, text, password and every unknown TYPE.
class TEditFormControlObj : public TFormControlObj {
public:
    TEditFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                        const TAttributeList& attributes, const std::string& inputType);
    void ResetToInitial() override;
    bool SubmitPair(int32_t index, std::string& pair) override;
    void FitToFont(TCanvas& canvas) override;
    // The text the box shows.
    std::string Text() const;
    void SetText(const std::string& text);

    int16_t CharWidth = 20;
    int32_t MaxLength = 0; // 0: no limit
    bool Password = false;

protected:
    TWindowHandle CreateWindow(TWindowHandle parent) override;

private:
    std::string FText;
};

// A submit or reset button.
class TButtonFormControlObj : public TFormControlObj {
public:
    TButtonFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                          const TAttributeList& attributes, const std::string& inputType);
    void FitToFont(TCanvas& canvas) override;
    // A reset button resets the form, a submit button submits it.
    void ButtonClick();

    bool IsReset = false;

protected:
    TWindowHandle CreateWindow(TWindowHandle parent) override;
};

// A check box; the radio button shares its state.
class TCheckBoxFormControlObj : public TFormControlObj {
public:
    TCheckBoxFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                            const TAttributeList& attributes);
    void ResetToInitial() override;
    bool SubmitPair(int32_t index, std::string& pair) override;
    bool Checked() const;
    void SetChecked(bool value);

    bool InitChecked = false;

protected:
    // The radio button's: no default value.
    TCheckBoxFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                            const TAttributeList& attributes, bool radio);
    TWindowHandle CreateWindow(TWindowHandle parent) override;
    bool FChecked = false;
};

// A radio button on a frameless panel in the page's colour; its group is
// the controls of its form with the same name, ignoring case.
class TRadioButtonFormControlObj : public TCheckBoxFormControlObj {
public:
    TRadioButtonFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                               const TAttributeList& attributes);
    bool IsRadioButton() const override { return true; }
    // A click checks the button (also a checked one) and clears its group.
    void RadioClick();
    void ShowWindowAt(int32_t left, int32_t top) override;

protected:
    TWindowHandle CreateWindow(TWindowHandle parent) override;
};

// One OPTION of a list.
class TOptionObj : public TObject {
public:
    TOptionObj(std::string value, bool selected) : Value(std::move(value)), Selected(selected) {}
    std::string Value;
    bool Selected;
};

// A list box: SELECT with MULTIPLE or a SIZE above 1.
class TListBoxFormControlObj : public TFormControlObj {
public:
    TListBoxFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                           const TAttributeList& attributes);
    ~TListBoxFormControlObj() override;
    void AddOption(const std::string& text, const std::string& value, bool selected);
    void ResetToInitial() override;
    bool SubmitPair(int32_t index, std::string& pair) override;
    void FitToFont(TCanvas& canvas) override;
    TOptionObj* Option(int index) const { return static_cast<TOptionObj*>(Options.Objects(index)); }
    // The items shown, the current one (-1 for none) and whether item
    // Index is selected.
    int ItemCount() const;
    int ItemIndex() const;
    bool ItemSelected(int index) const;

    int16_t Rows = -1;
    int16_t LongestOption = 3;
    bool Multiple = false;
    TStringList Options;

protected:
    TWindowHandle CreateWindow(TWindowHandle parent) override;
    // The state the window takes when it is made and the reset gives.
    int FItemCount = 0;
    int FItemIndex = -1;
    std::vector<bool> FSelected;
    int32_t FRowHeight = 16; // height of "A" in the list's font
};

// A drop-down list: any other SELECT.
class TComboFormControlObj : public TListBoxFormControlObj {
public:
    using TListBoxFormControlObj::TListBoxFormControlObj;
    void ResetToInitial() override;
    bool SubmitPair(int32_t index, std::string& pair) override;
    void FitToFont(TCanvas& canvas) override;

protected:
    TWindowHandle CreateWindow(TWindowHandle parent) override;
};

// A memo: TEXTAREA, without wrapping and with both scroll bars.
class TTextAreaFormControlObj : public TFormControlObj {
public:
    TTextAreaFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                            const TAttributeList& attributes);
    void AddLine(const std::string& line);
    void ResetToInitial() override;
    bool SubmitPair(int32_t index, std::string& pair) override;
    void FitToFont(TCanvas& canvas) override;
    // The lines the memo holds, split as a string list splits text.
    void GetLines(TStringList& lines) const;

    int16_t Rows = 5;
    int16_t Cols = 30;
    TStringList InitialText;

protected:
    TWindowHandle CreateWindow(TWindowHandle parent) override;

private:
    std::string FText;        // the memo's text while it has no window
    TStringList FSubmitLines; // the lines of the submission under way
};

// A page's form: it owns its controls.
class ThtmlForm : public TObject {
public:
    // Joins the document's Forms; reads METHOD and ACTION when given.
    ThtmlForm(TSectionList* doc, const TAttributeList* attributes);
    // True for a hidden control.
    virtual bool AddControl(TFormControlObj* control);
    void ResetControls();
    void SizeControls(TCanvas& canvas);
    // Every control's pairs, then ButtonPair when not empty, to the
    // document's host; nothing without a receiver.
    void Submit(const std::string& buttonPair);
    // Clears the other radio buttons of the form with Radio's name.
    void RadioClicked(TRadioButtonFormControlObj* radio);
    // A key pressed in a text box or memo: Enter in the only visible text
    // box submits; page keys are posted on to the viewer. Key is kept.
    void ControlKeyDown(TFormControlObj* sender, uint16_t& key);
    TFormControlObj* Control(int index) const { return Controls.At<TFormControlObj>(index); }

    TSectionList* Document;
    std::string Method = "Get";
    std::string Action;
    TFreeList Controls;
    int16_t VisibleCount = 0;
};

// The visible controls of one text block, in CharPos order; not owned.
class TFormControlList : public TList {
public:
    TFormControlObj* Control(int index) const { return static_cast<TFormControlObj*>(Items(index)); }
    TFormControlObj* FindAt(int16_t charPos) const;
    int32_t HeightAt(int16_t charPos, bool& middleAlign) const;
    int32_t WidthAt(int16_t charPos) const;
    int16_t NextControlDistance(int16_t charPos) const;

private:
    // The first control whose CharPos is at least CharPos (Count when none).
    int LowerBound(int16_t charPos) const;
};

// What the printing copy of a text block has for each control of its source:
// no window and no form, only the control's place (its size, alignment and
// kind), so that the copy's lines lay out as on the screen and print the
// outline there.
class TPrintedControl : public TFormControlObj {
public:
    TPrintedControl(TSectionList* doc, const TFormControlObj& source);
    int32_t ControlWidth() const override { return Width; }
    int32_t ControlHeight() const override { return Height; }
    bool IsRadioButton() const override { return Radio; }

    int32_t Width;
    int32_t Height;
    bool Radio;
};

enum TFormElement : uint8_t { feInput, feSelect, feTextArea };

// Makes the control an INPUT (by its lower-cased TYPE), SELECT or TEXTAREA
// stands for, joined to its form.
TFormControlObj* CreateFormControl(TParserShared& shared, TFormElement element, const std::string& inputType,
                                   TSectionList* doc, int16_t charPos, const TAttributeList& attributes);
// The font of text boxes, lists and memos: the document's fixed-pitch name
// at 10 points.
void SetFormFixedFont(TFont& font, const TSectionList* doc);
// The extent of Text in the font as the layout measures it (no device needed).
TSize FormTextExtent(const TFont& font, const std::string& text);
// A SIZE, ROWS or COLS value: below 1 counts as absent (Default), above
// 1,000 as 1,000.
int16_t PageSizeValue(const TAttributeList& attributes, uint8_t which, int16_t absent);

// ---- Text blocks -------------------------------------------------------------

constexpr char ImageMarker = 4;
constexpr char ControlMarker = 2;
constexpr int32_t TextLimit = 20000;

// One laid-out line of a text block.
class LineRec : public TObject {
public:
    char* Start = nullptr;
    int16_t SpaceAbove = 0;
    int16_t SpaceBelow = 0;
    int16_t TextHeight = 0;
    int16_t CoverHeight = 0;
    int16_t Length = 0;
    int16_t Descent = 0;
    int16_t Indent = 0;
    int16_t DrawX = 0;
};

enum TLinkKind : uint8_t { lkLinkStart, lkLinkEnd };

// What a text block is: a plain block or an item of which kind of list.
enum class TItemKind : uint8_t { ikPlain = 0, ikOrdered = 1, ikUnordered = 2, ikDefinition = 3 };
constexpr TItemKind ikPlain = TItemKind::ikPlain;
constexpr TItemKind ikOrdered = TItemKind::ikOrdered;
constexpr TItemKind ikUnordered = TItemKind::ikUnordered;
constexpr TItemKind ikDefinition = TItemKind::ikDefinition;

// The CLEAR of the BR that began a block.
enum class TBreakClear : uint8_t { bcNone = 0, bcLeft = 1, bcRight = 2, bcAll = 3 };
constexpr TBreakClear bcNone = TBreakClear::bcNone;
constexpr TBreakClear bcLeft = TBreakClear::bcLeft;
constexpr TBreakClear bcRight = TBreakClear::bcRight;
constexpr TBreakClear bcAll = TBreakClear::bcAll;

// Running text with its font runs, images and controls.
class TSection : public TSectionBase {
public:
    TSection(TParserShared& shared, int16_t level, const TMyFont& afont, const TUrlTarget* url,
             TParaAlign alignment);
    // The printing copy.
    TSection(TSectionList* doc, const TSection& source);
    ~TSection() override;

    TSectionBase* Clone(TSectionList* doc) const override;
    virtual void AppendText(const std::string& text);
    void GrowBuffer(int32_t newSize);
    TParaAlign EnsureText();
    void ReadBreakClear(const TAttributeList& attrs);
    void StartRun(TParserShared& shared, const TSectionList* doc, const TMyFont& newFont);
    void SetRunLink(TParserShared& shared, TLinkKind kind, const TSectionList* doc, const TUrlTarget* url,
                    const TMyFont& newFont);
    void AddInlineImage(const TAttributeList& attrs);
    TFormControlObj* AddFormControl(TParserShared& shared, TFormElement element, TSectionList* doc,
                                    const TAttributeList& attrs);
    void RefreshFonts() override;
    // Puts the zero character after the last one and trims the buffer to
    // the text (the block is finished).
    void Terminate();

    // The image or control whose marker stands at Pos; none for a marker
    // byte that came in as text. Other characters answer at once.
    TImageObj* ImageAt(int32_t pos) const
    {
        return pos >= 0 && pos < CharCount && TextBuffer[pos] == ImageMarker ? FindImage(pos) : nullptr;
    }
    TFormControlObj* ControlAt(int32_t pos) const
    {
        return pos >= 0 && pos < CharCount && TextBuffer[pos] == ControlMarker ? FindControl(pos) : nullptr;
    }

    // Line layout, drawing, hit tests, search and copy.
    int32_t Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                   int32_t& cursor) override;
    int32_t Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t x, int32_t y) override;
    bool UrlAt(TCanvas& canvas, int16_t x, int32_t y, std::unique_ptr<TUrlTarget>& url) override;
    int32_t CharAtPoint(TCanvas& canvas, int16_t x, int32_t y, int16_t& charX, int32_t& lineY,
                        int16_t& lineHeight, TCell*& cell) override;
    int32_t SearchText(int32_t from, const std::string& s, bool matchCase) override;
    bool CharToPoint(TCanvas& canvas, int32_t pos, int16_t& x, int32_t& y) override;
    void CopySelection() override;
    void WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth) override;
    // The top of the line that covers block-relative Y.
    bool LineTopAt(int32_t y, int32_t& top) const;
    // Width of Count characters from block position Start (images, controls
    // and text), trailing blanks left out when StripTrailing.
    int32_t MeasureText(TCanvas& canvas, int32_t start, int32_t count, bool stripTrailing) const;
    // How many characters from Start lie within Width.
    int32_t CountToX(TCanvas& canvas, int32_t width, int32_t start, int32_t count) const;
    // Characters of plain text from Pos (at most Count) before the next run,
    // image or control; at least 1. Runs is the cursor of the walk along
    // the block.
    int32_t TextStretch(int32_t pos, int32_t count, TRunCursor& runs) const;
    // Drawn before the text of a list item's first line; Y is the bottom
    // of the line's text. A plain text block draws nothing.
    virtual void DrawItemMarker(TCanvas&, const LineRec&, int16_t, int32_t) {}

    std::unique_ptr<char[]> TextBuffer;
    int16_t BufferSize = 0;
    std::unique_ptr<TFontList> FontRuns;
    std::unique_ptr<TImageList> InlineImages;
    std::unique_ptr<TFormControlList> Controls;
    // The printing copy's stand-ins for the source's controls, owned here.
    std::unique_ptr<TFreeList> PrintedControls;
    int16_t ListLevel;
    int16_t ListIndent;
    int16_t ItemNumber = 0;
    TFreeList TextLines;
    // List items only: the first run's font as the item began, shared until
    // the document style changes it.
    std::shared_ptr<TMyFont> MarkerFont;
    TItemKind ItemKind = ikPlain;
    TParaAlign Alignment;
    TBreakClear BreakClear = bcNone;
    int16_t MarkerX = 0;

protected:
    void StoreText(const char* text, int32_t count);

private:
    TImageObj* FindImage(int32_t pos) const;
    TFormControlObj* FindControl(int32_t pos) const;
};

// Preformatted text: stored unchanged, not wrapped.
class TPreFormated : public TSection {
public:
    using TSection::TSection;
    TSectionBase* Clone(TSectionList* doc) const override;
    void AppendText(const std::string& text) override;
    int32_t Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                   int32_t& cursor) override;
    void WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth) override;
};

// ---- List items ------------------------------------------------------------------

// An item of an unordered list: a bullet before its first line unless Plain.
// The ordered and definition items share it; ItemKind picks the marker.
class TUListItem : public TSection {
public:
    TUListItem(TParserShared& shared, int16_t level, const TMyFont& afont, const TUrlTarget* url);
    TUListItem(TSectionList* doc, const TUListItem& source);
    TSectionBase* Clone(TSectionList* doc) const override;
    void DrawItemMarker(TCanvas& canvas, const LineRec& line, int16_t x, int32_t y) override;
    // A circle 5 pixels across centred at (CX, CY), in the canvas's colours.
    void DrawBullet(TCanvas& canvas, int32_t cx, int32_t cy);

    bool Plain = false;
};

// An item of an ordered list: ItemNumber and a point before its first line.
class TOListItem : public TUListItem {
public:
    TOListItem(TParserShared& shared, int16_t level, int16_t number, const TMyFont& afont,
               const TUrlTarget* url);
    TOListItem(TSectionList* doc, const TOListItem& source) : TUListItem(doc, source) {}
    TSectionBase* Clone(TSectionList* doc) const override;
};

// A term or description of a definition list: no marker.
class TDListItem : public TUListItem {
public:
    TDListItem(TParserShared& shared, int16_t level, const TMyFont& afont, const TUrlTarget* url);
    TDListItem(TSectionList* doc, const TDListItem& source) : TUListItem(doc, source) {}
    TSectionBase* Clone(TSectionList* doc) const override;
};

// ---- Spacing blocks and rules ------------------------------------------------

// The gap where paragraphs begin and end.
class TParagraphSpace : public TSectionBase {
public:
    TParagraphSpace() = default;
    TSectionBase* Clone(TSectionList* doc) const override;
    void CopySelection() override;
    void RecalcHeight() override;
};

// The gap before and after a heading.
class THeadingSpace : public TSectionBase {
public:
    explicit THeadingSpace(int16_t level) : Level(level) {}
    TSectionBase* Clone(TSectionList* doc) const override;
    void CopySelection() override;
    void RecalcHeight() override;
    int16_t Level;
};

// The HR rule, drawn as a groove.
class THorzLine : public TSectionBase {
public:
    explicit THorzLine(const TAttributeList& attributes);
    THorzLine(const THorzLine& source);
    TSectionBase* Clone(TSectionList* doc) const override;
    void CopySelection() override;
    int32_t Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                   int32_t& cursor) override;
    int32_t Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t x, int32_t y) override;
    void RecalcHeight() override;

    int16_t Thickness = 2;
    int16_t RuleWidth = -1;
    bool WidthIsPercent = false;
};

// Frames and rules use silver for their light edges on paper, and on a white
// page without a background picture; elsewhere the button highlight.
bool LightEdges(const TSectionList* doc);

// ---- Tables ------------------------------------------------------------------------

constexpr int MaxTableColumns = 30;

// A grid position of a table: a real cell (TD, TH) with its body, or a
// placeholder (SpannedColumns PlaceholderSpan) for a position another cell
// covers. A placeholder has no body of its own: Body is the table's empty
// one. The table keeps one placeholder for each SpannedRows value and its
// rows share it, so placeholders are read-only and their layout fields stay 0.
class TCellObj : public TObject {
public:
    // Reads COLSPAN, ROWSPAN, WIDTH and BGCOLOR when Attributes are given.
    TCellObj(TSectionList* doc, TVertAlign vertAlign, const TAttributeList* attributes);
    // A placeholder over Empty.
    TCellObj(TCell* empty, int16_t spannedRows);
    // The printing copy, without background; a placeholder's body is Empty.
    TCellObj(TSectionList* doc, const TCellObj& source, TCell* empty);
    ~TCellObj() override;
    TCellObj(const TCellObj&) = delete;
    TCellObj& operator=(const TCellObj&) = delete;

    static constexpr int16_t PlaceholderSpan = 0;
    bool IsPlaceholder() const { return SpannedColumns == PlaceholderSpan; }
    bool OwnsBody() const { return FOwnBody != nullptr; }
    void RefreshFonts();
    // Lays the body out at Width; a measuring layout (Measure) may answer
    // the height of the body's last layout at that width within the same
    // document layout instead.
    int32_t LayoutBody(TCanvas& canvas, int32_t y, int32_t width, int32_t& cursor, bool measure);
    // The body's width range, computed once in each document layout.
    void BodyWidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth);

    int16_t SpannedColumns = 1;
    int16_t SpannedRows = 1;
    int16_t CellWidth = 0;
    int32_t CellHeight = 0;
    int32_t ContentHeight = 0;
    int32_t ContentOffset = 0;
    TVertAlign VertAlign = vaTop;
    int16_t WidthValue = 0;
    bool WidthIsPercent = false;
    TCell* Body;
    bool HasBackground = false;
    TColor Background = 0;

private:
    std::unique_ptr<TCell> FOwnBody;
    // The body's last layout: the document layout it belonged to, its width
    // and height.
    uint32_t FLaidOutIn = 0;
    int32_t FLaidOutWidth = 0;
    int32_t FLaidOutHeight = 0;
    // The width range found in one document layout.
    uint32_t FRangeIn = 0;
    int32_t FRangeMin = 0;
    int32_t FRangeMax = 0;
};

// One table row: its cells in column order. It frees its real cells; the
// placeholders are the table's.
class TCellList : public TObject, public TFreeList {
public:
    TCellList() = default;
    ~TCellList() override;
    TCellObj* Cell(int index) const { return At<TCellObj>(index); }
    void RefreshFonts();
    // The tallest measured content of the cells spanning Span rows; sets
    // every real cell's CellWidth from Widths.
    int32_t MeasureRow(TCanvas& canvas, const int16_t* widths, int span, int16_t inset, int16_t spacing);
    // Lays the cell bodies out at their places, from document Y.
    void PlaceRow(TCanvas& canvas, int32_t y, int16_t inset, int16_t spacing, int32_t& cursor);
    // Paints the row; Gaps, when given, loses the painted cells. Y + Height.
    int32_t DrawRow(TCanvas& canvas, TSectionList* doc, const TRect& clip, const int16_t* widths, int32_t x,
                    int32_t y, int16_t inset, int16_t spacing, bool border, HRGN gaps);

    int32_t Height = 0;
    // Height of the row's tallest cell, spans included (Height when none).
    int32_t Reach = 0;
};

// One 3D frame; Top and Bottom are clamped to the canvas range.
void DrawBorder3D(TCanvas& canvas, const TSectionList* doc, int32_t left, int32_t top, int32_t right,
                  int32_t bottom, bool raised);

// A TABLE: rows of cells, each with a body of blocks, and a caption.
class ThtmlTable : public TSectionBase {
public:
    ThtmlTable(TSectionList* doc, const TAttributeList& attributes, TParaAlign alignment);
    // The printing copy: the same grid and column data, no colours.
    ThtmlTable(TSectionList* doc, const ThtmlTable& source);
    ~ThtmlTable() override;

    TCellList* Row(int index) const { return TableRows.At<TCellList>(index); }
    // Turns COLSPAN and ROWSPAN into the grid of real cells and placeholders
    // once; EProcessError "Table has too many Columns" past 30 columns.
    void ExpandSpans();

    TSectionBase* Clone(TSectionList* doc) const override;
    void RefreshFonts() override;
    bool Contains(const TSectionBase* block) const override;
    void GatherBlocks(std::unordered_set<const TSectionBase*>& blocks) const override;
    void WidthRange(TCanvas& canvas, int32_t& minWidth, int32_t& maxWidth) override;
    int32_t Layout(TCanvas& canvas, int32_t y, IndentManager& indents, int32_t& maxWidth,
                   int32_t& cursor) override;
    int32_t Draw(TCanvas& canvas, const TRect& clip, IndentManager& indents, int16_t x, int32_t y) override;
    bool UrlAt(TCanvas& canvas, int16_t x, int32_t y, std::unique_ptr<TUrlTarget>& url) override;
    int32_t CharAtPoint(TCanvas& canvas, int16_t x, int32_t y, int16_t& charX, int32_t& lineY,
                        int16_t& lineHeight, TCell*& cell) override;
    bool CharToPoint(TCanvas& canvas, int32_t pos, int16_t& x, int32_t& y) override;
    int32_t SearchText(int32_t from, const std::string& s, bool matchCase) override;
    void CopySelection() override;

    using TWidths = std::array<int32_t, MaxTableColumns + 1>;
    void PixelColumnRanges(TCanvas& canvas, int32_t& minTotal, int32_t& maxTotal, TWidths& minWidths,
                           TWidths& maxWidths);
    void PercentColumnRanges(TCanvas& canvas, int32_t& minTotal, int32_t& maxTotal, TWidths& minWidths,
                             TWidths& maxWidths);
    void FitPixelColumns(TCanvas& canvas, int32_t w, TWidths& minWidths, TWidths& maxWidths);
    void FitPercentColumns(TCanvas& canvas, int32_t w, TWidths& minWidths, TWidths& maxWidths);

    TFreeList TableRows; // of TCellList
    std::unique_ptr<TCellObj> CaptionCell;
    bool SpansExpanded = false;
    bool HasBorder = false;
    bool CaptionOnTop = true;
    int16_t RowsLeft = 0;
    int16_t BoxLeft = 0;
    TParaAlign Alignment; // centred, right, else left
    int16_t ColumnCount = 0;
    int16_t RowsWidth = 0;
    int16_t BoxWidth = 0;
    int16_t WidthValue = 0;
    bool WidthIsPercent = false;
    bool PixelWidths = false;
    int32_t CaptionHeight = 0;
    int32_t RowsHeight = 0;
    int16_t Inset = 2;
    int16_t Spacing = 3;
    int16_t CaptionMinWidth = 0;
    std::array<int16_t, MaxTableColumns + 1> ColumnWidths{};
    std::array<int16_t, MaxTableColumns + 1> ColumnPercents{};
    int16_t DrawLeft = 0;
    bool HasBackground = false;
    bool HasBorderColor = false;
    TColor Background = 0;
    TColor BorderColor = 0;

private:
    // A real cell at its grid place.
    struct TGridCell {
        TCellObj* Cell;
        int Row;
        int Column;
    };
    void FindGridCells();
    // Each real cell with its body's width range, by the number of columns
    // it spans, narrow spans first.
    template <class Visit>
    void ForCellsBySpan(TCanvas& canvas, Visit visit);
    void RowHeights(TCanvas& canvas, std::vector<int64_t>& heights);
    // The cell whose grid area holds (X, Y) of the rows box, with the top of
    // its row.
    TCellObj* RowsSearch(int32_t x, int32_t y, int32_t& rowTop) const;
    // Visits every body in character order (caption on top, cells, caption
    // below) until Visit answers true.
    template <class Visit>
    bool AnyBody(Visit visit) const
    {
        if (CaptionOnTop && visit(*CaptionCell->Body))
            return true;
        if (SpansExpanded) {
            for (const TGridCell& g : FCells)
                if (visit(*g.Cell->Body))
                    return true;
        } else {
            for (int r = 0; r < TableRows.Count(); ++r) {
                const TCellList* row = Row(r);
                for (int i = 0; i < row->Count(); ++i)
                    if (row->Cell(i)->OwnsBody() && visit(*row->Cell(i)->Body))
                        return true;
            }
        }
        return !CaptionOnTop && visit(*CaptionCell->Body);
    }

    // The shared placeholder spanning Rows.
    TCellObj* Placeholder(int16_t rows);
    // Cuts the span of the cell at Index of Row to RowsLeft rows; a
    // placeholder is replaced by the shorter one. The cell now there.
    TCellObj* CutSpan(TCellList& row, int index, int32_t rowsLeft);

    // The body every placeholder points at; always empty.
    std::unique_ptr<TCell> FEmptyBody;
    std::map<int16_t, std::unique_ptr<TCellObj>> FPlaceholders;
    // The real cells in row order, found once the grid is expanded.
    std::vector<TGridCell> FCells;
};

// ---- Document root -------------------------------------------------------------

// The parsed document: the top-level cell and what belongs to the page.
class TSectionList : public TCell {
public:
    TSectionList(TDocumentHost* host, TWindowHandle controlParent);
    // The printing copy.
    explicit TSectionList(const TSectionList& source);
    ~TSectionList() override;
    TSectionList& operator=(const TSectionList&) = delete;

    void Clear() override;
    void SetDefaultStyle(const std::string& fontName, const std::string& preFontName, int16_t fontSize,
                         TColor fontColor, TColor linkColor, TColor background);
    void SetBackColor(TColor color);
    void SetBackgroundName(const std::optional<std::string>& name);
    void SetScrollY(int32_t y);
    int32_t Layout(TCanvas& canvas, int32_t y, int32_t width, int32_t& maxWidth, int32_t& cursor) override;
    int32_t Draw(TCanvas& canvas, const TRect& clip, int16_t clipWidth, int16_t x, int32_t y) override;
    TBitmap* FetchImage(const std::optional<std::string>& src, uint8_t& transp, TBitmap*& mask);
    TBitmap* FetchBackground();
    int32_t BlockTop(int16_t n) const;
    TSectionBase* BlockAtChar(int32_t y, int32_t& top, int16_t& index) const;
    ThtmlForm* Form(int index) const { return Forms.At<ThtmlForm>(index); }

    bool ViewImages = false;
    bool IsPrinting = false;
    int32_t ScrollY = 0;
    bool ControlsPending = false;
    int32_t SelStart = 0;
    int32_t SelEnd = 0;
    std::string FontName;
    std::string PreFontName;
    TColor FontColor = 0;
    TColor LinkColor = 0;
    TDocumentHost* Host;         // the viewer; none for a bare document
    TWindowHandle ControlParent; // parent of the form controls' windows, or none
    TColor BackColor = 0;
    std::unique_ptr<TStringBitmapList> ImageCache;
    TBitmap* BackgroundBitmap = nullptr; // the cache's
    std::optional<std::string> BackgroundName;
    TFreeList Forms;
    TTextSink* ClipBuffer = nullptr;
    int32_t PageBottom = 0;
    TFreeList ImageMaps;
    // Counts the document's layouts, so that a block can tell whether it
    // was laid out in the current one (0: none yet).
    uint32_t LayoutStamp = 0;
    // The stamp of the layout running now; 0 outside a layout.
    uint32_t CurrentLayout() const { return FLayingOut ? LayoutStamp : 0; }
    // Above 0 while a table cell is laid out only to measure its height:
    // tables inside it then find their heights without placing their cells,
    // which the cell's final layout does.
    int32_t MeasureDepth = 0;

private:
    bool FLayingOut = false;
};

// The placeholders and the link cursor of every document.
TBitmap* ImagesOffBitmap();   // 32 x 32
TBitmap* FailedImageBitmap(); // 27 x 30
constexpr int LinkCursor = 1;
// Loads both placeholders and registers the exit work.
void InitDocModel();
// Registers the link cursor with the screen the first time it is called:
// its picture is read when a link is first under the pointer, not at start-up.
void LoadLinkCursor();
