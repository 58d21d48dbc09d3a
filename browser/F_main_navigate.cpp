// Pages out of the archive: going to a reference or a history entry, loading
// an entry into the viewer, and the Back and Forward moves.
#include "F_main.h"

#include <exception>

#include "C_html.h"
#include "Screen.h"

namespace browser {

namespace {

// Everything up to and including the last backslash or colon.
std::string FolderOf(const std::string& name)
{
    const std::size_t at = name.find_last_of("\\:");
    return at == std::string::npos ? std::string() : name.substr(0, at + 1);
}

} // namespace

// While the viewer builds a page (an image being read lets events in), a
// new navigation would find it busy and could never wait for it: it is
// ignored.
bool TfrmMain::Navigate(const std::string& url, bool fromHistory)
{
    if (HTML->GetProcessing())
        return false;
    std::string name = url;
    std::string anchor;
    const std::size_t hash = url.find('#');
    if (hash != std::string::npos) {
        name = url.substr(0, hash);
        anchor = url.substr(hash + 1);
    }
    if (hash != 0 && !fromHistory)
        name = ResolveName(name);

    const std::string oldFile = HTML->GetCurrentFile();
    const std::string oldTitle = HTML->GetPageTitle();
    const int32_t oldPos = HTML->GetViewPosition();
    // A page that failed half way is shown all the same: it is recorded
    // before the error is reported.
    std::exception_ptr error;
    try {
        if (!name.empty())
            LoadPage(name);
        if (!anchor.empty())
            HTML->GoToAnchor(anchor);
    } catch (...) {
        error = std::current_exception();
    }
    bool changed = false;
    if (!fromHistory) {
        changed = HTML->GetCurrentFile() != oldFile || HTML->GetViewPosition() != oldPos ||
            HTML->GetPageTitle() != oldTitle;
        if (changed)
            HTML->PushHistory(oldFile, oldTitle, oldPos, pkHtml);
    }
    UpdateButtons();
    if (error)
        std::rethrow_exception(error);
    return changed;
}

bool TfrmMain::LoadPage(const std::string& name)
{
    if (HTML->GetProcessing())
        return false;
    TMemoryStream stream;
    TCursorScope cursor(crHourGlass);
    ExtractEntry(name, stream);
    if (stream.Size() == 0)
        return false;
    CurrentFolder = FolderOf(name);
    // The viewer finishes what it built also when the load failed; the
    // page shown is then this one, whatever the error.
    std::exception_ptr error;
    try {
        HTML->LoadStream(stream, name);
    } catch (...) {
        error = std::current_exception();
    }
    HTML->SetCurrentFile(name);
    if (error)
        std::rethrow_exception(error);
    return true;
}

void TfrmMain::MoveInHistory(THistoryDirection direction)
{
    const int16_t index = HistoryIndexAfter(*HTML, direction);
    std::string name;
    int32_t pos = 0;
    if (!HTML->MoveToHistory(index, name, pos))
        return;
    // The caption and the buttons follow the move, also when the page fails.
    try {
        if (name != HTML->GetCurrentFile())
            Navigate(name, true);
    } catch (...) {
        ControlChange(*HTML);
        throw;
    }
    HTML->SetViewPosition(pos);
    ControlChange(*HTML);
}

} // namespace browser
