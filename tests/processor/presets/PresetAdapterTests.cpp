/*
 * Runs the preset adapter against a real processor: captures its parameters as preset data,
 * applies such data back, and checks the lock, exclusions, snapping and undo grouping that shape
 * the result. The fixture gives each test a new processor and an adapter holding pointers into it,
 * so tests change values on the processor and read the effect through the adapter, or the reverse.
 * Values are compared in normalised form, from 0 to 1. Applying belongs on the message thread,
 * which is the thread the tests run on.
 */
#include "presets/PresetAdapter.h"
#include "processor/PluginProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ostrel::presets;

namespace
{
// Members are built in declaration order: the temporary home before the processor, and the
// processor before the adapter made from it. Destruction runs the other way, so the adapter never
// outlives the processor it points into.
struct AdapterFixture : ::testing::Test
{
    pendrel::test::TempHome home;
    TolvaneDelayAudioProcessor processor;
    Adapter adapter = processor.makeUserPresetAdapter();

    // The id must exist in the layout, because the lookup result is dereferenced unchecked.
    juce::RangedAudioParameter& param (const juce::String& id) { return *processor.parameters.getParameter (id); }

    void set (const juce::String& id, float normalised) { param (id).setValueNotifyingHost (normalised); }

    // Values come in the processor's own parameter order, so two snapshots are equal only if every
    // parameter has the same value in both.
    std::vector<float> snapshot()
    {
        std::vector<float> values;

        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());

        return values;
    }

    /** A different legal value for every parameter. */
    void changeEverything()
    {
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            // Jumps to the other side of the middle: 0.2 becomes 0.83 and 0.7 becomes 0.11.
            // Snapping then moves the target onto a step the parameter can hold, so later
            // comparisons can be exact.
            const float other = ranged->getValue() < 0.5f ? 0.83f : 0.11f;
            ranged->setValueNotifyingHost (snapNormalised (*ranged, other));
        }
    }
};

float valueIn (const PresetData& data, const std::string& id)
{
    for (const auto& p : data.parameters)
        if (p.id == id)
            return p.value;

    // -1 lies outside the normalised range, so a missing id cannot pass for a stored value.
    return -1.0f;
}
} // namespace

TEST_F (AdapterFixture, ProcessorFillsTheAdapter)
{
    EXPECT_EQ (adapter.processor, &processor);
    EXPECT_EQ (adapter.productCode, "Tvd1");
    EXPECT_EQ (adapter.productName, "Pendrel Delay");
    EXPECT_EQ (adapter.excludedParameterIds, (std::vector<std::string>{"bypass", "mixLock", "killDry"}));
    EXPECT_EQ (adapter.shownPreset, &processor.shownPreset);
    EXPECT_TRUE (adapter.folderOverride.empty());

    // With no folder override, the library falls back to the folder derived from the product name.
    const auto library = adapter.presetLibrary();
    EXPECT_EQ (library.productCode, "Tvd1");
    EXPECT_EQ (library.folders, userPresetFolder ("Pendrel Delay"));

    // A defaulted move would copy the raw pointers and leave them in the source, so these checks
    // need a move that clears them.
    Adapter moved (std::move (adapter));
    EXPECT_EQ (moved.processor, &processor);
    EXPECT_EQ (adapter.processor, nullptr);
    EXPECT_EQ (adapter.shownPreset, nullptr);
    EXPECT_TRUE (adapter.productCode.empty() && !adapter.isParameterLocked && adapter.excludedParameterIds.empty());
}

TEST_F (AdapterFixture, MixIsLockedOnlyWhileMixLockIsOn)
{
    set ("mixLock", 1.0f);
    EXPECT_TRUE (processor.isParameterLocked ("mix"));
    EXPECT_TRUE (adapter.isParameterLocked ("mix"));

    // The match is exact: another case, a trailing space, the lock's own id and an empty id all
    // count as unlocked, even while the lock is on.
    for (const std::string other : {"Mix", "mix ", "a_feedback", "mixLock", ""})
        EXPECT_FALSE (processor.isParameterLocked (other)) << other;

    set ("mixLock", 0.0f);
    EXPECT_FALSE (processor.isParameterLocked ("mix"));
}

