/*
 * Drives a QTimer from three settings: each setter stores its value and calls Update, which stops
 * the timer and starts it again only if all conditions hold.
 */
#include "ExtCtrls.h"

#include <QTimer>
#include <limits>

#include "Forms.h"

TTimer::TTimer() : FTimer(std::make_unique<QTimer>())
{
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] {
        // Copy: the event may replace itself or stop the timer.
        auto onTimer = FOnTimer;
        if (onTimer)
            Guard([&] { onTimer(*this); });
    });
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled)
{
    FEnabled = enabled;
    Update();
}

void TTimer::SetInterval(uint32_t ms)
{
    FInterval = ms;
    Update();
}

void TTimer::SetOnTimer(std::function<void(TTimer&)> onTimer)
{
    FOnTimer = std::move(onTimer);
    Update();
}

bool TTimer::Running() const
{
    return FTimer->isActive();
}

void TTimer::Update()
{
    // Even setting an unchanged value restarts the full interval.
    FTimer->stop();
    if (FEnabled && FInterval > 0 && FOnTimer) {
        // QTimer takes an int, so 3000000000 ms is cut to 2147483647.
        const uint32_t max = static_cast<uint32_t>(std::numeric_limits<int>::max());
        FTimer->start(static_cast<int>(FInterval < max ? FInterval : max));
    }
}
