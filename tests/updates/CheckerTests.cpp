/*
 * Exercises the rules for when a check may start and the state it leaves, mostly with a function
 * in place of the request so that no server is needed. A typical test installs hooks, calls
 * configure() with endpoint, product and version, and lets maybeCheck() start the work on another
 * thread. waitForEnd() then pumps messages until that work is over, and only afterwards are the
 * back-off state, the notice and the stored settings read. Anything a hook captures by reference
 * must therefore outlive that wait.
 */
#include "tests/updates/CheckerFixture.h"
#include "updates/Pacing.h"
#include "updates/ProductChecker.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace pendrel::test
{
namespace
{
namespace pacing = ostrel::updates::pacing;

/** Any check that reaches the network in these tests is a fault: the endpoint
    names a closed loopback port so it would only fail. */
constexpr const char* unusedEndpoint = "http://127.0.0.1:9/api/updates";

//==============================================================================
struct GateCase
{
    // Unset and empty are separate cases: the expectation asks only has_value(), so a variable set
    // to an empty text switches checks off just as "1" does.
    std::optional<std::string> environment; // OSTREL_NO_UPDATE_CHECK
    // Without a value nothing is written, and the expectation falls back to checks being on.
    std::optional<bool> setting;            // "checkForUpdates"
    // Negative leaves the decision to the environment and the setting, 0 forces checks off, and a
    // positive value forces them on.
    int enabledOverride;
};

class CheckGate : public CheckerTest, public ::testing::WithParamInterface<GateCase>
{
};

TEST_P (CheckGate, OverrideThenEnvironmentThenSettingDecide)
{
    const auto& c = GetParam();
    const ScopedEnvironment environment ("OSTREL_NO_UPDATE_CHECK", c.environment);

    if (c.setting)
        ASSERT_TRUE (settings->setValue (Settings::Keys::checkForUpdates, *c.setting));

    // Replaces the 1 given in SetUp, which would otherwise hide the environment and the setting in
    // every case.
    checker->setEnabledOverride (c.enabledOverride);
    checker->setTestHooks (runInstead ([] { return true; }));
    checker->configure (unusedEndpoint, code, version);

    // With override -1, an empty variable and setting true this gives false; with override 1,
    // variable "1" and setting false it gives true.
    const bool expected =
        c.enabledOverride >= 0 ? c.enabledOverride != 0 : !c.environment.has_value() && c.setting.value_or (true);

    EXPECT_EQ (checker->maybeCheck(), expected);
    waitForEnd();
}

// Builds 3 x 3 x 3 = 27 cases. A start is expected in 11 of them: the nine with override 1, and
// the two with override -1, no variable and a setting that is absent or true.
std::vector<GateCase> allGateCases()
{
    std::vector<GateCase> cases;

    for (const auto& environment :
         {std::optional<std::string>(), std::optional<std::string> (""), std::optional<std::string> ("1")})
        for (const auto& setting : {std::optional<bool>(), std::optional<bool> (true), std::optional<bool> (false)})
            for (int enabledOverride : {-1, 0, 1})
                cases.push_back ({environment, setting, enabledOverride});

    return cases;
}

INSTANTIATE_TEST_SUITE_P (AllCombinations, CheckGate, ::testing::ValuesIn (allGateCases()));

//==============================================================================
TEST_F (CheckerTest, NeedsAProductCodeAndAVersion)
{
    checker->setTestHooks (runInstead ([] { return true; }));

    checker->configure (unusedEndpoint, "", version);
    EXPECT_FALSE (checker->maybeCheck());

    checker->configure (unusedEndpoint, code, "");
    EXPECT_FALSE (checker->maybeCheck());

    // The start here shows that the two refusals came from the missing fields alone and left no
    // back-off behind.
    checker->configure (unusedEndpoint, code, version);
    EXPECT_TRUE (checker->maybeCheck());
    waitForEnd();
}

struct PacingCase
{
    const char* name;
    juce::int64 checkedAtOffsetMs; // relative to the wall clock; 0 = no stored check
    bool due;
};

class StoredCheckPacing : public CheckerTest, public ::testing::WithParamInterface<PacingCase>
{
};

TEST_P (StoredCheckPacing, ADayAfterTheStoredCheck)
{
    // The stored time and the hook share this fixed clock, so the limit is tested to the
    // millisecond. Being constexpr, it can be returned by the lambda below without a capture.
    constexpr juce::int64 wallNow = 1'800'000'000'000;
    const auto& c = GetParam();

    // An offset of 0 leaves the key absent, so "never" covers a missing value and not a stored
    // zero.
    if (c.checkedAtOffsetMs != 0)
        ASSERT_TRUE (settings->setValue (Settings::Keys::updates (code, "checkedAt"),
                                         juce::String (wallNow + c.checkedAtOffsetMs)));

    auto hooks = runInstead ([] { return true; });
    hooks.wallNow = [] { return wallNow; };
    checker->setTestHooks (hooks);
    checker->configure (unusedEndpoint, code, version);

    EXPECT_EQ (checker->maybeCheck(), c.due) << c.name;
    waitForEnd();
}

constexpr juce::int64 minuteMs = 60'000;

// The limit is inclusive: one minute less than the interval is refused, exactly the interval is
// due. A stored time in the future is due as well, so a clock that was set back does not hold
// checks off until it catches up. The case names contain characters that GoogleTest does not
// accept in test names, hence the index.
INSTANTIATE_TEST_SUITE_P (Table, StoredCheckPacing,
                          ::testing::Values (PacingCase{"never", 0, true},
                                             PacingCase{"23h59m ago", -(pacing::checkIntervalMs - minuteMs), false},
                                             PacingCase{"24h ago", -pacing::checkIntervalMs, true},
                                             PacingCase{"25h ago", -(pacing::checkIntervalMs + 60 * minuteMs), true},
                                             PacingCase{"an hour in the future", 60 * minuteMs, true}),
                          [] (const auto& caseInfo) { return std::to_string (caseInfo.index); });

TEST_F (CheckerTest, BackOffDoublesToItsCapWithJitterAndASuccessResetsIt)
{
    // Atomic because the hooks can read these on the check's thread while the test changes them.
    std::atomic<juce::int64> steady{1'000'000};
    std::atomic<bool> succeed{false};

    auto hooks = runInstead ([&succeed] { return succeed.load(); });
    hooks.steadyNow = [&steady] { return steady.load(); };
    checker->setTestHooks (hooks);
    checker->configure (unusedEndpoint, code, version);

    bool sawJitter = false;

    for (int failure = 1; failure <= 18; ++failure)
    {
        ASSERT_TRUE (checker->maybeCheck()) << failure;
        waitForEnd();

        const auto state = checker->backoffState();
        // The argument counts from 0, so the first failure waits retryDelayMs (0). Jitter only
        // lengthens the wait, by at most a quarter: a delay of 21,600,000 ms allows waits up to
        // 27,000,000 ms.
        const juce::int64 delay = pacing::retryDelayMs (failure - 1);
        const juce::int64 wait = state.nextAllowed - steady;

        EXPECT_EQ (state.failures, juce::jmin (failure, pacing::mostFailuresCounted));
        EXPECT_GE (wait, delay) << failure;
        EXPECT_LE (wait, delay + delay / 4) << failure;
        // A single jitter may happen to be zero, so it is only required to show up somewhere in
        // the 18 rounds.
        sawJitter = sawJitter || wait > delay;

        // One millisecond early is still too early.
        steady = state.nextAllowed - 1;
        EXPECT_FALSE (checker->maybeCheck()) << failure;
        // Exactly nextAllowed is late enough, so the next round can start. After the last round
        // this also lets the successful check below begin.
        steady = state.nextAllowed;
    }

    EXPECT_TRUE (sawJitter);
    EXPECT_EQ (pacing::retryDelayMs (9), 21'600'000);

    succeed = true;
    ASSERT_TRUE (checker->maybeCheck());
    waitForEnd();

    const auto state = checker->backoffState();
    EXPECT_EQ (state.failures, 0);
    EXPECT_EQ (state.nextAllowed, 0);
}

TEST_F (CheckerTest, ASecondCheckDoesNotStartWhileOneRuns)
{
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};

    checker->setTestHooks (runInstead (
        [&]
        {
            ++runs;
            // Gives up after about 1000 x 5 ms = 5 s, so a test that fails before setting the flag
            // does not block the check's thread for good.
            for (int i = 0; i < 1000 && !release; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            return true;
        }));
    checker->configure (unusedEndpoint, code, version);

    EXPECT_TRUE (checker->maybeCheck());
    EXPECT_TRUE (checker->isRunning());
    EXPECT_FALSE (checker->maybeCheck());

    release = true;
    waitForEnd();
    // The refused call was dropped, not queued to run after the first check.
    EXPECT_EQ (runs.load(), 1);
}

TEST_F (CheckerTest, AThrowingCheckCountsAsAFailure)
{
    // The return type must be spelled out: a lambda that only throws is deduced as void and does
    // not convert to std::function<bool()>.
    checker->setTestHooks (runInstead ([]() -> bool { throw std::runtime_error ("boom"); }));
    EXPECT_FALSE (checkOnce (unusedEndpoint));
    EXPECT_EQ (checker->backoffState().failures, 1);
}

TEST_F (CheckerTest, CheckRunsOnANamedIdleThread)
{
    std::string name;
    // No policy has this value, so a read that never happened or failed shows as a mismatch.
    int policy = -1;

    checker->setTestHooks (runInstead (
        [&]
        {
            char buffer[32] = {};
            pthread_getname_np (pthread_self(), buffer, sizeof (buffer));
            name = buffer;
            sched_param parameters{};
            pthread_getschedparam (pthread_self(), &policy, &parameters);
            return true;
        }));

    EXPECT_TRUE (checkOnce (unusedEndpoint));
    // Linux keeps 15 characters of a thread name, and this text is exactly 15 long, so a longer
    // name would appear cut here.
    EXPECT_EQ (name, "Ostrel update c");
    EXPECT_EQ (policy, SCHED_IDLE);
}

//==============================================================================
TEST_F (CheckerTest, StoredNoticeIsReadAtConfigureAndUntrustedValuesAreDropped)
{
    ASSERT_TRUE (settings->setValue (Settings::Keys::updates (code, "latest"), "2.0"));
    ASSERT_TRUE (settings->setValue (Settings::Keys::updates (code, "page"), "https://p/"));
    ASSERT_TRUE (settings->setValue (Settings::Keys::updates (code, "download"), "file:///bin/sh"));
    ASSERT_TRUE (settings->setValue (Settings::Keys::updates (code, "checkedAt"), "1700000000000"));

    // Stored values are taken up by configure(), so they have to be written before it, and a later
    // change needs another call.
    checker->configure (unusedEndpoint, code, version);
    auto notice = checker->notice();

    EXPECT_EQ (notice.latest, "2.0");
    EXPECT_EQ (notice.page, "https://p/");
    EXPECT_EQ (notice.download, "");
    EXPECT_EQ (notice.checkedAt, 1'700'000'000'000);
    EXPECT_EQ (notice.productCode, code);
    EXPECT_EQ (notice.currentVersion, version);
    EXPECT_TRUE (checker->isNewer());

    // A value no answer could carry makes no notice.
    ASSERT_TRUE (settings->setValue (Settings::Keys::updates (code, "latest"), "Object 0x5581"));
    checker->configure (unusedEndpoint, code, version);
    EXPECT_EQ (checker->notice().latest, "");
    EXPECT_FALSE (checker->isNewer());
}

TEST_F (CheckerTest, DismissHoldsUntilADifferentVersionArrives)
{
    ASSERT_TRUE (settings->setValue (Settings::Keys::updates (code, "latest"), "2.0"));
    checker->configure (unusedEndpoint, code, version);

    EXPECT_FALSE (checker->isDismissed());
    checker->dismiss();
    EXPECT_TRUE (checker->isDismissed());
    EXPECT_EQ (stored ("dismissed"), "2.0");

    // Only "latest" changes; "dismissed" still holds "2.0". A dismissal is tied to the version it
    // names, so 2.1 is shown again.
    ASSERT_TRUE (settings->setValue (Settings::Keys::updates (code, "latest"), "2.1"));
    checker->configure (unusedEndpoint, code, version);
    EXPECT_FALSE (checker->isDismissed());
    EXPECT_TRUE (checker->isNewer());
}

TEST_F (CheckerTest, WithNothingKnownNothingIsNewOrDismissed)
{
    checker->configure (unusedEndpoint, code, version);
    // With no known version there is nothing to dismiss, and the call must not write an empty
    // entry.
    checker->dismiss();

    EXPECT_FALSE (checker->isNewer());
    EXPECT_FALSE (checker->isDismissed());
    EXPECT_EQ (stored ("dismissed"), "<missing>");
}

TEST_F (CheckerTest, SharedInstanceLivesAsLongAsItsOwners)
{
    auto second = Checker::getShared();
    EXPECT_EQ (second, checker);

    // A weak pointer observes the instance without being one of its owners.
    std::weak_ptr<Checker> watch = checker;
    checker.reset();
    EXPECT_FALSE (watch.expired());
    second.reset();
    EXPECT_TRUE (watch.expired());

    checker = Checker::getShared();
    // The new instance has not been configured, so an empty code shows that nothing was carried
    // over in memory.
    EXPECT_EQ (checker->notice().productCode, "");
}
TEST_F (CheckerTest, ProductCheckerOfTheDefaultBuildNeverAsksTheNetwork)
{
    // Releases the instance from SetUp before productChecker() is called. Its override is not
    // relied on, so it is set again below.
    checker = nullptr;
    checker = ostrel::updates::productChecker();
    checker->setEnabledOverride (1);

    // The test never calls configure() here; the product code and version come from
    // productChecker().
    EXPECT_EQ (checker->notice().productCode, "Tvd1");
    EXPECT_EQ (checker->notice().currentVersion, "1.1.19");
    EXPECT_EQ (ostrel::updates::productEndpoint(), "");

    // With no service configured, a check ends as a failure and stores nothing.
    ASSERT_TRUE (checker->maybeCheck());
    waitForEnd();
    EXPECT_EQ (checker->backoffState().failures, 1);
    EXPECT_TRUE (nothingStored());
}
} // namespace
} // namespace pendrel::test
