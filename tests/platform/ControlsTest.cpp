// Aligned controls in a panel, the panel's bevels, and menu items whose check
// mark only code sets.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "Graphics.h"
#include "Menus.h"

namespace {

TEST(Controls, AlignedChildrenShareThePanelInsideItsBevels)
{
    // Each bevel is one pixel wide and the border two, so 4 pixels go from every side: 200 - 8 =
    // 192 wide and 100 - 8 = 92 high.
    TPanel panel;
    panel.resize(200, 100);
    panel.SetBevelOuter(bvRaised);
    panel.SetBevelInner(bvLowered);
    panel.SetBorderWidth(2);
    EXPECT_EQ(panel.ClientRect(), QRect(4, 4, 192, 92));
    struct Case {
        TAlign Align;
        int W, H;
        QRect Expected;
    };
    // Top and bottom take the full width first, then left and right share the height between them,
    // 92 - 20 - 15 = 57, and the client child gets what is left, 192 - 30 - 25 = 137 wide. The
    // size a child brings along its stretched side, such as the 10 of the top one, is ignored.
    const Case cases[] = {
        {alTop, 10, 20, QRect(4, 4, 192, 20)},    {alBottom, 10, 15, QRect(4, 81, 192, 15)},
        {alLeft, 30, 5, QRect(4, 24, 30, 57)},    {alRight, 25, 5, QRect(171, 24, 25, 57)},
        {alClient, 1, 1, QRect(34, 24, 137, 57)},
    };
    std::vector<QWidget*> children;
    for (const Case& c : cases) {
        auto* w = new QWidget(&panel);
        w->resize(c.W, c.H);
        SetAlign(w, c.Align);
        children.push_back(w);
    }
    // A hidden child takes no room. If it were counted, its 50 pixels at the top would shift the
    // expected rectangles.
    auto* hidden = new QWidget(&panel);
    hidden->resize(50, 50);
    SetAlign(hidden, alTop);
    hidden->hide();
    panel.Realign();
    for (std::size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->geometry(), cases[i].Expected) << "child " << i;
}

TEST(Controls, PanelPaintsItsBevelsInTheSystemColours)
{
    TPanel panel;
    panel.resize(20, 10);
    panel.SetBevelOuter(bvRaised);
    panel.SetBevelInner(bvLowered);
    const QImage image = panel.grab().toImage();
    const QRgb highlight = ToQColor(clBtnHighlight).rgb(), shadow = ToQColor(clBtnShadow).rgb(),
               face = ToQColor(clBtnFace).rgb();
    // Raised means light at the top left and dark at the bottom right. The lowered inner bevel,
    // one pixel further in, swaps the two.
    EXPECT_EQ(image.pixel(0, 0), highlight);
    EXPECT_EQ(image.pixel(19, 9), shadow);
    EXPECT_EQ(image.pixel(1, 1), shadow) << "inner bevel, lowered";
    EXPECT_EQ(image.pixel(18, 8), highlight);
    EXPECT_EQ(image.pixel(5, 5), face);
}

TEST(Controls, MenuItemClickKeepsTheCheckMarkCodeSet)
{
    QMenu menu;
    QObject owner;
    TMenuItem* item = NewMenuItem(&menu, &owner, "mnuShowImages", "Show Images");
    item->SetChecked(true);
    item->SetTag(10001);
    int clicks = 0;
    bool checkedInHandler = false;
    item->OnClick = [&](TMenuItem& sender) {
        ++clicks;
        checkedInHandler = sender.Checked() && sender.isChecked();
    };
    // A click must run the handler once without toggling the mark, neither before the handler nor
    // after it.
    item->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(checkedInHandler);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(MenuItemTag(item), 10001);
    EXPECT_EQ(item->objectName(), QStringLiteral("mnuShowImages"));
    item->SetChecked(false);
    item->trigger();
    EXPECT_FALSE(item->isChecked());
}

} // namespace
