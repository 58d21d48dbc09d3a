/*
 * Checks that TScopeExit runs its work once in its destructor, whether the scope ends normally or
 * by an exception, and not at all after Dismiss.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ScopeExit.h"

TEST(ScopeExit, RunsOnceWhenTheScopeEnds)
{
    std::string log;
    {
        TScopeExit exit([&] { log += "exit;"; });
        log += "body;";
    }
    EXPECT_EQ(log, "body;exit;");
}

TEST(ScopeExit, RunsWhenAnExceptionPasses)
{
    std::string log;
    try {
        TScopeExit exit([&] { log += "exit;"; });
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
        log += "caught;";
    }
    // Unwinding destroys the guard before the handler's body runs, so "exit;" comes first.
    EXPECT_EQ(log, "exit;caught;");
}

TEST(ScopeExit, DismissedWorkDoesNotRun)
{
    int runs = 0;
    {
        TScopeExit exit([&] { ++runs; });
        exit.Dismiss();
    }
    EXPECT_EQ(runs, 0);
    // Dismissed after the guarded steps: only a failure runs it.
    auto guarded = [&](bool fail) {
        TScopeExit undo([&] { ++runs; });
        if (fail)
            throw std::runtime_error("failed");
        // This must stay the last step: a throw before it leaves the guard armed.
        undo.Dismiss();
    };
    guarded(false);
    EXPECT_EQ(runs, 0);
    EXPECT_THROW(guarded(true), std::runtime_error);
    EXPECT_EQ(runs, 1);
}
