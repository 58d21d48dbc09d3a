// The commands of the main window, the caption and buttons on history
// changes, the images the viewer asks for, link clicks, and the clean-up.
#include "F_main.h"

#include "AppPaths.h"
#include "C_html.h"
#include "Dialogs.h"
#include "DosPath.h"
#include "ImageDll.h"
#include "ViewerBase.h"

namespace browser {

void TfrmMain::ProgramCommand(const void* sender)
{
    if (sender == btnHome) {
        Navigate(BrowserConfig.StartPage, false);
    } else if (sender == btnRefresh) {
        // Nothing to refresh before a page was shown, or while one is built.
        if (HTML->HistoryFiles->Count() == 0 || HTML->GetProcessing())
            return;
        const int32_t pos = HTML->GetViewPosition();
        const std::string current = HTML->HistoryFiles->Strings(HTML->GetHistoryCurrent());
        HTML->Clear();
        Navigate(current, true);
        HTML->SetViewPosition(pos);
    }
}

// A failure of one image (a damaged entry, a temporary file that cannot be
// written) is reported after the page is built; the page shows the
// placeholder instead of ending half laid out.
void TfrmMain::HTMLBitmapRequest(TPageViewer&, const std::string& src, TBitmap*& bitmap, TColor& color)
{
    std::string fileName;
    try {
        bitmap = RequestImage(src, fileName);
    } catch (const std::exception& e) {
        bitmap = nullptr;
        Application->HandleException(e);
        return;
    }
    if (!bitmap)
        return;
    if (SameText(ExtractFileExt(fileName), ".gif")) {
        TColor transparent = -1;
        color = GetGifTransparentColor(fileName, transparent) ? transparent : -1;
    }
}

TBitmap* TfrmMain::RequestImage(const std::string& name, std::string& fileName)
{
    const std::string entry = ResolveName(name);
    if (!IsStored(entry))
        return nullptr;
    TempBase = ChangeFileExt(TempBase, ExtensionOf(entry));
    {
        // A new file each time: a file cut to nothing and written again is
        // flushed to the disk at once by some file systems. The entry is
        // expanded straight into it, so that a picture of any size costs
        // no more memory than the codec's buffers.
        DeleteFile(TempBase);
        TFileStream file(TempBase, fmCreate);
        ExtractEntry(entry, file);
    }
    fileName = TempBase;
    return ReadImageFile(TempBase);
}

void TfrmMain::HandleSpotClick(TPageViewer&, const std::string& src, bool& handled)
{
    handled = true;
    if (HTML->GetProcessing())
        return;
    // Web links never name an archive entry, whatever their extension.
    if (HasWebScheme(src)) {
        if (!RunCommand(src, SW_SHOWNORMAL))
            ShowInfo("Can't find file " + src);
        return;
    }
    // A link to a stored page, or to an anchor of the page shown, is
    // followed; that it changes nothing (the view is there already) is no
    // error.
    const std::size_t hash = src.find('#');
    const bool inPage = hash == 0;
    if (inPage || IsStored(ResolveName(src.substr(0, hash)))) {
        Navigate(src, false);
        return;
    }
    if (IsSiteFileType(src))
        ShowInfo("That link is not available");
    else if (!RunCommand(src, SW_SHOWNORMAL))
        ShowInfo("Can't find file " + src);
}

void TfrmMain::ShowInfo(const std::string& text)
{
    MessageDlg(text, mtInformation, {mbOK}, 0);
}

void TfrmMain::FormDestroy()
{
    ArchiveStream.reset();
    IndexList.reset();
    ProgramFile.reset();
    FreeImageDll();
    if (!DllPath.empty())
        DeleteFile(DllPath);
    if (TempBase.empty())
        return;
    // The file made at start and every image file written since.
    const std::string pattern = ChangeFileExt(TempBase, ".*");
    const std::string folder = ExtractFilePath(TempBase);
    TSearchRec f;
    std::vector<std::string> names;
    for (int r = FindFirst(pattern, faArchive, f); r == 0; r = FindNext(f))
        names.push_back(f.Name);
    FindClose(f);
    for (const std::string& name : names)
        DeleteFile(folder + name);
}

} // namespace browser
