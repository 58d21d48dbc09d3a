// Start-up of the main window: the configuration record from the program's
// own file, the window and button options, and the image library.
#include "F_main.h"

#include <QMenu>
#include <QMenuBar>

#include "AppPaths.h"
#include "C_webbtn.h"
#include "DosPath.h"
#include "ExtCtrls.h"
#include "HostFileStream.h"
#include "ImageDll.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace browser {

namespace {

void FillTestConfig(TBrowserConfig& c)
{
    c = TBrowserConfig();
    c.ArchiveName = "u:\\play\\qzbuild\\test.exe";
    c.ArchiveStart = 509106;
    c.IndexOffset = 1388904;
    c.SiteRoot = "D:\\";
    c.DllInfo.Position = -1;
    c.StartPage = "vkso\\index.htm";
    c.MaximizedWindow = c.ShowMenus = c.ShowWindowFrame = true;
    c.BackButton = c.ForwardButton = c.HomeButton = true;
    c.RefreshButton = c.PrintButton = c.FontButton = true;
}

} // namespace

void TfrmMain::ReadBrowserConfig()
{
    const std::string shown = ProgramDisplayName();
    try {
        auto program = std::make_unique<THostFileStream>(ProgramHostPath(), shown);
        BrowserConfig = ReadSiteConfig(*program, *arc);
        ProgramFile = std::move(program);
    } catch (const std::exception& e) {
        throw Exception(shown + " holds no site: " + e.what());
    }
}

void TfrmMain::SetupFromConfig()
{
    if (ParamStr(1) == "TESTING")
        FillTestConfig(BrowserConfig);
    else
        ReadBrowserConfig();
    const TBrowserConfig& c = BrowserConfig;
    if (!c.MaximizedWindow)
        setWindowState(windowState() & ~Qt::WindowMaximized);
    if (!c.ShowMenus) {
        File1->menuAction()->setVisible(false);
        mnuEdit->menuAction()->setVisible(false);
        mnuAbout->SetVisible(false);
        // A bar without items takes no room.
        mnuMain->hide();
    }
    if (!c.ShowWindowFrame)
        setWindowFlag(Qt::FramelessWindowHint, true);
    btnBack->setVisible(c.BackButton);
    btnForward->setVisible(c.ForwardButton);
    btnHome->setVisible(c.HomeButton);
    btnRefresh->setVisible(c.RefreshButton);
    btnPrint->setVisible(c.PrintButton);
    btnFont->setVisible(c.FontButton);
    // The order matters: PlaceButton skips buttons hidden above, and the bevel test below reads
    // the pnlTop state that LayoutButtons sets.
    LayoutButtons();
    if (!c.ShowMenus && !c.ShowWindowFrame && pnlTop->isHidden())
        pnlHTML->SetBevelInner(bvNone);
}

// x is the next free left edge and moves on only for a button that is shown. isHidden is used
// because isVisible would be false for each button until the window itself is shown.
void TfrmMain::PlaceButton(TqrvWebBtn* button, int& x)
{
    if (button->isHidden())
        return;
    button->move(x, button->y());
    x += button->width();
}

void TfrmMain::LayoutButtons()
{
    // With two shown buttons 40 wide, they land at 2 and 42 and x ends at 82. An x still at 2
    // means that no button took room, so the bar is hidden.
    int x = 2;
    for (TqrvWebBtn* button : {btnBack, btnForward, btnRefresh, btnHome, btnPrint, btnFont})
        PlaceButton(button, x);
    if (x == 2) {
        pnlTop->hide();
        lblSpacerTop->hide();
    }
}

void TfrmMain::UnpackImageDll()
{
    if (HostPathOf(WindowsDir).empty())
        throw EInOutError("Cannot find the Windows folder " + WindowsDir);
    // Only the run whose file went into place deletes it at the end.
    DllPath = PlaceAndLoadImageDll(WindowsDir + "PIXLOADR.DLL", [&](TStream& dest) {
        // The file the record came from (none with the test configuration).
        if (ProgramFile) {
            ExpandImageLibrary(*ProgramFile, BrowserConfig.DllInfo, dest, *arc);
            return;
        }
        THostFileStream program(ProgramHostPath(), ProgramDisplayName());
        ExpandImageLibrary(program, BrowserConfig.DllInfo, dest, *arc);
    });
}

} // namespace browser
