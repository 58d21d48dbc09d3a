// The main window as designed, its start-up sequence and the key preview.
#include "F_main.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "AppPaths.h"
#include "C_html.h"
#include "C_webbtn.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "QtString.h"
#include "WinApi.h"

namespace browser {

namespace {

constexpr int ButtonWidth = 47;
constexpr int ButtonHeight = 40;
constexpr int TopPanelHeight = 48;

} // namespace

TfrmMain::TfrmMain(std::string programFile, QWidget* parent)
    : TForm(parent), FProgramFile(std::move(programFile))
{
    BuildForm();
    DoCreate();
}

TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
    DoDestroy();
}

TqrvWebBtn* TfrmMain::MakeButton(const char* name, const char* caption, int left)
{
    auto* button = new TqrvWebBtn(pnlButtons);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(caption));
    button->setGeometry(left, 2, ButtonWidth, ButtonHeight);
    connect(button, &QAbstractButton::clicked, this, SafeHandler([this, button] { ControlClick(button); }));
    return button;
}

void TfrmMain::BuildForm()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    SetCaption(BrowserTitle);
    setGeometry(207, 137, 566, 389);
    setWindowState(Qt::WindowMaximized);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTop = new TPanel(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->SetBevelOuter(bvLowered);
    pnlTop->SetBevelInner(bvRaised);
    pnlTop->setFixedHeight(TopPanelHeight);
    auto* top = new QHBoxLayout(pnlTop);
    top->setSpacing(0);

    pnlHandle = new TPanel(pnlTop);
    pnlHandle->setObjectName(QStringLiteral("pnlHandle"));
    pnlHandle->SetBevelOuter(bvNone);
    pnlHandle->SetBorderWidth(2);
    pnlHandle->setFixedWidth(11);
    Bevel1 = new TBevel(pnlHandle, bsBox, bsRaised);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(2, 2, 3, 40);
    Bevel2 = new TBevel(pnlHandle, bsBox, bsRaised);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setGeometry(6, 2, 3, 40);
    top->addWidget(pnlHandle);

    pnlButtons = new TPanel(pnlTop);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetBevelOuter(bvNone);
    pnlButtons->setFixedWidth(288);
    btnBack = MakeButton("btnBack", "Back", 2);
    btnForward = MakeButton("btnForward", "Forward", 49);
    btnRefresh = MakeButton("btnRefresh", "Refresh", 96);
    btnHome = MakeButton("btnHome", "Home", 143);
    btnPrint = MakeButton("btnPrint", "Print", 190);
    btnFont = MakeButton("btnFont", "Font", 237);
    btnBack->SetEnabled(false);
    btnForward->SetEnabled(false);
    top->addWidget(pnlButtons);
    top->addStretch(1);

    bvLogo = new TBevel(pnlTop, bsLeftLine, bsLowered);
    bvLogo->setObjectName(QStringLiteral("bvLogo"));
    bvLogo->setFixedSize(2, 44);
    top->addWidget(bvLogo);
    imgLogo = new QLabel(pnlTop);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(44, 44);
    imgLogo->setAlignment(Qt::AlignCenter);
    top->addWidget(imgLogo);
    layout->addWidget(pnlTop);

    lblSpacerTop = new QLabel(this);
    lblSpacerTop->setObjectName(QStringLiteral("lblSpacerTop"));
    lblSpacerTop->setFixedHeight(2);
    layout->addWidget(lblSpacerTop);

    pnlHTML = new TPanel(this);
    pnlHTML->setObjectName(QStringLiteral("pnlHTML"));
    pnlHTML->SetBevelOuter(bvNone);
    pnlHTML->SetBevelInner(bvLowered);
    auto* fill = new QVBoxLayout(pnlHTML);
    fill->setSpacing(0);
    HTML = new TqrvHTML(pnlHTML);
    HTML->setObjectName(QStringLiteral("HTML"));
    HTML->SetHistoryMaxCount(20);
    HTML->SetDefFontName("Times New Roman");
    HTML->SetDefPreFontName("Courier New");
    HTML->SetNoSelect(true);
    HTML->Cursor = crIBeam;
    HTML->OnHotSpotClick = [this](TPageViewer& sender, const std::string& src, bool& handled) {
        HandleSpotClick(sender, src, handled);
    };
    HTML->SetOnBitmapRequest([this](TPageViewer& sender, const std::string& src, TBitmap*& bitmap, TColor& color) {
        HTMLBitmapRequest(sender, src, bitmap, color);
    });
    // An image is cached under the entry it comes from.
    HTML->SetOnBitmapKey([this](TPageViewer&, const std::string& src) { return ResolveName(src); });
    HTML->OnHistoryChange = [this](TPageViewer& sender) { ControlChange(sender); };
    fill->addWidget(HTML);
    layout->addWidget(pnlHTML, 1);

    BuildMenu();
    layout->setMenuBar(mnuMain);

    dlgPrint = std::make_unique<TPrintDialog>(this);
    dlgFind = std::make_unique<TFindDialog>(this);
    dlgFind->Options = frDown | frHideWholeWord | frHideUpDown | frDisableWholeWord | frDisableUpDown;
    dlgFind->OnFind = [this](TFindDialog& dialog) { ControlClick(&dialog); };

    arc = std::make_unique<TCompressor>();
    arc->Key = 0;
    arc->MakeDirectories = false;
    arc->ExceptionOnFileError = false;
    arc->CheckSpaceBeforeExpand = false;

    SetMessageHandler(WM_OPENSITE, [this](TMessage& message) { WMOpenSite(message); });
    HTML->setFocus();
    qApp->installEventFilter(this);
}

