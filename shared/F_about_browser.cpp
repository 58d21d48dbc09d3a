/*
 * Supplies the browser's own values for the about box design.
 */
#include "F_about.h"

TAboutDesign BrowserAboutDesign()
{
    TAboutDesign design;
    design.Version = "Version: beta1.1";
    design.Step = 2;
    design.OkDefault = false;
    design.HelpContext = 1300;
    return design;
}
