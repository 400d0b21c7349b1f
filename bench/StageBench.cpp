// The echo stage alone: a frame (tick and paint of the 1206 x 402 stage) with moving meters and
// parameters at scales 1 and 2, an idle stage's repaints, the bakes (backdrop and light renders
// at scales 1 and 2, the lamp sprites at 192 and 352 px) and the product images' bytes.
// Registered by the editor benchmark's main, which has the GUI initialiser the stage needs.

#include "bench/StageBench.h"

#include "editor/stage/StageArt.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Sorts the caller's times in place, so anything that depends on frame order must be worked out
// before this call. With 600 frames the median is entry 300 and the 95th percentile entry 570;
// with 20 passes the percentile is entry 19, the same as the maximum.
void reportFrames (benchmark::State& state, std::vector<double>& ms)
{
    if (ms.empty())
        return;
    std::sort (ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min (ms.size() - 1, (size_t) ((double) ms.size() * 0.95))];
    state.counters["max_ms"] = ms.back();
}

namespace
{
// Returns milliseconds, as reportFrames expects; SetIterationTime takes seconds, hence the
// division by 1000 at the callers.
template <typename Fn>
double timed (Fn&& fn)
{
    const auto start = juce::Time::getHighResolutionTicks();
    fn();
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that
// setValueNotifyingHost needs. The id must name an existing parameter, as the pointer is used
// unchecked.
void setValue (TolvaneDelayAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void stageFrame (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    TolvaneDelayAudioProcessor processor;
    // No audio is processed here: the meters are written straight into the processor's router,
    // standing in for the values playing would leave there.
    auto& meters = processor.router.meters;
    EchoStageDisplay stage (processor);
    stage.setSize (1206, 402);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1206.0f * scale), juce::roundToInt (402.0f * scale), true,
                       juce::SoftwareImageType());
    // The fixed seed gives every run the same sequence of meter levels.
    std::minstd_rand random (12345);
    std::uniform_real_distribution<float> level (0.0f, 0.6f);
    int frame = 0;

    const auto step = [&]
    {
        // Moving meters and a slowly swinging depth and feedback, as while playing and editing.
        meters.peakA = level (random);
        meters.peakB = level (random);
        meters.inputPeak = level (random);
        // Depth swings between -50 and 50 in about 126 frames (2 pi / 0.05), feedback between 10
        // and 90 in about 180, so the two drift against each other and the picture keeps changing.
        const auto phase = (float) frame++ * 0.05f;
        setValue (processor, "a_depth", 50.0f * std::sin (phase));
        setValue (processor, "b_feedback", 50.0f + 40.0f * std::sin (0.7f * phase));
        stage.tick (16.7f);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        stage.paintEntireComponent (g, false);
    };

    // Untimed steps take the depth almost once through its swing before measuring starts; the
    // frame counter runs on into the timed loop.
    for (int i = 0; i < 125; ++i)
        step();

    std::vector<double> ms;
    for (auto _ : state)
    {
        // The time covers the whole step, including the meter and parameter writes as well as the
        // tick and the paint.
        const auto t = timed (step);
        state.SetIterationTime (t / 1000.0);
        ms.push_back (t);
    }
    reportFrames (state, ms);
    state.counters["image_bytes"] = (double) stage.getImages().totalBytes;
}

// Counts repaints instead of time: the meters and parameters are left alone and nothing is
// painted, so the figure is what ticks alone ask for.
void stageIdleRepaints (benchmark::State& state)
{
    TolvaneDelayAudioProcessor processor;
    EchoStageDisplay stage (processor);
    stage.setSize (1206, 402);
    // About ten seconds of stage time (600 x 16.7 ms) lets opening movement die down before
    // counting.
    for (int i = 0; i < 600; ++i)
        stage.tick (16.7f);

    double repaints = 0;
    for (auto _ : state)
    {
        const auto before = stage.getTickRepaints();
        for (int i = 0; i < 120; ++i)
            stage.tick (16.7f);
        // The difference isolates this pass from the stage's running count. Each pass overwrites
        // the last, so the published figure is that of the final 120 ticks.
        repaints = stage.getTickRepaints() - before;
    }
    state.counters["repaints_per_120_ticks"] = repaints;
}

// Width, height and plot area stay at the size stageFrame uses; the scale travels only in
// bakeScale.
StageArt::BakeGeometry designStage (float scale)
{
    StageArt::BakeGeometry geo;
    geo.width = 1206;
    geo.height = 402;
    geo.plotArea = EchoStageDisplay::Geometry::plotAreaFor (1206, 402, 0);
    geo.bakeScale = scale;
    return geo;
}

void stageBackdropRender (benchmark::State& state)
{
    const auto geo = designStage ((float) state.range (0));
    std::vector<double> ms;
    for (auto _ : state)
    {
        // Declared outside the timed call, so that releasing the finished image at the end of the
        // pass is not counted.
        juce::Image image;
        const auto t = timed ([&] { image = StageArt::renderBackdrop (geo); });
        benchmark::DoNotOptimize (image);
        state.SetIterationTime (t / 1000.0);
        ms.push_back (t);
    }
    reportFrames (state, ms);
}

void stageLightRender (benchmark::State& state)
{
    const auto geo = designStage ((float) state.range (0));
    std::vector<double> ms;
    for (auto _ : state)
    {
        juce::Image image;
        const auto t = timed ([&] { image = StageArt::renderLight (geo, juce::Colour (0xffffa94d)); });
        benchmark::DoNotOptimize (image);
        state.SetIterationTime (t / 1000.0);
        ms.push_back (t);
    }
    reportFrames (state, ms);
}

void lampSprites (benchmark::State& state)
{
    const auto size = (int) state.range (0);
    std::vector<double> ms;
    for (auto _ : state)
    {
        // A new lane for each pass keeps sprites from an earlier one out of the measurement;
        // building and destroying it stay untimed.
        EchoStageDisplay::Lane lane;
        const auto t = timed ([&] { StageArt::renderLampSprites (lane, 1, size); });
        state.SetIterationTime (t / 1000.0);
        ms.push_back (t);
    }
    reportFrames (state, ms);
}
} // namespace

// Has to be called before the benchmarks are run. Fixed iteration counts give reportFrames a known
// number of samples, and UseManualTime makes the library use the times passed to SetIterationTime,
// which leave out the setup within a pass.
void registerStageBenchmarks()
{
    benchmark::RegisterBenchmark ("stageFrame", stageFrame)
        ->ArgName ("scale")
        ->Arg (1)
        ->Arg (2)
        ->Iterations (600)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
    // Keeps the library's own timing, since its result is the repaint counter.
    benchmark::RegisterBenchmark ("stageIdleRepaints", stageIdleRepaints)->Iterations (5);
    for (const auto& [name, fn] :
         {std::pair{"stageBackdropRender", &stageBackdropRender}, std::pair{"stageLightRender", &stageLightRender}})
        benchmark::RegisterBenchmark (name, fn)
            ->ArgName ("scale")
            ->Arg (1)
            ->Arg (2)
            ->Iterations (20)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("lampSprites", lampSprites)
        ->ArgName ("px")
        ->Arg (192)
        ->Arg (352)
        ->Iterations (20)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
}
