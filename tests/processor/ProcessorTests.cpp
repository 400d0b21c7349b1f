/*
 * Checks the processor as its host and the rest of the plugin meet it: starting state, accepted
 * buses, the bypass parameter, the cached pointers to raw values, the count of live art stores and
 * the MIDI learn timer. Where lifetime matters, inner braces end a processor at a known point. The
 * last two tests use GoogleTest death tests to start the program again as a child, because
 * deleting the message manager or exiting abruptly would spoil the run for the tests that follow.
 */
#include "family/art/Store.h"
#include "processor/PluginProcessor.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
std::unique_ptr<TolvaneDelayAudioProcessor> makeProcessor()
{
    return std::make_unique<TolvaneDelayAudioProcessor>();
}
} // namespace

TEST (Processor, NewInstanceStartsOnSlotAWithDefaults)
{
    auto p = makeProcessor();

    EXPECT_EQ (p->getName(), "Pendrel Delay");
    EXPECT_DOUBLE_EQ (p->getTailLengthSeconds(), 10.0);
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_FALSE (p->slotIsB.load());
    // At revision 2 readGlobalSettings reports both of its revision flags as true.
    EXPECT_EQ (p->dspRevision.load(), 2);
    EXPECT_EQ (p->stateLoadedCount.load(), 0);
    EXPECT_EQ (p->programChangeCount.load(), 0);
    // The shown preset is kept apart from the current program: it starts at -1 while
    // getCurrentProgram already answers 0, and takes an index once a program is set.
    EXPECT_EQ (p->shownPreset.snapshot().index, -1);
    EXPECT_TRUE (p->shownPreset.snapshot().userPresetName.isEmpty());

    // copyState first writes pending parameter values into the tree, so both slots are compared
    // with the values as they are now.
    const auto live = p->parameters.copyState();
    EXPECT_TRUE (p->slotA.isEquivalentTo (live));
    EXPECT_TRUE (p->slotB.isEquivalentTo (live));
}

TEST (Processor, AcceptsOnlyMonoAndStereoMainBuses)
{
    auto p = makeProcessor();
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set in, out;
        bool accepted;
    };

    // Any mix of mono and stereo is accepted. A disabled bus on either side is refused, and so is
    // a wider one, even when the other side is stereo.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },          { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), true },        { Set::stereo(), Set::stereo(), true },
        { Set::disabled(), Set::stereo(), false },   { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::stereo(), false }, { Set::stereo(), Set::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p->isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, BypassParameterIsTheGlobalBypassSwitch)
{
    auto p = makeProcessor();
    auto* bypass = p->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, p->parameters.getParameter ("bypass"));

    // The value goes in by the host's route and is read back from the cached atomic. Global 12 is
    // the last in the table.
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (p->globalRaw (12)->load(), 1.0f);
}

TEST (Processor, PointerTablesFollowTheLayoutOrder)
{
    auto p = makeProcessor();

    for (int engine = 0; engine < 2; ++engine)
        for (int k = 0; k < numEngineParameters; ++k)
        {
            const auto id = engineParameterId (engine, engineParameterSuffixes[(size_t) k]).getParamID();
            // This compares addresses, not values. The cached pointer has to be the very atomic
            // that the parameter state updates, or later changes would go unseen.
            EXPECT_EQ (p->engineRaw (engine, k), p->parameters.getRawParameterValue (id)) << id;
        }

    for (int k = 0; k < numGlobalParameters; ++k)
        EXPECT_EQ (p->globalRaw (k), p->parameters.getRawParameterValue (globalParameterIds()[(size_t) k]));

    ASSERT_EQ (p->defaultsTable.size(), (size_t) numParameters);
    // The defaults table follows the layout order too. Entry 2 is engine A's time, and in a fresh
    // processor the raw value still equals the default.
    EXPECT_FLOAT_EQ (p->defaultsTable[2].defaultValue, p->engineRaw (0, EngineParam::time)->load());
}

TEST (Processor, ArtStoreCountsEveryLiveInstance)
{
    // Counting from the present number instead of zero keeps the test independent of other
    // instances in the process.
    const int before = ostrel::family::art::Store::liveInstances();
    {
        auto a = makeProcessor();
        auto b = makeProcessor();
        EXPECT_EQ (ostrel::family::art::Store::liveInstances(), before + 2);
    }
    EXPECT_EQ (ostrel::family::art::Store::liveInstances(), before);
}

TEST (Processor, MidiPumpRunsOnlyWhereAMessageLoopExists)
{
    {
        // These braces destroy the processor before the child process is started below.
        auto p = makeProcessor();
        ASSERT_NE (p->midiLearn.pumpTimer(), nullptr);
        EXPECT_TRUE (p->midiLearn.pumpTimer()->isTimerRunning());
    }

    // A process without a message loop, acted out in a child process (the program started again
    // for this test alone), so that this one keeps its message manager. There the pump never
    // starts, and the processor still goes away cleanly, MIDI learn first.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The exit code tells the parent what happened: 0 is a pass, 1 a timer that ran, 2 a message
    // manager that came back. The inner block destroys the processor before the exit, so a crash
    // in its destructor cannot end in 0. std::_Exit skips static destructors and exit handlers,
    // leaving just the processor's own teardown under test.
    EXPECT_EXIT (
        {
            juce::MessageManager::deleteInstance();
            int code = 0;
            {
                TolvaneDelayAudioProcessor p;
                if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
                    code = 2; // something made a message manager after all
                else if (p.midiLearn.pumpTimer()->isTimerRunning())
                    code = 1;
            }
            std::_Exit (code);
        },
        testing::ExitedWithCode (0), "");
}

TEST (Processor, AChildOfADeathTestLeavesNoTemporaryHomeBehind)
{
    // The child is this program started again, with every test environment,
    // and it ends abruptly: a temporary home of its own would outlive it.
    const juce::File temp = juce::File (juce::String::fromUTF8 (std::getenv ("HOME"))).getChildFile ("child-temp");
    ASSERT_TRUE (temp.createDirectory());
    // The child inherits TMPDIR, so a temporary directory that it makes there and leaves behind
    // lands in this new folder, where the last line can count it.
    const pendrel::test::ScopedEnvironment childTemp ("TMPDIR", temp.getFullPathName().toStdString());

    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::_Exit (0), testing::ExitedWithCode (0), "");
    EXPECT_EQ (temp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
