// The main-window routines both programs share.
#include <QMenu>
#include <gtest/gtest.h>

#include "C_html.h"
#include "Dialogs.h"
#include "MainRoutines.h"
#include "Menus.h"

namespace {

// Calls the routines for font size, images and printing directly on a bare viewer, without a main
// window. FontSizeIndex is a global, so the font test sets its start itself.
TEST(MainRoutines, SixFontPressesGiveTheCycleOfSizes)
{
    TqrvHTML viewer;
    FontSizeIndex = 1;
    EXPECT_EQ(viewer.DefFontSize, 12);
    std::vector<int> sizes;
    for (int i = 0; i < 6; ++i) {
        NextFontSize(viewer);
        sizes.push_back(viewer.DefFontSize);
    }
    // Starting from 12 at index 1, the fifth press is back at 12 and the sixth repeats the first,
    // which is why the index ends at 2.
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

TEST(MainRoutines, PrintAsksThePrintDialogFirst)
{
    TqrvHTML viewer;
    TPrintDialog dlg;
    TDialogScript script;
    // The scripted answer refuses the dialog, so the routine gets no consent to print.
    script.Print(false);
    PrintDocument(viewer, dlg);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Kind, TModalKind::Print);
}

} // namespace
