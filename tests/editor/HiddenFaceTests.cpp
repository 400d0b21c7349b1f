// A face that nobody can see does no work: hosts keep a closed editor alive with its window hidden
// (Ardour unmaps the window it embeds ours in, and the framework never hears of it), a window
// manager unmaps what it minimises, and a host may hide the view itself. With audio flowing, so
// that every shown frame would move the meters, the hidden face neither ticks nor paints for a
// second; shown again, it shows where things stand at once.

#include "editor/PluginEditor.h"
#include "family/art/Store.h"
#include "processor/PluginProcessor.h"
#include "tests/support/AudioFeed.h"
#include "tests/support/HostView.h"
#include "tests/support/HostWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using pendrel::test::pumpMessages;
using pendrel::test::pumpUntil;

struct Host
{
    pendrel::test::HostWindow window{1240, 840};
    pendrel::test::HostView* view = nullptr;
};

struct HidingCase
{
    const char* name;
    bool embedded;
    std::function<void (Host&)> hide, show;
};

void* frameworkWindow (Host& host)
{
    auto* peer = host.view->getPeer();
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}

const HidingCase hidingCases[] = {
    {"hostUnmapsItsWindow", true, [] (Host& h) { h.window.hide(); }, [] (Host& h) { h.window.show(); }},
    {"windowMinimised", false, [] (Host& h) { h.window.minimise (frameworkWindow (h)); },
     [] (Host& h) { h.window.restore (frameworkWindow (h)); }},
    {"viewHidden", true, [] (Host& h) { h.view->setVisible (false); }, [] (Host& h) { h.view->setVisible (true); }},
};

class HiddenFace : public ::testing::TestWithParam<HidingCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (host.window.isActive());
        processor.prepareToPlay (48000.0, 480);
        editor = std::make_unique<TolvaneDelayAudioProcessorEditor> (processor);
        view = std::make_unique<pendrel::test::HostView> (*editor);
        host.view = view.get();
        view->open (GetParam().embedded ? host.window.handle() : nullptr);
        audio = std::make_unique<pendrel::test::AudioFeed> (processor);
    }

    void TearDown() override
    {
        audio.reset();
        view->removeFromDesktop();
        view.reset();
        editor.reset();
    }

    /** Runs the message loop until a stretch of `quietMs` passes without a tick. */
    bool untilTicksStop (int quietMs)
    {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            const auto before = editor->ticksRun;
            pumpMessages (quietMs);
            if (editor->ticksRun == before)
                return true;
        }
        return false;
    }

    void setRaw (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    pendrel::test::TempHome home;
    TolvaneDelayAudioProcessor processor;
    std::unique_ptr<TolvaneDelayAudioProcessorEditor> editor;
    std::unique_ptr<pendrel::test::HostView> view;
    Host host;
    std::unique_ptr<pendrel::test::AudioFeed> audio;
};
} // namespace

TEST_P (HiddenFace, NeitherTicksNorPaintsAndShowsWhereThingsStandWhenShownAgain)
{
    const auto& stage = editor->stage;
    // Shown, the face ticks, its meter moves and the window paints; the art store has delivered
    // every bake the first paints asked for (a late one repaints once, hidden or not).
    auto& store = ostrel::family::art::Store::getInstance();
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            const auto s = store.snapshot();
            return editor->ticksRun > 30 && stage.getShownLevelDb() > -30.0f && s.busy == 0 && s.needs == 0 &&
                   s.parked == 0 && s.deferredJobs == 0 && s.repaints == 0 && store.waitForPoolIdle (0);
        }));
    const int paintsShown = view->paints;
    pumpMessages (300);
    ASSERT_GT (view->paints, paintsShown) << "a shown face paints while its meters move";

    GetParam().hide (host);
    ASSERT_TRUE (untilTicksStop (400)) << "the hidden face went on ticking";

    const auto ticks = editor->ticksRun;
    const int paints = view->paints;
    const int repaints = stage.getTickRepaints();
    const float shownLevel = stage.getShownLevelDb(), inputLevel = stage.getInputLevelDb();
    const int blocks = audio->blocks();
    pumpMessages (1000);
    ASSERT_GT (audio->blocks(), blocks + 50) << "the audio kept flowing";
    EXPECT_EQ (editor->ticksRun, ticks);
    EXPECT_EQ (view->paints, paints);
    EXPECT_EQ (stage.getTickRepaints(), repaints);
    EXPECT_EQ (stage.getShownLevelDb(), shownLevel);
    EXPECT_EQ (stage.getInputLevelDb(), inputLevel);

    // What changes while nobody looks: the sound stops, and engine A's feedback moves.
    audio->silent = true;
    setRaw ("a_feedback", 90.0f);
    ASSERT_TRUE (pumpUntil ([&] { return processor.router.meters.inputPeak.load() == 0.0f; }));

    GetParam().show (host);
    ASSERT_TRUE (pumpUntil ([&] { return editor->ticksRun > ticks; })) << "the face ticks again once shown";
    EXPECT_EQ (stage.getShownLevelDb(), -49.0f) << "the meter stands at silence at once, not falling to it";
    EXPECT_FLOAT_EQ (stage.lane (0).shownFeedback, 0.9f) << "the lane shows the new feedback at once";
    EXPECT_TRUE (pumpUntil ([&] { return view->paints > paints; })) << "and the window paints again";
}

INSTANTIATE_TEST_SUITE_P (Ways, HiddenFace, ::testing::ValuesIn (hidingCases),
                          [] (const ::testing::TestParamInfo<HidingCase>& info) { return info.param.name; });
