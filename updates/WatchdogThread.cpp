/*
 * Runs a callback on a separate thread after a timeout unless stop() comes first. The mutex guards
 * stopRequested, which carries the stop to the waiting thread and is not reset.
 */
#include "updates/WatchdogThread.h"

#include <chrono>
#include <stdexcept>

namespace ostrel::updates
{
namespace
{
using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter (int timeoutMs)
{
    const auto now = Clock::now();

    if (timeoutMs <= 0)
        return now;

    const auto wait = std::chrono::duration_cast<Clock::duration> (std::chrono::milliseconds (timeoutMs));

    if (Clock::time_point::max() - now < wait)
        return Clock::time_point::max();

    return now + wait;
}
} // namespace

WatchdogThread::~WatchdogThread()
{
    stop();
}

void WatchdogThread::start (int timeoutMs, std::function<void()> onTimeout)
{
    if (thread.joinable())
        throw std::logic_error ("watchdog already started");

    thread = std::thread ([this, timeoutMs, callback = std::move (onTimeout)]() mutable
                          { body (timeoutMs, std::move (callback)); });
}

void WatchdogThread::body (int timeoutMs, std::function<void()> onTimeout)
{
    {
        std::unique_lock<std::mutex> hold (mutex);
        const auto deadline = deadlineAfter (timeoutMs);

        // The flag is tested before sleeping, so a stop() that came before this wait is not
        // missed.
        if (wake.wait_until (hold, deadline, [this] { return stopRequested; }))
            return;
    }

    // The mutex is released by now, so the callback can call stop() without deadlock.
    if (onTimeout)
        onTimeout();
}

void WatchdogThread::stop()
{
    {
        const std::lock_guard<std::mutex> hold (mutex);
        stopRequested = true;
    }

    wake.notify_all();

    // A thread cannot join itself, so a stop() from the callback leaves the join to a later call.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}
} // namespace ostrel::updates
