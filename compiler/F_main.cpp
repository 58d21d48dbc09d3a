#include "F_main.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "AppPaths.h"
#include "F_about.h"
#include "F_comopt.h"
#include "FormData.h"
#include "ImageDll.h"
#include "MainRoutines.h"
#include "QtString.h"
#include "Settings.h"
#include "SharedResources.h"
#include "TestHook.h"
#include "ViewerHook.h"

korvanix::TfrmMain* frmMain = nullptr;

namespace korvanix {

namespace {

constexpr int ToolButtonWidth = 47;
constexpr int ToolButtonHeight = 40;

void SetFormFont(TFont& font)
{
    font.SetName("MS Sans Serif");
    font.SetHeight(-11);
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : TForm(parent), dlgOpen(this), dlgPrint(this), dlgFind(this)
{
    if (!frmMain)
        frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    SetCaption("QRV korvanix");
    setWindowFlags(Qt::Window);
    resize(595, 421);
    HelpContext = 1;
    TFont formFont;
    SetFormFont(formFont);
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
    connect(mnuMRU, &QMenu::triggered, this, SafeHandler([this](QAction* item) { ControlClick(item); }));

    // ---- Top bar ----
    pnlTop = new TPanel(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->resize(595, 48);
    pnlTop->SetBevelInner(bvRaised);
    pnlTop->SetBevelOuter(bvLowered);
    SetAlign(pnlTop, alTop);

    pnlHandle = new TPanel(pnlTop);
    pnlHandle->setObjectName(QStringLiteral("pnlHandle"));
    pnlHandle->resize(8, 44);
    pnlHandle->SetBevelInner(bvRaised);
    pnlHandle->SetBevelOuter(bvRaised);
    SetAlign(pnlHandle, alLeft);

    pnlButtons = new TPanel(pnlTop);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->resize(6 * ToolButtonWidth + 4, 44);
    pnlButtons->SetBevelOuter(bvNone);
    SetAlign(pnlButtons, alLeft);
    btnBack = NewToolButton(pnlButtons, "btnBack", "Back", "back", 2);
    btnForward = NewToolButton(pnlButtons, "btnForward", "Forward", "forward", 2 + ToolButtonWidth);
    btnRefresh = NewToolButton(pnlButtons, "btnRefresh", "Refresh", "refresh", 2 + 2 * ToolButtonWidth);
    btnHome = NewToolButton(pnlButtons, "btnHome", "Home", "home", 2 + 3 * ToolButtonWidth);
    btnPrint = NewToolButton(pnlButtons, "btnPrint", "Print", "print", 2 + 4 * ToolButtonWidth);
    btnFont = NewToolButton(pnlButtons, "btnFont", "Font", "font", 2 + 5 * ToolButtonWidth);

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
    btnShowImages->setGeometry(4 + ToolButtonWidth, 11, 24, 22);
    btnShowImages->SetHint("Show Images");
    btnShowImages->hide();

    imgLogo = NewLogo(pnlTop);

    Bevel2 = new TBevel(pnlTop);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->SetShape(bsLeftLine);
    Bevel2->resize(4, 44);
    SetAlign(Bevel2, alRight);

    // ---- The page ----
    lblSpacerTop = new TLabel(this);
    lblSpacerTop->setObjectName(QStringLiteral("lblSpacerTop"));
    lblSpacerTop->SetAutoSize(false);
    lblSpacerTop->resize(595, 2);
    SetAlign(lblSpacerTop, alTop);

    lblHint = new TLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->SetAutoSize(false);
    lblHint->resize(595, 15);
    SetAlign(lblHint, alBottom);

    pnlHTML = NewPagePanel(this);
    HTML = NewPageViewer(pnlHTML);
    HTML->SetNoSelect(false);
    HTML->OnHotSpotCovered = [this](TPageViewer& sender, const std::string& src) {
        HTMLHotSpotCovered(&sender, src);
    };
    HTML->OnHotSpotClick = [this](TPageViewer& sender, const std::string& src, bool& handled) {
        HTMLHotSpotClick(&sender, src, handled);
    };
    HTML->OnHistoryChange = [this](TPageViewer& sender) { ControlChange(&sender); };
    RegisterViewerHook(*HTML);

    // ---- Dialogs and stored components ----
    dlgOpen.DefaultExt = "htm";
    dlgOpen.Filter = "HTML|*.htm;*.html";
    dlgFind.Options = frDown | frHideWholeWord | frHideUpDown | frDisableUpDown | frDisableWholeWord;
    dlgFind.OnFind = [this](TFindDialog&) { ControlClick(nullptr); };
    Components = std::make_unique<TfrmMainComponents>();
    cfDLL = new TCompFileInMem(Components.get());
    cfDLL->SetName("cfDLL");
    cfBrowser = new TCompFileInMem(Components.get());
    cfBrowser->SetName("cfBrowser");

    AlignControlsBelow(MainMenu1);
    RealignControls();
    DoCreate();
}

TfrmMain::~TfrmMain()
{
    DoDestroy();
    if (Application)
        Application->OnHelp = nullptr;
    if (frmMain == this)
        frmMain = nullptr;
}

TqrvWebBtn* TfrmMain::NewToolButton(QWidget* parent, const char* name, const char* caption, const char* glyph,
                                    int x)
{
    auto* button = new TqrvWebBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, 2, ToolButtonWidth, ToolButtonHeight);
    SetFormFont(button->Font());
    button->SetCaption(caption);
    button->SetLayout(blGlyphTop);
    button->SetNumGlyphs(2);
    LoadSharedBitmap(button->Glyph(), glyph);
    button->SetEnabled(false);
    connect(button, &QAbstractButton::clicked, this, SafeHandler([this, button] { ControlClick(button); }));
    return button;
}

void TfrmMain::ReadStoredData()
{
    const TStoredData stored = frmMainStoredData();
    TMemoryStream stream;
    stream.Write(stored.Data, static_cast<int32_t>(stored.Size));
    stream.SetPosition(0);
    TReader reader(stream);
    reader.ReadRootComponent(*Components);
}

// ---- Creation and closing ------------------------------------------------------

void TfrmMain::FormCreate()
{
    ReadStoredData();
    Application->OnHelp = [this](uint16_t command, intptr_t helpData, bool& callHelp) {
        return ShowHelp(command, helpData, callHelp);
    };
    Application->SetHintPause(300);
    UpdateToolButtons();
    RebuildRecentMenu(mnuMRU);
    if (IsWin31)
        ApplyWin31Look();
    LoadImageLibrary();
    // Last, so that the read-me page's pictures are read by the library.
    if (!Installed)
        OfferProgramGroup();
}

void TfrmMain::ApplyWin31Look()
{
    pnlTop->SetBevelInner(bvNone);
    pnlTop->SetBevelOuter(bvRaised);
    pnlTop->resize(pnlTop->width(), pnlTop->height() - 2);
    lblSpacerTop->hide();
    pnlHTML->SetBevelInner(bvNone);
    RealignControls();
}

void TfrmMain::LoadImageLibrary()
{
    DllPath.clear();
    // Only the run whose file went into place deletes it at the end.
    DllPath = PlaceAndLoadImageDll(WindowsDir + "PIXLOADR.DLL", [this](TStream& out) {
        TCompressor compressor;
        cfDLL->MemStream().SetPosition(0);
        compressor.ExpandSingleStream(out, cfDLL->MemStream());
    });
}

void TfrmMain::FormClose(TCloseAction& /*Action*/)
{
    FreeImageDll();
    if (!DllPath.empty())
        DeleteFile(DllPath);
    DllPath.clear();
}

// ---- Commands --------------------------------------------------------------------

void TfrmMain::ControlClick(QObject* Sender)
{
    if (Sender == nullptr) {
        // The find dialog's Find Next.
        const std::string text = dlgFind.FindText;
        if (!HTML->Find(text, (dlgFind.Options & frMatchCase) != 0))
            MessageDlg("'" + text + "'" + " not found", mtInformation, {mbOK}, 0);
    } else if (Sender == btnBack) {
        HTML->SetHistoryCurrent(static_cast<int16_t>(HTML->GetHistoryCurrent() + 1));
    } else if (Sender == btnForward) {
        HTML->SetHistoryCurrent(static_cast<int16_t>(HTML->GetHistoryCurrent() - 1));
    } else if (Sender == btnHome) {
        OpenHomePage(HomePage);
    } else if (Sender == btnRefresh) {
        const int32_t pos = HTML->GetViewPosition();
        HTML->Clear();
        HTML->repaint();
        HTML->Reload();
        HTML->SetViewPosition(pos);
    } else if (Sender == btnPrint || Sender == mnuPrint) {
        PrintDocument(*HTML, dlgPrint);
    } else if (Sender == btnFont) {
        NextFontSize(*HTML);
    } else if (Sender == btnCompile) {
        if (frmCompOpts)
            frmCompOpts->RunCompileOptions();
    } else if (Sender == btnShowImages || Sender == mnuShowImages) {
        ToggleShowImages(*HTML, *mnuShowImages);
    } else if (Sender == mnuOpen) {
        if (dlgOpen.Execute())
            OpenHomePage(dlgOpen.FileName);
    } else if (Sender == mnuExit) {
        Close();
    } else if (Sender == mnuFind) {
        dlgFind.Execute();
    } else if (Sender == mnuHelp) {
        bool callHelp = true;
        ShowHelp(0, 0, callHelp);
    } else if (Sender == mnuAbout) {
        if (frmAbout)
            frmAbout->ShowModal();
    } else if (auto* item = qobject_cast<QAction*>(Sender); item && MenuItemTag(item) == RecentPageTag) {
        // The page the item keeps: its caption has "&" doubled.
        OpenHomePage(RecentPageOf(item));
    }
}

void TfrmMain::OpenHomePage(const std::string& Name)
{
    if (HTML->GetProcessing())
        return;
    // Folder and file are known to be there before anything changes.
    const std::string folder = ExtractFileDir(Name);
    if (!folder.empty() && !DirectoryExists(folder))
        ChDir(folder);
    std::string file = Name;
    if (const auto hash = file.find('#'); hash != std::string::npos)
        file.erase(hash);
    if (!FileExists(file))
        throw EInOutError("Can't locate file: " + Name);

    if (!folder.empty())
        ChDir(folder);
    HomePage = Name;
    HTML->EmptyHistory();
    HTML->OpenHtmlFile(HomePage);
    // The page shown is entry 0 also when it was shown before the open.
    if (HTML->HistoryFiles->Count() == 0 && !HTML->CurrentFile.empty())
        HTML->PushHistory(std::string(), std::string(), 0, HTML->PageKind);
    UpdateToolButtons();
    // The recent list keeps full paths, whatever the working folder later.
    AddRecentPage(mnuMRU, ExpandFileName(Name));
}

void TfrmMain::UpdateToolButtons()
{
    const int n = HTML->HistoryFiles->Count();
    const int p = HTML->GetHistoryCurrent() + 1;
    btnBack->SetEnabled(n >= 2 && p != n);
    btnForward->SetEnabled(p > 1);
    const bool page = !HTML->CurrentFile.empty();
    for (TqrvWebBtn* b : {btnHome, btnRefresh, btnFont, btnPrint, btnCompile, btnShowImages})
        b->SetEnabled(page);
    HTML->SetViewImages(mnuShowImages->Checked());
}

void TfrmMain::ControlChange(QObject* Sender)
{
    if (Sender != HTML)
        return;
    const std::string caption = "QRV korvanix - " + HTML->PageTitle;
    SetCaption(caption);
    Application->SetTitle(caption);
    UpdateToolButtons();
}

void TfrmMain::HTMLHotSpotClick(QObject* Sender, const std::string& SRC, bool& Handled)
{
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

bool TfrmMain::ShowHelp(uint16_t /*Command*/, intptr_t /*Data*/, bool& CallHelp)
{
    RunCommand("KVX_HELP.EXE", SW_SHOWNORMAL);
    CallHelp = false;
    return false;
}

} // namespace korvanix
