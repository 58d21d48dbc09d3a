// The browser's main window: it reads the site's configuration record from
// the program's own file, opens the archive and its index, shows pages and
// images that come only out of the archive, follows links inside it or
// hands them to the shell, and cleans up what it wrote at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Classes.h"
#include "Compress.h"
#include "Forms.h"
#include "Graphics.h"
#include "MainFrame.h"
#include "MultiFileStream.h"
#include "PageViewer.h"
#include "SiteFormat.h"

class QMenu;
class QMenuBar;
class TqrvWebBtn;

namespace browser {

constexpr char BrowserTitle[] = "QRV Browser";
// Posted at the end of FormCreate: opens the site once the window runs.
constexpr uint32_t WM_OPENSITE = WM_USER + 1;

// The last characters of a name from its last dot on, when that dot lies
// in the name's last component; empty otherwise.
std::string ExtensionOf(const std::string& name);

class TfrmMain : public TMainFrame {
public:
    // ProgramFile: host path of the file whose tail holds the site; empty
    // means the running program's own file.
    explicit TfrmMain(std::string programFile = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- Components beside the frame's ----
    QMenuBar* mnuMain = nullptr;
    QMenu* File1 = nullptr;
    QMenu* mnuEdit = nullptr;

    // ---- Archive access ----
    // The stored name a page's reference stands for (whether stored or not).
    std::string ResolveName(const std::string& name) const;
    static std::string RemoveDotDot(const std::string& s);
    // Writes the entry's bytes to Dest; nothing for a name not stored.
    void ExtractEntry(const std::string& name, TStream& dest);
    bool IsStored(const std::string& name) const;

    // ---- Navigation ----
    bool Navigate(const std::string& url, bool fromHistory);
    bool LoadPage(const std::string& name);
    void MoveInHistory(THistoryDirection direction) override;
    // The viewer's link click.
    void HandleSpotClick(TPageViewer& sender, const std::string& src, bool& handled);

protected:
    void FormCreate() override;
    void FormCloseQuery(bool& canClose) override;
    void FormDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Home and Refresh.
    void ProgramCommand(const void* sender) override;

private:
    // The tests' view of the state below (defined by the tests).
    friend struct TfrmMainTestAccess;

    // ---- Start-up ----
    void BuildForm();
    void BuildMenu();
    void SetupFromConfig();
    // Raises "<file> holds no site: <reason>" when the tail is no site's.
    void ReadBrowserConfig();
    void LayoutButtons();
    void PlaceButton(TqrvWebBtn* button, int& x);
    void UnpackImageDll();
    // The program file: host path and the name it is shown by.
    std::string ProgramHostPath() const;
    std::string ProgramDisplayName() const;
    // The bare name, in DOS form, that the program was started under.
    std::string ProgramStartName() const;

    // ---- Archive ----
    void WMOpenSite(TMessage& message);
    // The archive's file with its base at the record's ArchiveStart.
    std::unique_ptr<TqrvMultiFileStream> OpenArchive();
    void ReadIndex();

    // ---- Images, boxes, keys ----
    void HTMLBitmapRequest(TPageViewer& sender, const std::string& src, TBitmap*& bitmap, TColor& color);
    TBitmap* RequestImage(const std::string& name, std::string& fileName);
    void ShowInfo(const std::string& text);
    void FormKeyUp(uint16_t& key, TShiftState shift);

    std::string FProgramFile;
    std::unique_ptr<TCompressor> arc;
    // The archive's stored names in index order, each with its entry
    // offset as object; none until the site is open.
    std::unique_ptr<TStringList> IndexList;
    std::unique_ptr<TqrvMultiFileStream> ArchiveStream;
    // The image library's path when this run put it in place, else empty.
    std::string DllPath;
    // Folder part (with its final backslash) of the stored name shown.
    std::string CurrentFolder;
    // The temporary file of this run; its extension follows each image.
    std::string TempBase;
    // Filled once by SetupFromConfig.
    TBrowserConfig BrowserConfig;
    // The program file whose record was read, open until the site is: the
    // archive is read from it when the record names the program itself.
    std::unique_ptr<TFileStream> ProgramFile;
};

} // namespace browser
