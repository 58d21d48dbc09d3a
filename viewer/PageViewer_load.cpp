// The viewer's document loading: the three loaders, the load core, the
// completion step and Clear.
#include "PageViewer.h"

#include <QScrollBar>
#include <exception>

#include "DosPath.h"

// Passes the viewer's defaults to the document. The load paths call it after Document->Clear() and
// before parsing, and Clear() calls it too, so an emptied page carries the current defaults as
// well.
void TPageViewer::ApplyDefaultStyle()
{
    Document->SetDefaultStyle(DefFontName, DefPreFontName, DefFontSize, DefFontColor, DefHotSpotColor,
                              DefBackground);
}

// Does not test Processing itself: OpenFile and SetHistoryCurrent do so before calling. It records
// no history either, which lets SetHistoryCurrent load an entry without adding a new one.
void TPageViewer::LoadDocument(const std::string& name, TPageKind kind)
{
    TCursorScope cursor(crHourGlass);
    // A picture missing once is missing for the rest of the load.
    TLookupScope lookups;
    std::string fileName = name;
    std::string anchor;
    // Split at the first '#': "a.htm#top" loads "a.htm" and then looks for the anchor "top".
    if (const auto hash = name.find('#'); hash != std::string::npos) {
        fileName = name.substr(0, hash);
        anchor = name.substr(hash + 1);
    }
    TBusyScope busy(*this);
    // Checked before anything is cleared, so a missing file leaves the shown page and CurrentFile
    // as they were; the scopes above undo themselves when the exception passes.
    if (!FileExists(fileName))
        throw EInOutError("Can't locate file: " + fileName);

    Document->Clear();
    Anchors->Clear();
    ParsedOpenComment = false;
    AgeImageCache();
    ApplyDefaultStyle();
    SetCaretIndex(0);
    MouseDownPos = -1;

    // A parse error is held back until the page is laid out and positioned, then raised again at
    // the end. OpenFile's PushHistory is skipped in that case, though CurrentFile already names
    // the new file.
    std::exception_ptr parseError;
    try {
        switch (kind) {
        case pkHtml:
            Parser->ParseFileAsHtml(Document.get(), Anchors.get(), fileName);
            break;
        case pkText:
            Parser->ParseFileAsText(Document.get(), Anchors.get(), fileName);
            break;
        case pkImage: {
            // The whole expanded name: the page is not cut, the SRC value is.
            const std::string page = "<img src=\"" + MarkupText(ExpandFileName(fileName)) + "\">";
            Parser->ParseBufferAsHtml(Document.get(), Anchors.get(), page.data(),
                                      static_cast<int32_t>(page.size()));
            break;
        }
        }
    } catch (...) {
        parseError = std::current_exception();
    }

    // Kept for the choice of view position below, because CurrentFile is overwritten on the next
    // line.
    const std::string oldFile = CurrentFile;
    CurrentFile = ExpandFileName(fileName);
    PageKind = kind;
    FinishLoad();

    if (!anchor.empty()) {
        GoToAnchor(anchor);
    } else if (CurrentFile != oldFile) {
        SetViewTop(0);
        HScrollBar->setValue(0);
    } else {
        // The same file keeps its place, brought into the new range.
        SetViewTop(Document->ScrollY);
    }
    PaintPanel->update();
    if (parseError)
        std::rethrow_exception(parseError);
}

// Stores Name as given, without expanding it, and adds no history entry.
void TPageViewer::LoadStream(TStream& stream, const std::string& name)
{
    if (Processing)
        return;
    TBusyScope busy(*this);
    TLookupScope lookups;
    Document->Clear();
    AgeImageCache();
    ApplyDefaultStyle();
    Anchors->Clear();
    SetCaretIndex(0);
    MouseDownPos = -1;

    // What the parse built is finished and shown even when it failed, so
    // that no half-built document stays on the screen.
    std::exception_ptr parseError;
    try {
        Parser->ParseStream(Document.get(), Anchors.get(), stream);
    } catch (...) {
        parseError = std::current_exception();
    }
    FinishLoad();
    SetViewTop(0);
    HScrollBar->setValue(0);
    PaintPanel->update();
    CurrentFile = name;
    if (parseError)
        std::rethrow_exception(parseError);
}

// Runs after a failed parse too, so it takes whatever title and BASE the parser holds by then.
// Layouting stays on until the function ends and gets its former value back even when the
// background or the layout raises.
void TPageViewer::FinishLoad()
{
    ++LoadCount;
    PageTitle = Parser->ParsedTitle;
    Base = Parser->ParsedBase;
    ParsedOpenComment = Parser->ParsedOpenComment;
    TLayoutScope layouting(*this);
    Document->FetchBackground();
    LayoutDocument();
}

void TPageViewer::OpenFile(const std::string& name, TPageKind kind)
{
    if (Processing || name.empty())
        return;
    // The page being left is noted first, since LoadDocument replaces all four values and
    // PushHistory needs them to update the entry left.
    const std::string oldFile = CurrentFile;
    const std::string oldTitle = PageTitle;
    const int32_t oldPos = GetViewPosition();
    const TPageKind oldKind = PageKind;
    LoadDocument(name, kind);
    // Opening the shown file again in the same kind adds no entry, even with another anchor;
    // FollowLink records moves within a page itself.
    if (CurrentFile != oldFile || PageKind != oldKind)
        PushHistory(oldFile, oldTitle, oldPos, oldKind);
}

void TPageViewer::OpenHtmlFile(const std::string& name)
{
    OpenFile(name, pkHtml);
}

void TPageViewer::OpenTextFile(const std::string& name)
{
    OpenFile(name, pkText);
}

void TPageViewer::OpenImageFile(const std::string& name)
{
    OpenFile(name, pkImage);
}

void TPageViewer::Clear()
{
    if (Processing)
        return;
    Document->Clear();
    Anchors->Clear();
    ApplyDefaultStyle();
    Base.clear();
    PageTitle.clear();
    // A maximum of 0 also pulls the bar's value down to 0, which the document's offset is matched
    // to below.
    VScrollBar->setMaximum(0);
    VScrollBar->hide();
    VScrollBar->resize(VScrollBar->width(), PaintPanel->height());
    HScrollBar->hide();
    // The document shows what the bar says.
    Document->SetScrollY(0);
    SetCaretIndex(0);
    MouseDownPos = -1;
    Invalidate();
}
