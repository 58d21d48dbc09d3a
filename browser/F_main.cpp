// The main window as designed, its start-up sequence and the key preview.
#include "F_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "AppPaths.h"
#include "C_html.h"
#include "C_webbtn.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "MainRoutines.h"
#include "Menus.h"
#include "SharedResources.h"
#include "StdCtrls.h"
#include "WinApi.h"

namespace browser {

namespace {

// Six buttons of this width fill pnlButtons: BuildForm starts at 2 and steps by 47, so the last
// ends at 237 + 47 = 284 of the panel's 288. The left edges there are plain numbers and must be
// changed together with this width.
constexpr int ButtonWidth = 47;
constexpr int ButtonHeight = 40;
constexpr int TopPanelHeight = 48;

} // namespace

// The controls, dialogs and archive object are built before DoCreate, because FormCreate works on
// them at once.
TfrmMain::TfrmMain(std::string programFile, QWidget* parent)
    : TForm(parent), FProgramFile(std::move(programFile))
{
    BuildForm();
    DoCreate();
}

TfrmMain::~TfrmMain()
{
    // BuildForm put this filter on the whole application, so it comes off first; otherwise events
    // would still reach the form during its clean-up.
    qApp->removeEventFilter(this);
    DoDestroy();
}

// Needs pnlButtons to exist, as it becomes the parent. The click handler passes the button's own
// address to ControlClick, which takes its sender as a bare pointer.
TqrvWebBtn* TfrmMain::MakeButton(const char* name, const char* caption, const char* glyph, int left)
{
    auto* button = new TqrvWebBtn(pnlButtons);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    LoadSharedBitmap(button->Glyph(), glyph);
    button->SetNumGlyphs(2);
    button->SetLayout(blGlyphTop);
    button->SetSpacing(0);
    button->setGeometry(left, 2, ButtonWidth, ButtonHeight);
    connect(button, &QAbstractButton::clicked, this, SafeHandler([this, button] { ControlClick(button); }));
    return button;
}

void TfrmMain::BuildForm()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    SetCaption(BrowserTitle);
    setGeometry(207, 137, 566, 389);
    // The geometry above is the size for the restored window; the form itself starts maximized.
    setWindowState(Qt::WindowMaximized);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    pnlTop = new TPanel(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->SetBevelOuter(bvLowered);
    pnlTop->SetBevelInner(bvRaised);
    // The width is passed back unchanged, so that only the height is set here.
    pnlTop->resize(pnlTop->width(), TopPanelHeight);
    SetAlign(pnlTop, alTop);

    pnlHandle = new TPanel(pnlTop);
    pnlHandle->setObjectName(QStringLiteral("pnlHandle"));
    pnlHandle->SetBevelOuter(bvNone);
    pnlHandle->SetBorderWidth(2);
    pnlHandle->resize(11, pnlHandle->height());
    SetAlign(pnlHandle, alLeft);
    Bevel1 = new TBevel(pnlHandle);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->SetStyle(bsRaised);
    Bevel1->setGeometry(2, 2, 3, 40);
    Bevel2 = new TBevel(pnlHandle);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->SetStyle(bsRaised);
    Bevel2->setGeometry(6, 2, 3, 40);

    pnlButtons = new TPanel(pnlTop);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetBevelOuter(bvNone);
    pnlButtons->resize(288, pnlButtons->height());
    SetAlign(pnlButtons, alLeft);
    btnBack = MakeButton("btnBack", "Back", "back", 2);
    btnForward = MakeButton("btnForward", "Forward", "forward", 49);
    btnRefresh = MakeButton("btnRefresh", "Refresh", "refresh", 96);
    btnHome = MakeButton("btnHome", "Home", "home", 143);
    btnPrint = MakeButton("btnPrint", "Print", "print", 190);
    btnFont = MakeButton("btnFont", "Font", "font", 237);
    btnBack->SetEnabled(false);
    btnForward->SetEnabled(false);

    imgLogo = NewLogo(pnlTop);
    imgLogo->SetCenter(true);
    bvLogo = new TBevel(pnlTop);
    bvLogo->setObjectName(QStringLiteral("bvLogo"));
    bvLogo->SetShape(bsLeftLine);
    bvLogo->resize(2, 44);
    SetAlign(bvLogo, alRight);

    lblSpacerTop = new TLabel(this);
    lblSpacerTop->setObjectName(QStringLiteral("lblSpacerTop"));
    lblSpacerTop->SetAutoSize(false);
    lblSpacerTop->SetCaption("");
    lblSpacerTop->resize(lblSpacerTop->width(), 2);
    SetAlign(lblSpacerTop, alTop);

    pnlHTML = NewPagePanel(this);
    HTML = NewPageViewer(pnlHTML);
    HTML->SetNoSelect(true);
    HTML->OnHotSpotClick = [this](TPageViewer& sender, const std::string& src, bool& handled) {
        HandleSpotClick(sender, src, handled);
    };
    HTML->SetOnBitmapRequest([this](TPageViewer& sender, const std::string& src, TBitmap*& bitmap,
                                    TColor& color) { HTMLBitmapRequest(sender, src, bitmap, color); });
    // An image is cached under the entry it comes from.
    HTML->SetOnBitmapKey([this](TPageViewer&, const std::string& src) { return ResolveName(src); });
    HTML->OnHistoryChange = [this](TPageViewer& sender) { ControlChange(sender); };

    BuildMenu();

    dlgPrint = std::make_unique<TPrintDialog>(this);
    dlgFind = std::make_unique<TFindDialog>(this);
    // The search runs downwards only, so the direction and whole-word choices are both hidden and
    // disabled.
    dlgFind->Options = frDown | frHideWholeWord | frHideUpDown | frDisableWholeWord | frDisableUpDown;
    dlgFind->OnFind = [this](TFindDialog& dialog) { ControlClick(&dialog); };

    arc = std::make_unique<TCompressor>();
    arc->Key = 0;
    arc->MakeDirectories = false;
    arc->ExceptionOnFileError = false;
    arc->CheckSpaceBeforeExpand = false;

    // Must be registered before DoCreate runs, since FormCreate posts this message.
    SetMessageHandler(WM_OPENSITE, [this](TMessage& message) { WMOpenSite(message); });
    HTML->setFocus();
    // An application-wide filter sees the events of every object, which is why eventFilter has to
    // narrow them down to this window.
    qApp->installEventFilter(this);
    // Has to follow BuildMenu, which creates mnuMain.
    AlignControlsBelow(mnuMain);
    RealignControls();
}

void TfrmMain::BuildMenu()
{
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    // Keeps the bar inside the window on every platform, where the other controls are aligned
    // below it.
    mnuMain->setNativeMenuBar(false);
    // Wires the item to ControlClick and hands it back, so that making, wiring and storing an item
    // fit in one expression.
    const auto command = [this](TMenuItem* item) {
        item->OnClick = [this](TMenuItem& sender) { ControlClick(&sender); };
        return item;
    };
    File1 = NewMenu(mnuMain, "File1", "&File");
    mnuPrint = command(NewMenuItem(File1, this, "mnuPrint", "&Print..."));
    NewMenuSeparator(File1, "N1");
    mnuExit = command(NewMenuItem(File1, this, "mnuExit", "E&xit"));
    mnuEdit = NewMenu(mnuMain, "mnuEdit", "&Edit");
    mnuShowImages = command(NewMenuItem(mnuEdit, this, "mnuShowImages", "Show &Images"));
    mnuShowImages->SetChecked(true);
    NewMenuSeparator(mnuEdit, "N2");
    mnuFind = command(NewMenuItem(mnuEdit, this, "mnuFind", "&Find Text"));
    // This command sits directly on the bar instead of in a menu, so it is made by hand and added
    // as an action.
    mnuAbout = new TMenuItem(this);
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    mnuAbout->SetCaption("&About");
    command(mnuAbout);
    mnuMain->addAction(mnuAbout);
}

// The /proc link leads to the running executable whatever the working folder or the name it was
// started by.
std::string TfrmMain::ProgramHostPath() const
{
    return FProgramFile.empty() ? std::string("/proc/self/exe") : FProgramFile;
}

std::string TfrmMain::ProgramDisplayName() const
{
    return FProgramFile.empty() ? ParamStr(0) : HostToDosPath(FProgramFile);
}

// Runs inside the constructor, so the site is not opened here but by a message posted as the last
// step.
void TfrmMain::FormCreate()
{
    UpdateButtons();
    if (IsWin31) {
        pnlTop->SetBevelInner(bvNone);
        pnlTop->SetBevelOuter(bvRaised);
        // One pixel less for each edge of the dropped inner bevel: 48 - 2 = 46.
        pnlTop->resize(pnlTop->width(), TopPanelHeight - 2);
        lblSpacerTop->hide();
        pnlHTML->SetBevelInner(bvNone);
    }
    // Pending events are handled before the post below, so this call cannot pick up WM_OPENSITE
    // while the set-up is still unfinished.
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
    // The type test makes the cast to QWidget valid. Comparing window() leaves out dialogs, which
    // are windows of their own, so Escape released in one does not close the form.
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key sends repeated releases; only the real one counts.
        if (!key->isAutoRepeat() && key->key() == Qt::Key_Escape) {
            uint16_t code = 27;
            Guard([&] { FormKeyUp(code, 0); });
            // FormKeyUp reports a used key by setting it to 0. Returning true then stops the
            // event, so it is not passed on to the control or its parents, where this filter would
            // see it again.
            return code == 0;
        }
    }
    return TForm::eventFilter(watched, event);
}

void TfrmMain::FormKeyUp(uint16_t& key, TShiftState)
{
    if (key == 27) {
        // Cleared before Close, so the key already counts as used if closing raises.
        key = 0;
        Close();
    }
}

} // namespace browser
