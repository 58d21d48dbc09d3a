// The browser program: the units in their order, the title, the main window
// and the About box, then the message loop.
#include <memory>

#include "C_html.h"
#include "DocModel.h"
#include "F_about.h"
#include "F_main.h"
#include "Forms.h"
#include "ImageDll.h"
#include "MainRoutines.h"
#include "QuitSignals.h"
#include "ViewerBase.h"
#include "ViewerHook.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // A signal closes the main window, so that its clean-up runs.
    TQuitSignals quitSignals;
    if (!InitProgramUnits(argc, argv))
        return 1;
    InitImageDll();
    InitDocModel();
    InitViewerBase();
    Application->SetTitle(browser::BrowserTitle);
    // The forms end before the application, so that the main window's
    // clean-up runs while the platform still works.
    std::unique_ptr<browser::TfrmMain> frmMain(Application->CreateForm<browser::TfrmMain>());
    RegisterViewerHook(*frmMain->HTML);
    // The global frmAbout: the box the main window shows.
    std::unique_ptr<TfrmAbout> about(Application->CreateForm<TfrmAbout>(BrowserAboutDesign()));
    return Application->Run();
}
