// Choosing, losing and regaining the input device, with a device backend
// that needs no hardware.

#include "MidiTestSupport.h"

#include "tests/support/TestSupport.h"

namespace pendrel::test
{
namespace
{
const juce::String unavailable = "Device unavailable: choose a device or rescan";
const juce::String keys = "alsa:Keys:Port 1";
const juce::String pads = "alsa:Pads:Port 1";

class MidiDevices : public testing::Test
{
protected:
    MidiDevices()
    {
        backend.plug ("Keys", keys);
        backend.plug ("Pads", pads);
        processor = std::make_unique<MiniProcessor>();
        EXPECT_TRUE (learn().setMapping (mapping ("gain", 74)));
        Access::tick (learn());
    }

    MidiLearn& learn() { return processor->learn; }
    float gain() { return processor->value ("gain"); }

    /** A message from the device, then a tick. */
    void play (const juce::String& device, int value)
    {
        backend.send (device, cc (1, 74, value));
        Access::tick (learn());
    }

    FakeMidiBackend backend; // outlives the processor
    std::unique_ptr<MiniProcessor> processor;
};

TEST_F (MidiDevices, ChosenDeviceDrivesParametersAndIsStored)
{
    learn().chooseDevice (keys);

    EXPECT_EQ (learn().getStatus(), "Nothing received");
    EXPECT_EQ (learn().getChosenDevice(), keys);
    EXPECT_EQ (learn().getDevices().size(), 2);

    play (pads, 127);
    EXPECT_EQ (gain(), 0.0f);
    play (keys, 127);
    EXPECT_EQ (gain(), 1.0f);
    EXPECT_EQ (learn().getStatus(), "Receiving: CC 74");

    // Choosing another device closes the first.
    learn().chooseDevice (pads);
    EXPECT_EQ (backend.openInputs(), 1);
    play (keys, 0);
    EXPECT_EQ (gain(), 1.0f);
    play (pads, 0);
    EXPECT_EQ (gain(), 0.0f);
}

TEST_F (MidiDevices, UnplugAndReplugReopens)
{
    learn().chooseDevice (keys);

    backend.unplug (keys);
    Access::tick (learn());
    EXPECT_EQ (learn().getStatus(), unavailable);
    EXPECT_EQ (backend.openInputs(), 0);
    EXPECT_EQ (learn().getChosenDevice(), keys);

    // Unavailable is not retried every tick, only on a change of the list.
    const int opens = backend.openCount();
    Access::tick (learn());
    EXPECT_EQ (backend.openCount(), opens);

    backend.plug ("Keys", keys);
    Access::tick (learn());
    EXPECT_EQ (learn().getStatus(), "Nothing received");
    EXPECT_EQ (backend.openCount(), opens + 1);

    play (keys, 127);
    EXPECT_EQ (gain(), 1.0f);
}

TEST_F (MidiDevices, RescanOfAnUnchangedListChangesNothing)
{
    learn().chooseDevice (keys);
    play (keys, 127);
    const auto status = learn().getStatus();
    const int opens = backend.openCount(), closes = backend.closeCount();

    learn().rescanDevices();
    Access::raiseDeviceListChanged (learn());
    Access::tick (learn());

    EXPECT_EQ (backend.openCount(), opens);
    EXPECT_EQ (backend.closeCount(), closes);
    EXPECT_EQ (learn().getStatus(), status);
    play (keys, 0);
    EXPECT_EQ (gain(), 0.0f);
}

TEST_F (MidiDevices, NoDeviceKeepsMappingsAndStatus)
{
    learn().chooseDevice (keys);
    play (keys, 127);
    const auto status = learn().getStatus();

    learn().chooseDevice ("");

    EXPECT_EQ (backend.openInputs(), 0);
    EXPECT_EQ (learn().getStatus(), status);
    EXPECT_EQ (learn().getMappings(), (std::vector<MidiLearn::Mapping>{mapping ("gain", 74)}));
    EXPECT_TRUE (learn().getChosenDevice().isEmpty());
}

TEST_F (MidiDevices, FailedOrMissingDeviceIsStoredAndReported)
{
    backend.failOpen (pads);

    for (const auto& id : {pads, juce::String ("alsa:Gone:Port 1")})
    {
        learn().chooseDevice (id);
        EXPECT_EQ (learn().getStatus(), unavailable) << id;
        EXPECT_EQ (learn().getChosenDevice(), id);
        EXPECT_EQ (backend.openInputs(), 0);
    }
}

TEST_F (MidiDevices, DeviceChangeStartsHalfValuesAfresh)
{
    ASSERT_TRUE (learn().setMapping (mapping ("steps", 1, 0, 0.0f, 1.0f, true)));
    learn().chooseDevice (keys);
    backend.send (keys, cc (1, 1, 127));
    Access::tick (learn());

    // The new device's low half finds no high half: the one from the old device is gone.
    learn().chooseDevice (pads);
    backend.send (pads, cc (1, 33, 127));
    Access::tick (learn());
    EXPECT_EQ (processor->value ("steps"), 0.0f);

    // Both halves from the new device make a value: 64 and 0 is the middle, step 5 of 10.
    backend.send (pads, cc (1, 1, 64));
    backend.send (pads, cc (1, 33, 0));
    Access::tick (learn());
    EXPECT_EQ (processor->value ("steps"), 0.5f);
}

TEST_F (MidiDevices, DeviceOfALoadedStateOpensAtTheEndOfTheTick)
{
    learn().chooseDevice (keys);

    MiniProcessor other;
    ASSERT_TRUE (other.learn.setMapping (mapping ("gain", 74)));
    other.learn.chooseDevice (pads);
    const auto blob = other.saveState();

    backend.send (keys, cc (1, 74, 127));
    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    // The first tick opens the loaded device without draining; the next one
    // finds only stale messages.
    Access::tick (learn());
    Access::tick (learn());

    EXPECT_EQ (gain(), 0.0f);
    EXPECT_EQ (Access::queued (learn()), 0u);

    play (keys, 127);
    EXPECT_EQ (gain(), 0.0f);
    play (pads, 127);
    EXPECT_EQ (gain(), 1.0f);
}

TEST_F (MidiDevices, ShutdownClosesTheDeviceWhileItSends)
{
    learn().chooseDevice (keys);

    std::atomic<bool> stop{false};
    std::thread device (
        [&]
        {
            while (!stop.load())
                backend.send (keys, cc (1, 74, 127));
        });

    std::thread closer ([&] { learn().shutdown(); });
    closer.join();

    // The input is gone once shutdown returns: nothing reaches the engine.
    EXPECT_EQ (backend.openInputs(), 0);
    const auto queued = Access::queued (learn());
    pumpMessages (20);
    EXPECT_EQ (Access::queued (learn()), queued);

    stop = true;
    device.join();
    learn().shutdown();
    processor.reset();
}
} // namespace
} // namespace pendrel::test
