// The compiler's main window: the viewer in which the author opens a home
// page and browses the site, its tool buttons and menus, the find dialog,
// the recent pages, Compile, help, and the image library carried in its
// stored data.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "Buttons.h"
#include "C_cfile.h"
#include "C_html.h"
#include "C_webbtn.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "MainFrame.h"
#include "Menus.h"
#include "StdCtrls.h"

class QMenu;
class QMenuBar;

namespace korvanix {

// The components the form's stored data fills.
class TfrmMainComponents : public TComponent {
public:
    TfrmMainComponents() : TComponent(nullptr) { SetName("frmMain"); }
    std::string ClassName() const override { return "TfrmMain"; }
};

class TfrmMain : public TMainFrame {
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- Controls beside the frame's ----
    QMenuBar* MainMenu1;
    // The line after the history and page buttons.
    TBevel* Bevel1;
    TPanel* pnlOptions;
    TqrvWebBtn* btnCompile;
    TqrvWebBtn* btnShowImages;
    TLabel* lblHint;

    TMenuItem* mnuOpen;
    QMenu* mnuMRU;
    TMenuItem* mnuHelp;

    TOpenDialog dlgOpen;

    // The stored data's components: the packed image library and browser.
    std::unique_ptr<TfrmMainComponents> Components;
    TCompFileInMem* cfDLL;
    TCompFileInMem* cfBrowser;

    // ---- Fields ----
    // The page opened last through Open, the recent pages or the first run.
    std::string HomePage;
    // The image library this run wrote; empty when it was there already.
    std::string DllPath;

    // ---- Handlers ----
    void HTMLHotSpotClick(QObject* Sender, const std::string& SRC, bool& Handled);
    void HTMLHotSpotCovered(QObject* Sender, const std::string& SRC);

    void OpenHomePage(const std::string& Name);
    // The frame's buttons, and the page buttons enabled while a page is shown.
    void UpdateButtons() override;
    bool ShowHelp(uint16_t Command, intptr_t Data, bool& CallHelp);

    // ---- First run ----
    void OfferProgramGroup();
    void AddProgramGroup();
    bool DdeExecMacro(class TDdeClientConv& Conversation, const std::string& Macro);
    void PostToProgramManager(intptr_t Command);
    void OpenReadme();
    // The wait after the macros, in milliseconds (tests shorten it).
    int ProgramGroupWaitMs = 3000;

protected:
    void FormCreate() override;
    void FormClose(TCloseAction& Action) override;

    void MoveInHistory(THistoryDirection direction) override;
    void ProgramCommand(const void* sender) override;

private:
    void ReadStoredData();
    // The image library of the Windows folder, written first when missing.
    void LoadImageLibrary();
};

} // namespace korvanix

// The application's main window (made first at program start).
extern korvanix::TfrmMain* frmMain;