void TfrmMain::BuildMenu()
{
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    const auto command = [this](QAction* action, const char* name) {
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, SafeHandler([this, action] { ControlClick(action); }));
        return action;
    };
    File1 = mnuMain->addMenu(QStringLiteral("&File"));
    File1->menuAction()->setObjectName(QStringLiteral("File1"));
    mnuPrint = command(File1->addAction(QStringLiteral("&Print...")), "mnuPrint");
    File1->addSeparator()->setObjectName(QStringLiteral("N1"));
    mnuExit = command(File1->addAction(QStringLiteral("E&xit")), "mnuExit");
    mnuEdit = mnuMain->addMenu(QStringLiteral("&Edit"));
    mnuEdit->menuAction()->setObjectName(QStringLiteral("mnuEdit"));
    mnuShowImages = command(mnuEdit->addAction(QStringLiteral("Show &Images")), "mnuShowImages");
    mnuShowImages->setCheckable(true);
    mnuShowImages->setChecked(true);
    mnuEdit->addSeparator()->setObjectName(QStringLiteral("N2"));
    mnuFind = command(mnuEdit->addAction(QStringLiteral("&Find Text")), "mnuFind");
    mnuAbout = command(mnuMain->addAction(QStringLiteral("&About")), "mnuAbout");
}

std::string TfrmMain::ProgramHostPath() const
{
    return FProgramFile.empty() ? std::string("/proc/self/exe") : FProgramFile;
}

std::string TfrmMain::ProgramDisplayName() const
{
    return FProgramFile.empty() ? ParamStr(0) : HostToDosPath(FProgramFile);
}

void TfrmMain::FormCreate()
{
    UpdateButtons();
    if (IsWin31) {
        pnlTop->SetBevelInner(bvNone);
        pnlTop->SetBevelOuter(bvRaised);
        pnlTop->setFixedHeight(TopPanelHeight - 2);
        lblSpacerTop->hide();
        pnlHTML->SetBevelInner(bvNone);
    }
    Application->ProcessMessages();
    TempBase = GetTempFileName("QRV");
    SetupFromConfig();
    UnpackImageDll();
    PostMessage(this, WM_OPENSITE, 0, 0);
}

void TfrmMain::FormCloseQuery(bool& canClose)
{
    canClose = true;
}

// The form previews the keys of its controls: a key released anywhere in
// the window reaches FormKeyUp first.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && key->key() == Qt::Key_Escape) {
            uint16_t code = 27;
            Guard([&] { FormKeyUp(code, 0); });
            return code == 0;
        }
    }
    return TForm::eventFilter(watched, event);
}

void TfrmMain::FormKeyUp(uint16_t& key, TShiftState)
{
    if (key == 27) {
        key = 0;
        Close();
    }
}

} // namespace browser
