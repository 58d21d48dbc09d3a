/*
 * Assembles the main window piece by piece and routes its events. Tool button clicks and the find
 * dialog's OnFind arrive in ControlClick, which compares the sender's address with the known
 * controls and hands a sender it does not know to ProgramCommand. A history change in the viewer
 * arrives in ControlChange, which sets the captions and calls UpdateButtons. The constructor makes
 * no controls, so BuildTopBar has to run before BuildLogo, and the top bar, spacer and page before
 * ApplyWin31Look. UpdateButtons needs both the viewer and mnuShowImages.
 */
#include "MainFrame.h"

#include "C_html.h"
#include "C_webbtn.h"
#include "ExtCtrls.h"
#include "F_about.h"
#include "MainRoutines.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace {

constexpr int ToolButtonHeight = 40;
// Four pixels more than TopBarHeight; ApplyWin31Look takes two of them back when it drops the
// inner bevel.
constexpr int TopPanelHeight = 48;
// The height of what the top panel holds.
constexpr int TopBarHeight = 44;

} // namespace

void SetFrameFont(TFont& font)
{
    font.SetName("MS Sans Serif");
    font.SetHeight(-11);
}

// The result is not clamped: from index 3 Back gives 4 and Forward 2, but Forward from index 0
// gives -1. Callers must know that the page exists, as the button states set by UpdateButtons
// tell.
int16_t HistoryIndexAfter(const TqrvHTML& viewer, THistoryDirection direction)
{
    return static_cast<int16_t>(viewer.GetHistoryCurrent() + (direction == THistoryDirection::Back ? 1 : -1));
}

TMainFrame::TMainFrame(TMainFrameDesign design, QWidget* parent)
    : TForm(parent), dlgPrint(this), dlgFind(this), FDesign(std::move(design))
{
    // From here on only FDesign may be read, since design has been moved from.
    setObjectName(QStringLiteral("frmMain"));
    SetCaption(FDesign.Title);
}

TMainFrame::~TMainFrame() = default;

TqrvWebBtn* TMainFrame::NewToolButton(QWidget* parent, const char* name, const char* caption,
                                      const char* glyph, int x)
{
    TqrvWebBtn* button = NewWebButton(parent, name, caption, glyph);
    // Two pixels above and 40 of button leave two below in the 44-pixel bar.
    button->setGeometry(x, 2, ToolButtonWidth, ToolButtonHeight);
    if (FDesign.FormFontOnButtons)
        SetFrameFont(button->Font());
    button->SetSpacing(FDesign.ButtonSpacing);
    // This only disables; with the flag off the button keeps the state NewWebButton gave it.
    if (FDesign.ButtonsStartDisabled)
        button->SetEnabled(false);
    // The lambda captures the button because ControlClick tells commands apart by address. With
    // this as context object, Qt drops the connection when the frame goes.
    connect(button, &QAbstractButton::clicked, this, SafeHandler([this, button] { ControlClick(button); }));
    return button;
}

