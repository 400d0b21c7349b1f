// Controller messages from the device thread to the parameters: queueing,
// scaling, coalescing, the user's gestures and stale messages.

#include "MidiTestSupport.h"

#include "tests/support/TestSupport.h"

#include <condition_variable>

namespace pendrel::test
{
namespace
{
/** One step of a scenario: a message, or a pump tick. */
struct Step
{
    // A negative controller marks a tick; channel and value are then unused.
    int channel, controller, value;
};

constexpr Step tick{0, -1, 0};

// Delivering only queues, so messages without a tick between them are drained together. The last
// messages stay queued unless the steps end in a tick, which is why the caller adds one.
void run (MiniProcessor& p, const std::vector<Step>& steps)
{
    for (const auto& s : steps)
    {
        if (s.controller < 0)
            Access::tick (p.learn);
        else
            Access::deliver (p.learn, cc (s.channel, s.controller, s.value));
    }
}

//==============================================================================
struct ScalingCase
{
    // Becomes part of the generated test name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    const char* parameter;
    MidiLearn::Mapping map;
    std::vector<Step> steps;
    float expected; // normalised
};

class ScalingTable : public testing::TestWithParam<ScalingCase>
{
};

TEST_P (ScalingTable, AppliesTheMappedValue)
{
    const auto& row = GetParam();
    MiniProcessor p;
    // No tick follows: setting the mapping is enough for the engine to accept the messages that
    // come next.
    ASSERT_TRUE (p.learn.setMapping (row.map));

    run (p, row.steps);
    Access::tick (p.learn);

    EXPECT_NEAR (p.value (row.parameter), row.expected, 1.0e-6f);
}

// Seven bits scale as value / 127 into min to max, so 127 gives 0.6 for 0.2 to 0.6, and 0.2 when
// the range is inverted. Fourteen bits use (high * 128 + low) / 16383, with the low half 32
// controllers above the high one: 64 on CC 1 and 100 on CC 33 make 8292. A high half alone applies
// nothing, and a low half pairs only with a high half of its own channel. For steps, 64 / 127 is
// about 0.504 and snaps to 0.5.
const ScalingCase scalingCases[] = {
    {"sevenBitTop", "gain", mapping ("gain", 74, 0, 0.2f, 0.6f), {{5, 74, 127}}, 0.6f},
    {"sevenBitBottom", "gain", mapping ("gain", 74, 0, 0.2f, 0.6f), {{1, 74, 127}, tick, {9, 74, 0}}, 0.2f},
    {"inverted", "gain", mapping ("gain", 74, 0, 0.6f, 0.2f), {{1, 74, 127}}, 0.2f},
    {"midpoint", "gain", mapping ("gain", 74), {{1, 74, 64}}, 64.0f / 127.0f},
    {"snapsToLegalSteps", "steps", mapping ("steps", 20), {{1, 20, 64}}, 0.5f},
    {"otherControllerIgnored", "gain", mapping ("gain", 74), {{1, 75, 127}}, 0.0f},
    {"channelFilterRejects", "gain", mapping ("gain", 74, 3), {{4, 74, 127}}, 0.0f},
    {"channelFilterAccepts", "gain", mapping ("gain", 74, 3), {{3, 74, 127}}, 1.0f},
    {"msbAloneWaits", "gain", mapping ("gain", 1, 0, 0.0f, 1.0f, true), {{1, 1, 64}}, 0.0f},
    {"lsbCompletes", "gain", mapping ("gain", 1, 0, 0.0f, 1.0f, true), {{1, 1, 64}, {1, 33, 0}}, 8192.0f / 16383.0f},
    {"lsbOnlyUpdatesLowHalf",
     "gain",
     mapping ("gain", 1, 0, 0.0f, 1.0f, true),
     {{1, 1, 64}, {1, 33, 0}, tick, {1, 33, 100}},
     8292.0f / 16383.0f},
    {"latchesArePerChannel", "gain", mapping ("gain", 1, 0, 0.0f, 1.0f, true), {{2, 1, 64}, {3, 33, 0}}, 0.0f},
    {"fourteenBitRange", "gain", mapping ("gain", 1, 0, 0.5f, 1.0f, true), {{1, 1, 127}, {1, 33, 127}}, 1.0f},
};

INSTANTIATE_TEST_SUITE_P (Rows, ScalingTable, testing::ValuesIn (scalingCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
struct ToggleCase
{
    const char* name;
    /** Controller values; -1 begins and -2 ends a user gesture on the parameter. */
    std::vector<int> values;
    bool expectedOn;
};

class ToggleTable : public testing::TestWithParam<ToggleCase>
{
};

TEST_P (ToggleTable, FlipsOnRisingEdgesOnly)
{
    const auto& row = GetParam();
    MiniProcessor p;
    // Channel 0 and the toggle flag: the parameter flips on a press instead of following the
    // value.
    ASSERT_TRUE (p.learn.setMapping (mapping ("freeze", 64, 0, 0.0f, 1.0f, false, true)));
    Access::tick (p.learn);

    for (int v : row.values)
    {
        if (v == -1)
            p.param ("freeze").beginChangeGesture();
        else if (v == -2)
            p.param ("freeze").endChangeGesture();
        else
            Access::deliver (p.learn, cc (1, 64, v));

        // One tick for each entry, so a gesture begins or ends between drains and not in the
        // middle of one.
        Access::tick (p.learn);
    }

    EXPECT_EQ (p.value ("freeze") > 0.5f, row.expectedOn);
}

// A flip needs a value in the upper half after one in the lower half; 63 is still low, and before
// the first message the level counts as low. While the user holds the parameter the level is
// recorded but not applied. So in -1, 127, -2, 127 the last value is no new edge and the parameter
// stays off, while a 0 in between makes the next 127 flip it.
const ToggleCase toggleCases[] = {
    {"press", {0, 127}, true},
    {"heldPressFlipsOnce", {127, 127, 127}, true},
    {"secondPressFlipsBack", {127, 0, 127}, false},
    {"firstValueAboveHalfCounts", {100}, true},
    {"releaseAloneDoesNothing", {0, 10, 63}, false},
    {"pressWhileUserHoldsIsRecordedNotApplied", {-1, 127, -2, 127}, false},
    {"nextPressAfterUserLetGoFlips", {-1, 127, -2, 0, 127}, true},
};

INSTANTIATE_TEST_SUITE_P (Rows, ToggleTable, testing::ValuesIn (toggleCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
TEST (MidiPump, OnlyControllerMessagesQueueAndOnlyWhileAccepting)
{
    MiniProcessor p;

    // No mappings, nothing learned: dropped at the callback.
    Access::tick (p.learn);
    Access::deliver (p.learn, cc (1, 74, 1));
    EXPECT_EQ (Access::queued (p.learn), 0u);

    // A single mapping opens the queue, without a tick in between.
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));
    Access::deliver (p.learn, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    Access::deliver (p.learn, juce::MidiMessage::pitchWheel (1, 9000));
    Access::deliver (p.learn, juce::MidiMessage::programChange (1, 3));
    Access::deliver (p.learn, juce::MidiMessage::createSysExMessage ("\x01\x02", 2));
    // Read before a tick, so the other message types were refused on delivery and not discarded by
    // a drain.
    EXPECT_EQ (Access::queued (p.learn), 0u);

    Access::deliver (p.learn, cc (1, 74, 1));
    EXPECT_EQ (Access::queued (p.learn), 1u);
}

TEST (MidiPump, EachAppliedValueIsOneHostGesture)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 1, 0, 0.0f, 1.0f, true)));
    ASSERT_TRUE (p.learn.setMapping (mapping ("steps", 20)));
    // Attached after the mappings are set, so it records just what the tick does.
    RecordingListener host (p);

