// Start-up of the main window: the configuration record from the program's
// own file, the window and button options, and the image library.
#include "F_main.h"

#include <QMenu>
#include <QMenuBar>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A file being written under a name of its own: removed unless Keep.
struct TNewFile {
    std::string Path;
    int Handle = -1;
    bool Keep = false;
    ~TNewFile()
    {
        if (Handle >= 0)
            ::close(Handle);
        if (!Keep && !Path.empty())
            ::unlink(Path.c_str());
    }
};

std::string ErrnoText(int err)
{
    return std::strerror(err);
}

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

bool WriteNewFileNoReplace(const std::string& folder, const std::string& name,
                           const std::function<void(TStream&)>& write)
{
    const std::string target = folder + "/" + name;
    TNewFile file;
    std::string pattern = target + ".XXXXXX";
    file.Handle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (file.Handle < 0)
        throw EFCreateError(target + " (" + ErrnoText(errno) + ")");
    file.Path = pattern;
    ::fchmod(file.Handle, 0644);
    {
        THandleStream out(file.Handle);
        write(out);
    }
    if (::close(file.Handle) != 0) {
        file.Handle = -1;
        throw EWriteError("Cannot write " + target + " (" + ErrnoText(errno) + ")");
    }
    file.Handle = -1;

    // The complete file appears under its name at once, and never over one
    // that another program put there meanwhile.
    if (::link(file.Path.c_str(), target.c_str()) == 0)
        return true;
    int err = errno;
    if (err != EEXIST) {
        // File systems without hard links can still rename without replacing.
        if (::renameat2(AT_FDCWD, file.Path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            file.Keep = true;
            return true;
        }
        err = errno;
    }
    if (err == EEXIST)
        return false;
    throw EFCreateError(target + " (" + ErrnoText(err) + ")");
}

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
    LayoutButtons();
    if (!c.ShowMenus && !c.ShowWindowFrame && pnlTop->isHidden())
        pnlHTML->SetBevelInner(bvNone);
}

void TfrmMain::PlaceButton(TqrvWebBtn* button, int& x)
{
    if (button->isHidden())
        return;
    button->move(x, button->y());
    x += button->width();
}

void TfrmMain::LayoutButtons()
{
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
    DllPath.clear();
    const std::string target = WindowsDir + "PIXLOADR.DLL";
    if (!FileExists(target)) {
        const std::string folder = HostPathOf(WindowsDir);
        if (folder.empty())
            throw EInOutError("Cannot find the Windows folder " + WindowsDir);
        THostFileStream program(ProgramHostPath(), ProgramDisplayName());
        const bool placed = WriteNewFileNoReplace(folder, "PIXLOADR.DLL", [&](TStream& dest) {
            ExpandImageLibrary(program, BrowserConfig.DllInfo, dest, *arc);
        });
        // Only the run whose file went into place deletes it at the end.
        if (placed)
            DllPath = target;
    }
    LoadImageDll();
}

} // namespace browser
