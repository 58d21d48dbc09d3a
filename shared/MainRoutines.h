// The routines both programs share: the first units of the start, and of the
// main window the logo and the page area it builds, the font-size step,
// printing the page and the Show Images switch; and the place of a dialog.
#pragma once

#include <cstdint>

class QWidget;
class TImage;
class TMenuItem;
class TPanel;
class TPrintDialog;
class TqrvHTML;

// The units each program starts first, once the application exists: the
// command line (the arguments Qt left), the style, the font substitutes, the
// test hook, the printers and the paths unit. False, after the error box,
// when the paths unit fails (the program folder cannot be entered).
bool InitProgramUnits(int argc, char** argv);

// The main window's logo, `imgLogo`: the 44-pixel picture at the right of the
// top panel.
TImage* NewLogo(QWidget* pnlTop);
// The main window's page area, `pnlHTML`: a lowered panel filling the form's
// client area.
TPanel* NewPagePanel(QWidget* form);
// The viewer, `HTML`, filling the page area, with the I-beam cursor, a history
// of 20 pages and the fonts Times New Roman and Courier New.
TqrvHTML* NewPageViewer(TPanel* pnlHTML);

// The sizes the Font button steps through (index 1 to 5), and the index of
// the next one.
extern const int16_t FontSizes[6];
extern int16_t FontSizeIndex;

// The viewer's default font size := the next size of the cycle.
void NextFontSize(TqrvHTML& viewer);
// Prints every page when the print dialog is confirmed.
void PrintDocument(TqrvHTML& viewer, TPrintDialog& dlgPrint);
// Inverts the menu item's check mark; the viewer shows images as it says.
void ToggleShowImages(TqrvHTML& viewer, TMenuItem& mnuShowImages);

// Moves Window to the middle of the primary screen's free area.
void CenterOnScreen(QWidget& window);