    std::vector<juce::MidiMessage> burst;

    for (int i = 0; i < 10; ++i)
    {
        burst.push_back (cc (1, 1, 10 + i));
        burst.push_back (cc (1, 33, 5 * i));
    }

    // Queued last on purpose: its events still come first, because the 14-bit value waits for the
    // end of the drain.
    burst.push_back (cc (1, 20, 127));
    deliverFromThread (p.learn, burst);
    Access::tick (p.learn);

    const int gain = p.param ("gain").getParameterIndex();
    const int steps = p.param ("steps").getParameterIndex();
    // The last pair comes from i = 9: high half 10 + 9 = 19, low half 5 * 9 = 45, which makes 2477
    // of 16383. The nine pairs before it leave no events.
    const float last = (19.0f * 128.0f + 45.0f) / 16383.0f;

    // The 7-bit value is applied during the drain, the coalesced 14-bit one after it.
    const juce::String s (steps), g (gain);
    juce::StringArray expected;
    expected.addArray ({"begin " + s, "set " + s + " 1.00000", "end " + s});
    expected.addArray ({"begin " + g, "set " + g + " " + juce::String (last, 5), "end " + g});
    EXPECT_EQ (host.events, expected);
    // CC 20 came last in the queue, but the status names the low half of the value that was
    // applied last.
    EXPECT_EQ (p.learn.getStatus(), "Receiving: CC 33");
}

TEST (MidiPump, TheUserWinsOverTheController)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));
    auto& gain = p.param ("gain");

    // Held: ignored.
    gain.beginChangeGesture();
    Access::deliver (p.learn, cc (1, 74, 127));
    Access::tick (p.learn);
    EXPECT_EQ (gain.getValue(), 0.0f);
    gain.endChangeGesture();

    // Queued before a touch that is over by the tick: still ignored.
    Access::deliver (p.learn, cc (1, 74, 127));
    // The touch begins and ends between two ticks, so asking at the tick whether the parameter is
    // held would miss it; the engine has to remember that the touch came after the message.
    gain.beginChangeGesture();
    gain.endChangeGesture();
    Access::tick (p.learn);
    EXPECT_EQ (gain.getValue(), 0.0f);

    // Sent after the touch: applied.
    Access::deliver (p.learn, cc (1, 74, 127));
    Access::tick (p.learn);
    EXPECT_EQ (gain.getValue(), 1.0f);
}

