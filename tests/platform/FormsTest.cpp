// The form base: ModalResult and its modal loop, closing, Esc, the layout
// of its aligned children.
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"

namespace {

constexpr uint32_t WM_START = WM_USER + 20;

// A form that counts the calls of its hooks and can refuse to close a set number of times. Its
// Cancel button carries mrCancel, so a click on it sets the modal result.
class TestForm : public TForm {
public:
    TestForm()
    {
        SetCaption("Compiling...");
        resize(200, 100);
        Cancel = new QPushButton("Cancel", this);
        SetButtonModalResult(Cancel, mrCancel);
        // Called last, when the button exists and the object is already a TestForm, so that the
        // FormCreate below is the one that runs.
        DoCreate();
    }
    // The destroy hook has to be started here: in the base destructor a virtual call would no
    // longer reach this class.
    ~TestForm() override { DoDestroy(); }

    QPushButton* Cancel;
    int Created = 0, Shown = 0, Destroyed = 0;
    int RefuseCloses = 0;
    int CloseQueries = 0;
    // Points to a counter outside the form, which can still be read when the form is gone; null
    // means nobody counts.
    int* DestroyCount = nullptr;

protected:
    void FormCreate() override { ++Created; }
    void FormShow() override { ++Shown; }
    // Refuses as long as RefuseCloses is above zero, using up one refusal per query. Otherwise
    // canClose keeps the value it came with.
    void FormCloseQuery(bool& canClose) override
    {
        ++CloseQueries;
        if (RefuseCloses > 0) {
            --RefuseCloses;
            canClose = false;
        }
    }
    void FormDestroy() override
    {
        if (DestroyCount)
            ++*DestroyCount;
    }
};

TEST(ModalForm, AResultSetInsideALongRunEndsTheLoopOnlyWhenTheRunReturns)
{
    TestForm form;
    bool visibleWhenCancelSeen = false;
    bool visibleAtRunEnd = false;
    int turns = 0;
    form.SetMessageHandler(WM_START, [&](TMessage&) {
        // The run: it gives the loop a turn per step and stops on Cancel.
        QTimer::singleShot(5, form.Cancel, &QPushButton::click);
        // The turn limit keeps the test from hanging if the click never sets the result.
        while (form.ModalResult() != mrCancel && turns < 100000) {
            Application->ProcessMessages();
            ++turns;
        }
        // The result is set by now, but the modal loop cannot act on it before this handler
        // returns. Even another round of messages must leave the form visible.
        visibleWhenCancelSeen = form.isVisible();
        Application->ProcessMessages();
        visibleAtRunEnd = form.isVisible();
    });
    TDialogScript script;
    // Lets the form run its real modal loop, for 5 seconds at most.
    script.RunForm(5000);
    // Posted before ShowModal, the message waits in the queue until the modal loop delivers it, so
    // the handler runs with the form showing.
    PostMessage(&form, WM_START, 0, 0);
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(visibleWhenCancelSeen);
    EXPECT_TRUE(visibleAtRunEnd);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Shown, 1);
    EXPECT_EQ(form.Created, 1);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Kind, TModalKind::Form);
    EXPECT_EQ(script.Asked()[0].Caption, "Compiling...");
}

TEST(ModalForm, TheResultSetByTheFormIsTheResultOfShowModal)
{
    for (TModalResult result : {mrOk, mrCancel, mrYes, mrRetry, mrIgnore}) {
        TestForm form;
        form.SetMessageHandler(WM_START, [&](TMessage&) { form.SetModalResult(result); });
        TDialogScript script;
        script.RunForm(5000);
        PostMessage(&form, WM_START, 0, 0);
        EXPECT_EQ(form.ShowModal(), result);
        // The result can still be read from the form after it has closed.
        EXPECT_EQ(form.ModalResult(), result);
    }
}

TEST(ModalForm, ResultStartsAtNoneEachShowing)
{
    TestForm form;
    form.SetModalResult(mrOk);
    // A value that differs from mrNone, so a handler that never ran cannot pass for a cleared
    // result.
    TModalResult seen = -1;
    form.SetMessageHandler(WM_START, [&](TMessage&) {
        seen = form.ModalResult();
        form.SetModalResult(mrCancel);
    });
    TDialogScript script;
    script.RunForm(5000);
    PostMessage(&form, WM_START, 0, 0);
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(seen, mrNone);
}

TEST(ModalForm, CloseQueryCanKeepTheFormOpen)
{
    TestForm form;
    // The first mrOk is refused, so the form stays open and its loop goes on. The message posted
    // again then sets mrOk a second time, and that close is allowed: two settings, two queries.
    form.RefuseCloses = 1;
    int sets = 0;
    form.SetMessageHandler(WM_START, [&](TMessage& m) {
        ++sets;
        form.SetModalResult(mrOk);
        if (sets < 2)
            PostMessage(&form, m.Msg, 0, 0);
    });
    TDialogScript script;
    script.RunForm(5000);
    PostMessage(&form, WM_START, 0, 0);
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(sets, 2);
    EXPECT_EQ(form.CloseQueries, 2);
}

