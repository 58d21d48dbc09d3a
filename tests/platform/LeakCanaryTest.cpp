// The leak canary: with KVX_LEAK_CANARY naming a row, a timer handler loses
// that row's allocation, and the leak checker of a sanitizer build must
// report it under tests/lsan.supp. A suppression that hides leaks whose stack
// passes through Qt, or every allocation of Qt's strings, lets one through.
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <new>

#include "ExtCtrls.h"
#include "Forms.h"

namespace {

// Keeps the allocation from being optimised away; cleared after it.
void* volatile LeakSink = nullptr;

struct TCanaryRow {
    const char* Name;
    std::function<void()> Leak;
};

// clang-format off
const TCanaryRow CanaryRows[] = {
    // 4000 bytes of our own.
    {"new", [] { LeakSink = ::operator new(4000); LeakSink = nullptr; }},
    // The 10018-byte payload of a 5000-character string, whose handle is
    // freed without its destructor.
    {"QString", [] {
        void* handle = ::operator new(sizeof(QString));
        new (handle) QString(5000, QLatin1Char('x'));
        ::operator delete(handle);
    }},
};
// clang-format on

} // namespace

TEST(LeakCheck, CanaryLeaksInATimerHandler)
{
    const char* name = std::getenv("KVX_LEAK_CANARY");
    if (name == nullptr)
        GTEST_SKIP() << "set KVX_LEAK_CANARY to a row's name to leak on purpose";
    const TCanaryRow* row = nullptr;
    for (const TCanaryRow& r : CanaryRows)
        if (std::strcmp(r.Name, name) == 0)
            row = &r;
    ASSERT_NE(row, nullptr) << "no canary row " << name;
    TTimer timer;
    bool ticked = false;
    timer.SetInterval(1);
    timer.SetOnTimer([&](TTimer& t) {
        row->Leak();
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
