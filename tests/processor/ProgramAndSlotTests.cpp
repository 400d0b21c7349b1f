/*
 * Pins what choosing a program, loading as an undo step and switching between slots A and B do to
 * the parameters. The factory bank is checked first for its shape and for legal values; then
 * chosen programs are applied to scrambled processors and compared with settings written by hand.
 * Program 0 is the default, so program n reads bank entry n - 1. Programs leave bypass, killDry
 * and mixLock alone, and the mix stays put while mixLock is on. The undo test depends on when
 * parameter values reach the state tree, since that is where undo steps are recorded.
 */
#include "presets/FactoryBank.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Reads the atomic in plain units, such as 120 for a time, not as a position from 0 to 1. The id
// must exist.
float plain (TolvaneDelayAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// Acts like an edit from the host or the editor, listeners included. The value passes through the
// range's 0 to 1 form and back, so it returns only to float precision; that is why callers compare
// with EXPECT_NEAR.
void setPlain (TolvaneDelayAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

float defaultOf (TolvaneDelayAudioProcessor& p, const juce::String& id)
{
    auto* param = p.parameters.getParameter (id);
    return param->convertFrom0to1 (param->getDefaultValue());
}

/** Counts host notifications, to tell a silent snap from a notified one. */
struct NotificationCounter : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

TEST (FactoryBank, FortyFourValidPresetsInSixContiguousCategories)
{
    const auto& bank = ostrel::presets::factoryPresetBank();
    ASSERT_EQ (bank.size(), 44u);
    // Two calls must give the same table, not two equal copies.
    EXPECT_EQ (&bank, &ostrel::presets::factoryPresetBank());

    TolvaneDelayAudioProcessor p;
    // The counts add up to 44, so the walk below ends exactly at the last preset. The index runs
    // on from one category to the next, which is what makes a preset filed out of its group fail.
    const std::pair<const char*, int> categories[] = { { "Vocals", 7 },        { "Drums", 6 },  { "Guitars", 6 },
                                                       { "Keys & Synths", 6 }, { "Mix FX", 8 },
                                                       { "Ambient & Sound Design", 11 } };
    size_t index = 0;

    for (const auto& [category, count] : categories)
        for (int i = 0; i < count; ++i, ++index)
            EXPECT_STREQ (bank[index].category, category) << bank[index].name;

    for (const auto& preset : bank)
    {
        std::set<juce::String> seen;

        for (const auto& v : preset.values)
        {
            const juce::String id (v.parameterId);
            auto* param = p.parameters.getParameter (id);
            ASSERT_NE (param, nullptr) << preset.name << " " << id;
            // insert reports false in second when the id is already in the set, so a preset that
            // lists a parameter twice fails.
            EXPECT_TRUE (seen.insert (id).second) << preset.name << " repeats " << id;
            // Choosing a program must not touch these three, so no preset may list them.
            EXPECT_NE (id, "bypass");
            EXPECT_NE (id, "mixLock");
            EXPECT_NE (id, "killDry");
            // snapToLegalValue clamps to the range and rounds to the interval. A value that comes
            // back unchanged is inside the range and on a step, as 0.25 is for a_pitch with its
            // step of 0.01.
            EXPECT_FLOAT_EQ (param->getNormalisableRange().snapToLegalValue (v.value), v.value) << preset.name << " " << id;
        }
    }
}

TEST (FactoryBank, ConcurrentFirstCallsShareOneTable)
{
    // Each thread writes to its own element, so no lock is needed, and the joins make the results
    // visible here. The loop variable is a reference, so each lambda holds the array element
    // itself.
    const std::vector<ostrel::presets::FactoryPreset>* seen[4] {};
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back ([&s] { s = &ostrel::presets::factoryPresetBank(); });
    for (auto& t : threads)
        t.join();
    for (auto* s : seen)
        EXPECT_EQ (s, seen[0]);
}

TEST (Programs, NamesAndCount)
{
    TolvaneDelayAudioProcessor p;
    // The 44 presets and the default in front of them make 45.
    EXPECT_EQ (p.getNumPrograms(), 45);
    // Names treat the two ends differently: an index below the range reads as the default, one
    // past the end gives an empty name. setCurrentProgram clamps at both ends instead.
    EXPECT_EQ (p.getProgramName (-1), "Default");
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (1), "Tape Slap 120");
    EXPECT_EQ (p.getProgramName (44), "Static Between Stations");
    EXPECT_EQ (p.getProgramName (45), "");
}

/** A program and what it must set, written out by hand from the bank's published table rather
    than read from the bank, so that a wrong value in the bank fails. */
struct PinnedProgram
{
    int program;
    const char* name;
    // Ids with plain values. Whatever is left out must end at its default, so a row also states
    // what the program does not set.
    std::vector<std::pair<const char*, float>> settings;
};

// Switches are 0 or 1 and choices are given by index: in program 33, routing 3 is Mid/Side and
// b_division 11 is 1/8D.
const PinnedProgram pinnedPrograms[] = {
    {0, "Default", {}},
    {1,
     "Tape Slap 120",
     {{"a_sync", 0},
      {"a_time", 120},
      {"a_feedback", 8},
      {"a_age", 35},
      {"a_depth", -10},
      {"a_diffuse", 0},
      {"b_on", 0},
      {"mix", 18}}},
    {13,
     "Swung Eighths 66",
     {{"a_character", 0},
      {"a_division", 10},
      {"a_feedback", 30},
      {"swing", 66.7f},
      {"a_depth", 5},
      {"b_on", 0},
      {"mix", 20}}},
    {18,
     "Solo Widener",
     {{"a_sync", 0},
      {"a_time", 210},
      {"a_feedback", 30},
      {"a_pan", -60},
      {"a_depth", 10},
      {"b_character", 1},
      {"b_sync", 0},
      {"b_time", 290},
      {"b_feedback", 30},
      {"b_pan", 60},
      {"b_depth", 25},
      {"b_level", -2},
      {"mix", 24}}},
    {33,
     "Sides Echo",
     {{"routing", 3},
      {"a_character", 0},
      {"a_division", 10},
      {"a_feedback", 10},
      {"a_level", -6},
      {"b_division", 11},
      {"b_feedback", 45},
      {"b_depth", 30},
      {"b_level", 0},
      {"mix", 26}}},
    {40,
     "Self-Osc Playground",
     {{"a_sync", 0}, {"a_time", 420}, {"a_feedback", 104}, {"a_age", 50}, {"b_on", 0}, {"mix", 30}}},
    {43,
     "Granular Drift",
     {{"a_character", 3},
      {"a_division", 9},
      {"a_feedback", 65},
      {"a_pitch", 0.25f},
      {"a_diffuse", 55},
      {"a_depth", 35},
      {"b_on", 0},
      {"mix", 30}}},
    {44,
     "Static Between Stations",
     {{"a_character", 3},
      {"a_sync", 0},
      {"a_time", 500},
      {"a_age", 100},
      {"a_feedback", 70},
      {"a_filterType", 3},
      {"a_filterFreq", 900},
      {"a_filterRes", 25},
      {"a_depth", 60},
      {"b_on", 0},
      {"mix", 35}}},
};

// GoogleTest finds this function through the argument's namespace, so it has to stay beside the
// struct. It makes failures name the program instead of dumping bytes.
void PrintTo (const PinnedProgram& pinned, std::ostream* os)
{
    *os << "program " << pinned.program << " \"" << pinned.name << "\"";
}

class ProgramSelection : public testing::TestWithParam<PinnedProgram>
{
};

TEST_P (ProgramSelection, SetsItsValuesAndDefaultsEverythingElse)
{
    const int program = GetParam().program;
    TolvaneDelayAudioProcessor p;
    EXPECT_EQ (p.getProgramName (program), GetParam().name);
    // Scrambling first means that a default seen afterwards was really restored, not just left in
    // place. Seeding with the program number makes each case repeatable.
    juce::Random random (program);
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (random.nextFloat());

    // These are read after the scramble, since the lock itself is random: a case may run with the
    // mix locked or free, and the last loop handles both.
    const float bypass = plain (p, "bypass"), killDry = plain (p, "killDry"), mixLock = plain (p, "mixLock");
    const bool locked = mixLock > 0.5f;
    const float mix = plain (p, "mix");
    const int changesBefore = p.programChangeCount.load();

    p.setCurrentProgram (program);

    EXPECT_EQ (p.getCurrentProgram(), program);
    EXPECT_EQ (p.programChangeCount.load(), changesBefore + 1);
    EXPECT_EQ (p.shownPreset.snapshot().index, program);
    EXPECT_FLOAT_EQ (plain (p, "bypass"), bypass);
    EXPECT_FLOAT_EQ (plain (p, "killDry"), killDry);
    EXPECT_FLOAT_EQ (plain (p, "mixLock"), mixLock);

    std::map<juce::String, float> listed;
    for (const auto& [id, value] : GetParam().settings)
        listed[id] = value;

    // The loop below cannot see a bank setting that merely repeats a default, so the numbers of
    // settings are compared as well. Program 0 has no bank entry and is left out.
    if (program > 0)
        EXPECT_EQ (ostrel::presets::factoryPresetBank()[(size_t) program - 1].values.size(), listed.size())
            << "the bank lists settings that the published table does not";

    for (auto* raw : p.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (raw)->getParameterID();
        // These three were compared with their scrambled values above.
        if (id == "bypass" || id == "killDry" || id == "mixLock")
            continue;

        // A locked mix keeps its scrambled value even when the program lists one. With the lock
        // off it follows the same rule as the other parameters.
        if (id == "mix" && locked)
            EXPECT_FLOAT_EQ (plain (p, id), mix);
        else if (listed.count (id) != 0)
            EXPECT_NEAR (plain (p, id), listed[id], 1.0e-3) << id;
        else
            EXPECT_NEAR (plain (p, id), defaultOf (p, id), 1.0e-3) << id;
    }
}

// The generator names cases Program0, Program13 and so on. GoogleTest takes only letters, digits
// and underscores here, so the preset names with their spaces would not do.
INSTANTIATE_TEST_SUITE_P (Programs, ProgramSelection, testing::ValuesIn (pinnedPrograms),
                          [] (const testing::TestParamInfo<PinnedProgram>& info)
                          { return "Program" + std::to_string (info.param.program); });

TEST (Programs, OutOfRangeIndicesClampAndTheMixLockHolds)
{
    TolvaneDelayAudioProcessor p;
    // One past the end lands on the last program, 44, and a negative index lands on 0.
    p.setCurrentProgram (45);
    EXPECT_EQ (p.getCurrentProgram(), 44);
    p.setCurrentProgram (-3);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    setPlain (p, "mixLock", 1.0f);
    setPlain (p, "mix", 40.0f);
    // The lock holds back only the mix; the program's other settings still arrive, such as the
    // time of 120 and engine B switched off.
    p.setCurrentProgram (1); // lists mix 18
    EXPECT_NEAR (plain (p, "mix"), 40.0f, 1.0e-4);
    EXPECT_NEAR (plain (p, "a_time"), 120.0f, 1.0e-2);
    EXPECT_FLOAT_EQ (plain (p, "b_on"), 0.0f);

    setPlain (p, "mixLock", 0.0f);
    // Choosing the program that is already current applies it again, which is how the mix gets
    // from 40 to 18.
    p.setCurrentProgram (1);
    EXPECT_NEAR (plain (p, "mix"), 18.0f, 1.0e-4);
}

TEST (Programs, ALoadAsUndoStepIsOneStepThatBringsBackTheProgramAndTheShownPreset)
{
    TolvaneDelayAudioProcessor p;
    auto& undo = p.undoGuard;
    // copyState is called for its side effect. JUCE writes parameter changes into the tree, and so
    // into the undo history, on a timer or when asked; asking makes the moment certain.
    const auto flush = [&p] { (void) p.parameters.copyState(); };
    p.setCurrentProgram (3);
    // The flush has to come before the history is cleared, or program 3's changes would enter it
    // afterwards as a step.
    flush();
    p.undoManager.clearUndoHistory();
    p.shownPreset.setUserPresetName ("Verse");

    // A user's edit the tree has not caught up with when the load arrives.
    undo.beginNewTransaction ("Edit");
    // The new feedback value is still waiting outside the tree here. The first load has to write
    // it into the Edit step before opening its own, or undoing the load would take the edit away
    // too.
    const float original = plain (p, "a_feedback");
    setPlain (p, "a_feedback", 80.0f);

    const auto load = [&p] (int program)
    {
        return [&p, program]
        {
            p.setCurrentProgram (program);
            return true;
        };
    };
    ASSERT_TRUE (p.loadAsUndoStep ("First", load (1)));
    ASSERT_TRUE (p.loadAsUndoStep ("Second", load (2)));
    // A load that returns false reports failure and must leave no step behind.
    EXPECT_FALSE (p.loadAsUndoStep ("Nothing", [] { return false; }));
    // The next change, whoever makes it, is a step of its own.
    setPlain (p, "b_age", 50.0f);
    flush();
    // The list runs from newest to oldest. The empty name is the b_age change, which shows that
    // Second was closed when its load ended, and the failed load is absent.
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), (juce::StringArray{"", "Second", "First", "Edit"}));

    // The first undo takes back b_age and the second takes back Second, leaving program 1. The
    // third takes back First and restores program 3, the name Verse and the edited feedback of 80.
    // The fourth removes that edit.
    ASSERT_TRUE (undo.undo());
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (p.getCurrentProgram(), 1);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (p.getCurrentProgram(), 3);
    EXPECT_EQ (p.shownPreset.snapshot().index, 3);
    EXPECT_EQ (p.shownPreset.snapshot().userPresetName, "Verse");
    EXPECT_NEAR (plain (p, "a_feedback"), 80.0f, 1.0e-4);
    ASSERT_TRUE (undo.undo());
    EXPECT_NEAR (plain (p, "a_feedback"), original, 1.0e-4);

    // The two redos bring back Edit and then First. Feedback becomes program 1's 8 and the user
    // preset name is empty again, while Second and the b_age change remain to be redone.
    ASSERT_TRUE (undo.redo());
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_EQ (p.shownPreset.snapshot().index, 1);
    EXPECT_TRUE (p.shownPreset.snapshot().userPresetName.isEmpty());
    EXPECT_NEAR (plain (p, "a_feedback"), 8.0f, 1.0e-4);
    EXPECT_TRUE (undo.canRedo());
}

