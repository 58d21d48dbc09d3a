// The About box: its form, the logo's slide from each start, and the timer
// that lives only while the box is shown.
#include <QTimer>
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "F_about.h"

namespace {

TEST(About, FormAsDesigned)
{
    TfrmAbout about;
    EXPECT_EQ(about.Caption(), "About");
    EXPECT_EQ(about.size(), QSize(342, 291));
    EXPECT_EQ(about.HelpContext, 1);
    EXPECT_EQ(about.ProductName->Caption(), "QRV korvanix");
    EXPECT_EQ(about.ProductName->Font().Style(), fsBold | fsUnderline);
    EXPECT_EQ(about.ProductName->Font().Color(), clNavy);
    EXPECT_EQ(about.ProductName->Font().Height(), -21);
    EXPECT_EQ(about.Version->Caption(), "Version 1");
    EXPECT_EQ(about.Version->Alignment(), taRightJustify);
    EXPECT_EQ(about.bmplogo->geometry(), QRect(8, 8, 80, 80));
    EXPECT_FALSE(about.bmplogo->Picture().Empty());
    EXPECT_EQ(about.btnok->Caption(), "OK");
    EXPECT_TRUE(about.btnok->isDefault());
    EXPECT_EQ(about.btnok->ModalResult(), mrOk);
    // The form has not been shown yet, so there is no timer.
    EXPECT_EQ(about.LogoTimer, nullptr);
}

TEST(About, LogoRestsAtEightEightFromEveryStart)
{
    struct Case {
        int Start;
        uint8_t Step;
        QPoint From;
        int Ticks;
    };
    // Start 0 comes from above, 1 from the left and 2 from the upper left corner. From -80 to 8 is
    // 88 pixels, so step 1 needs 88 ticks and step 2 needs 44.
    const Case cases[] = {
        {0, 1, {8, -80}, 88}, {1, 1, {-80, 8}, 88}, {2, 1, {-80, -80}, 88},
        {0, 2, {8, -80}, 44}, {1, 2, {-80, 8}, 44}, {2, 2, {-80, -80}, 44},
    };
    for (const Case& c : cases) {
        TAboutDesign design;
        design.Step = c.Step;
        TfrmAbout about(design);
        // Set before show, which draws the start. The argument 3 is the number of starts to choose
        // from.
        about.Random = [&](int n) {
            EXPECT_EQ(n, 3);
            return c.Start;
        };
        about.show();
        ASSERT_NE(about.LogoTimer, nullptr);
        EXPECT_TRUE(about.LogoTimer->Running());
        EXPECT_EQ(about.LogoTimer->Interval(), 40u);
        EXPECT_EQ(about.bmplogo->pos(), c.From) << "start " << c.Start;
        int ticks = 0;
        // Ticks are called directly, so the test does not wait 40 ms for each. The limit of 1000
        // ends the loop if the timer is never disabled.
        while (about.LogoTimer->Enabled() && ticks < 1000) {
            about.LogoTimerTick(*about.LogoTimer);
            ++ticks;
        }
        // The last tick only finds the logo at rest.
        EXPECT_EQ(ticks - 1, c.Ticks) << "start " << c.Start << " step " << int(c.Step);
        EXPECT_EQ(about.bmplogo->pos(), QPoint(8, 8)) << "start " << c.Start << " step " << int(c.Step);
        EXPECT_EQ(about.bmplogo->size(), QSize(80, 80));
        about.hide();
        EXPECT_EQ(about.LogoTimer, nullptr);
    }
}

TEST(About, HidingMidSlideFreesTheTimerAndTheNextShowingStartsAgain)
{
    TfrmAbout about;
    about.Random = [](int) { return 1; };
    about.show();
    for (int i = 0; i < 10; ++i)
        about.LogoTimerTick(*about.LogoTimer);
    // Ten ticks of one pixel bring the logo from -80 to -70.
    EXPECT_EQ(about.bmplogo->pos(), QPoint(-70, 8));
    about.hide();
    EXPECT_EQ(about.LogoTimer, nullptr);
    about.show();
    // The second showing starts at -80 again instead of going on from -70.
    EXPECT_EQ(about.bmplogo->pos(), QPoint(-80, 8));
    ASSERT_NE(about.LogoTimer, nullptr);
    EXPECT_TRUE(about.LogoTimer->Running());
    about.hide();
}

TEST(About, ClosedByOkWhileTheLogoMovesAsAModalBox)
{
    TfrmAbout about;
    about.Random = [](int) { return 2; };
    TDialogScript script;
    script.RunForm(10000);
    QPoint midway;
    // Armed before ShowModal, which blocks, so that it fires inside the box's own loop. In 200 ms
    // a 40 ms timer ticks about five times, which leaves the logo far short of 8. The position is
    // read before the click that ends the box.
    QTimer::singleShot(200, &about, [&] {
        midway = about.bmplogo->pos();
        about.btnok->click();
    });
    EXPECT_EQ(about.ShowModal(), mrOk);
    EXPECT_GT(midway.x(), -80) << "the real timer moved the logo";
    EXPECT_LT(midway.x(), 8);
    EXPECT_EQ(about.LogoTimer, nullptr);
    EXPECT_FALSE(about.isVisible());
}

} // namespace
