// The viewer's mouse: link hover and click, following links, selection by
// dragging with auto-scroll, anchors, link names and form submission.
#include "PageViewer.h"

#include <QCursor>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "DosPath.h"
#include "Forms.h"
#include "Graphics.h"

// Turns a panel position into a character index; adding ScrollY makes y a document coordinate.
// Callers take a negative result as no character there. The other values CharAtPoint gives are not
// used.
int32_t TPageViewer::CharAt(int x, int y)
{
    int16_t charX = 0;
    int32_t lineY = 0;
    int16_t lineHeight = 0;
    TCell* cell = nullptr;
    return Document->CharAtPoint(PaintPanel->Canvas(), Sat16(x), y + Document->ScrollY, charX, lineY,
                                 lineHeight, cell);
}

// True only when Target is really set, so callers may read target->Href without a further test. An
// old target is dropped first and cannot survive a miss.
bool TPageViewer::GetUrlAt(int x, int y, std::unique_ptr<TUrlTarget>& target)
{
    target.reset();
    return Document->UrlAt(PaintPanel->Canvas(), Sat16(x), y + Document->ScrollY, target) && target;
}

void TPageViewer::PanelMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(*this, button, shift, x, y);
    // Read before setFocus(), which would hide whether the viewer had the focus. A click that only
    // brings the focus leaves SelectArmed false, so dragging on from it selects nothing;
    // PanelMouseUp can still follow a link from it.
    const bool was = hasFocus();
    SelectArmed = was;
    setFocus();
    // A half-built document answers no questions.
    if (Processing)
        return;
    if (button != mbLeft || !was)
        return;
    MouseDownPos = CharAt(x, y);
    if (MouseDownPos >= 0) {
        // A repaint is needed only when a visible selection is about to collapse.
        if (Document->SelEnd != Document->SelStart)
            PaintPanel->update();
        Document->SelStart = MouseDownPos;
        Document->SelEnd = MouseDownPos;
        SetCaretIndex(MouseDownPos);
    }
}

void TPageViewer::PanelMouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(*this, shift, x, y);
    if (Processing)
        return;
    std::unique_ptr<TUrlTarget> target;
    std::string url;
    if (GetUrlAt(x, y, target)) {
        LoadLinkCursor();
        PaintPanel->setCursor(Screen.Cursors(LinkCursor));
        url = target->Href;
    } else {
        PaintPanel->setCursor(Screen.Cursors(Cursor));
    }
    // Raised only on a change, so moving along one link reports it once; leaving it reports an
    // empty string.
    if (url != LinkUrl) {
        LinkUrl = url;
        if (OnHotSpotCovered)
            OnHotSpotCovered(*this, url);
    }
    const bool left = (shift & ssLeft) != 0;
    // AutoScrolling is set before posting, so further moves outside the viewer do not post the
    // message again.
    if (left && !AutoScrolling && (y <= 0 || y > height())) {
        AutoScrolling = true;
        PostMessage(this, WM_AUTOSCROLL, 0, 0);
    }
    if (left && !NoSelect)
        ExtendSelection(x, y);
}

// Stretches the selection between the fixed MouseDownPos and the character under the pointer,
// keeping SelStart <= SelEnd. With the button pressed at 40, a pointer at 55 selects 40 to 55 and
// one at 30 selects 30 to 40.
void TPageViewer::ExtendSelection(int x, int y)
{
    if (!SelectArmed || MouseDownPos < 0)
        return;
    // Auto-scroll passes a pointer outside the viewer; clamping makes the selection follow the
    // visible edge.
    y = std::clamp(y, 0, height());
    const int32_t p = CharAt(x, y);
    if (p != CaretIndex && p >= 0 && !NoSelect) {
        if (p > MouseDownPos) {
            Document->SelStart = MouseDownPos;
            Document->SelEnd = p;
        } else {
            Document->SelStart = p;
            Document->SelEnd = MouseDownPos;
        }
        PaintPanel->update();
    }
    SetCaretIndex(p);
}

void TPageViewer::PanelMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(*this, button, shift, x, y);
    if (button != mbLeft)
        return;
    // The drag state is dropped even while a page loads, so that the drag does not go on after the
    // load.
    if (Processing) {
        SelectArmed = false;
        AutoScrolling = false;
        return;
    }
    // Must come before SelectArmed is cleared, since ExtendSelection does nothing without it.
    ExtendSelection(x, y);
    SelectArmed = false;
    AutoScrolling = false;
    std::unique_ptr<TUrlTarget> target;
    // A selection of at most one character still counts as a click: 40 to 41 follows the link, 40
    // to 42 does not. LinkUrl is set afresh because FollowLink reads it.
    if (Document->SelEnd <= Document->SelStart + 1 && GetUrlAt(x, y, target)) {
        LinkUrl = target->Href;
        target.reset();
        FollowLink();
    }
}

// ---- Auto-scroll ---------------------------------------------------------------------

QPoint TPageViewer::Pointer() const
{
    return PointerPos ? PointerPos() : PaintPanel->mapFromGlobal(QCursor::pos());
}

void TPageViewer::WMAutoScroll()
{
    // The button may have been released between the posting and the arrival of the message. The
    // flag is tested again after the first pass, which may itself end the scrolling.
    if (!AutoScrolling)
        return;
    FFirstStep = true;
    AutoScrollTick();
    if (AutoScrolling)
        FAutoTimer->start();
}