TEST (MidiPump, UserTouchResetsHalfValues)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 1, 0, 0.0f, 1.0f, true)));
    auto& gain = p.param ("gain");

    // Leaves a high half waiting; nothing is applied yet.
    Access::deliver (p.learn, cc (1, 1, 64));
    Access::tick (p.learn);
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (0.25f);
    gain.endChangeGesture();

    // The MSB from before the touch no longer pairs with a new LSB.
    Access::deliver (p.learn, cc (1, 33, 0));
    Access::tick (p.learn);
    EXPECT_EQ (gain.getValue(), 0.25f);

    Access::deliver (p.learn, cc (1, 1, 127));
    Access::deliver (p.learn, cc (1, 33, 127));
    Access::tick (p.learn);
    EXPECT_EQ (gain.getValue(), 1.0f);
}

//==============================================================================
struct StaleCase
{
    const char* name;
    // Runs between the delivery and the tick that would have applied the message.
    std::function<void (MiniProcessor&)> action;
};

class StaleTable : public testing::TestWithParam<StaleCase>
{
};

TEST_P (StaleTable, MessagesQueuedBeforeTheChangeAreDropped)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));
    Access::tick (p.learn);

    Access::deliver (p.learn, cc (1, 74, 127));
    // Without a queued message the checks below would pass with nothing to drop.
    ASSERT_EQ (Access::queued (p.learn), 1u);

    GetParam().action (p);
    Access::tick (p.learn);

    EXPECT_EQ (p.value ("gain"), 0.0f);
    // The stale message is taken out of the queue, not left for a later tick.
    EXPECT_EQ (Access::queued (p.learn), 0u);
}

// Each action leaves gain mapped to CC 74, so the message would still match; it is dropped because
// it was queued before the change. After startListening it must not be bound to steps either.
const StaleCase staleCases[] = {
    {"stateReplaced", [] (MiniProcessor& p) { p.learn.stateReplaced(); }},
    {"hostStateLoad",
     [] (MiniProcessor& p)
     {
         const auto blob = p.saveState();
         p.setStateInformation (blob.getData(), (int) blob.getSize());
     }},
    {"startListening", [] (MiniProcessor& p) { p.learn.startListening ("steps"); }},
    {"stopListening", [] (MiniProcessor& p) { p.learn.stopListening(); }},
    {"otherMappingSet", [] (MiniProcessor& p) { p.learn.setMapping (mapping ("steps", 20)); }},
    {"deviceChosen", [] (MiniProcessor& p) { p.learn.chooseDevice ("elsewhere"); }},
};

INSTANTIATE_TEST_SUITE_P (Rows, StaleTable, testing::ValuesIn (staleCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (MidiPump, StateLoadCancelsLearningAndKeepsTheLoadedBindings)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));
    const auto blob = p.saveState();

    p.learn.startListening ("steps");
    ASSERT_EQ (p.learn.getLearnTarget(), "steps");
    // Queued while learning: if the load did not cancel that, the tick would bind CC 20 to steps.
    Access::deliver (p.learn, cc (1, 20, 1));

    p.setStateInformation (blob.getData(), (int) blob.getSize());
    // The low bit of the stamp is the learning flag. It is clear before the tick, so the load
    // itself has ended the learning.
    EXPECT_EQ (Access::stamp (p.learn) & 1, 0);
    Access::tick (p.learn);

    EXPECT_TRUE (p.learn.getLearnTarget().isEmpty());
    EXPECT_EQ (p.learn.getStatus(), "Nothing received");
    EXPECT_EQ (p.learn.getMappings().size(), 1u);

    Access::deliver (p.learn, cc (1, 74, 127));
    Access::tick (p.learn);
    EXPECT_EQ (p.value ("gain"), 1.0f);
}

