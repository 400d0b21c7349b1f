#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace tovik2::ui::detail
{
class SharedSettingsFile;
}

namespace ostrel::updates
{
/** The process-wide background update checker.

    Configured with the address of the maker's update service, the product's
    code and its running version, it asks the service at most once a day, on a
    thread of its own and with growing waits after failures, for the newest
    version. The answer is kept as a notice, stored in the maker's shared
    settings file (so every instance and process of the product sees it), and
    announced with a change message on the message thread.

    Checks are off when the environment variable "OSTREL_NO_UPDATE_CHECK" exists
    or the user turned "checkForUpdates" off, unless setEnabledOverride says
    otherwise. Everything the service answers is treated as untrusted: a reply
    that is too large, too deeply nested, of the wrong shape or with an
    implausible version counts as a failed check and nothing of it is stored. */
class Checker : public juce::ChangeBroadcaster
{
public:
    /** What is known about the newest version. */
    struct Notice
    {
        juce::String productCode;
        juce::String currentVersion;

        /** The newest version offered; empty when none is known. */
        juce::String latest;

        /** The product page (an https:// address or empty). */
        juce::String page;

        /** The download for this platform (an https:// address or empty). */
        juce::String download;

        /** Milliseconds since 1970 (UTC) of the check that produced `latest`; 0 = never. */
        juce::int64 checkedAt = 0;
    };

    /** Seams for tests: clocks, timeouts and a stand-in for the request.
        Set them before checks start (setTestHooks). */
    struct TestHooks
    {
        /** The watchdog's limit for one whole exchange. */
        int watchdogMs = 12'000;

        /** The connection timeout; the transfer also ends when it moves less
            than 100 bytes a second for this long. */
        int connectTimeoutMs = 5'000;

        /** Wall clock in ms since 1970; empty: juce::Time::currentTimeMillis. */
        std::function<juce::int64()> wallNow;

        /** Steady clock in ms; empty: std::chrono::steady_clock. */
        std::function<juce::int64()> steadyNow;

        /** When set, runs in place of the request and gives its result. */
        std::function<bool()> runOverride;
    };

    /** The back-off as it stands, for diagnostics and tests. */
    struct BackoffState
    {
        /** Failed checks in a row, 0..16. */
        int failures = 0;

        /** Steady-clock ms before which no check starts; 0 = any time. */
        juce::int64 nextAllowed = 0;
    };

    /** The process-wide instance, created on first use. The process keeps only
        a weak reference: when the last owner lets go the checker is destroyed
        (cancelling a check in flight) and the next call makes a fresh one. */
    static std::shared_ptr<Checker> getShared();

    /** Cancels a check in flight and waits for its thread to end. */
    ~Checker() override;

    /** Sets the service address, the product code and the running version, and
        reads the stored notice of that product from the shared settings file. */
    void configure (const juce::String& endpoint, const juce::String& productCode, const juce::String& currentVersion);

    /** Starts a background check when checks are on, none is running, the last
        success is a day old and the back-off allows. Returns whether a check
        was started. Call it from the owner's thread (the message thread). */
    bool maybeCheck();

    /** A copy of the current notice. Any thread. */
    Notice notice() const;

    /** True when the notice's latest version is higher than the running one. Any thread. */
    bool isNewer() const;

    /** True when the user dismissed exactly the notice's latest version. Any thread. */
    bool isDismissed() const;

    /** Remembers the notice's latest version as dismissed by the user; a later,
        different version is not dismissed. */
    void dismiss();

    /** "updates." + product code + "." + name: the settings key of one of the checker's values. */
    juce::String settingsKey (const juce::String& name) const;

    /** Ends the request in flight and asks the check to stop; the check then
        counts as failed. Any thread. */
    void cancel();

    /** Whether checks are on now: the override when set, else off while
        "OSTREL_NO_UPDATE_CHECK" exists, else the user's "checkForUpdates"
        as last loaded. The same test maybeCheck() starts with; whoever shows
        the notice uses it too, so a user who turned checks off sees none. */
    bool isEnabled() const;

    /** -1: checks follow the environment variable and the user setting;
        0: checks off; any positive value: checks on regardless. */
    void setEnabledOverride (int overrideValue) noexcept { enabledOverride = overrideValue; }

    /** True while a check is between its start and its end. */
    bool isRunning() const noexcept { return running; }

    /** Replaces the test seams; takes effect from the next check. */
    void setTestHooks (TestHooks hooks);

    /** The back-off counters as they stand. */
    BackoffState backoffState() const;

    /** Turns the text of an answer into a notice for the given product and
        version. The latest version comes from "latest", else "<platform>Version",
        else "version", trimmed; the page from "page"; the download from the
        object "download", member "<platform>". Only strings and numbers count as
        text. The notice's latest stays empty (the check fails) unless the text
        is a shallow JSON object with a plausible version; a page or download
        that is not an absolute https:// address is left empty. */
    static Notice parseResponse (const juce::String& text, const juce::String& productCode,
                                 const juce::String& currentVersion);

    /** The platform's token in the request and the answer: "win", "mac" or "linux". */
    static juce::String platformToken();

private:
    struct WorkerThread;
    class ExitListener;

    Checker();

    void loadPersisted();
    void threadMain (WorkerThread& self);
    bool run (WorkerThread& self);
    bool fetchBody (WorkerThread& self, const juce::URL& address, const TestHooks& hooks, juce::String& body);
    void recordResult (bool ok);
    juce::int64 steadyNowMs() const;
    juce::int64 wallNowMs() const;

    juce::CriticalSection lock;
    juce::CriticalSection streamLock;
    juce::WebInputStream* liveStream = nullptr;
    juce::String productCode;
    juce::String currentVersion;
    juce::String endpoint;
    juce::int64 nextAllowed = 0;
    int failures = 0;
    Notice current;
    std::shared_ptr<tovik2::ui::detail::SharedSettingsFile> settings;
    std::atomic<int> enabledOverride{-1};
    std::atomic<bool> running{false};
    WorkerThread* worker = nullptr;
    TestHooks testHooks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Checker)
};
} // namespace ostrel::updates
