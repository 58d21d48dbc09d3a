/*
 * Applies font size, print and picture commands to a viewer, keeping the font step in a global
 * between calls.
 */
#include "MainRoutines.h"

#include "C_html.h"
#include "Dialogs.h"
#include "Menus.h"

// Index 0 is not used.
const int16_t FontSizes[6] = {0, 14, 16, 8, 10, 12};
int16_t FontSizeIndex = 1;

void NextFontSize(TqrvHTML& viewer)
{
    if (FontSizeIndex < 1 || FontSizeIndex > 5)
        FontSizeIndex = 1;
    viewer.SetDefFontSize(FontSizes[FontSizeIndex]);
    // Points at the next call's size, so calls give 14, 16, 8, 10, 12, then 14 again.
    FontSizeIndex = FontSizeIndex == 5 ? 1 : FontSizeIndex + 1;
}

void PrintDocument(TqrvHTML& viewer, TPrintDialog& dlgPrint)
{
    if (dlgPrint.Execute())
        viewer.Print(1, 9999);
}

void ToggleShowImages(TqrvHTML& viewer, TMenuItem& mnuShowImages)
{
    // The mark flips first because the viewer's setting is read back from it.
    mnuShowImages.SetChecked(!mnuShowImages.Checked());
    viewer.SetViewImages(mnuShowImages.Checked());
}
