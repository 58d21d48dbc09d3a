// A launcher that records every program start instead of running one; it
// is the platform's launcher for its life.
#pragma once

#include <vector>

#include "WinApi.h"

class TRecordingLauncher : public TLauncher {
public:
    TRecordingLauncher() : FPrevious(SetLauncher(this)) {}
    ~TRecordingLauncher() override { SetLauncher(FPrevious); }
    TRecordingLauncher(const TRecordingLauncher&) = delete;
    TRecordingLauncher& operator=(const TRecordingLauncher&) = delete;

    int Launch(const TLaunchRequest& request) override
    {
        Starts.push_back(request);
        return Result;
    }

    std::vector<TLaunchRequest> Starts;
    // What each start answers: 32 or more is success.
    int Result = 42;

private:
    TLauncher* FPrevious;
};
