/*
 * Builds the logo and the page area, and carries out small commands on a viewer, a menu item or a
 * window. The builders return objects parented to the widget passed in, so the caller must not
 * delete them separately. The step of the font cycle is kept in the global FontSizeIndex and is
 * therefore shared by all viewers.
 */
#include "MainRoutines.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "C_html.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Menus.h"
#include "SharedResources.h"

TImage* NewLogo(QWidget* pnlTop)
{
    auto* logo = new TImage(pnlTop);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->resize(44, 44);
    LoadSharedBitmap(logo->Picture(), "logo44");
    SetAlign(logo, alRight);
    return logo;
}

TPanel* NewPagePanel(QWidget* form)
{
    auto* panel = new TPanel(form);
    panel->setObjectName(QStringLiteral("pnlHTML"));
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvLowered);
    SetAlign(panel, alClient);
    return panel;
}

TqrvHTML* NewPageViewer(TPanel* pnlHTML)
{
    auto* viewer = new TqrvHTML(pnlHTML);
    viewer->setObjectName(QStringLiteral("HTML"));
    viewer->Cursor = crIBeam;
    viewer->SetHistoryMaxCount(20);
    viewer->SetDefFontName("Times New Roman");
    viewer->SetDefPreFontName("Courier New");
    SetAlign(viewer, alClient);
    return viewer;
}

// Index 0 is not used.
const int16_t FontSizes[6] = {0, 14, 16, 8, 10, 12};
int16_t FontSizeIndex = 1;

void NextFontSize(TqrvHTML& viewer)
{
    // The index can be set from outside; a value out of range restarts the cycle and keeps the
    // unused entry 0 from being applied.
    if (FontSizeIndex < 1 || FontSizeIndex > 5)
        FontSizeIndex = 1;
    viewer.SetDefFontSize(FontSizes[FontSizeIndex]);
    // Starting from 1, successive calls apply 14, 16, 8, 10, 12 and then 14 again.
    FontSizeIndex = FontSizeIndex == 5 ? 1 : FontSizeIndex + 1;
}

void PrintDocument(TqrvHTML& viewer, TPrintDialog& dlgPrint)
{
    if (dlgPrint.Execute())
        viewer.Print(1, 9999);
}

void ToggleShowImages(TqrvHTML& viewer, TMenuItem& mnuShowImages)
{
    mnuShowImages.SetChecked(!mnuShowImages.Checked());
    viewer.SetViewImages(mnuShowImages.Checked());
}

void CenterOnScreen(QWidget& window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a free area of 1920 by 1040 at the origin the centre is (959, 519), so a 400 by 300
        // window goes to (759, 369). Without a screen the window stays where it is.
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}
