// Exceptions raised in handlers of every kind reach the error box, after the event.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

#include "Dialogs.h"
#include "Forms.h"
#include "Messages.h"
#include "TitleFor.h"

namespace {

// Turns the loop until N boxes were asked for (or a bound of turns passed).
void TurnUntilAsked(const TDialogScript& script, std::size_t n)
{
    // Running out of turns is no failure here, so callers check the number of boxes themselves.
    for (int i = 0; i < 50 && script.Asked().size() < n; ++i)
        Application->ProcessMessages();
}

class Throwing : public QWidget, public TMessageTarget {
public:
    std::function<void()> OnPaint;

protected:
    // Message handlers get the event first; QWidget sees what DispatchMessages did not take.
    bool event(QEvent* e) override { return DispatchMessages(e) || QWidget::event(e); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // The painter is still open on the widget, so an exception from OnPaint passes through its
        // destructor, which ends the painting.
        if (OnPaint)
            OnPaint();
    }
};

TEST(HandleException, EveryKindOfHandlerReachesTheErrorBoxAfterTheEvent)
{
    struct Case {
        const char* Name;
        // Starts the handler; true when it ran at once (the box must wait).
        std::function<bool(Throwing&, QPushButton&, bool& ran)> Start;
    };
    // Start returns true where the handler has already run and its exception was caught, and false
    // where the handler needs a turn of the loop. In the first group the test can look before the
    // loop turns again, and no box may have been asked for yet.
    const Case cases[] = {
        {"posted message",
         [](Throwing& w, QPushButton&, bool& ran) {
             w.SetMessageHandler(WM_USER + 20, [&ran](TMessage&) {
                 ran = true;
                 throw Exception("posted message failed");
             });
             PostMessage(&w, WM_USER + 20, 0, 0);
             return false;
         }},
        {"sent message",
         [](Throwing& w, QPushButton&, bool& ran) {
             w.SetMessageHandler(WM_USER + 1, [&ran](TMessage&) {
                 ran = true;
                 throw Exception("sent message failed");
             });
             // Runs the handler before it returns, so an exception that got through would leave
             // Start here.
             SendMessage(&w, WM_USER + 1, 0, 0);
             return true;
         }},
        {"guarded click",
         [](Throwing&, QPushButton& b, bool& ran) {
             QObject::connect(&b, &QPushButton::clicked, &b, SafeHandler([&ran] {
                 ran = true;
                 throw Exception("guarded click failed");
             }));
             // click() emits the signal with no event delivery around it, so SafeHandler has to
             // catch the throw before it reaches the test.
             b.click();
             return true;
         }},
        {"plain click, caught by notify",
         [](Throwing&, QPushButton& b, bool& ran) {
             QObject::connect(&b, &QPushButton::clicked, &b, [&ran] {
                 ran = true;
                 throw Exception("plain click failed");
             });
             // Real mouse events are needed, because click() would run the slot outside notify and
             // the exception would come out of it. (2, 2) lies inside the 30 x 20 button, so the
             // release over the pressed button makes the click.
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&b, &press);
             QCoreApplication::sendEvent(&b, &release);
             return true;
         }},
        {"timer, caught by notify",
         [](Throwing& w, QPushButton&, bool& ran) {
             // With w as context the timer is dropped if w is destroyed first, so it cannot fire
             // in a later row, when ran is gone.
             QTimer::singleShot(0, &w, [&ran] {
                 ran = true;
                 throw Exception("timer failed");
             });
             return false;
         }},
        {"paint event",
         [](Throwing& w, QPushButton&, bool& ran) {
             w.OnPaint = [&ran] {
                 ran = true;
                 throw Exception("paint failed");
             };
             // repaint() paints a visible widget at once, while update() would wait for the loop.
             w.repaint();
             // A later paint would otherwise throw again and ask for a second box.
             w.OnPaint = nullptr;
             return true;
         }},
    };
    // Set before the rows run, since the boxes carry the application's title as their caption.
    TitleFor title("Handler Test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Throwing w;
        w.resize(40, 30);
        w.show();
        QPushButton b("Go");
        b.resize(30, 20);
        b.show();
        // Lets the first show and paint events pass, so that they do not mix with the handler
        // under test.
        Application->ProcessMessages();

        TDialogScript script;
        script.Box(IDOK);
        bool ran = false;
        if (c.Start(w, b, ran)) {
            EXPECT_TRUE(ran);
            EXPECT_TRUE(script.Asked().empty()) << "the box waits for the event's end";
        }
        TurnUntilAsked(script, 1);
        EXPECT_TRUE(ran);
        ASSERT_EQ(script.Asked().size(), 1u);
        const TModalRequest& box = script.Asked()[0];
        EXPECT_EQ(box.Kind, TModalKind::MessageBox);
        EXPECT_NE(box.Text.find("failed"), std::string::npos) << box.Text;
        EXPECT_EQ(box.Caption, "Handler Test");
        EXPECT_EQ(box.Flags & MB_ICONMASK, MB_ICONSTOP);
        // MB_OK is zero, so the kind of buttons can only be checked through the mask.
        EXPECT_EQ(box.Flags & MB_TYPEMASK, MB_OK);
    }
}

