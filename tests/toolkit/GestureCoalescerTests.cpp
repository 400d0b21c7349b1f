/*
 * Checks how GestureCoalescer joins steps on a parameter into host gestures, on a clock the tests
 * move and with an idle check they call by hand. The fixture listens to two parameters and writes
 * the begin hook, gesture begins and ends, and value changes as text into one log, so a test
 * compares the whole order of events. The table at the end lets one callback call back into the
 * coalescer, or destroy it, and expects a gesture that began to end exactly once.
 */
#include "toolkit/ui/GestureCoalescer.h"

#include "tests/support/TestProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using tovik2::ui::FeelSpec;
using tovik2::ui::GestureCoalescer;

namespace
{
using pendrel::test::TestProcessor;

/** The fixture: a coalescer on a fake clock, and a record of everything the
    host would hear, with an optional reaction to one kind of event. */
class Coalescing : public ::testing::Test, private juce::AudioProcessorParameter::Listener
{
protected:
    Coalescing()
    {
        // Both parameters are observed from the start, so an event sent to the wrong one after a
        // retarget shows up in the log.
        for (auto* p : {&lin, &fixed})
            p->addListener (this);

        coalescer->setParameter (&lin);
        coalescer->setOnBegin ([this] { record ("hook"); });
        // With the clock replaced, elapsed time depends only on clockMs, and the 400 ms limit can
        // be hit exactly.
        coalescer->getState().clock = [this] { return clockMs; };
        linear.mode = FeelSpec::linear;
        linear.step = 0.05;
    }

    ~Coalescing() override
    {
        // Goes first, while the listeners are still attached and the log still exists: a gesture
        // left open ends here. The log is declared after the coalescer, so member destruction
        // alone would take the log away first.
        coalescer.reset();

        for (auto* p : {&lin, &fixed})
            p->removeListener (this);
    }

    /** Moves the fake clock on and runs the idle check, as the timer would. */
    void tick (juce::uint32 ms)
    {
        // One call makes one idle check however large the jump, so tick (400) is a single check
        // that finds 400 ms gone.
        clockMs += ms;

        // A reaction may have destroyed the coalescer; the clock then still moves, but nothing is
        // checked.
        if (coalescer != nullptr)
            coalescer->getState().timerCallback();
    }

    std::string nameOf (int index) const { return index == lin.getParameterIndex() ? "lin" : "fixed"; }

    void record (const std::string& event)
    {
        // The event is logged before the reaction runs, so whatever the reaction causes stands
        // after it in the log.
        log.push_back (event);

        // The rfind call is a prefix test: "begin" matches "begin lin". The exchange empties the
        // member before the call, so events raised inside the reaction cannot start it again, and
        // the function being run stays alive as a temporary.
        if (reaction != nullptr && event.rfind (reactTo, 0) == 0)
            std::exchange (reaction, nullptr)();
    }

    void parameterValueChanged (int index, float value) override
    {
        const auto& p = index == lin.getParameterIndex() ? lin : fixed;
        // The listener receives the normalised 0 to 1 value; it is logged in the parameter's own
        // units with two decimals, which hides float rounding in the comparisons.
        record ("value " + nameOf (index) + " " + juce::String (p.convertFrom0to1 (value), 2).toStdString());
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        record ((starting ? "begin " : "end ") + nameOf (index));
    }

    float valueOf (const juce::RangedAudioParameter& p) const { return p.convertFrom0to1 (p.getValue()); }

    TestProcessor processor;
    juce::RangedAudioParameter& lin = *processor.state.getParameter ("lin");
    juce::RangedAudioParameter& fixed = *processor.state.getParameter ("fixed");
    // Held by pointer so that a test or a reaction can destroy it at a chosen moment, even from
    // inside one of its own callbacks.
    std::unique_ptr<GestureCoalescer> coalescer = std::make_unique<GestureCoalescer>();
    juce::uint32 clockMs = 100000;
    FeelSpec linear;

    std::vector<std::string> log;
    std::string reactTo;
    std::function<void()> reaction;
};

using Log = std::vector<std::string>;
} // namespace

