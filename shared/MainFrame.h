// The main window both programs build: the top bar with its handle, the
// six history and page buttons and the logo, the spacer below it, the page
// area with its viewer, the print and find dialogs, and the commands that
// work alike in both (Back, Forward, Print, Font, Show Images, Find, About,
// Exit). Each program adds its own menus, buttons and commands.
#pragma once

#include <cstdint>
#include <string>

#include "Dialogs.h"
#include "Forms.h"

class QWidget;
class TBevel;
class TFont;
class TImage;
class TLabel;
class TMenuItem;
class TPageViewer;
class TPanel;
class TqrvHTML;
class TqrvWebBtn;

// The width of a tool button of the top bar.
constexpr int ToolButtonWidth = 47;

// The two ways through the history. The viewer keeps its latest page at
// index 0: Back goes to the index after the current one, Forward to the
// one before.
enum class THistoryDirection { Back, Forward };

// The history index a move in Direction leads to from the viewer's current one.
int16_t HistoryIndexAfter(const TqrvHTML& viewer, THistoryDirection direction);

// MS Sans Serif, 11 pixels high.
void SetFrameFont(TFont& font);

// What differs between the programs' frames; the defaults are korvanix's.
struct TMainFrameDesign {
    // The program's name, the start of the caption.
    std::string Title = "QRV korvanix";
    // The handle at the left of the top bar: an 8-pixel raised panel, or an
    // 11-pixel one that holds two raised grip bevels, Bevel1 and Bevel2.
    bool HandleGrips = false;
    int ButtonsWidth = 286;
    // The tool buttons take the frame font (SetFrameFont), or keep their own.
    bool FormFontOnButtons = true;
    int ButtonSpacing = 4;
    // Every tool button starts disabled, or only Back and Forward do.
    bool ButtonsStartDisabled = true;
    // The line at the left of the logo.
    const char* LogoBevelName = "Bevel2";
    int LogoBevelWidth = 4;
    bool CenterLogo = false;
};

class TMainFrame : public TForm {
public:
    explicit TMainFrame(TMainFrameDesign design, QWidget* parent = nullptr);
    ~TMainFrame() override;

    TPanel* pnlTop = nullptr;
    TPanel* pnlHandle = nullptr;
    TPanel* pnlButtons = nullptr;
    TqrvWebBtn* btnBack = nullptr;
    TqrvWebBtn* btnForward = nullptr;
    TqrvWebBtn* btnRefresh = nullptr;
    TqrvWebBtn* btnHome = nullptr;
    TqrvWebBtn* btnPrint = nullptr;
    TqrvWebBtn* btnFont = nullptr;
    TImage* imgLogo = nullptr;
    // Named as the design says.
    TBevel* bvLogo = nullptr;
    TLabel* lblSpacerTop = nullptr;
    TPanel* pnlHTML = nullptr;
    TqrvHTML* HTML = nullptr;

    // Filled by the program's menu.
    TMenuItem* mnuPrint = nullptr;
    TMenuItem* mnuExit = nullptr;
    TMenuItem* mnuShowImages = nullptr;
    TMenuItem* mnuFind = nullptr;
    TMenuItem* mnuAbout = nullptr;

    TPrintDialog dlgPrint;
    TFindDialog dlgFind;

    // Sender: a button, a menu command or the find dialog. The frame's
    // commands run here, the others in ProgramCommand.
    void ControlClick(const void* sender);
    // The viewer's history changed: the caption shows the page's title and
    // the buttons follow.
    void ControlChange(TPageViewer& sender);
    // After a change of page or history: Back is enabled when there is an
    // older page, Forward when a newer one; the viewer shows images as the
    // menu says.
    virtual void UpdateButtons();

protected:
    // The top bar, in order: the panel, the handle, the button panel and its
    // six buttons. The program adds its own parts to pnlTop after them.
    void BuildTopBar();
    // The logo and its line, at the right of the top bar.
    void BuildLogo();
    // The spacer below the top bar.
    void BuildSpacer();
    // The page area and the viewer; the find dialog's options.
    void BuildPage();
    // A tool button at X of a button bar, clicks going to ControlClick.
    TqrvWebBtn* NewToolButton(QWidget* parent, const char* name, const char* caption, const char* glyph,
                              int x);

    // The flat look: a raised top bar two pixels lower, no spacer, no inner
    // bevel round the page.
    void ApplyWin31Look();

    virtual void MoveInHistory(THistoryDirection direction) = 0;
    // The program's own commands.
    virtual void ProgramCommand(const void* sender) = 0;

private:
    // The find dialog's Find Next: "'x' not found" when the page has no x.
    void FindInPage();

    TMainFrameDesign FDesign;
};
