#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"
#include "toolkit/ui/SharedSettingsFile.h"
#include "updates/Checker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pendrel::test
{
/** A fresh checker and settings file in a temporary home. Checks are forced on
    with the override (the test environment switches them off), and requests to
    the loopback server never go through a proxy. */
class CheckerTest : public ::testing::Test
{
protected:
    using Checker = ostrel::updates::Checker;
    using Settings = tovik2::ui::detail::SharedSettingsFile;

    static constexpr const char* code = "Tvd1";
    static constexpr const char* version = "1.1.19";

    void SetUp() override
    {
        settings = Settings::getShared();
        checker = Checker::getShared();
        checker->setEnabledOverride (1);
    }

    void TearDown() override
    {
        checker.reset();
        settings.reset();
    }

    /** Hooks whose check is the given function instead of a request. */
    static Checker::TestHooks runInstead (std::function<bool()> check)
    {
        Checker::TestHooks hooks;
        hooks.runOverride = std::move (check);
        return hooks;
    }

    /** Starts a check with the given endpoint and waits for its end. Returns
        whether it succeeded; fails the test when no check started. */
    bool checkOnce (const juce::String& endpoint, const juce::String& product = code)
    {
        checker->configure (endpoint, product, version);
        const int failuresBefore = checker->backoffState().failures;

        if (!checker->maybeCheck())
        {
            ADD_FAILURE() << "no check started";
            return false;
        }

        waitForEnd();
        const auto state = checker->backoffState();
        EXPECT_TRUE (state.failures == 0 || state.failures == failuresBefore + 1);
        return state.failures == 0;
    }

    /** Waits (bounded) for the running check to end, delivering messages meanwhile. */
    void waitForEnd()
    {
        constexpr int longestCheckMs = 30'000;
        EXPECT_TRUE (pumpUntil ([this] { return !checker->isRunning(); }, longestCheckMs));
    }

    /** The stored value of one of the checker's fields, as the settings hold it. */
    juce::String stored (const juce::String& field, const juce::String& product = code) const
    {
        return settings->getString (Settings::Keys::updates (product, field), "<missing>");
    }

    /** True when none of the notice's fields is stored. */
    bool nothingStored() const
    {
        for (const char* field : {"latest", "page", "download", "checkedAt"})
            if (stored (field) != "<missing>")
                return false;

        return true;
    }

    TempHome home;
    NoProxyToLoopback noProxy;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Checker> checker;
};
} // namespace pendrel::test