TEST (Slots, SelectingTheLiveSlotChangesNothing)
{
    TolvaneDelayAudioProcessor p;
    // A ValueTree is a handle to shared data, so a plain copy would change along with the slot and
    // match it whatever happened. createCopy takes a separate snapshot.
    const auto a = p.slotA.createCopy(), b = p.slotB.createCopy();
    p.selectSlot (false);
    EXPECT_FALSE (p.slotIsB.load());
    EXPECT_TRUE (p.slotA.isEquivalentTo (a));
    EXPECT_TRUE (p.slotB.isEquivalentTo (b));
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST (Slots, EachSlotKeepsItsOwnSettingsAndProgram)
{
    TolvaneDelayAudioProcessor p;
    setPlain (p, "a_feedback", 70.0f);
    // Program 0 puts feedback back to its default of 38, so the 70 is set again afterwards. Slot A
    // then holds program 0 plus an edit of its own.
    p.setCurrentProgram (0);
    setPlain (p, "a_feedback", 70.0f);

    p.selectSlot (true);
    // Slot B still has the default, so the edits made in A did not leak into it.
    EXPECT_NEAR (plain (p, "a_feedback"), 38.0f, 1.0e-3);
    p.setCurrentProgram (7);
    setPlain (p, "a_feedback", 10.0f);

    // The two switches that follow restore the program number with the slot, but must count
    // neither as a program change nor as a loaded state.
    const int changes = p.programChangeCount.load();
    p.selectSlot (false);
    EXPECT_NEAR (plain (p, "a_feedback"), 70.0f, 1.0e-3);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    p.selectSlot (true);
    EXPECT_NEAR (plain (p, "a_feedback"), 10.0f, 1.0e-3);
    EXPECT_EQ (p.getCurrentProgram(), 7);
    EXPECT_EQ (p.programChangeCount.load(), changes);
    EXPECT_EQ (p.stateLoadedCount.load(), 0);
}

TEST (Slots, MixLockKeepsTheMixAcrossSwitches)
{
    for (const bool lock : { true, false })
    {
        TolvaneDelayAudioProcessor p;
        // Slot B is given a mix of 10, then A gets the lock and a mix of 40. Switching to B gives
        // 40 if locked and 10 if not. The lock set in A just before the switch decides; if the one
        // stored in B did, both passes would end alike.
        p.selectSlot (true);
        setPlain (p, "mix", 10.0f);
        p.selectSlot (false);
        setPlain (p, "mixLock", lock ? 1.0f : 0.0f);
        setPlain (p, "mix", 40.0f);

        p.selectSlot (true);
        EXPECT_NEAR (plain (p, "mix"), lock ? 40.0f : 10.0f, 1.0e-4) << lock;
    }
}

TEST (Slots, CopyThenSwitchChangesNoValue)
{
    TolvaneDelayAudioProcessor p;
    juce::Random random (5);
    for (auto* param : p.getParameters())
    {
        const float r = random.nextFloat();
        // Switches get just their two end values, so nothing in between can be lost on the way
        // through a slot.
        param->setValueNotifyingHost (param->isBoolean() ? std::round (r) : r);
    }

    std::vector<float> before;
    for (auto* param : p.getParameters())
        before.push_back (param->getValue());

    // Without the copy, slot B would still hold its starting defaults and the values would jump at
    // the switch.
    p.copyActiveSlotToOther();
    p.selectSlot (true);

    for (int i = 0; i < p.getParameters().size(); ++i)
        EXPECT_FLOAT_EQ (p.getParameters()[i]->getValue(), before[(size_t) i]) << p.getParameters()[i]->getName (64);
}

TEST (Slots, LiveControllerChildSurvivesSwitches)
{
    TolvaneDelayAudioProcessor p;
    // Slot B carries an old Controller child while the live state has a current one. A switch
    // replaces the parameter values but must carry the live child over, in both directions.
    p.slotB.appendChild (juce::ValueTree ("Controller").setProperty ("device", "stale", nullptr), nullptr);
    p.parameters.state.appendChild (juce::ValueTree ("Controller").setProperty ("device", "Keys", nullptr), nullptr);

    p.selectSlot (true);
    EXPECT_EQ (p.parameters.state.getChildWithName ("Controller").getProperty ("device").toString(), "Keys");
    p.selectSlot (false);
    EXPECT_EQ (p.parameters.state.getChildWithName ("Controller").getProperty ("device").toString(), "Keys");
}

TEST (Slots, SnappingSwitchesIsSilentAndExact)
{
    TolvaneDelayAudioProcessor p;
    NotificationCounter counter;
    p.addListener (&counter);

    auto* freeze = p.parameters.getParameter ("freeze");
    auto* noise = p.parameters.getParameter ("a_noise");
    auto* reverse = p.parameters.getParameter ("b_reverse");
    auto* killDry = p.parameters.getParameter ("killDry");

    // setValue stores the number as given and tells no listener, which allows a switch to sit at
    // 0.7 or at NaN.
    freeze->setValue (0.7f);
    noise->setValue (0.3f);
    reverse->setValue (std::numeric_limits<float>::quiet_NaN());
    killDry->setValue (1.0f);

    p.snapBooleanParameters();

    // 0.7 goes up to 1, 0.3 down to 0, NaN counts as off, and a value already at 1 stays. The
    // comparisons are exact because a switch must end on one of the two values.
    EXPECT_EQ (freeze->getValue(), 1.0f);
    EXPECT_EQ (noise->getValue(), 0.0f);
    EXPECT_EQ (reverse->getValue(), 0.0f);
    EXPECT_EQ (killDry->getValue(), 1.0f);
    EXPECT_EQ (counter.changes, 0);
    // The counter is declared after the processor and so is destroyed first; it has to be taken
    // off the listener list before that.
    p.removeListener (&counter);
}
