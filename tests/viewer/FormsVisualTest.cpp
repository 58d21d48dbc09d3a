// The forms fixture rendered as the render program renders it, with Qt's
// fonts: every control shown on its line at its size, in the state the page
// gives it.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "../render/RenderPage.h"
#include "DocModel.h"
#include "Fixtures.h"
#include "FormWindows.h"
#include "ViewerBase.h"
#include "VisualCheck.h"

namespace {

class FormsVisual : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitViewerBase();
        InitDocModel();
    }
};

TEST_F(FormsVisual, FixtureShowsEveryControl)
{
    TPageRender r({FixturePath("viewer/forms.htm"), 640, 480, 0, 0});
    ASSERT_EQ(r.Error, "");
    TVisualGuard guard([&] { return r.Picture; });
    TSectionList& doc = *r.Viewer.Document;
    ASSERT_EQ(doc.Forms.Count(), 2);
    ThtmlForm& order = *doc.Form(0);
    ThtmlForm& search = *doc.Form(1);
    ASSERT_EQ(order.Controls.Count(), 14);
    ASSERT_EQ(search.Controls.Count(), 3);
    EXPECT_EQ(order.VisibleCount, 13);
    const QRect view(QPoint(0, 0), r.Viewer.PaintPanel->size());
    for (ThtmlForm* form : {&order, &search}) {
        for (int i = 0; i < form->Controls.Count(); ++i) {
            TFormControlObj* c = form->Control(i);
            if (c->Hidden())
                continue;
            ASSERT_TRUE(c->HasWindow()) << c->Name;
            QWidget* w = WindowOf(*c);
            EXPECT_FALSE(w->isHidden()) << c->Name;
            EXPECT_TRUE(view.contains(w->geometry())) << c->Name;
            EXPECT_EQ(w->size(), QSize(c->ControlWidth(), c->ControlHeight())) << c->Name;
        }
    }
    // Asterisks in the password box.
    auto* pw = qobject_cast<QLineEdit*>(WindowOf(*order.Control(1)));
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->text(), "secret");
    EXPECT_EQ(pw->displayText(), "******");
    EXPECT_EQ(pw->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, pw), '*');
    // One checked radio button per group.
    auto checked = [&](int index) {
        return WindowOf(*order.Control(index))->findChild<QRadioButton*>()->isChecked();
    };
    EXPECT_FALSE(checked(4));
    EXPECT_TRUE(checked(5));
    EXPECT_TRUE(checked(6));
    EXPECT_FALSE(checked(7));
    // The drop-down shows its selected option.
    auto* ship = qobject_cast<QComboBox*>(WindowOf(*order.Control(8)));
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->currentText(), "courier");
    // Four list rows, the second and fourth highlighted.
    auto* extras = qobject_cast<QListWidget*>(WindowOf(*order.Control(9)));
    ASSERT_NE(extras, nullptr);
    const int row = extras->visualItemRect(extras->item(0)).height();
    EXPECT_EQ(extras->viewport()->height(), 4 * row);
    const QPoint origin = extras->viewport()->mapTo(&r.Viewer, QPoint(0, 0));
    const QRgb highlight = extras->palette().color(QPalette::Highlight).rgb();
    for (int i = 0; i < 4; ++i) {
        const QRgb pixel = r.Picture.pixel(origin.x() + 2, origin.y() + i * row + row / 2);
        EXPECT_EQ(pixel == highlight, i == 1 || i == 3) << "row " << i;
    }
    // The memo's three lines, each with its line end, with both scroll bars.
    auto* note = qobject_cast<QPlainTextEdit*>(WindowOf(*order.Control(10)));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->blockCount(), 4);
    EXPECT_TRUE(note->verticalScrollBar()->isVisible());
    EXPECT_TRUE(note->horizontalScrollBar()->isVisible());
    // Text of the memo is drawn inside it: dark pixels on its first line.
    const QPoint memo = note->viewport()->mapTo(&r.Viewer, QPoint(0, 0));
    int dark = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < row; ++y)
            dark += qGray(r.Picture.pixel(memo.x() + x, memo.y() + y)) < 100;
    EXPECT_GT(dark, 10);
}

} // namespace
