// The open editor's cost per second of real time: a settled editor on a window with nothing on
// the face changing (audio:0), and the same editor with audio flowing so the meters move
// (audio:1). The real message loop runs a second at a time, so the display's callbacks, the
// editor's timers and the window's paints all run as they do in a host.
//
// Instructions per idle second: callgrind over exactly those seconds, divided by their number,
//   valgrind --tool=callgrind --toggle-collect='*idleSecond*' build/ci/bench/pendrel_bench_editor \
//       --benchmark_filter='editorSeconds/audio:0'
// CPU share: the message thread's CPU clock over the wall clock (`cpu_pct`), and the whole
// process's (`process_cpu_pct`, which with audio includes the audio thread). `frameworkWindow`
// measures the same for a plain component on a window, with nothing of ours, alone (:0) and with
// a 10 ms timer (:1) as our processor's MIDI pump runs one: what any face on this framework costs.

#include "bench/EditorSecondsBench.h"
#include "editor/PluginEditor.h"
#include "family/art/Store.h"
#include "processor/PluginProcessor.h"
#include "tests/support/AudioFeed.h"
#include "tests/support/HostView.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace juce
{
/** The framework's own step of its message loop (juce_linux_Messaging.cpp). */
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSamples = 480; // 10 ms

double cpuSeconds (clockid_t clock)
{
    timespec t{};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** One second of the message loop as the program's own loop runs it: each call blocks until
    something happens (a timer, a window event). Out of line so that callgrind can count exactly
    it. runDispatchLoopUntil would instead poll with a sleep of 1 ms, a thousand wake-ups a second
    that would swamp what an idle face costs. */
[[gnu::noinline]] void idleSecond()
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Runs the benchmark's seconds and publishes the CPU shares; returns the wall-clock seconds. */
double runSeconds (benchmark::State& state)
{
    double wall = 0.0, thread = 0.0, process = 0.0;
    for (auto _ : state)
    {
        const double w0 = juce::Time::getMillisecondCounterHiRes() * 0.001;
        const double t0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID), p0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        idleSecond();
        const double seconds = juce::Time::getMillisecondCounterHiRes() * 0.001 - w0;
        thread += cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - t0;
        process += cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - p0;
        wall += seconds;
        state.SetIterationTime (seconds);
    }
    state.counters["cpu_pct"] = 100.0 * thread / wall;
    state.counters["process_cpu_pct"] = 100.0 * process / wall;
    return wall;
}

/** Nobody hovers: the pointer rests beside the window. */
void movePointerOff (const juce::Component& window)
{
    juce::Desktop::setMousePosition (window.getScreenBounds().getBottomRight() + juce::Point<int> (40, 40));
}

void editorSeconds (benchmark::State& state)
{
    const bool withAudio = state.range (0) != 0;
    TolvaneDelayAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSamples);
    TolvaneDelayAudioProcessorEditor editor (processor);
    pendrel::test::HostView view (editor);
    view.open();
    movePointerOff (view);

    // Settled: the opening over, every bake and every master the store preloads while idle done
    // (slow under callgrind, hence counted rather than timed), then a few seconds at rest.
    auto& store = ostrel::family::art::Store::getInstance();
    for (int i = 0; i < 600; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        const auto s = store.snapshot();
        if (i >= 15 && s.busy == 0 && s.needs == 0 && s.parked == 0 && s.deferredJobs == 0 && s.repaints == 0 &&
            store.waitForPoolIdle (0))
            break;
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);

    std::unique_ptr<pendrel::test::AudioFeed> audio;
    if (withAudio)
    {
        audio = std::make_unique<pendrel::test::AudioFeed> (processor, blockSamples);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    }

    const int paintsBefore = view.paints;
    const auto ticksBefore = editor.ticksRun;
    const double wall = runSeconds (state);
    audio.reset();

    state.counters["ticks_per_s"] = (double) (editor.ticksRun - ticksBefore) / wall;
    state.counters["paints_per_s"] = (double) (view.paints - paintsBefore) / wall;
    view.removeFromDesktop();
    view.removeChildComponent (&editor);
}

struct IdleTimer : juce::Timer
{
    void timerCallback() override {}
};

void frameworkWindow (benchmark::State& state)
{
    juce::Component window;
    window.setBounds (0, 0, 400, 300);
    window.addToDesktop (0);
    window.setVisible (true);
    movePointerOff (window);
    IdleTimer pumpLike;
    if (state.range (0) != 0)
        pumpLike.startTimer (10);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    runSeconds (state);
    window.removeFromDesktop();
}
} // namespace

void registerEditorSecondsBenchmarks()
{
    benchmark::RegisterBenchmark ("editorSeconds", editorSeconds)
        ->ArgName ("audio")
        ->Arg (0)
        ->Arg (1)
        ->Iterations (10)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("frameworkWindow", frameworkWindow)
        ->ArgName ("timer")
        ->Arg (0)
        ->Arg (1)
        ->Iterations (10)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
}
