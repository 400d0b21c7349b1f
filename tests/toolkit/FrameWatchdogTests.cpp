// The frame watchdog on a clock the test moves; the timer itself never runs.

#include "toolkit/ui/FrameWatchdog.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Watchdog : testing::Test
{
    Watchdog()
    {
        dog.now = [this] { return clock; };
        dog.onFrame = [this] (float dt) { frames.push_back (dt); };
    }

    /** Advances the clock in 33 ms timer ticks up to a time, stamping a display frame every 16 ms while `display`
     * holds. */
    void runUntil (double until, bool display)
    {
        double nextDisplay = clock;
        while (clock + 0.033 <= until + 1e-9)
        {
            const double tickAt = clock + 0.033;
            while (display && nextDisplay <= tickAt)
            {
                dog.lastExternalFrame = nextDisplay;
                nextDisplay += 0.016;
            }
            clock = tickAt;
            dog.timerCallback();
            times.resize (frames.size(), clock);
        }
    }

    tovik2::ui::FrameWatchdog dog;
    double clock = 100.0;
    std::vector<float> frames;
    std::vector<double> times; ///< the clock at each delivered frame
};
} // namespace

TEST_F (Watchdog, StaysQuietWhileDisplayFramesArrive)
{
    runUntil (105.0, true);
    EXPECT_TRUE (frames.empty());
    EXPECT_EQ (dog.ticks, 0u);
}

TEST_F (Watchdog, TakesOverWhenDisplayFramesStopThenMeasures)
{
    runUntil (101.0, true);
    ASSERT_TRUE (frames.empty());
    const double lastDisplay = dog.lastExternalFrame;

    while (frames.empty() && clock < 102.0)
    {
        clock += 0.033;
        dog.timerCallback();
    }

    ASSERT_EQ (frames.size(), 1u);
    EXPECT_GE (clock - lastDisplay, 0.25);
    EXPECT_LE (clock - lastDisplay, 0.28);
    EXPECT_NEAR (frames[0], 1000.0f / 30.0f, 0.01f);

    // Timer ticks are not punctual: each frame carries the time since the last one.
    for (const double step : {0.033, 0.040, 0.020, 0.050})
    {
        clock += step;
        dog.timerCallback();
        EXPECT_NEAR (frames.back(), step * 1000.0, 0.01) << step;
    }
    EXPECT_EQ (frames.size(), 5u);

    // A display frame silences it; the next takeover starts again from the nominal frame time.
    dog.lastExternalFrame = clock;
    clock += 0.033;
    dog.timerCallback();
    EXPECT_EQ (frames.size(), 5u);
    runUntil (clock + 0.5, false);
    ASSERT_GT (frames.size(), 6u);
    EXPECT_NEAR (frames[5], 1000.0f / 30.0f, 0.01f);
    EXPECT_EQ (dog.ticks, (juce::uint32) frames.size());
}

TEST_F (Watchdog, AStallDeliversOneClampedFrame)
{
    runUntil (101.0, false);
    const auto before = frames.size();
    ASSERT_GT (before, 0u);

    clock += 2.0;
    dog.timerCallback();
    ASSERT_EQ (frames.size(), before + 1);
    EXPECT_FLOAT_EQ (frames.back(), 100.0f);
}

TEST_F (Watchdog, WaitsAGracePeriodAfterBecomingActive)
{
    bool active = false;
    dog.isActive = [&active] { return active; };

    runUntil (102.0, false);
    EXPECT_TRUE (frames.empty()) << "inactive";

    // The grace period runs from the first tick that finds the owner active.
    active = true;
    runUntil (103.0, false);
    ASSERT_FALSE (frames.empty());
    EXPECT_GE (times[0] - dog.activeSince, 0.25);
    EXPECT_LE (times[0] - dog.activeSince, 0.28);
    EXPECT_NEAR (frames[0], 1000.0f / 30.0f, 0.01f);

    // Going inactive and back waits the grace period again.
    active = false;
    dog.timerCallback();
    active = true;
    const auto count = frames.size();
    const double again = clock;
    runUntil (clock + 0.2, false);
    EXPECT_EQ (frames.size(), count);
    runUntil (again + 0.3, false);
    EXPECT_GT (frames.size(), count);
}