TEST (MidiPump, SlotSwitchCopyKeepsHalfValuesOnlyOnTheSameDevice)
{
    for (const bool sameDevice : {true, false})
    {
        SCOPED_TRACE (sameDevice ? "same device" : "other device");
        MiniProcessor p;
        ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 1, 0, 0.0f, 1.0f, true)));
        // Puts 64 in the high half, to see whether it survives the switch.
        Access::deliver (p.learn, cc (1, 1, 64));
        Access::tick (p.learn);

        // What an A/B switch does: the child is replaced by a deep copy.
        auto copy = p.parameters.state.getChildWithName ("Controller").createCopy();

        if (!sameDevice)
            copy.setProperty ("device", "other", nullptr);

        {
            // Removal and insertion happen under one hold of the state lock, so a thread that
            // takes the lock cannot find the child missing.
            const juce::ScopedLock held (p.lock);
            p.parameters.state.removeChild (p.parameters.state.getChildWithName ("Controller"), nullptr);
            p.parameters.state.appendChild (copy, nullptr);
        }

        // The bindings are rebuilt from the copy; queued messages from before
        // it are stale, so send the LSB after that tick.
        Access::tick (p.learn);
        Access::deliver (p.learn, cc (1, 33, 0));
        Access::tick (p.learn);

        // On the same device the kept 64 and the new 0 make 64 * 128 = 8192. On another device the
        // low half finds no partner and gain stays at 0.
        EXPECT_NEAR (p.value ("gain"), sameDevice ? 8192.0f / 16383.0f : 0.0f, 1.0e-6f);
    }
}

//==============================================================================
TEST (MidiRing, FullRingDropsTheNewestAndRecovers)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));
    Access::tick (p.learn);

    std::vector<juce::MidiMessage> flood;

    // More messages than the ring's 1024 places, with values that tell the last one kept from the
    // last one sent.
    for (int i = 0; i < 1100; ++i)
        flood.push_back (cc (1, 74, (i * 7) % 128));

    deliverFromThread (p.learn, flood);
    EXPECT_EQ (Access::queued (p.learn), MidiLearn::ringSize);

    Access::tick (p.learn);
    EXPECT_EQ (Access::queued (p.learn), 0u);
    // The last message kept is number 1023, with value 7161 % 128 = 121. Had the ring dropped the
    // oldest instead, the final value would be 13, from message 1099.
    EXPECT_NEAR (p.value ("gain"), (float) ((1023 * 7) % 128) / 127.0f, 1.0e-6f);

    deliverFromThread (p.learn, {cc (1, 74, 127)});
    Access::tick (p.learn);
    EXPECT_EQ (p.value ("gain"), 1.0f);
}

TEST (MidiRing, ProducerRacingThePumpLosesNothingItQueued)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("steps", 20)));
    Access::tick (p.learn);
    RecordingListener host (p);

    // Values rise monotonically, so any torn or reordered entry shows as a
    // value going down. The producer never overfills the ring, so every
    // message must arrive.
    constexpr int messages = 20000;
    std::atomic<bool> done{false};
    std::thread producer (
        [&]
        {
            for (int i = 0; i < messages; ++i)
            {
                // There is one producer, so after this check the queue can only get shorter and
                // the delivery finds room.
                while (Access::queued (p.learn) >= MidiLearn::ringSize)
                    std::this_thread::yield();

                // Climbs from 0 to 127 over the run, each value being sent about 156 times in a
                // row.
                Access::deliver (p.learn, cc (1, 20, (i * 128) / messages));
            }

            done = true;
        });

    // The producer sets done after its last delivery. Reading done first means that an empty queue
    // seen afterwards is final; in the other order a late message could be missed.
    while (!done.load() || Access::queued (p.learn) > 0)
        Access::tick (p.learn);

    producer.join();

    float previous = -1.0f;

    for (const auto& e : host.events)
    {
        if (!e.startsWith ("set"))
            continue;

        // The value is the last word of a set event, after the parameter index.
        const float v = e.fromLastOccurrenceOf (" ", false, false).getFloatValue();
        // Equal neighbours are fine, since values repeat and snap to steps.
        EXPECT_GE (v, previous);
        previous = v;
    }

    // Begin, set and end for each message: 7-bit values are not coalesced, even when they repeat.
    EXPECT_EQ (host.events.size(), 3 * messages);
    EXPECT_EQ (p.value ("steps"), 1.0f);
}