//==============================================================================
TEST_F (Coalescing, ABurstIsOneGestureAndOneUndoStep)
{
    coalescer->setOnBegin (
        [this]
        {
            record ("hook");
            // The hook is logged ahead of "begin", so the transaction is opened before the first
            // value changes and all five values fall into it.
            processor.undo.beginNewTransaction ("Wheel");
        });

    juce::uint32 lastStep = 0, endedAt = 0;
    const auto tree = processor.state.state.getChildWithProperty ("id", "lin");

    const auto start = clockMs;

    for (juce::uint32 t = 0; t <= 1000; t += 20)
    {
        clockMs = start + t;

        if (t <= 320 && t % 80 == 0) // five notches within 400 ms
        {
            coalescer->step (1, linear, false);
            lastStep = t;

            // Let the parameter tree record each value as its own undoable change.
            ASSERT_TRUE (pendrel::test::pumpUntil (
                [&] { return std::abs ((float) tree.getProperty ("value") - valueOf (lin)) < 1e-6f; }));
        }

        // Runs the check only at multiples of the real interval, so the delay measured below
        // includes the wait for the next check.
        if (t % GestureCoalescer::idleCheckIntervalMs == 0)
            coalescer->getState().timerCallback();

        if (endedAt == 0 && t > 0 && !coalescer->isGestureOpen())
            endedAt = t;
    }

    EXPECT_EQ (log, (Log{"hook", "begin lin", "value lin 0.55", "value lin 0.60", "value lin 0.65", "value lin 0.70",
                         "value lin 0.75", "end lin"}));
    // The last step is at t = 320, so the end must be seen from 720 to 780. If the gesture never
    // ended, endedAt stays 0 and the unsigned difference wraps to a huge number, which the upper
    // bound rejects.
    EXPECT_GE (endedAt - lastStep, 400u);
    EXPECT_LE (endedAt - lastStep, 460u);

    ASSERT_TRUE (processor.undo.canUndo());
    processor.undo.undo();
    EXPECT_NEAR (valueOf (lin), 0.5f, 1e-6f) << "one undo takes back the whole burst";
    // Nothing is left to undo, so the burst did not spill into a second transaction.
    EXPECT_FALSE (processor.undo.canUndo());
}

TEST_F (Coalescing, PausesSplitBurstsAndTouchesKeepThemTogether)
{
    coalescer->step (1, linear, false);
    tick (300);
    coalescer->touch(); // a wheel motion too small for a whole step
    tick (300);
    // At this point 600 ms have passed since the step but only 300 since the touch, so the touch
    // must have restarted the wait.
    EXPECT_TRUE (coalescer->isGestureOpen()) << "400 ms have not passed since the touch";
    tick (100);
    EXPECT_FALSE (coalescer->isGestureOpen());

    tick (100);
    coalescer->touch(); // without an open gesture a touch opens nothing
    EXPECT_FALSE (coalescer->isGestureOpen());
    // Two steps down in one call give one value event: 0.55 - 2 * 0.05 = 0.45.
    coalescer->step (-2, linear, false);
    coalescer.reset(); // the owner closes with the gesture open

    EXPECT_EQ (
        log, (Log{"hook", "begin lin", "value lin 0.55", "end lin", "hook", "begin lin", "value lin 0.45", "end lin"}));
}

TEST_F (Coalescing, DetachEndsTheGestureAndTurnsTheCoalescerOff)
{
    coalescer->step (1, linear, false);
    // Ends the gesture at once, without waiting for the idle time, and drops the parameter for
    // good.
    coalescer->detach();
    EXPECT_FALSE (coalescer->isGestureOpen());

    coalescer->step (1, linear, false); // neither the hook nor the host hears of it
    coalescer->touch();
    tick (500);
    coalescer.reset(); // and the destructor ends nothing twice

    EXPECT_EQ (log, (Log{"hook", "begin lin", "value lin 0.55", "end lin"}));
    EXPECT_NEAR (valueOf (lin), 0.55f, 1e-6f);
}

TEST_F (Coalescing, RetargetingEndsTheOldGestureFirst)
{
    FeelSpec steps;
    steps.mode = FeelSpec::fixed;
    steps.step = 5.0;
    steps.fineStep = 1.0;

    coalescer->step (1, linear, false);
    // The end has to reach the old parameter before the new one is taken; otherwise the host would
    // keep an open gesture on "lin".
    coalescer->setParameter (&fixed);
    EXPECT_EQ (log.back(), "end lin");

    coalescer->step (1, steps, false);
    // The last argument selects fineStep, so the value goes from 15 to 16 within the same gesture.
    coalescer->step (1, steps, true);
    // Closes the gesture early, which is why the next step calls the hook and begins anew.
    coalescer->flush();
    coalescer->step (INT_MAX, steps, false); // stops at the end of the range at once
    // A null target ends the open gesture, and the step after it leaves no trace in the log.
    coalescer->setParameter (nullptr);
    coalescer->step (1, steps, false);

    EXPECT_EQ (log, (Log{"hook", "begin lin", "value lin 0.55", "end lin", "hook", "begin fixed", "value fixed 15.00",
                         "value fixed 16.00", "end fixed", "hook", "begin fixed", "value fixed 100.00", "end fixed"}));
}

