// The compile dialog: one compile run, a check of the site or a build of the
// site program. Gathering opens the start page in a hidden viewer and
// follows the pages it finds breadth first, listing every site file once; a
// build then writes the browser, the image library, the archive, its index
// and the configuration record, and every run ends with its report.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "Compress.h"
#include "Forms.h"
#include "SiteFormat.h"

class QLabel;
class QPlainTextEdit;
class TBitBtn;
class TCompFileInMem;
class TGauge;
class TNameHold;
class TNewFile;
class TqrvHTML;
class TSection;
class TSectionList;
class ThtmlTable;
class TCell;
class TFreeList;

// The dialog's own message that starts the run once the dialog is shown.
constexpr uint32_t WM_STARTCOMPILE = WM_USER + 20;

// The gathered names: full names in upper case, each once, in the order
// they were found. A hashed count beside the list keeps look-ups cheap;
// every change calls OnChange.
class TSiteFileList : public TStringList {
public:
    static constexpr int MaxNames = 16380;

    bool Holds(const std::string& name) const;

    void Put(int index, const std::string& s) override;
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const std::string& s) override;
    int IndexOf(const std::string& s) const override;

    std::function<void(TSiteFileList& sender)> OnChange;

private:
    void Changed();
    void Tally(const std::string& s, int delta);
    std::unordered_map<std::string, int> FNames;
};

// What a build reads from the Compile Options dialog.
struct TBuildChoices {
    bool Seperate = false;              // chkSeperate
    bool CustomBrowser = false;         // chkCustomBrowser
    TCompressionMethod Method = coLZH5; // rbLZH, rbRLE (coRLE), rbNone (coNone)
    bool Maximize = true;               // chkMaximize
    bool NavButtons = true;             // chkNavButtons
    bool Menus = true;                  // chkMenus
    bool Frame = true;                  // chkFrame
    bool Back = true, Forward = true, Refresh = true, Home = true, Print = true, Font = true;
};

// What a run gathers: the entire site from the main window's home page, or
// the page its viewer shows with what that page shows, following no link.
enum class TCompileType : uint8_t { ctEntireSite = 0, ctThisPage = 1 };

// One compile run's inputs: the Compile Options dialog's choices, and the
// main window's start pages and embedded copies of the browser and the
// image library as they were when the dialog closed.
struct TCompileRequest {
    std::string OutputDir;  // ends with a backslash
    std::string OutputName; // upper case, ".EXE"
    TCompileType CompileType = TCompileType::ctThisPage;
    bool CheckOnly = false;
    TBuildChoices Choices;
    std::string HomePage;          // the main window's HomePage
    std::string ViewerCurrentFile; // its viewer's CurrentFile
    TCompFileInMem* cfBrowser = nullptr;
    TCompFileInMem* cfDLL = nullptr;
    // The shortest time between two turns of the message loop while the run
    // works through its many small steps.
    std::chrono::milliseconds TurnPeriod{20};
};

// How a run ended, for its report: a complete build, and the program's path.
struct TCompileResult {
    bool CompiledOK = false;
    std::string ExePath;
};

class TfrmCompile : public TForm {
public:
    explicit TfrmCompile(QWidget* parent = nullptr);
    ~TfrmCompile() override;

    // ---- Controls ----
    QLabel* pnlText = nullptr;
    TGauge* gSpin = nullptr;
    TGauge* gBar = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblTesting = nullptr;
    QPlainTextEdit* mmoMsg = nullptr;
    std::unique_ptr<TCompressor> arc;

    // Shows the dialog, which runs the compile of Request once it is on the
    // screen; true when it closed with OK.
    bool RunCompileDialog(const TCompileRequest& request);

    // ---- What a run shows of itself ----
    // How the last run ended; during a run, its program's path.
    TCompileResult Result() const { return {CompiledOK, ExePath}; }
    // The names gathered by the run going on or the last one.
    const TSiteFileList& Files() const { return *FileList; }
    // The messages of the last run, (page, message) pairs.
    const TStringList& LastMessages() const { return FLastMessages; }
    // The hidden viewer that opens the site's pages lives only during a run.
    bool HasViewer() const { return CompileViewer != nullptr; }
    // The run was started with TESTING as the program's first argument.
    bool Testing() const { return FTesting; }

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void FormShow() override;

private:
    // A page waiting to be opened, and the page its link was found on.
    struct TQueuedPage {
        std::string Name;
        std::string FoundOn;
    };

    // One run; true when it was not cancelled.
    bool RunCompile();
    // The archive's per-file event: progress and the cancel test.
    void ArcCheckFile(std::string& filepath, TCProcessMode mode);

    void ControlChange(TSiteFileList& sender);
    void ControlClick(QObject* sender);
    void WMStartCompile();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Gathering.
    void GatherFiles();
    void ProcessPage();
    bool LoadSitePage(const std::string& name);
    void AddLink(const std::string& name);
    void WalkSection(TSection& section);
    void WalkTable(ThtmlTable& table);
    void WalkBlocks(TCell& blocks);
    void WalkImageMaps(TFreeList& maps);
    void AddMessage(const std::string& text);
    void LogTestLine(const std::string& text);
    void StepSpinner();

    // One turn of the message loop: the dialog paints, and a click on Cancel
    // sets the modal result.
    void TurnMessageLoop();
    // A turn when the last one is at least TurnPeriod ago, so that the
    // progress shown for every step is painted only that often.
    void TurnMessageLoopWhenDue();

    // Building.
    void SetOutputPaths();
    void CommonRoot();
    void CreateBrowser();
    void ExpandEmbeddedBrowser(TMemoryStream& image);
    void LoadCustomBrowser(TMemoryStream& image);
    void CompressFiles();
    void WriteIndex();
    void FillConfig();
    void WriteConfigBlock();
    void AppendConfigOffset();
    void HoldOutputNames();
    void PutOutputInPlace();
    void DeleteNewOutput();
    void ReportResult(bool failed);
    void ShowStep(const std::string& text);

    // The request of the run and its state.
    TCompileRequest FRequest;
    std::string ExePath;
    bool CompiledOK = false;
    bool FTesting = false;
    std::unique_ptr<TSiteFileList> FileList;
    TqrvHTML* CompileViewer = nullptr;
    bool FEntireSite = false;
    std::unique_ptr<TStringList> FMessages;
    std::unique_ptr<std::deque<TQueuedPage>> FPageQueue;
    std::string FPageOfLinks; // the page being walked: where links are found
    std::string FStartPage;   // the start page as gathered (full name)
    bool FStartIsPage = true;
    std::string ArchivePath;
    TBrowserConfig FConfig;
    int32_t FConfigOffset = 0;
    // The output's names, held for the build, and the files being written,
    // which take those names at the end.
    std::vector<std::unique_ptr<TNameHold>> FHolds;
    std::unique_ptr<TNewFile> FNewExe;
    std::unique_ptr<TNewFile> FNewDb;
    std::string FSavedDir;
    TStringList FLastMessages;
    std::chrono::steady_clock::time_point FLastTurn;
};

// The folder that a build removes from every stored name: the leading part
// that all names share (each compared up to its last character but one),
// cut after its last backslash; empty names give an empty root. Raises
// EListError for an empty list.
std::string CommonRootOf(const TStrings& names);

// The application's compile dialog (made at program start).
extern TfrmCompile* frmCompile;
