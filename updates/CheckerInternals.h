#pragma once

// Pieces of the update checker shared by its two source files; not for users.

#include "updates/Checker.h"

#include <atomic>
#include <thread>

namespace ostrel::updates
{
/** The thread record of one check. */
struct Checker::WorkerThread
{
    /** The name the check's thread carries (shortened where the platform needs it). */
    const juce::String name{"Ostrel update check"};

    /** Set by cancel() (under streamLock) from any thread; read by the worker between reads. */
    std::atomic<bool> exitRequested{false};

    bool started = false;
    std::thread thread;

    /** Spawns the thread once; a second call returns false. A failed spawn throws. */
    bool start (Checker* owner);

    /** Waits for the thread when it is joinable; throws on the thread itself. */
    void join();

    ~WorkerThread();
};

/** Lets a connection in progress be abandoned once the check is cancelled. */
class Checker::ExitListener : public juce::WebInputStream::Listener
{
public:
    explicit ExitListener (const WorkerThread& workerToWatch)
        : worker (workerToWatch)
    {
    }

    bool postDataSendProgress (juce::WebInputStream&, int, int) override { return !worker.exitRequested; }

private:
    const WorkerThread& worker;
};

namespace detail
{
/** Empties a notice's values that no answer would be allowed to carry: an
    implausible version, a page or download that is not an https:// address. */
void dropUntrustedValues (Checker::Notice& notice);
} // namespace detail
} // namespace ostrel::updates