//==============================================================================
namespace
{
// What the callback does to the coalescer while the coalescer is still in the middle of calling
// it.
enum class Reaction
{
    flush,
    destroyOwner,
    retarget,
    stepAgain
};

struct ReentryCase
{
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* when; // the event the reaction answers
    Reaction reaction;
    Log expected;
    float linAfter;
};

class ReentryFixture : public Coalescing, public ::testing::WithParamInterface<ReentryCase>
{
};
} // namespace

TEST_P (ReentryFixture, EveryOpenedGestureEndsExactlyOnce)
{
    const auto& c = GetParam();
    reactTo = c.when;
    // Runs from inside record, so the coalescer is still on the call stack; with destroyOwner it
    // is deleted during its own step or idle check and must not touch its members afterwards.
    reaction = [this, &c]
    {
        switch (c.reaction)
        {
            case Reaction::flush:
                coalescer->flush();
                break;
            case Reaction::destroyOwner:
                coalescer.reset();
                break;
            case Reaction::retarget:
                coalescer->setParameter (&fixed);
                break;
            case Reaction::stepAgain:
                coalescer->step (1, linear, false);
                break;
        }
    };

    coalescer->step (1, linear, false);
    // The first tick closes a gesture that is still open, which is also what raises "end" for the
    // last cases. The second would expose a further end from a gesture opened by the reaction.
    tick (400);
    tick (400);

    EXPECT_EQ (log, c.expected);
    EXPECT_NEAR (valueOf (lin), c.linAfter, 1e-6f);
    EXPECT_EQ (coalescer == nullptr || !coalescer->isGestureOpen(), true);
}

// The expected logs show where the outer step stops. Flushing, retargeting or destroying in the
// hook prevents the begin; doing so in "begin" still gives an end but no value, so "lin" stays at
// 0.5. A nested step adds nothing: 0.55 is one step, not two.
INSTANTIATE_TEST_SUITE_P (
    Table, ReentryFixture,
    ::testing::Values (
        ReentryCase{"hookFlushes", "hook", Reaction::flush, {"hook"}, 0.5f},
        ReentryCase{"hookDestroysOwner", "hook", Reaction::destroyOwner, {"hook"}, 0.5f},
        ReentryCase{"hookRetargets", "hook", Reaction::retarget, {"hook"}, 0.5f},
        ReentryCase{
            "hookSteps", "hook", Reaction::stepAgain, {"hook", "begin lin", "value lin 0.55", "end lin"}, 0.55f},
        ReentryCase{"beginFlushes", "begin", Reaction::flush, {"hook", "begin lin", "end lin"}, 0.5f},
        ReentryCase{"beginDestroysOwner", "begin", Reaction::destroyOwner, {"hook", "begin lin", "end lin"}, 0.5f},
        ReentryCase{"beginRetargets", "begin", Reaction::retarget, {"hook", "begin lin", "end lin"}, 0.5f},
        ReentryCase{
            "valueFlushes", "value", Reaction::flush, {"hook", "begin lin", "value lin 0.55", "end lin"}, 0.55f},
        ReentryCase{"valueDestroysOwner",
                    "value",
                    Reaction::destroyOwner,
                    {"hook", "begin lin", "value lin 0.55", "end lin"},
                    0.55f},
        ReentryCase{
            "valueRetargets", "value", Reaction::retarget, {"hook", "begin lin", "value lin 0.55", "end lin"}, 0.55f},
        ReentryCase{
            "valueSteps", "value", Reaction::stepAgain, {"hook", "begin lin", "value lin 0.55", "end lin"}, 0.55f},
        ReentryCase{"endSteps", "end", Reaction::stepAgain, {"hook", "begin lin", "value lin 0.55", "end lin"}, 0.55f},
        ReentryCase{"endDestroysOwner",
                    "end",
                    Reaction::destroyOwner,
                    {"hook", "begin lin", "value lin 0.55", "end lin"},
                    0.55f}),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