TEST(ModalForm, CloseAndTheCloseBoxCancel)
{
    struct Case {
        const char* Name;
        void (*End)(TestForm&);
    };
    // Three ways out that set no result themselves: the form's own Close, the close() of the
    // widget that the close box uses, and the dialog's reject. Each has to end the loop with
    // mrCancel.
    const Case cases[] = {
        {"Close", [](TestForm& f) { f.Close(); }},
        {"close box", [](TestForm& f) { f.close(); }},
        {"reject", [](TestForm& f) { f.done(QDialog::Rejected); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestForm form;
        form.SetMessageHandler(WM_START, [&](TMessage&) { c.End(form); });
        TDialogScript script;
        script.RunForm(5000);
        PostMessage(&form, WM_START, 0, 0);
        EXPECT_EQ(form.ShowModal(), mrCancel);
    }
}

TEST(ModalForm, ScriptedFormAnswersWithoutALoop)
{
    TestForm form;
    bool visibleInAction = true;
    TDialogScript script;
    // Instead of showing the form, the script runs the action on it and answers with 4. FormShow
    // is therefore not called, though the action's changes to the form remain.
    script.Form(4, [&](TForm& f) {
        visibleInAction = f.isVisible();
        f.SetCaption("touched");
    });
    EXPECT_EQ(form.ShowModal(), 4);
    EXPECT_FALSE(visibleInAction);
    EXPECT_EQ(form.Caption(), "touched");
    EXPECT_EQ(form.Shown, 0);
}

TEST(ModalForm, UnscriptedOrNeverEndingFormsFailTheTest)
{
    TestForm form;
    TModalResult result = mrNone;
    {
        TDialogScript script;
        // The macro passes only if the statement reports a failure with this text. ShowModal still
        // returns mrCancel, so the calling code can go on.
        EXPECT_NONFATAL_FAILURE(result = form.ShowModal(), "Unscripted form \"Compiling...\"");
        EXPECT_EQ(result, mrCancel);
    }
    {
        TDialogScript script;
        // No handler ends this form, so the 30 ms limit has to close it.
        script.RunForm(30);
        EXPECT_NONFATAL_FAILURE(result = form.ShowModal(), "still open after 30 ms");
        EXPECT_EQ(result, mrCancel);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(ModalForm, ABoxInsideTheFormAndAnErrorInItsHandler)
{
    TestForm form;
    TModalResult asked = mrNone;
    form.SetMessageHandler(WM_START, [&](TMessage&) {
        asked = MessageDlg("Go on?", mtConfirmation, {mbYes, mbNo}, 0);
        // The result is set before the exception leaves the handler, and it must survive that:
        // ShowModal still returns mrOk.
        form.SetModalResult(mrOk);
        throw Exception("after the box");
    });
    TDialogScript script;
    // The answers stand in the order of the questions: the form, the message box, then the error
    // box for the exception.
    script.RunForm(5000);
    script.Box(mrYes);
    script.Box(IDOK);
    PostMessage(&form, WM_START, 0, 0);
    EXPECT_EQ(form.ShowModal(), mrOk);
    // The error box may come only after ShowModal has returned, so the loop gets up to five more
    // turns.
    for (int i = 0; i < 5 && script.Asked().size() < 3; ++i)
        Application->ProcessMessages();
    EXPECT_EQ(asked, mrYes);
    ASSERT_EQ(script.Asked().size(), 3u);
    EXPECT_EQ(script.Asked()[2].Text, "after the box");
}

TEST(Form, EscPressesTheCancelButtonOnly)
{
    TestForm form;
    int presses = 0;
    auto* browse = new QPushButton("Browse...", &form);
    QObject::connect(browse, &QPushButton::clicked, [&] { ++presses; });
    form.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key at once, without the queue, so the count can be checked on the
    // next line.
    QCoreApplication::sendEvent(&form, &esc);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(form.isVisible()) << "without a cancel button Esc does nothing";
    // From here Esc clicks this button. It has no modal result, so the form stays open.
    form.SetCancelButton(browse);
    QCoreApplication::sendEvent(&form, &esc);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(form.isVisible());
    form.hide();
}

TEST(Form, CaptionIsCp1252AndHooksRunOnce)
{
    int destroyed = 0;
    {
        TestForm form;
        // The counter is declared outside the block, so it outlives the form and shows that the
        // hook ran once.
        form.DestroyCount = &destroyed;
        form.SetCaption("QRV Browser - Caf\xE9 \x93quoted\x94");
        EXPECT_EQ(form.Caption(), "QRV Browser - Caf\xE9 \x93quoted\x94");
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8("QRV Browser - Café “quoted”"));
        EXPECT_EQ(form.Created, 1);
    }
    EXPECT_EQ(destroyed, 1);
}

class FailingCreate : public TForm {
public:
    FailingCreate()
    {
        DoCreate();
        // Reached only if DoCreate returns normally, that is, if it keeps the hook's exception to
        // itself.
        Built = true;
    }
    bool Built = false;

protected:
    void FormCreate() override { throw Exception("create failed"); }
};

TEST(Form, AnExceptionInTheCreateHookIsShownAndTheFormStillExists)
{
    TDialogScript script;
    script.Box(IDOK);
    FailingCreate form;
    EXPECT_TRUE(form.Built);
    // The box may be shown from the message loop and not from the constructor, so the loop gets a
    // few turns.
    for (int i = 0; i < 5 && script.Asked().empty(); ++i)
        Application->ProcessMessages();
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Text, "create failed");
}

TEST(Form, ClosingAModelessFormHidesIt)
{
    TestForm form;
    form.show();
    form.Close();
    EXPECT_FALSE(form.isVisible());
    form.show();
    // The next close is refused and uses up the refusal; the one after it hides the form.
    form.RefuseCloses = 1;
    form.close();
    EXPECT_TRUE(form.isVisible());
    form.close();
    EXPECT_FALSE(form.isVisible());
}

} // namespace

#include <QStyle>

#include "Gdi.h"

namespace {

TEST(ApplicationStyle, WindowsStyleAndThePaletteOfTheSystemColours)
{
    // The test program starts as a program does, without -style.
    if (!Application->StyleGiven()) {
        EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
    }
    const struct {
        QPalette::ColorGroup Group;
        QPalette::ColorRole Role;
        int Index;
    } cases[] = {
        {QPalette::Active, QPalette::Window, COLOR_BTNFACE},
        {QPalette::Active, QPalette::Button, COLOR_BTNFACE},
        {QPalette::Active, QPalette::Base, COLOR_WINDOW},
        {QPalette::Active, QPalette::Text, COLOR_WINDOWTEXT},
        {QPalette::Active, QPalette::Light, COLOR_BTNHIGHLIGHT},
        {QPalette::Active, QPalette::Dark, COLOR_BTNSHADOW},
        {QPalette::Active, QPalette::Highlight, COLOR_HIGHLIGHT},
        {QPalette::Inactive, QPalette::HighlightedText, COLOR_HIGHLIGHTTEXT},
        {QPalette::Disabled, QPalette::ButtonText, COLOR_GRAYTEXT},
    };
    const QPalette app = QApplication::palette();
    for (const auto& c : cases) {
        const COLORREF want = GetSysColor(c.Index);
        const QColor got = app.color(c.Group, c.Role);
        // Compared by channel, since a COLORREF keeps red in its lowest byte, unlike Qt's own
        // packed colours.
        EXPECT_EQ(got, QColor(GetRValue(want), GetGValue(want), GetBValue(want)))
            << "role " << c.Role << " group " << c.Group;
    }
    TForm form;
    EXPECT_EQ(form.palette().color(QPalette::Window), app.color(QPalette::Window));
}

} // namespace

TEST(AligningForm, LaysOutItsAlignedChildrenBelowItsMenuBarOnResize)
{
    TForm form;
    auto* menu = new QMenuBar(&form);
    // Keeps the bar a widget inside the form. A bar handed to the desktop would have no geometry
    // to check.
    menu->setNativeMenuBar(false);
    for (const char* title : {"&File", "&Edit", "&View", "&Go", "&Favourites", "&Help"})
        menu->addMenu(QString::fromLatin1(title));
    auto* top = new QWidget(&form);
    // Only the height of 20 counts: alTop stretches the child to the form's width.
    top->resize(10, 20);
    SetAlign(top, alTop);
    auto* client = new QWidget(&form);
    SetAlign(client, alClient);
    form.AlignControlsBelow(menu);
    form.resize(400, 300);
    form.show();
    QApplication::processEvents();

    // The bar's height depends on fonts and style, so the expected rectangles are derived from it
    // instead of fixed numbers.
    const int bar = menu->heightForWidth(400);
    ASSERT_GT(bar, 0);
    EXPECT_EQ(menu->geometry(), QRect(0, 0, 400, bar));
    EXPECT_EQ(top->geometry(), QRect(0, bar, 400, 20));
    EXPECT_EQ(client->geometry(), QRect(0, bar + 20, 400, 300 - bar - 20));

    // At 60 pixels the six titles may wrap into more rows. The bar's height is asked for again,
    // and the child below has to move with it.
    form.resize(60, 300);
    QApplication::processEvents();
    EXPECT_EQ(menu->geometry(), QRect(0, 0, 60, menu->heightForWidth(60)));
    EXPECT_EQ(top->geometry(), QRect(0, menu->height(), 60, 20));

    // A hidden bar takes no room once the form lays out again.
    menu->hide();
    form.RealignControls();
    EXPECT_EQ(top->geometry(), QRect(0, 0, 60, 20));
    // With the bar gone the client gets what the top child leaves: 300 - 20 = 280.
    EXPECT_EQ(client->geometry(), QRect(0, 20, 60, 280));
}
