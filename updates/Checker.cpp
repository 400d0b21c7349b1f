/*
 * Decides when a background check may run, runs it on a worker thread and keeps its outcome.
 * maybeCheck() claims `running`, tests the daily pacing and the back-off, then swaps in a fresh
 * WorkerThread; threadMain() performs the request, hands the result to recordResult() and gives
 * the claim back. Two locks split the state: `lock` covers the configuration, notice, back-off and
 * test hooks, `streamLock` the worker pointer and the live stream that cancel() reaches for.
 * configure() has to come first, since maybeCheck() declines while the product code or version is
 * empty.
 */
#include "updates/Checker.h"

#include "platform/ThreadTraits.h"
#include "toolkit/ui/SharedSettingsFile.h"
#include "updates/AnswerChecks.h"
#include "updates/CheckerInternals.h"
#include "updates/Pacing.h"
#include "updates/VersionOrder.h"

#include <chrono>
#include <cstdlib>
#include <system_error>

namespace ostrel::updates
{
namespace
{
/** Present (with any value, even empty): no update checks in this process. */
constexpr const char* noUpdateCheckVariable = "OSTREL_NO_UPDATE_CHECK";

} // namespace

//==============================================================================
bool Checker::WorkerThread::start (Checker* owner)
{
    if (started)
        return false;

    started = true;
    thread = std::thread ([this, owner] { owner->threadMain (*this); });
    return true;
}

void Checker::WorkerThread::join()
{
    // std::thread::join throws resource_deadlock_would_occur on its own thread.
    if (thread.joinable())
        thread.join();
}

Checker::WorkerThread::~WorkerThread()
{
    if (!thread.joinable())
        return;

    // When destruction happens on the worker itself, join() would throw. Detaching leaves the
    // std::thread unjoinable, as destroying a joinable one ends the process.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

//==============================================================================
std::shared_ptr<Checker> Checker::getShared()
{
    static juce::SpinLock instanceLock;
    static std::weak_ptr<Checker> instance;

    // Held through creation, so two first callers get the same object. Once the last owner is gone
    // the weak pointer no longer locks, which leads to a fresh instance.
    const juce::SpinLock::ScopedLockType hold (instanceLock);

    if (auto existing = instance.lock())
        return existing;

    std::shared_ptr<Checker> fresh (new Checker());
    instance = fresh;
    return fresh;
}

Checker::Checker()
    : settings (tovik2::ui::detail::SharedSettingsFile::getShared())
{
}

Checker::~Checker()
{
    cancel();

    if (worker != nullptr)
    {
        try
        {
            worker->join();
        }
        catch (...)
        {
        }
    }

    WorkerThread* last = nullptr;

    {
        const juce::ScopedLock hold (streamLock);
        last = worker;
        worker = nullptr;
    }

    delete last;
}

//==============================================================================
void Checker::configure (const juce::String& newEndpoint, const juce::String& newProductCode,
                         const juce::String& newCurrentVersion)
{
    const juce::ScopedLock hold (lock);
    endpoint = newEndpoint;
    productCode = newProductCode;
    currentVersion = newCurrentVersion;
    // Runs with `lock` held, and settingsKey() takes it again; this works because
    // juce::CriticalSection is re-entrant.
    loadPersisted();
}

void Checker::loadPersisted()
{
    Notice stored;
    stored.productCode = productCode;
    stored.currentVersion = currentVersion;

    if (settings != nullptr)
    {
        stored.latest = settings->getString (settingsKey ("latest"));
        stored.page = settings->getString (settingsKey ("page"));
        stored.download = settings->getString (settingsKey ("download"));
        // Read as text and parsed to 64 bits, as milliseconds since 1970 outgrow an int; a missing
        // entry gives 0, never checked.
        stored.checkedAt = settings->getString (settingsKey ("checkedAt"), "0").getLargeIntValue();
    }

    // The settings file is input like any other: another product, an older
    // build or a hand edit may have left values no answer would be allowed.
    detail::dropUntrustedValues (stored);
    current = stored;
}

juce::String Checker::settingsKey (const juce::String& name) const
{
    const juce::ScopedLock hold (lock);
    return tovik2::ui::detail::SharedSettingsFile::Keys::updates (productCode, name);
}

//==============================================================================
bool Checker::isEnabled() const
{
    const int overrideValue = enabledOverride;

    if (overrideValue >= 0)
        return overrideValue != 0;

    if (std::getenv (noUpdateCheckVariable) != nullptr)
        return false;

    return settings == nullptr ||
           settings->getBool (tovik2::ui::detail::SharedSettingsFile::Keys::checkForUpdates, true);
}

bool Checker::maybeCheck()
{
    if (!isEnabled())
        return false;

    // Claimed at once so that two callers can never both start a check.
    bool wasRunning = false;

    if (!running.compare_exchange_strong (wasRunning, true))
        return false;

    bool started = false;
    // Each early return and failed start gives the claim back here. After a successful start the
    // worker owns it, and threadMain() may already have cleared it by the time this runs.
    const juce::ScopeGuard releaseClaim{[this, &started]
                                        {
                                            if (!started)
                                                running = false;
                                        }};

    {
        const juce::ScopedLock hold (lock);

        if (productCode.isEmpty() || currentVersion.isEmpty())
            return false;

        // Wall time here, because checkedAt outlives the process in the settings. The back-off
        // below uses the steady clock, so a changed system clock neither shortens nor stretches a
        // wait.
        if (!pacing::isCheckDue (current.checkedAt, wallNowMs()))
            return false;

        if (nextAllowed > 0 && steadyNowMs() < nextAllowed)
            return false;
    }

    try
    {
        auto fresh = std::make_unique<WorkerThread>();
        WorkerThread* previous = nullptr;

        // The previous check has ended (it cleared `running`); its thread may
        // still be returning.
        if (worker != nullptr)
            worker->join();

        {
            const juce::ScopedLock hold (streamLock);
            previous = worker;
            // Published before it starts, so cancel() can reach the new worker from its first
            // moment. The old one is deleted only after the swap, when cancel() can no longer find
            // it under `streamLock`.
            worker = fresh.release();
        }

        delete previous;

        started = worker->start (this);
    }
    catch (...)
    {
        started = false;
    }

    if (!started)
        recordResult (false);

    return started;
}

void Checker::threadMain (WorkerThread& self)
{
    platform::nameCurrentThread (self.name);
    platform::lowerCurrentThreadPriority();

    bool ok = false;

    try
    {
        std::function<bool()> runOverride;

        {
            const juce::ScopedLock hold (lock);
            // Copied so that the call runs without `lock`; otherwise notice() and other readers
            // would wait for the whole check.
            runOverride = testHooks.runOverride;
        }

        ok = runOverride ? runOverride() : run (self);
    }
    catch (...)
    {
        ok = false;
    }

    try
    {
        recordResult (ok);
    }
    catch (...)
    {
    }

    // Comes last and outside the try blocks: the next maybeCheck() then sees the updated back-off,
    // and an exception cannot leave the claim stuck.
    running = false;
}

void Checker::recordResult (bool ok)
{
    const juce::ScopedLock hold (lock);

    if (ok)
    {
        failures = 0;
        nextAllowed = 0;
        return;
    }

    const int failuresBefore = failures;
    failures = juce::jmin (failuresBefore + 1, pacing::mostFailuresCounted);

    // The delay follows the count before this failure: the first failure takes retryDelayMs (0)
    // and stores 1, the second takes retryDelayMs (1) and stores 2. The stored count stops at
    // mostFailuresCounted.
    const juce::int64 delay = pacing::retryDelayMs (failuresBefore);
    juce::Random random; // seeded from the clocks, so instances spread out
    // nextInt() excludes its bound, so the + 1 makes the largest jitter reachable.
    const juce::int64 jitter = random.nextInt ((int) pacing::largestJitterMs (delay) + 1);

    nextAllowed = steadyNowMs() + delay + jitter;
}

Checker::BackoffState Checker::backoffState() const
{
    const juce::ScopedLock hold (lock);
    return {failures, nextAllowed};
}

void Checker::setTestHooks (TestHooks hooks)
{
    const juce::ScopedLock hold (lock);
    testHooks = std::move (hooks);
}

juce::int64 Checker::steadyNowMs() const
{
    const juce::ScopedLock hold (lock);

    if (testHooks.steadyNow)
        return testHooks.steadyNow();

    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

juce::int64 Checker::wallNowMs() const
{
    const juce::ScopedLock hold (lock);
    return testHooks.wallNow ? testHooks.wallNow() : juce::Time::currentTimeMillis();
}

//==============================================================================
Checker::Notice Checker::notice() const
{
    const juce::ScopedLock hold (lock);
    return current;
}

bool Checker::isNewer() const
{
    // Works on one copy, so both versions come from the same notice even if it is replaced
    // meanwhile.
    const Notice known = notice();
    return isHigherVersion (known.latest, known.currentVersion);
}

bool Checker::isDismissed() const
{
    const Notice known = notice();

    if (known.latest.isEmpty() || settings == nullptr)
        return false;

    return settings->getString (settingsKey ("dismissed")) == known.latest;
}

void Checker::dismiss()
{
    const Notice known = notice();

    if (known.latest.isNotEmpty() && settings != nullptr)
        settings->setValue (settingsKey ("dismissed"), known.latest);
}

void Checker::cancel()
{
    // maybeCheck() and the destructor swap the worker under this lock too, so the object stays
    // alive while the flag is set.
    const juce::ScopedLock hold (streamLock);

    if (worker == nullptr || worker->exitRequested)
        return;

    // The flag goes first, so that a read woken by the closed connection
    // already sees it and drops whatever it has.
    worker->exitRequested = true;

    if (liveStream != nullptr)
        liveStream->cancel();
}

juce::String Checker::platformToken()
{
#if JUCE_WINDOWS
    return "win";
#elif JUCE_MAC
    return "mac";
#else
    return "linux";
#endif
}
} // namespace ostrel::updates
