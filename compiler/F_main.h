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

class TfrmMain : public TForm {
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- Controls ----
    QMenuBar* MainMenu1;
    TPanel* pnlTop;
    TPanel* pnlHandle;
    TPanel* pnlButtons;
    TqrvWebBtn* btnBack;
    TqrvWebBtn* btnForward;
    TqrvWebBtn* btnRefresh;
    TqrvWebBtn* btnHome;
    TqrvWebBtn* btnPrint;
    TqrvWebBtn* btnFont;
    TBevel* Bevel1;
    TPanel* pnlOptions;
    TqrvWebBtn* btnCompile;
    TqrvWebBtn* btnShowImages;
    TBevel* Bevel2;
    TImage* imgLogo;
    TLabel* lblSpacerTop;
    TPanel* pnlHTML;
    TqrvHTML* HTML;
    TLabel* lblHint;

    TMenuItem* mnuOpen;
    QMenu* mnuMRU;
    TMenuItem* mnuPrint;
    TMenuItem* mnuExit;
    TMenuItem* mnuShowImages;
    TMenuItem* mnuFind;
    TMenuItem* mnuHelp;
    TMenuItem* mnuAbout;

    TOpenDialog dlgOpen;
    TPrintDialog dlgPrint;
    TFindDialog dlgFind;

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
    void ControlClick(QObject* Sender);
    void ControlChange(QObject* Sender);
    void HTMLHotSpotClick(QObject* Sender, const std::string& SRC, bool& Handled);
    void HTMLHotSpotCovered(QObject* Sender, const std::string& SRC);

    void OpenHomePage(const std::string& Name);
    void UpdateToolButtons();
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

private:
    TqrvWebBtn* NewToolButton(QWidget* parent, const char* name, const char* caption, const char* glyph,
                              int x);
    void ReadStoredData();
    void ApplyWin31Look();
    // The image library of the Windows folder, written first when missing.
    void LoadImageLibrary();
};

} // namespace korvanix

// The application's main window (made first at program start).
extern korvanix::TfrmMain* frmMain;