TEST (MidiPump, BusyStateLockMakesTheTickWait)
{
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));
    Access::tick (p.learn);
    Access::deliver (p.learn, cc (1, 74, 127));

    std::mutex m;
    std::condition_variable cv;
    bool locked = false, release = false;

    // Takes the state lock before it reports locked, so the tick below is sure to meet a held
    // lock. Waiting on cv gives up m but keeps the state lock.
    std::thread holder (
        [&]
        {
            const juce::ScopedLock held (p.lock);
            std::unique_lock<std::mutex> g (m);
            locked = true;
            cv.notify_all();
            cv.wait (g, [&] { return release; });
        });

    {
        std::unique_lock<std::mutex> g (m);
        cv.wait (g, [&] { return locked; });
    }

    // Must return without waiting for the lock: release is set further down on this same thread,
    // so a blocking tick would hang the test.
    Access::tick (p.learn);
    EXPECT_EQ (p.value ("gain"), 0.0f);
    // The skipped tick leaves the message in place for the next one.
    EXPECT_EQ (Access::queued (p.learn), 1u);

    {
        const std::lock_guard<std::mutex> g (m);
        release = true;
    }
    cv.notify_all();
    holder.join();

    Access::tick (p.learn);
    EXPECT_EQ (p.value ("gain"), 1.0f);
}

//==============================================================================
TEST (MidiStamp, GenerationSkipsZero)
{
    MiniProcessor p;
    // The generation moves in steps of 2, which leaves the low bit of the stamp for the learning
    // flag. From -2 the next would be 0, but a stamp of 0 is what a shut-down engine has, so it
    // goes on to 2; with learning on the stamp is 3. The state change then gives 4, with learning
    // off.
    Access::setGeneration (p.learn, -2);
    Access::bump (p.learn, true);

    EXPECT_EQ (Access::generation (p.learn), 2);
    EXPECT_EQ (Access::stamp (p.learn), 3);

    p.learn.stateReplaced();
    EXPECT_EQ (Access::stamp (p.learn), 4);
}

TEST (MidiShutdown, StopsEverythingAndIsHarmlessTwice)
{
    auto p = std::make_unique<MiniProcessor>();
    ASSERT_TRUE (p->learn.setMapping (mapping ("gain", 74)));
    Access::tick (p->learn);

    std::atomic<bool> stop{false};
    std::atomic<int> deliveries{0};
    std::thread producer (
        [&]
        {
            while (!stop.load())
            {
                Access::deliver (p->learn, cc (1, 74, 127));
                ++deliveries;
            }
        });

    // From a thread other than the message thread, as a host may do.
    std::thread closer ([&] { p->learn.shutdown(); });
    closer.join();

    // A delivery that read the stamp just before it went to 0 may still
    // land; after that nothing more is queued, however many follow.
    const auto queuedAtShutdown = Access::queued (p->learn);
    // Counted after shutdown has returned, so the wait below covers a good thousand deliveries
    // made to a closed engine.
    const int deliveriesAtShutdown = deliveries.load();
    EXPECT_TRUE (pumpUntil ([&] { return deliveries.load() > deliveriesAtShutdown + 1000; }));
    stop = true;
    // The producer uses the processor, so it has to end before the reset below.
    producer.join();
    EXPECT_LE (Access::queued (p->learn), queuedAtShutdown + 1);

    EXPECT_EQ (Access::stamp (p->learn), 0);
    EXPECT_EQ (p->learn.pumpTimer(), nullptr);

    p->learn.shutdown();
    // Called after shutdown to show that it attaches nothing again; the gesture below would reach
    // such a listener.
    p->learn.attachGestures();
    EXPECT_FALSE (p->learn.setMapping (mapping ("steps", 20)));

    // No listener is left on the parameters: a gesture after shutdown is safe.
    p->param ("gain").beginChangeGesture();
    p->param ("gain").endChangeGesture();
    p.reset();
}
} // namespace
} // namespace pendrel::test
