// Work to run when a scope ends, however it ends: normally, by return or
// when an exception passes.
#pragma once

#include <utility>

// Runs the work once at the end of the scope unless Dismiss was called, so
// that work meant for the error path alone is dismissed once the guarded
// steps have succeeded. The work must not raise: it may run while an
// exception passes.
template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F work) : FWork(std::move(work)) {}
    ~TScopeExit()
    {
        if (FActive)
            FWork();
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

    // The work will not run.
    void Dismiss() noexcept { FActive = false; }

private:
    F FWork;
    bool FActive = true;
};
