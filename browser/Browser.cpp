// The browser program: the units in their order, the title, the main window
// and the About box, then the message loop.
#include "AppPaths.h"
#include "DocModel.h"
#include "DosPath.h"
#include "F_about.h"
#include "F_main.h"
#include "Forms.h"
#include "ImageDll.h"
#include "ViewerBase.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // The arguments as left after Qt took its own options.
    SetCommandLine(argc, argv);
    InitApplicationStyle();
    InitPathsUnit();
    InitImageDll();
    InitDocModel();
    InitViewerBase();
    Application->SetTitle(browser::BrowserTitle);
    auto* frmMain = Application->CreateForm<browser::TfrmMain>();
    frmMain->frmAbout = Application->CreateForm<TfrmAbout>();
    return Application->Run();
}
