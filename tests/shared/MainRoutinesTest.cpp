// The main-window routines both programs share.
#include <QMenu>
#include <filesystem>
#include <gtest/gtest.h>

#include "C_html.h"
#include "Dialogs.h"
#include "MainRoutines.h"
#include "Menus.h"
#include "PrintToFile.h"
#include "Printers.h"
#include "TempFolder.h"

namespace {

TEST(MainRoutines, SixFontPressesGiveTheCycleOfSizes)
{
    TqrvHTML viewer;
    FontSizeIndex = 1;
    EXPECT_EQ(viewer.GetDefFontSize(), 12);
    std::vector<int> sizes;
    for (int i = 0; i < 6; ++i) {
        NextFontSize(viewer);
        sizes.push_back(viewer.GetDefFontSize());
    }
    EXPECT_EQ(sizes, (std::vector<int>{14, 16, 8, 10, 12, 14}));
    EXPECT_EQ(FontSizeIndex, 2);
}

TEST(MainRoutines, ShowImagesFollowsTheInvertedCheckMark)
{
    TqrvHTML viewer;
    QMenu menu;
    QObject owner;
    TMenuItem* item = NewMenuItem(&menu, &owner, "mnuShowImages", "Show Images");
    item->SetChecked(true);
    ToggleShowImages(viewer, *item);
    EXPECT_FALSE(item->Checked());
    EXPECT_FALSE(viewer.GetViewImages());
    ToggleShowImages(viewer, *item);
    EXPECT_TRUE(item->Checked());
    EXPECT_TRUE(viewer.GetViewImages());
}

TEST(MainRoutines, PrintPrintsEveryPageOnlyWhenTheDialogIsConfirmed)
{
    TempFolder tmp;
    tmp.Write("page.htm", "<html><body><h1>Printed</h1><p>Some text.</p></body></html>");
    TqrvHTML viewer;
    viewer.resize(400, 300);
    viewer.OpenHtmlFile(tmp.Dos("page.htm"));
    const TPrintToFile printTo(tmp.Host("out.pdf"));
    TPrintDialog dlg;
    for (const bool ok : {false, true}) {
        TDialogScript script;
        script.Print(ok);
        PrintDocument(viewer, dlg);
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].Kind, TModalKind::Print);
        EXPECT_EQ(std::filesystem::exists(tmp.Host("out.pdf")), ok);
    }
    EXPECT_EQ(tmp.Read("out.pdf").rfind("%PDF", 0), 0u);
}

} // namespace
