// Learning a controller and editing mappings.

#include "MidiTestSupport.h"

namespace pendrel::test
{
namespace
{
// The tests drive the engine by hand: Access::deliver queues a message as the device callback
// would, and Access::tick drains the queue. While startListening has named a target, the tick
// binds the first supported controller, with its channel, and learning ends there. The remaining
// tests edit the list through setMapping and removeMapping and check its order, the refusals, the
// cap of 512 and reads while another thread holds the state lock.
const juce::String listeningText = "Listening: move a controller";

TEST (MidiLearning, BindsTheFirstControllerOnItsChannel)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("steps", 20)));

    p.learn.startListening ("time");
    EXPECT_EQ (p.learn.getLearnTarget(), "time");
    EXPECT_EQ (p.learn.getStatus(), listeningText);

    // Compared with later readings, so the test does not depend on the parameter's starting value.
    const float timeBefore = p.value ("time");
    Access::deliver (p.learn, cc (3, 74, 10));
    Access::deliver (p.learn, cc (3, 75, 10)); // queued with the learning stamp: not bound, not applied
    Access::tick (p.learn);

    // The learned mapping goes to the end of the list and takes channel 3 from the message, where
    // a channel of 0 would accept any.
    EXPECT_EQ (p.learn.getMappings(),
               (std::vector<MidiLearn::Mapping>{mapping ("steps", 20), mapping ("time", 74, 3)}));
    EXPECT_EQ (p.learn.getStatus(), "Bound: CC 74, channel 3");
    EXPECT_TRUE (p.learn.getLearnTarget().isEmpty());
    EXPECT_EQ (p.value ("time"), timeBefore);

    // Right controller, wrong channel: the learned channel has to filter it out.
    Access::deliver (p.learn, cc (4, 74, 127));
    Access::tick (p.learn);
    EXPECT_EQ (p.value ("time"), timeBefore);

    Access::deliver (p.learn, cc (3, 74, 127));
    Access::tick (p.learn);
    EXPECT_EQ (p.value ("time"), 1.0f);
}

TEST (MidiLearning, UnsupportedControllersKeepListening)
{
    MiniProcessor p;
    p.learn.startListening ("gain");

    // Samples of the reserved numbers: 6 and 38 are data entry, 96 and 101 lie in the increment
    // and RPN/NRPN group, 121 and 127 are channel-mode commands.
    for (int reserved : {6, 38, 96, 101, 121, 127})
    {
        Access::deliver (p.learn, cc (1, reserved, 1));
        Access::tick (p.learn);
        EXPECT_EQ (p.learn.getStatus(), "RPN/NRPN and channel-mode commands are not supported; send a CC") << reserved;
        EXPECT_EQ (p.learn.getLearnTarget(), "gain");
    }

    Access::deliver (p.learn, cc (1, 7, 1));
    Access::tick (p.learn);
    EXPECT_EQ (p.learn.getMappings(), (std::vector<MidiLearn::Mapping>{mapping ("gain", 7, 1)}));
}

TEST (MidiLearning, StopListeningLeavesMappingsAlone)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));
    p.learn.startListening ("steps");
    p.learn.stopListening();

    EXPECT_TRUE (p.learn.getLearnTarget().isEmpty());
    EXPECT_EQ (p.learn.getStatus(), "Nothing received");

    // The gain mapping keeps the queue open, so this message does reach the tick; it must neither
    // bind steps nor move it.
    Access::deliver (p.learn, cc (1, 20, 127));
    Access::tick (p.learn);
    EXPECT_EQ (p.learn.getMappings(), (std::vector<MidiLearn::Mapping>{mapping ("gain", 74)}));
    EXPECT_EQ (p.value ("steps"), 0.0f);
}

TEST (MidiLearning, OnlyAutomatableParametersCanBeLearned)
{
    MiniProcessor p;

    for (const char* id : {"hidden", "nothere", ""})
    {
        p.learn.startListening (id);
        EXPECT_TRUE (p.learn.getLearnTarget().isEmpty()) << id;
        EXPECT_EQ (p.learn.getStatus(), "Nothing received") << id;
    }

    // Not accepting: nothing is even queued.
    Access::deliver (p.learn, cc (1, 7, 1));
    EXPECT_EQ (Access::queued (p.learn), 0u);
}

TEST (MidiLearning, RemovingTheLearnTargetCancelsLearning)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));
    ASSERT_TRUE (p.learn.setMapping (mapping ("steps", 20)));

    p.learn.startListening ("gain");
    p.learn.removeMapping ("gain");

    EXPECT_TRUE (p.learn.getLearnTarget().isEmpty());
    EXPECT_EQ (p.learn.getStatus(), "Mapping removed");
    EXPECT_EQ (p.learn.getMappings(), (std::vector<MidiLearn::Mapping>{mapping ("steps", 20)}));

    // A parameter without a mapping is accepted quietly, and the other entry stays.
    p.learn.removeMapping ("never-mapped");
    EXPECT_EQ (p.learn.getStatus(), "Mapping removed");
    EXPECT_EQ (p.learn.getMappings().size(), 1u);
}

