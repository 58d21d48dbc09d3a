// Extra controls of the class library; so far the timer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

// A timer whose event runs inside the exception guard. It ticks while it is
// enabled, its interval is above 0 and it has an event.
class TTimer {
public:
    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    // Milliseconds; 1000 at first.
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t ms);
    void SetOnTimer(std::function<void(TTimer&)> onTimer);
    bool Running() const;

private:
    void Update();

    bool FEnabled = true;
    uint32_t FInterval = 1000;
    std::function<void(TTimer&)> FOnTimer;
    std::unique_ptr<QTimer> FTimer;
};
