#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrel::updates
{
/** A one-shot timer on a thread of its own: calls a function once when a time
    has passed, unless it is stopped first. Used to end a request that hangs. */
class WatchdogThread
{
public:
    WatchdogThread() = default;

    /** Stops the timer and waits for its thread. */
    ~WatchdogThread();

    /** Starts the timer. After `timeoutMs` (0 or less: at once) the thread calls
        `onTimeout` once, unless stop() came first. A failed thread spawn throws
        std::system_error; a second start on the same object throws
        std::logic_error. */
    void start (int timeoutMs, std::function<void()> onTimeout);

    /** Wakes the thread so that it ends without calling the function (unless
        it already has), and waits for it unless called on the thread itself. */
    void stop();

private:
    void body (int timeoutMs, std::function<void()> onTimeout);

    std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false;
    std::thread thread;

    WatchdogThread (const WatchdogThread&) = delete;
    WatchdogThread& operator= (const WatchdogThread&) = delete;
};
} // namespace ostrel::updates
