/*
 * Builds the main window around an HTML viewer and carries out its commands: opening and
 * refreshing home pages, starting the compile options, showing help and running program links. The
 * constructor creates the controls and connects them; FormCreate then reads the stored components
 * and has the image library unpacked from them, so that order matters. ProgramCommand recognises a
 * command by the control that sent it, whether button or menu item. HomePage holds the last page
 * opened through OpenHomePage, which is where the Home button returns. FormClose gives up the
 * image library that FormCreate loaded.
 */
#include "F_main.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "AppPaths.h"
#include "F_comopt.h"
#include "FormData.h"
#include "ImageDll.h"
#include "MainRoutines.h"
#include "QtString.h"
#include "Settings.h"
#include "TestHook.h"
#include "ViewerHook.h"

// Null before the first main window exists and after it is destroyed, so other units must test it,
// as the messages window does for its print dialog.
korvanix::TfrmMain* frmMain = nullptr;

namespace korvanix {

TfrmMain::TfrmMain(QWidget* parent) : TMainFrame(TMainFrameDesign(), parent), dlgOpen(this)
{
    // The first window takes the global pointer and a further one leaves it alone; the destructor
    // likewise clears it only if it points to itself.
    if (!frmMain)
        frmMain = this;
    // Keeps this a window of its own even when a parent is given; Qt would otherwise place it
    // inside the parent.
    setWindowFlags(Qt::Window);
    resize(595, 421);
    HelpContext = 1;
    TFont formFont;
    SetFrameFont(formFont);
    setFont(ToQFont(formFont.Desc()));

    // ---- Menu ----
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = NewMenu(MainMenu1, "File1", "File");
    mnuOpen = NewMenuItem(file, this, "mnuOpen", "Open Home Page...");
    mnuMRU = NewSubMenu(file, "mnuMRU", "Home Pages");
    NewMenuSeparator(file, "N1");
    mnuPrint = NewMenuItem(file, this, "mnuPrint", "Print...");
    NewMenuSeparator(file, "N2");
    mnuExit = NewMenuItem(file, this, "mnuExit", "Exit");
    QMenu* edit = NewMenu(MainMenu1, "Edit1", "Edit");
    mnuShowImages = NewMenuItem(edit, this, "mnuShowImages", "Show Images");
    mnuShowImages->SetChecked(true);
    NewMenuSeparator(edit, "N3");
    mnuFind = NewMenuItem(edit, this, "mnuFind", "Find Text");
    QMenu* help = NewMenu(MainMenu1, "Help1", "Help");
    mnuHelp = NewMenuItem(help, this, "mnuHelp", "Help");
    NewMenuSeparator(help, "N4");
    mnuAbout = NewMenuItem(help, this, "mnuAbout", "About korvanix");
    for (TMenuItem* item : {mnuOpen, mnuPrint, mnuExit, mnuShowImages, mnuFind, mnuHelp, mnuAbout})
        item->OnClick = [this](TMenuItem& sender) { ControlClick(&sender); };
    // The recent pages' items come and go: the menu's own signal serves them.
    // An item keeps its page; its caption has "&" doubled.
    connect(mnuMRU, &QMenu::triggered, this, SafeHandler([this](QAction* item) {
                // The signal reports any item of the menu, so the tag lets only recent pages
                // through.
                if (MenuItemTag(item) == RecentPageTag)
                    OpenHomePage(RecentPageOf(item));
            }));

    // ---- Top bar ----
    BuildTopBar();

    Bevel1 = new TBevel(pnlTop);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->SetShape(bsLeftLine);
    Bevel1->resize(2, 44);
    SetAlign(Bevel1, alLeft);

    pnlOptions = new TPanel(pnlTop);
    pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
    pnlOptions->resize(ToolButtonWidth + 30, 44);
    pnlOptions->SetBevelOuter(bvNone);
    SetAlign(pnlOptions, alLeft);
    btnCompile = NewToolButton(pnlOptions, "btnCompile", "Compile..", "compile", 2);
    btnShowImages = NewToolButton(pnlOptions, "btnShowImages", "", "showimages", 4 + ToolButtonWidth);
    // The button ends at 4 + ToolButtonWidth + 24, which leaves 2 pixels of the panel's
    // ToolButtonWidth + 30. Vertically, 11 above, 22 high and 11 below fill the 44.
    btnShowImages->setGeometry(4 + ToolButtonWidth, 11, 24, 22);
    btnShowImages->SetHint("Show Images");
    btnShowImages->hide();

    BuildLogo();

    // ---- The page ----
    BuildSpacer();

    lblHint = new TLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->SetAutoSize(false);
    lblHint->resize(595, 15);
    SetAlign(lblHint, alBottom);

    BuildPage();
    HTML->SetNoSelect(false);
    HTML->OnHotSpotCovered = [this](TPageViewer& sender, const std::string& src) {
        HTMLHotSpotCovered(&sender, src);
    };
    HTML->OnHotSpotClick = [this](TPageViewer& sender, const std::string& src, bool& handled) {
        HTMLHotSpotClick(&sender, src, handled);
    };
    RegisterViewerHook(*HTML);

    // ---- Dialogs and stored components ----
    dlgOpen.DefaultExt = "htm";
    dlgOpen.Filter = "HTML|*.htm;*.html";
    // Components and the two packed files must exist, with their names set, before DoCreate,
    // because FormCreate reads the stored data into them.
    Components = std::make_unique<TfrmMainComponents>();
    cfDLL = new TCompFileInMem(Components.get());
    cfDLL->SetName("cfDLL");
    cfBrowser = new TCompFileInMem(Components.get());
    cfBrowser->SetName("cfBrowser");

    AlignControlsBelow(MainMenu1);
    RealignControls();
    // Stays last: FormCreate uses the menu, the buttons, the viewer and Components.
    DoCreate();
}

TfrmMain::~TfrmMain()
{
    DoDestroy();
    // The help handler captures this window and would be left with a dangling pointer. Application
    // itself may already be gone.
    if (Application)
        Application->OnHelp = nullptr;
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::ReadStoredData()
{
    const TStoredData stored = frmMainStoredData();
    TMemoryStream stream;
    stream.Write(stored.Data, static_cast<int32_t>(stored.Size));
    // Writing leaves the position at the end; without going back the reader would find nothing.
    stream.SetPosition(0);
    TReader reader(stream);
    reader.ReadRootComponent(*Components);
}

// ---- Creation and closing ------------------------------------------------------

void TfrmMain::FormCreate()
{
    // Comes first, since LoadImageLibrary unpacks the library from cfDLL, which is filled here.
    ReadStoredData();
    Application->OnHelp = [this](uint16_t command, intptr_t helpData, bool& callHelp) {
        return ShowHelp(command, helpData, callHelp);
    };
    Application->SetHintPause(300);
    UpdateButtons();
    RebuildRecentMenu(mnuMRU);
    if (IsWin31) {
        ApplyWin31Look();
        RealignControls();
    }
    LoadImageLibrary();
    // Last, so that the read-me page's pictures are read by the library.
    if (!Installed)
        OfferProgramGroup();
}

void TfrmMain::LoadImageLibrary()
{
    // Only the run whose file went into place deletes it at the end.
    DllPath = PlaceAndLoadImageDll(WindowsDir + "PIXLOADR.DLL", [this](TStream& out) {
        TCompressor compressor;
        // The packed library begins at the start of the stream, so unpacking must not depend on
        // where an earlier use left the position.
        cfDLL->MemStream().SetPosition(0);
        compressor.ExpandSingleStream(out, cfDLL->MemStream());
    });
}

void TfrmMain::FormClose(TCloseAction& /*Action*/)
{
    // The library is freed before its file is deleted, as Windows refuses to delete a loaded one.
    FreeImageDll();
    if (!DllPath.empty())
        DeleteFile(DllPath);
    // Cleared so that a second close does not delete a file of that name again.
    DllPath.clear();
}

// ---- Commands --------------------------------------------------------------------

void TfrmMain::MoveInHistory(THistoryDirection direction)
{
    HTML->SetHistoryCurrent(HistoryIndexAfter(*HTML, direction));
}

void TfrmMain::ProgramCommand(const void* sender)
{
    if (sender == btnHome) {
        OpenHomePage(HomePage);
    } else if (sender == btnRefresh) {
        // The view position is saved before Clear and set again after Reload, so a refresh keeps
        // the reader's place. The repaint in between shows the emptied page at once instead of the
        // old one.
        const int32_t pos = HTML->GetViewPosition();
        HTML->Clear();
        HTML->repaint();
        HTML->Reload();
        HTML->SetViewPosition(pos);
    } else if (sender == btnCompile) {
        if (frmCompOpts)
            frmCompOpts->RunCompileOptions();
    } else if (sender == btnShowImages) {
        ToggleShowImages(*HTML, *mnuShowImages);
    } else if (sender == mnuOpen) {
        if (dlgOpen.Execute())
            OpenHomePage(dlgOpen.FileName);
    } else if (sender == mnuHelp) {
        // ShowHelp needs a variable for its answer; nobody reads it here.
        bool callHelp = true;
        ShowHelp(0, 0, callHelp);
    }
}

void TfrmMain::OpenHomePage(const std::string& Name)
{
    // A request made while the viewer is still processing a page is dropped, not queued.
    if (HTML->GetProcessing())
        return;
    // Folder and file are known to be there before anything changes.
    const std::string folder = ExtractFileDir(Name);
    // For a missing folder ChDir is called for the error it raises; an existing folder is not
    // entered yet, so a failed file check below leaves the working folder alone.
    if (!folder.empty() && !DirectoryExists(folder))
        ChDir(folder);
    // Only the part before "#" is a file name: "C:\SITE\INDEX.HTM#TOP" is looked up as
    // "C:\SITE\INDEX.HTM", while HomePage keeps the full text so that the page opens at its
    // anchor.
    std::string file = Name;
    if (const auto hash = file.find('#'); hash != std::string::npos)
        file.erase(hash);
    if (!FileExists(file))
        throw EInOutError("Can't locate file: " + Name);

    if (!folder.empty())
        ChDir(folder);
    HomePage = Name;
    // Emptied before the open, so that Back cannot lead to pages of the previous site.
    HTML->EmptyHistory();
    HTML->OpenHtmlFile(HomePage);
    // The page shown is entry 0 also when it was shown before the open.
    if (HTML->HistoryFiles->Count() == 0 && !HTML->CurrentFile.empty())
        HTML->PushHistory(std::string(), std::string(), 0, HTML->PageKind);
    UpdateButtons();
    // The recent list keeps full paths, whatever the working folder later.
    AddRecentPage(mnuMRU, ExpandFileName(Name));
}

void TfrmMain::UpdateButtons()
{
    // The base goes first, so for the buttons listed below the rule here has the last word:
    // without a current file they are disabled.
    TMainFrame::UpdateButtons();
    const bool page = !HTML->CurrentFile.empty();
    for (TqrvWebBtn* b : {btnHome, btnRefresh, btnFont, btnPrint, btnCompile, btnShowImages})
        b->SetEnabled(page);
}

void TfrmMain::HTMLHotSpotClick(QObject* Sender, const std::string& SRC, bool& Handled)
{
    // Links to site files are left to the viewer, with Handled as it came.
    if (Sender != HTML || IsSiteFileType(SRC))
        return;
    // The link runs as written: parameters and names keep their case.
    if (Pos(".EXE", UpperCase(SRC)) > 0) {
        RunCommand(SRC, SW_SHOWNORMAL);
        Handled = true;
    }
}

void TfrmMain::HTMLHotSpotCovered(QObject* Sender, const std::string& SRC)
{
    if (Sender == HTML)
        lblHint->SetCaption(SRC);
}

// Help is a separate program, so the command and its data go unused. CallHelp becomes false to
// tell the caller that no further help is to be opened.
bool TfrmMain::ShowHelp(uint16_t /*Command*/, intptr_t /*Data*/, bool& CallHelp)
{
    RunCommand("KVX_HELP.EXE", SW_SHOWNORMAL);
    CallHelp = false;
    return false;
}

} // namespace korvanix