TEST_F (AdapterFixture, CaptureHoldsEveryStoredParameterInLayoutOrder)
{
    set ("a_feedback", 0.7f);
    const auto selection = adapter.parametersToSave();
    // The three excluded ids are left out without being counted as skipped.
    EXPECT_EQ (selection.skipped, 0);

    const auto data = adapter.capture ("  Any name  ");
    EXPECT_EQ (data.productCode, "Tvd1");
    EXPECT_EQ (data.name, "  Any name  ");
    EXPECT_TRUE (data.extras.empty());
    // Fatal, because the loop below indexes this list. The number leaves out the excluded ids and
    // changes whenever the layout gains or loses a stored parameter.
    ASSERT_EQ (data.parameters.size(), 52u);

    size_t i = 0;

    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID.toStdString();

        if (id == "bypass" || id == "mixLock" || id == "killDry")
            continue;

        ASSERT_EQ (data.parameters[i].id, id);
        EXPECT_EQ (data.parameters[i].value, p->getValue());
        // Advances only for stored parameters, which keeps the index in step with the captured
        // list while the excluded ones are passed over.
        ++i;
    }

    // The loop compares with the live parameters only; this ties the capture to the value set at
    // the start.
    EXPECT_FLOAT_EQ (valueIn (data, "a_feedback"), 0.7f);
}

TEST_F (AdapterFixture, ApplyRestoresEveryParameterButTheExcludedOnes)
{
    const auto captured = adapter.capture ("Round trip");
    std::string text;
    ASSERT_TRUE (writePresetText (captured, text).ok());
    PresetData loaded;
    ASSERT_TRUE (readPresetText (text, "Tvd1", loaded).ok());

    changeEverything();
    // changeEverything may have switched the lock on, and then mix would keep its changed value
    // and fail the loop below.
    set ("mixLock", 0.0f);
    // Read after the changes: the load must leave these values as they are, not bring back the
    // ones from the time of the capture.
    const auto bypass = param ("bypass").getValue(), killDry = param ("killDry").getValue();

    ASSERT_EQ (applyPreset (adapter, loaded).code, 0);

    for (const auto& p : loaded.parameters)
        EXPECT_EQ (param (p.id).getValue(), p.value) << p.id;

    EXPECT_EQ (param ("bypass").getValue(), bypass);
    EXPECT_EQ (param ("killDry").getValue(), killDry);
    EXPECT_EQ (param ("mixLock").getValue(), 0.0f);
}

TEST_F (AdapterFixture, MixLockKeepsTheCurrentMix)
{
    PresetData data = adapter.capture ("Mix");

    for (auto& p : data.parameters)
        if (p.id == "mix")
            p.value = 0.9f;

    // The preset says 0.9 and the current mix is 0.3. With the lock on, the load still succeeds
    // but leaves 0.3; with it off, the same data gives 0.9.
    set ("mix", 0.3f);
    set ("mixLock", 1.0f);
    ASSERT_TRUE (applyPreset (adapter, data).ok());
    EXPECT_FLOAT_EQ (param ("mix").getValue(), 0.3f);

    set ("mixLock", 0.0f);
    ASSERT_TRUE (applyPreset (adapter, data).ok());
    EXPECT_FLOAT_EQ (param ("mix").getValue(), 0.9f);
}

TEST_F (AdapterFixture, ValuesAreCompletedClampedAndSnapped)
{
    // Bypass and kill-dry in a file are ignored; unknown ids are ignored;
    // what the file leaves out returns to its default.
    set ("a_feedback", 0.9f);
    set ("bypass", 0.0f);
    set ("killDry", 0.0f);
    // The steps lie at 0, 1/3, 2/3 and 1. This value is about 0.467, nearer to 1/3 than to 2/3, so
    // it must land on 1/3.
    const float choice = (1.0f + 0.4f) / 3.0f; // 40% of the way from "Tape" to "Bucket"

    // 1.5 and -0.2 are outside the normalised range and must be clamped to 1 and 0 rather than
    // refused.
    const PresetData data{"Tvd1",
                          "Edges",
                          {{"a_time", 1.5f},
                           {"b_time", -0.2f},
                           {"a_character", choice},
                           {"bypass", 1.0f},
                           {"killDry", 1.0f},
                           {"zzz", 0.5f}},
                          {}};
    ASSERT_TRUE (applyPreset (adapter, data).ok());

    EXPECT_EQ (param ("a_time").getValue(), 1.0f);
    EXPECT_EQ (param ("b_time").getValue(), 0.0f);
    EXPECT_FLOAT_EQ (param ("a_character").getValue(), 1.0f / 3.0f);
    EXPECT_EQ (param ("a_feedback").getValue(), param ("a_feedback").getDefaultValue());
    EXPECT_EQ (param ("bypass").getValue(), 0.0f);
    EXPECT_EQ (param ("killDry").getValue(), 0.0f);

    // A preset of the current values plus an unknown id changes nothing.
    set ("a_feedback", 0.6f);
    // A capture lists every stored parameter, so nothing here falls back to its default.
    auto same = adapter.capture ("Same");
    same.parameters.push_back ({"zzz", 0.5f});
    const auto before = snapshot();
    ASSERT_TRUE (applyPreset (adapter, same).ok());
    EXPECT_EQ (snapshot(), before);
}

