// The site compiler program: the units start in order, the forms are made,
// the loop runs until the main window closes, and the settings are written
// back as the program ends.
#include "DocModel.h"
#include "F_about.h"
#include "F_comopt.h"
#include "F_compil.h"
#include "F_main.h"
#include "Forms.h"
#include "ImageDll.h"
#include "MainRoutines.h"
#include "QuitSignals.h"
#include "Settings.h"
#include "ViewerBase.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // A signal closes the main window, so that its clean-up runs.
    TQuitSignals quitSignals;
    if (!InitProgramUnits(argc, argv))
        return 1;
    InitSettingsUnit();
    InitDocModel();
    InitViewerBase();
    InitImageDll();
    Application->SetTitle("QRV korvanix");
    try {
        Application->CreateForm<korvanix::TfrmMain>();
        Application->CreateForm<TfrmCompOpts>();
        Application->CreateForm<TfrmCompile>();
        Application->CreateForm<TfrmAbout>();
    } catch (const std::exception& e) {
        // A form that cannot be built at all: nothing to run.
        Application->ShowException(e.what());
        return 1;
    }
    return Application->Run();
}
