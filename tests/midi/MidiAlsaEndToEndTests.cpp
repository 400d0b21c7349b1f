// The whole path through the system's MIDI: a virtual output port of this
// process drives the engine's input. Needs the ALSA sequencer; skipped where
// there is none (containers, machines without sound).

#include "MidiTestSupport.h"

#include "platform/AlsaMidi.h"
#include "tests/support/TestSupport.h"

namespace pendrel::test
{
namespace
{
constexpr int pumpIntervalMs = 10;
constexpr int settleMs = 3000;

juce::String findInput (MidiLearn& learn, const juce::String& name)
{
    learn.rescanDevices();

    for (const auto& d : learn.getDevices())
        if (d.name == name)
            return d.identifier;

    return {};
}

TEST (MidiAlsa, VirtualPortDrivesAParameterAndIsFollowedWhenItGoes)
{
    if (!ostrel::platform::midiSequencerAvailable())
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq) on this machine";

    auto out = juce::MidiOutput::createNewDevice ("tvd-loop");
    ASSERT_NE (out, nullptr);

    MiniProcessor p;
    p.learn.pumpTimer()->startTimer (pumpIntervalMs);

    const auto id = findInput (p.learn, "tvd-loop");
    ASSERT_TRUE (id.startsWith ("alsa:")) << id;

    p.learn.chooseDevice (id);
    ASSERT_EQ (p.learn.getStatus(), "Nothing received");
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));

    out->sendMessageNow (cc (1, 74, 127));
    EXPECT_TRUE (pumpUntil ([&] { return p.value ("gain") == 1.0f; }, settleMs));

    out.reset();
    EXPECT_TRUE (pumpUntil ([&] { return p.learn.getStatus().startsWith ("Device unavailable"); }, settleMs));

    out = juce::MidiOutput::createNewDevice ("tvd-loop");
    ASSERT_NE (out, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return p.learn.getStatus() == "Nothing received"; }, settleMs));
}
} // namespace
} // namespace pendrel::test
