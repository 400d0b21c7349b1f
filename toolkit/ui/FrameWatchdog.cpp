#include "toolkit/ui/FrameWatchdog.h"

#include <algorithm>

namespace tovik2::ui
{
namespace
{
/** The longest frame time delivered: a stall must not make the animation leap. */
constexpr double longestFrameMs = 100.0;
} // namespace

FrameWatchdog::~FrameWatchdog()
{
    stopTimer();
}

void FrameWatchdog::timerCallback()
{
    if (isActive && !isActive())
    {
        activeSince = -1.0;
        lastTick = -1.0;
        return;
    }

    const double t = now();

    if (activeSince < 0.0)
        activeSince = t;

    // Display frames are still arriving, or the owner has only just become active.
    if (t - std::max (lastExternalFrame, activeSince) < graceSeconds)
    {
        lastTick = -1.0;
        return;
    }

    const double dtMs =
        lastTick >= 0.0 ? std::clamp ((t - lastTick) * 1000.0, 0.0, longestFrameMs) : 1000.0 / std::max (1, nominalFps);
    ++ticks;
    lastTick = t;

    if (onFrame)
        onFrame ((float) dtMs);
}
} // namespace tovik2::ui
