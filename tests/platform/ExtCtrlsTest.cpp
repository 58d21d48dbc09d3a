// The timer: when it ticks, and an exception in its event.
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"

namespace {

// Gives the loop turns until Done says so, or for Ms milliseconds.
template <class Done>
void RunUntil(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before the clock, so nothing runs once it holds. The time limit
    // ends the wait when the awaited event never comes.
    while (!done() && clock.elapsed() < ms) {
        Application->ProcessMessages();
        QThread::msleep(1);
    }
}

void RunFor(int ms)
{
    // The condition never holds, so the loop runs for the full time; used to show that nothing
    // more happens.
    RunUntil([] { return false; }, ms);
}

TEST(Timer, TicksOnlyWhenEnabledWithAnIntervalAndAnEvent)
{
    struct Case {
        const char* Name;
        bool Enabled;
        uint32_t Interval;
        bool Event;
        bool Ticks;
    };
    const Case cases[] = {
        {"enabled", true, 5, true, true},
        {"disabled", false, 5, true, false},
        {"interval 0", true, 0, true, false},
        {"no event", true, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTimer timer;
        int ticks = 0;
        timer.SetInterval(c.Interval);
        timer.SetEnabled(c.Enabled);
        if (c.Event)
            timer.SetOnTimer([&ticks](TTimer&) { ++ticks; });
        EXPECT_EQ(timer.Running(), c.Ticks);
        // Where ticks are expected the wait ends at the second one, with 5 seconds as a generous
        // limit. Otherwise 60 ms give a 5 ms timer a dozen chances to tick wrongly.
        RunUntil([&] { return ticks >= 2; }, c.Ticks ? 5000 : 60);
        EXPECT_EQ(ticks >= 2, c.Ticks) << ticks << " ticks";
    }
}

TEST(Timer, StartsWithOneSecondAndStopsWhenDisabledOrFreed)
{
    auto timer = std::make_unique<TTimer>();
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1000u);
    int ticks = 0;
    timer->SetInterval(5);
    timer->SetOnTimer([&ticks](TTimer& t) {
        if (++ticks == 2)
            t.SetEnabled(false);
    });
    RunUntil([&] { return ticks >= 2; }, 5000);
    // Six more intervals, in which a timer that ignored SetEnabled(false) would tick a third time.
    RunFor(30);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(timer->Running());
    timer->SetEnabled(true);
    // Freed while enabled, so a tick may be due at this moment; it must not arrive afterwards.
    timer.reset();
    const int before = ticks;
    RunFor(30);
    EXPECT_EQ(ticks, before);
}

TEST(Timer, AnExceptionInTheEventReachesTheErrorBoxAndTheTimerGoesOn)
{
    TDialogScript script;
    script.Box(IDOK);
    script.Box(IDOK);
    TTimer timer;
    int ticks = 0;
    timer.SetInterval(5);
    timer.SetOnTimer([&ticks](TTimer& t) {
        // Disabled before the throw, so there are exactly two exceptions for the two scripted
        // boxes.
        if (++ticks == 2)
            t.SetEnabled(false);
        throw Exception("tick " + std::to_string(ticks));
    });
    // Waits for the boxes, not the ticks, because a box may follow its tick later.
    RunUntil([&] { return script.Asked().size() >= 2; }, 5000);
    RunFor(20);
    EXPECT_EQ(ticks, 2);
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[0].Text, "tick 1");
    EXPECT_EQ(script.Asked()[1].Text, "tick 2");
}

} // namespace