TEST(HandleException, MessagesOfTheKindsOfException)
{
    struct Case {
        std::function<void()> Throw;
        const char* Message;
    };
    // An exception with a text shows it, whether it is the program's own or from the standard
    // library. bad_alloc gets a fixed text, and a thrown int has no text to read, so it gets a
    // general one.
    const Case cases[] = {
        {[] { throw EFOpenError("C:\\SITE\\INDEX.HTM"); }, "Cannot open file C:\\SITE\\INDEX.HTM"},
        {[] { throw EListError(); }, "List index out of bounds"},
        {[] { throw std::runtime_error("from the library"); }, "from the library"},
        {[] { throw std::bad_alloc(); }, "Out of memory"},
        {[] { throw 42; }, "Unknown exception"},
    };
    for (const Case& c : cases) {
        TDialogScript script;
        script.Box(IDOK);
        // Guard swallows the exception and returns false. The box is asked for later, from the
        // loop, which is why the turns below are needed.
        EXPECT_FALSE(Guard(c.Throw));
        TurnUntilAsked(script, 1);
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].Text, c.Message);
    }
}

TEST(HandleException, AbortIsSilent)
{
    TDialogScript script; // no answer: a box would fail the test
    // EAbort is tried by three ways in: a direct Guard, a posted message and a timer. One with a
    // text of its own must be as quiet as one without.
    EXPECT_FALSE(Guard([] { throw EAbort(); }));
    Throwing w;
    w.SetMessageHandler(WM_USER + 5, [](TMessage&) { throw EAbort("stop quietly"); });
    PostMessage(&w, WM_USER + 5, 0, 0);
    QTimer::singleShot(0, &w, [] { throw EAbort(); });
    // Several turns, because a box caused by a handler in one turn could come up in a later one.
    for (int i = 0; i < 5; ++i)
        Application->ProcessMessages();
    EXPECT_TRUE(script.Asked().empty());
}

TEST(HandleException, SeveralErrorsGiveBoxesInOrderAndTheProgramGoesOn)
{
    TDialogScript script;
    script.Box(IDOK);
    script.Box(IDOK);
    // Both errors are raised before the loop turns, so two boxes wait at the same time and the
    // second must not replace the first.
    Guard([] { throw Exception("first"); });
    Guard([] { throw Exception("second"); });
    bool later = false;
    QTimer::singleShot(0, [&later] { later = true; });
    TurnUntilAsked(script, 2);
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[0].Text, "first");
    EXPECT_EQ(script.Asked()[1].Text, "second");
    // One more turn, in case the second box ended the wait before the timer ran.
    Application->ProcessMessages();
    EXPECT_TRUE(later);
}

TEST(SafeHandler, PassesTheSignalsArgumentsWhenTheHandlerTakesThem)
{
    QPushButton b("Toggle");
    b.setCheckable(true);
    bool seen = false;
    int calls = 0;
    // toggled carries a bool. One handler takes it and the other takes nothing, and SafeHandler
    // must fit both.
    QObject::connect(&b, &QPushButton::toggled, &b, SafeHandler([&](bool on) { seen = on; }));
    QObject::connect(&b, &QPushButton::toggled, &b, SafeHandler([&] { ++calls; }));
    b.click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(calls, 1);
}

TEST(Application, TitleIsCp1252Text)
{
    // In cp1252 E9 and 80 are an accented e and the euro sign, one byte each; they must come back
    // as the same bytes and not as UTF-8.
    TitleFor title("QRV korvanix \xE9\x80");
    EXPECT_EQ(Application->Title(), "QRV korvanix \xE9\x80");
}

