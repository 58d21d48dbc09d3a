// The main window as designed, its start-up sequence and the key preview.
#include "F_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "AppPaths.h"
#include "C_html.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "WinApi.h"

namespace browser {

namespace {

TMainFrameDesign BrowserFrameDesign()
{
    TMainFrameDesign design;
    design.Title = BrowserTitle;
    design.HandleGrips = true;
    design.ButtonsWidth = 288;
    design.FormFontOnButtons = false;
    design.ButtonSpacing = 0;
    design.ButtonsStartDisabled = false;
    design.LogoBevelName = "bvLogo";
    design.LogoBevelWidth = 2;
    design.CenterLogo = true;
    return design;
}

} // namespace

TfrmMain::TfrmMain(std::string programFile, QWidget* parent)
    : TMainFrame(BrowserFrameDesign(), parent), FProgramFile(std::move(programFile))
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

void TfrmMain::BuildForm()
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setGeometry(207, 137, 566, 389);
    setWindowState(Qt::WindowMaximized);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    BuildTopBar();
    BuildLogo();
    BuildSpacer();
    BuildPage();
    HTML->SetNoSelect(true);
    HTML->OnHotSpotClick = [this](TPageViewer& sender, const std::string& src, bool& handled) {
        HandleSpotClick(sender, src, handled);
    };
    HTML->SetOnBitmapRequest([this](TPageViewer& sender, const std::string& src, TBitmap*& bitmap,
                                    TColor& color) { HTMLBitmapRequest(sender, src, bitmap, color); });
    // An image is cached under the entry it comes from.
    HTML->SetOnBitmapKey([this](TPageViewer&, const std::string& src) { return ResolveName(src); });

    BuildMenu();

    arc = std::make_unique<TCompressor>();
    arc->Key = 0;
    arc->MakeDirectories = false;
    arc->ExceptionOnFileError = false;
    arc->CheckSpaceBeforeExpand = false;

    SetMessageHandler(WM_OPENSITE, [this](TMessage& message) { WMOpenSite(message); });
    HTML->setFocus();
    qApp->installEventFilter(this);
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

void TfrmMain::FormCreate()
{
    UpdateButtons();
    if (IsWin31)
        ApplyWin31Look();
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