// One pass: a step when the pointer is above or below the viewer and more
// than 100 ms went by since the last step.
void TPageViewer::AutoScrollTick()
{
    const QPoint p = Pointer();
    if (!AutoScrolling || (p.y() > 0 && p.y() <= height())) {
        AutoScrolling = false;
        FAutoTimer->stop();
        return;
    }
    if (Processing)
        return;
    const uint32_t now = Now();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x60 is 112 ms.
    // FFirstStep lets the first pass through whatever FLastStep holds.
    if (!FFirstStep && now - FLastStep <= 100)
        return;
    FFirstStep = false;
    FLastStep = now;
    const int step = VScrollBar->singleStep();
    int change;
    // Two speeds by distance. In a viewer 400 pixels high, y from 401 to 415 moves one step down
    // and 416 or more moves eight; above, 0 to -15 moves one and -16 or less eight.
    if (p.y() < -15)
        change = -8 * step;
    else if (p.y() <= 0)
        change = -step;
    else if (p.y() > height() + 15)
        change = 8 * step;
    else
        change = step;
    const int pos = std::clamp(VScrollBar->value() + change, 0, VScrollBar->maximum());
    VScrollBar->setValue(pos);
    ScrollBarScroll(VScrollBar, pos);
    // Comes after the scroll, because CharAt adds the document's scroll offset to find the
    // character at the edge.
    ExtendSelection(p.x(), p.y());
    PaintPanel->update();
}

// ---- Links ---------------------------------------------------------------------------

bool TPageViewer::DoHotSpotClick()
{
    bool handled = false;
    if (OnHotSpotClick)
        OnHotSpotClick(*this, LinkUrl, handled);
    return handled;
}

void TPageViewer::FollowLink()
{
    if (DoHotSpotClick())
        return;
    // Taken before any move; PushHistory compares it with the new position and records nothing
    // when the view did not change.
    const int32_t old = GetViewPosition();
    std::string s = LinkUrl;
    if (!s.empty() && s[0] == '#') {
        if (GoToAnchor(s))
            PushHistory(CurrentFile, PageTitle, old, PageKind);
        return;
    }
    std::string dest;
    if (const auto hash = s.find('#'); hash != std::string::npos) {
        // Keeps the '#', so that it can be appended to the file name for OpenHtmlFile; GoToAnchor
        // accepts it too.
        dest = s.substr(hash);
        s = s.substr(0, hash);
    }
    s = ExpandLinkName(s);
    std::string ext;
    // A dot counts only in the last part of the path: "C:\A.B\PAGE" has no extension. Five
    // characters, dot included, hold ".HTML" and ".JPEG" whole.
    if (const auto dot = s.find_last_of('.');
        dot != std::string::npos && s.find_first_of(":\\", dot) == std::string::npos)
        ext = UpperCase(s.substr(dot)).substr(0, 5);
    if (ext == ".HTML") {
        // Followed as the .htm name, which the file layer maps to a .html file.
        s.pop_back();
        ext = ".HTM";
    }
    if (ext == ".HTM") {
        // The same page whatever the form of the link's name.
        if (ExpandFileName(s) != CurrentFile) {
            // OpenHtmlFile does its own history; only the jump within the shown page is recorded
            // here. A link to the shown page without an anchor does nothing, as GoToAnchor refuses
            // an empty name.
            OpenHtmlFile(s + dest);
        } else if (GoToAnchor(dest)) {
            PushHistory(CurrentFile, PageTitle, old, pkHtml);
        }
    } else if (ext == ".BMP" || ext == ".GIF" || ext == ".JPG" || ext == ".JPEG" || ext == ".PNG") {
        OpenImageFile(s);
    }
}

// A name with a drive, or any name under the BASE "DosPath", is used as it is; otherwise BASE goes
// in front, and without one the folder of CurrentFile. From "C:\DOCS\A.HTM", "B.GIF" becomes
// "C:\DOCS\B.GIF".
std::string TPageViewer::ExpandLinkName(const std::string& name)
{
    const std::string r = LinkToDosName(TrimSpaces(name));
    if ((r.size() >= 2 && r[1] == ':') || SameText(Base, "DosPath"))
        return ShortStr(r);
    if (!Base.empty())
        return ShortStr(LinkToDosName(Base) + r);
    const auto cut = CurrentFile.find_last_of("\\:");
    const std::string folder = cut == std::string::npos ? std::string() : CurrentFile.substr(0, cut + 1);
    return ShortStr(folder + r);
}

// Needs a finished layout, since the target is the block's PaintTop. The name is upper-cased to
// match the list; an unknown one leaves the view alone, and an anchor without a block goes to the
// top.
bool TPageViewer::GoToAnchor(const std::string& dest)
{
    if (dest.empty())
        return false;
    std::string name = dest[0] == '#' ? dest.substr(1) : dest;
    name = UpperCase(name);
    int index = 0;
    if (!Anchors->Find(name, index) || Anchors->Strings(index) != name)
        return false;
    auto* block = static_cast<TSection*>(Anchors->Objects(index));
    SetViewTop(block ? block->PaintTop : 0);
    HScrollBar->setValue(0);
    return true;
}

// ---- Form submission -------------------------------------------------------------------

void TPageViewer::SubmitForm(const std::string& action, const std::string& method,
                             std::unique_ptr<TStringList> results)
{
    if (!OnFormSubmit)
        return;
    // Only stored here; the handler runs later, when the posted message arrives.
    FormAction = action;
    FormMethod = method;
    FormResults = std::move(results);
    PostMessage(this, WM_FORMSUBMIT, 0, 0);
}

void TPageViewer::WMFormSubmit()
{
    // Everything is taken out of the fields before the handler runs, so it may submit again. If
    // two submissions came before the first message, the later one is delivered and the second
    // message finds no results.
    std::unique_ptr<TStringList> results = std::move(FormResults);
    const std::string action = FormAction;
    const std::string method = FormMethod;
    FormAction.clear();
    FormMethod.clear();
    if (OnFormSubmit && results)
        OnFormSubmit(*this, action, method, std::move(results));
}