TEST(Application, ProcessMessagesRunsPendingWork)
{
    int runs = 0;
    QTimer::singleShot(0, [&runs] { ++runs; });
    Throwing w;
    w.SetMessageHandler(WM_USER + 7, [&runs](TMessage&) { ++runs; });
    PostMessage(&w, WM_USER + 7, 0, 0);
    // A single call must run both the zero timer and the posted message.
    Application->ProcessMessages();
    EXPECT_EQ(runs, 2);
}

TEST(Application, HelpGoesToTheHelpEvent)
{
    std::vector<std::pair<uint16_t, intptr_t>> calls;
    Application->OnHelp = [&](uint16_t command, intptr_t data, bool& callHelp) {
        calls.emplace_back(command, data);
        callHelp = false;
        return false;
    };
    TForm form;
    form.HelpContext = 1;
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &f1);
    // The handler refers to the local calls, so it has to go before the ASSERT below, which can
    // leave the test early.
    Application->OnHelp = nullptr;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, 1);
}

} // namespace

namespace {

// A program of its own: the exit work runs before its application goes.
TEST(ApplicationDeathTest, ExitWorkRunsBeforeTheApplicationIsDestroyed)
{
    // This style starts the test program afresh for the child instead of going on from a fork of
    // the running one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit procedures run in reverse order of registration. The one registered first records
    // whether Application is still set, and both the exit code 0 and the printed 1 depend on it.
    // The middle of the pattern lets other output stand between the two lines.
    EXPECT_EXIT(
        {
            // The child ends the test program's own application as a program's
            // end does, then leaves without unwinding.
            bool sawApplication = false;
            AddExitProc([&] { sawApplication = Application != nullptr; });
            AddExitProc([] { std::fputs("second registered runs first\n", stderr); });
            Application->~TApplication();
            std::fprintf(stderr, "saw application: %d\n", sawApplication ? 1 : 0);
            std::_Exit(sawApplication ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "second registered runs first\n(.|\n)*saw application: 1");
}

} // namespace

namespace {

TEST(HandleException, NoBoxWhileAPaintHandlerGivesTheLoopATurn)
{
    Throwing w;
    w.resize(40, 30);
    w.show();
    Application->ProcessMessages();
    TDialogScript script;
    script.Box(IDOK);
    // No box count reaches 99 here, so a paint handler that never ran fails the check for 0.
    std::size_t askedDuringPaint = 99;
    w.OnPaint = [&] {
        // Guard leaves the box waiting. Turning the loop inside the handler must not bring it up
        // while the widget is still being painted.
        Guard([] { throw Exception("paint step failed"); });
        // An image reader's progress callback does this in the middle of painting.
        for (int i = 0; i < 3; ++i)
            Application->ProcessMessages();
        askedDuringPaint = script.Asked().size();
    };
    w.repaint();
    w.OnPaint = nullptr;
    EXPECT_EQ(askedDuringPaint, 0u);
    TurnUntilAsked(script, 1);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Text, "paint step failed");
}

// Terminate is for good: these run in a child process of their own.
TEST(ApplicationDeathTest, ClosingTheMainFormEndsRunAndEveryModalLoop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first form created becomes the main form. Closing it must end both loops: run=0 is what
    // Run returned, and modal=2 shows that ShowModal returned as well, since modal began as
    // mrNone.
    EXPECT_EXIT(
        {
            TForm* main = Application->CreateForm<TForm>();
            TForm* second = Application->CreateForm<TForm>();
            TModalResult modal = mrNone;
            TDialogScript script;
            script.RunForm(0);
            // Inside the program's loop a modal form opens; then the main form closes.
            QTimer::singleShot(0, [&] {
                // Started before ShowModal, which does not return until its own loop ends; the
                // main form therefore closes while the modal loop runs inside Run.
                QTimer::singleShot(10, main, [main] { main->Close(); });
                modal = second->ShowModal();
            });
            const int rc = Application->Run();
            std::fprintf(stderr, "main=%d second=%d run=%d terminated=%d modal=%d\n",
                         Application->MainForm() == main, Application->MainForm() != second, rc,
                         Application->Terminated(), modal);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "main=1 second=1 run=0 terminated=1 modal=2");
}

} // namespace