TEST_F (AdapterFixture, SnappingFindsTheStepOfSteppedParameters)
{
    auto& pitch = param ("a_pitch"); // steps of 0.01 semitones
    const float between = pitch.convertTo0to1 (3.004f);
    EXPECT_FLOAT_EQ (snapNormalised (pitch, between), pitch.convertTo0to1 (3.0f));
    EXPECT_EQ (snapNormalised (param ("a_feedback"), 0.25f), 0.25f);
    EXPECT_EQ (snapNormalised (param ("a_feedback"), 2.0f), 1.0f);
    // 0.6 is about 0.07 from 2/3 and 0.27 from 1/3, so it goes up.
    EXPECT_FLOAT_EQ (snapNormalised (param ("routing"), 0.6f), 2.0f / 3.0f);
}

TEST_F (AdapterFixture, ApplyingOffTheMessageThreadChangesNothing)
{
    PresetData data = adapter.capture ("Thread");

    // Mirroring about 0.5 moves every value except 0.5 itself, so a load that did go through would
    // show in the snapshot.
    for (auto& p : data.parameters)
        p.value = 1.0f - p.value;

    const auto before = snapshot();
    Result result;
    // This thread is blocked in join, so the call has to refuse at once rather than wait for the
    // message thread. The join also makes the result readable here without a lock.
    std::thread ([&] { result = applyPreset (adapter, data); }).join();

    EXPECT_EQ (result.code, 13);
    EXPECT_EQ (result.message, "Presets must be loaded from the plugin window.");
    EXPECT_EQ (snapshot(), before);
}

TEST_F (AdapterFixture, APresetLoadIsOneUndoStepOfItsOwn)
{
    auto& undo = processor.undoGuard;
    const float original = param ("a_feedback").getValue();
    const float ageBefore = param ("a_age").getValue();

    // A user's edit, not yet flushed into the tree when the preset arrives.
    undo.beginNewTransaction ("Edit");
    // The parameter holds 0.8 at once but the tree takes it later. Unless it is flushed before the
    // load's transaction begins, it would land there and one undo would take back both.
    set ("a_feedback", 0.8f);

    PresetData data = adapter.capture ("Undo");

    for (auto& p : data.parameters)
        if (p.id == "a_feedback")
            p.value = 0.2f;
        else if (p.id == "a_age")
            p.value = 0.6f;

    // The selector hands the whole load to the processor's step.
    ASSERT_TRUE (adapter.loadStep);
    ASSERT_TRUE (adapter.loadStep ("Undo", [&] { return applyPreset (adapter, data).ok(); }));
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Undo");

    // A later edit must not take the load into its own step either.
    undo.beginNewTransaction ("Later");
    set ("b_age", 0.5f);
    // Copying the state writes pending values into the tree, so the edit is recorded under "Later"
    // before the first undo.
    processor.parameters.copyState();

    // The undos unwind in reverse. The first touches only b_age, so feedback stays at 0.2; the
    // second takes back the load, giving 0.8 and the old age; the third returns feedback to its
    // original value.
    ASSERT_TRUE (undo.undo()); // the later edit
    pendrel::test::pumpMessages (50);
    EXPECT_FLOAT_EQ (param ("a_feedback").getValue(), 0.2f);

    ASSERT_TRUE (undo.undo()); // the load
    pendrel::test::pumpMessages (50);
    EXPECT_FLOAT_EQ (param ("a_feedback").getValue(), 0.8f);
    EXPECT_FLOAT_EQ (param ("a_age").getValue(), ageBefore);

    ASSERT_TRUE (undo.undo()); // the user's edit
    pendrel::test::pumpMessages (50);
    EXPECT_FLOAT_EQ (param ("a_feedback").getValue(), original);
}

TEST_F (AdapterFixture, AdaptersShareTheShownPresetRecord)
{
    auto other = processor.makeUserPresetAdapter();
    processor.shownPreset.store (3, {});

    adapter.shownPreset->setUserPresetName ("Verse");
    EXPECT_EQ (other.shownPreset->snapshot().userPresetName, "Verse");

    other.shownPreset->clearUserPresetName();
    // Clearing removes the name alone; the index stored earlier stays at 3.
    const auto s = adapter.shownPreset->snapshot();
    EXPECT_EQ (s.userPresetName, "");
    EXPECT_EQ (s.index, 3);
}