void TMainFrame::BuildTopBar()
{
    pnlTop = new TPanel(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->resize(width(), TopPanelHeight);
    pnlTop->SetBevelInner(bvRaised);
    pnlTop->SetBevelOuter(bvLowered);
    SetAlign(pnlTop, alTop);

    pnlHandle = new TPanel(pnlTop);
    pnlHandle->setObjectName(QStringLiteral("pnlHandle"));
    if (FDesign.HandleGrips) {
        pnlHandle->resize(11, TopBarHeight);
        pnlHandle->SetBevelOuter(bvNone);
        pnlHandle->SetBorderWidth(2);
        int x = 2;
        for (const char* name : {"Bevel1", "Bevel2"}) {
            auto* grip = new TBevel(pnlHandle);
            grip->setObjectName(QString::fromLatin1(name));
            grip->SetStyle(bsRaised);
            // The grips stand at x 2 and 6, each 3 wide, which leaves 1 pixel between them and 2
            // at either side of the 11-pixel panel.
            grip->setGeometry(x, 2, 3, 40);
            x += 4;
        }
    } else {
        pnlHandle->resize(8, TopBarHeight);
        pnlHandle->SetBevelInner(bvRaised);
        pnlHandle->SetBevelOuter(bvRaised);
    }
    SetAlign(pnlHandle, alLeft);

    pnlButtons = new TPanel(pnlTop);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->resize(FDesign.ButtonsWidth, TopBarHeight);
    pnlButtons->SetBevelOuter(bvNone);
    SetAlign(pnlButtons, alLeft);
    int x = 2;
    // Hands out the current x and then moves on one button width: 2, 49, 96, 143, 190, 237. The
    // last button ends at 284, two pixels short of the default ButtonsWidth of 286.
    const auto next = [&x] {
        const int at = x;
        x += ToolButtonWidth;
        return at;
    };
    btnBack = NewToolButton(pnlButtons, "btnBack", "Back", "back", next());
    btnForward = NewToolButton(pnlButtons, "btnForward", "Forward", "forward", next());
    btnRefresh = NewToolButton(pnlButtons, "btnRefresh", "Refresh", "refresh", next());
    btnHome = NewToolButton(pnlButtons, "btnHome", "Home", "home", next());
    btnPrint = NewToolButton(pnlButtons, "btnPrint", "Print", "print", next());
    btnFont = NewToolButton(pnlButtons, "btnFont", "Font", "font", next());
    // Until there is a history.
    btnBack->SetEnabled(false);
    btnForward->SetEnabled(false);
}

void TMainFrame::BuildLogo()
{
    imgLogo = NewLogo(pnlTop);
    imgLogo->SetCenter(FDesign.CenterLogo);
    bvLogo = new TBevel(pnlTop);
    // With HandleGrips on, Bevel2 is already the name of a grip, so the design must give another
    // name here for the two to differ.
    bvLogo->setObjectName(QString::fromLatin1(FDesign.LogoBevelName));
    bvLogo->SetShape(bsLeftLine);
    bvLogo->resize(FDesign.LogoBevelWidth, TopBarHeight);
    SetAlign(bvLogo, alRight);
}

void TMainFrame::BuildSpacer()
{
    lblSpacerTop = new TLabel(this);
    lblSpacerTop->setObjectName(QStringLiteral("lblSpacerTop"));
    // An auto-sizing label would fit itself to its caption instead of keeping the height of 2.
    lblSpacerTop->SetAutoSize(false);
    lblSpacerTop->resize(width(), 2);
    SetAlign(lblSpacerTop, alTop);
}

void TMainFrame::BuildPage()
{
    pnlHTML = NewPagePanel(this);
    HTML = NewPageViewer(pnlHTML);
    HTML->OnHistoryChange = [this](TPageViewer& sender) { ControlChange(sender); };
    // Searching goes down only, and the direction and whole-word choices are closed to the user.
    // Match case stays open, the one option FindInPage reads.
    dlgFind.Options = frDown | frHideWholeWord | frHideUpDown | frDisableUpDown | frDisableWholeWord;
    dlgFind.OnFind = [this](TFindDialog& dialog) { ControlClick(&dialog); };
}

void TMainFrame::ApplyWin31Look()
{
    pnlTop->SetBevelInner(bvNone);
    pnlTop->SetBevelOuter(bvRaised);
    pnlTop->resize(pnlTop->width(), pnlTop->height() - 2);
    // Hidden, not deleted, so lblSpacerTop stays a valid pointer.
    lblSpacerTop->hide();
    pnlHTML->SetBevelInner(bvNone);
}

void TMainFrame::UpdateButtons()
{
    const int n = HTML->HistoryFiles->Count();
    const int c = HTML->GetHistoryCurrent();
    // Index 0 is the latest page. With three pages, index 2 is the oldest: Back is off and Forward
    // on; at index 0 it is the reverse. The test for two pages also keeps Back off in an empty
    // history, where c + 1 != n alone could hold.
    btnBack->SetEnabled(n >= 2 && c + 1 != n);
    btnForward->SetEnabled(c > 0);
    HTML->SetViewImages(mnuShowImages->Checked());
}

// The sender must be passed as a pointer of the field's own type: as a void pointer it is compared
// by raw address, and a pointer to another base class of the same widget may differ. btnRefresh
// and btnHome have no branch here and so reach ProgramCommand.
void TMainFrame::ControlClick(const void* sender)
{
    // Must come first: a menu field the program has not filled is null too and would match a null
    // sender.
    if (sender == nullptr)
        return;
    if (sender == &dlgFind)
        FindInPage();
    else if (sender == btnBack)
        MoveInHistory(THistoryDirection::Back);
    else if (sender == btnForward)
        MoveInHistory(THistoryDirection::Forward);
    else if (sender == btnPrint || sender == mnuPrint)
        PrintDocument(*HTML, dlgPrint);
    else if (sender == btnFont)
        NextFontSize(*HTML);
    else if (sender == mnuShowImages)
        ToggleShowImages(*HTML, *mnuShowImages);
    else if (sender == mnuFind)
        dlgFind.Execute();
    else if (sender == mnuAbout) {
        if (frmAbout)
            frmAbout->ShowModal();
    } else if (sender == mnuExit)
        Close();
    else
        ProgramCommand(sender);
}

void TMainFrame::FindInPage()
{
    const std::string text = dlgFind.FindText;
    if (!HTML->Find(text, (dlgFind.Options & frMatchCase) != 0))
        MessageDlg("'" + text + "'" + " not found", mtInformation, {mbOK}, 0);
}

void TMainFrame::ControlChange(TPageViewer& sender)
{
    // Title and buttons describe HTML alone, so a change in another viewer is ignored.
    if (&sender != HTML)
        return;
    const std::string caption = FDesign.Title + " - " + HTML->GetPageTitle();
    SetCaption(caption);
    Application->SetTitle(caption);
    // Virtual, so a program's override also runs on each history change of HTML.
    UpdateButtons();
}