TEST (MidiMappings, ReplacingMovesToTheEnd)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));
    ASSERT_TRUE (p.learn.setMapping (mapping ("steps", 20)));
    // Mappings are keyed by parameter: the old gain entry is taken out and the new one appended,
    // so there are still two.
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 75, 2, 0.1f, 0.9f)));

    EXPECT_EQ (p.learn.getMappings(),
               (std::vector<MidiLearn::Mapping>{mapping ("steps", 20), mapping ("gain", 75, 2, 0.1f, 0.9f)}));
}

TEST (MidiMappings, RefusesMappingsThatCannotWork)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));
    // A ValueTree refers to a shared node and == compares that identity, so the last check fails
    // if a refused call puts another node in its place.
    const auto before = p.parameters.state.getChildWithName ("Controller");

    // In order: reserved CC 6 and 120, channel 17 beyond 16, a min of 1.5 outside 0 to 1, 14 bits
    // on CC 40 although high halves lie in 0 to 31, and 14 bits together with toggle. The rest
    // fail on the parameter: not a boolean, not automatable, unknown, empty.
    const MidiLearn::Mapping refused[] = {
        mapping ("steps", 6),
        mapping ("steps", 120),
        mapping ("steps", 20, 17),
        mapping ("steps", 20, 0, 1.5f, 1.0f),
        mapping ("steps", 40, 0, 0.0f, 1.0f, true),
        mapping ("freeze", 1, 0, 0.0f, 1.0f, true, true),
        mapping ("steps", 20, 0, 0.0f, 1.0f, false, true), // toggle on a non-boolean
        mapping ("hidden", 20),
        mapping ("nothere", 20),
        mapping ("", 20),
    };

    for (const auto& m : refused)
        EXPECT_FALSE (p.learn.setMapping (m)) << m.parameter << " cc " << m.cc;

    // Nothing was written.
    EXPECT_TRUE (p.parameters.state.getChildWithName ("Controller") == before);
}

TEST (MidiMappings, AtMost512)
{
    // More parameters than the cap, so p512 and p513 exist and it is the cap that refuses them.
    MiniProcessor p (520);

    for (int i = 0; i < MidiLearn::maxMappings; ++i)
        ASSERT_TRUE (p.learn.setMapping (mapping ("p" + juce::String (i), 1)));

    // Replacing at the cap still works because the count stays at 512; p512 would be number 513.
    EXPECT_TRUE (p.learn.setMapping (mapping ("p3", 1)));
    EXPECT_EQ (p.learn.getMappings().back(), mapping ("p3", 1));
    EXPECT_FALSE (p.learn.setMapping (mapping ("p512", 1)));

    // A learned binding refused at the cap ends learning; the status stays.
    p.learn.startListening ("p513");
    Access::deliver (p.learn, cc (1, 2, 64));
    Access::tick (p.learn);

    EXPECT_TRUE (p.learn.getLearnTarget().isEmpty());
    EXPECT_EQ (p.learn.getStatus(), listeningText);
    EXPECT_EQ (p.learn.getMappings().size(), (size_t) MidiLearn::maxMappings);
}

TEST (MidiMappings, TryGetMappingsNeverWaits)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));

    std::atomic<int> phase{0};
    // The lock is re-entrant, so another thread must hold it: on this thread the try would
    // succeed. The phase goes to 1 once the lock is held and to 2 when it may be released.
    std::thread holder (
        [&]
        {
            const juce::ScopedLock held (p.lock);
            phase = 1;

            while (phase.load() != 2)
                std::this_thread::yield();
        });

    while (phase.load() != 1)
        std::this_thread::yield();

    std::vector<MidiLearn::Mapping> seen{mapping ("untouched", 1)};
    juce::String device = "untouched";
    // These are EXPECTs because leaving the test here would destroy a thread that is still
    // joinable, which ends the program.
    EXPECT_FALSE (p.learn.tryGetMappings (seen));
    EXPECT_FALSE (p.learn.tryGetDevice (device));
    EXPECT_EQ (seen.front().parameter, "untouched");
    EXPECT_EQ (device, "untouched");

    // Has to come before the join, as the holder spins until it sees 2.
    phase = 2;
    holder.join();

    EXPECT_TRUE (p.learn.tryGetMappings (seen));
    EXPECT_TRUE (p.learn.tryGetDevice (device));
    EXPECT_EQ (seen, p.learn.getMappings());
    EXPECT_TRUE (device.isEmpty());
}
} // namespace
} // namespace pendrel::test
