// The editor's frame cost: one display tick with moving meters and a paint of the whole editor
// into a preallocated image with the software renderer, at scales 1 and 2; and the cost of
// opening and closing an editor. Its own main, because the editor needs the GUI initialiser.
//
// The tick only runs for an editor that is showing, so the editor is put on a borderless
// window when a display exists (tools/bench.sh runs this on a virtual one); the paint goes into
// an image either way.

#include "bench/EditorSecondsBench.h"
#include "bench/StageBench.h"
#include "editor/PluginEditor.h"
#include "family/art/Store.h"
#include "processor/PluginProcessor.h"
#include "tools/harness/TempHome.h"
#include "tools/harness/WindowManagerAtoms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int frameSamples = 800; // 16.7 ms of audio

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A processor fed fixed-seed noise a display frame at a time. */
struct Audio
{
    explicit Audio (TolvaneDelayAudioProcessor& p)
        : processor (p)
        , buffer (2, frameSamples)
    {
        processor.prepareToPlay (sampleRate, frameSamples);
    }

    void frame()
    {
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frameSamples; ++i)
                buffer.setSample (c, i, noise (random));
        processor.processBlock (buffer, midi);
    }

    TolvaneDelayAudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::minstd_rand random{12345};
};

/** The timed part of a frame: the display tick and a paint of the whole editor. Out of line so
    that a profiler can count exactly it (valgrind --tool=callgrind --toggle-collect='*timedFrame*'). */
template <typename Paint>
[[gnu::noinline]] void timedFrame (TolvaneDelayAudioProcessorEditor& editor, Paint& paint)
{
    editor.tick (16.7f);
    paint();
}

void editorFrame (benchmark::State& state)
{
    const float scale = (float) state.range (0);
    TolvaneDelayAudioProcessor processor;
    Audio audio (processor);
    TolvaneDelayAudioProcessorEditor editor (processor);
    const bool onWindow = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    if (onWindow)
    {
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
    }

    juce::Image image (juce::Image::ARGB, juce::roundToInt (1240.0f * scale), juce::roundToInt (840.0f * scale), true,
                       juce::SoftwareImageType());
    auto paint = [&]
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, false);
    };

    // Warm up until every bake exists.
    for (int i = 0; i < 120; ++i)
    {
        audio.frame();
        editor.tick (16.7f);
        if (i % 10 == 0)
        {
            pump (10);
            ostrel::family::art::Store::getInstance().waitForPoolIdle (100);
        }
    }
    for (int i = 0; i < 5; ++i)
    {
        paint();
        pump (20);
        ostrel::family::art::Store::getInstance().waitForPoolIdle (500);
    }

    // The stage's share: the same paint of the stage alone, untimed for the frame.
    juce::Component* stage = nullptr;
    for (auto* child : editor.getChildren())
        if (dynamic_cast<EchoStageDisplay*> (child) != nullptr)
            stage = child;
    juce::Image stageImage (juce::Image::ARGB, juce::roundToInt ((float) stage->getWidth() * scale),
                            juce::roundToInt ((float) stage->getHeight() * scale), true, juce::SoftwareImageType());

    std::vector<double> ms, stageMs;
    for (auto _ : state)
    {
        audio.frame();
        const auto start = juce::Time::getHighResolutionTicks();
        timedFrame (editor, paint);
        const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        state.SetIterationTime (seconds);
        ms.push_back (seconds * 1000.0);

        const auto stageStart = juce::Time::getHighResolutionTicks();
        {
            juce::Graphics g (stageImage);
            g.addTransform (juce::AffineTransform::scale (scale));
            stage->paintEntireComponent (g, false);
        }
        stageMs.push_back (
            juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - stageStart) * 1000.0);
    }
    // The rest of the face: each frame less the same frame's stage paint.
    std::vector<double> restMs (ms.size());
    for (size_t i = 0; i < ms.size(); ++i)
        restMs[i] = ms[i] - stageMs[i];
    std::sort (restMs.begin(), restMs.end());
    state.counters["face_median_ms"] = restMs[restMs.size() / 2];
    std::sort (stageMs.begin(), stageMs.end());
    state.counters["stage_median_ms"] = stageMs[stageMs.size() / 2];
    reportFrames (state, ms);
    state.counters["ticking"] = editor.isShowing() ? 1 : 0;
    if (onWindow)
        editor.removeFromDesktop();
}

void editorOpenClose (benchmark::State& state)
{
    TolvaneDelayAudioProcessor processor;
    processor.prepareToPlay (sampleRate, frameSamples);
    std::vector<double> ms;
    for (auto _ : state)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        {
            TolvaneDelayAudioProcessorEditor editor (processor);
            benchmark::DoNotOptimize (&editor);
        }
        const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        state.SetIterationTime (seconds);
        ms.push_back (seconds * 1000.0);
    }
    reportFrames (state, ms);
}
} // namespace

int main (int argc, char** argv)
{
    const pendrel::test::WindowManagerAtoms atoms;
    const pendrel::test::TempHome home;
    const juce::ScopedJuceInitialiser_GUI gui;

    benchmark::RegisterBenchmark ("editorFrame", editorFrame)
        ->ArgName ("scale")
        ->Arg (1)
        ->Arg (2)
        ->Iterations (600)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editorOpenClose", editorOpenClose)
        ->Iterations (20)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);

    registerStageBenchmarks();
    registerEditorSecondsBenchmarks();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
