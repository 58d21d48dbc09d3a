// The leak canary: with KVX_LEAK_CANARY set, a timer handler leaks 4000
// bytes, and the leak checker of a sanitizer build must report it. A
// suppression that hides leaks whose stack passes through Qt lets it through.
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "Forms.h"

namespace {

// Keeps the allocation from being optimised away; cleared after it.
void* volatile LeakSink = nullptr;

} // namespace

TEST(LeakCheck, CanaryLeaksInATimerHandler)
{
    if (std::getenv("KVX_LEAK_CANARY") == nullptr)
        GTEST_SKIP() << "set KVX_LEAK_CANARY to leak on purpose";
    TTimer timer;
    bool ticked = false;
    timer.SetInterval(1);
    timer.SetOnTimer([&](TTimer& t) {
        LeakSink = ::operator new(4000);
        LeakSink = nullptr;
        t.SetEnabled(false);
        ticked = true;
    });
    timer.SetEnabled(true);
    QElapsedTimer clock;
    clock.start();
    while (!ticked && clock.elapsed() < 5000) {
        Application->ProcessMessages();
        QThread::msleep(1);
    }
    EXPECT_TRUE(ticked);
}
