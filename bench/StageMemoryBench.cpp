// What the echo stage's baked art holds at its largest: the editor at its maximum size, the stage
// painted at display scale 2, and the product images' bytes (the shared cache of backdrops, light
// washes and lamp sprites) while steady, half way through the light cross-fade that selecting the
// other engine starts, and once it has ended. A memory figure, not a timing: one iteration.
//
// Registers itself; it runs inside the editor benchmark's main, which has the GUI initialiser,
// a fresh home and (under tools/bench.sh) a display. The cross-fade only runs for an editor that
// is showing, so the editor goes on a borderless window.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr float displayScale = 2.0f;
constexpr float frameMs = 16.7f;
/** Decimal megabytes, as the sizes are quoted elsewhere. */
constexpr double megabyte = 1.0e6;

/** The product images' bytes by kind of bake, in MB. */
struct ImageBytes
{
    double backdrop = 0, light = 0, lamps = 0, total = 0;
    int lights = 0;
};

ImageBytes imageBytes (const tvn::face::ProductImages& images)
{
    ImageBytes bytes;
    const juce::ScopedLock sl (images.lock);

    for (const auto& [keys, entry] : images.entries)
    {
        const auto mb = (double) entry.bytes / megabyte;

        if (keys.first.endsWith ("/stage"))
            bytes.backdrop += mb;
        else if (keys.first.endsWith ("/light"))
        {
            bytes.light += mb;
            ++bytes.lights;
        }
        else
            bytes.lamps += mb;
    }

    bytes.total = (double) images.totalBytes / megabyte;
    return bytes;
}

void report (benchmark::State& state, const char* when, const ImageBytes& bytes)
{
    const auto counter = [&] (const char* what, double value)
    { state.counters[std::string (when) + "_" + what] = value; };
    counter ("total_mb", bytes.total);
    counter ("backdrop_mb", bytes.backdrop);
    counter ("light_mb", bytes.light);
    counter ("lights", bytes.lights);
    counter ("lamps_mb", bytes.lamps);
}

void stageMemoryLargestEditor (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display: the cross-fade runs only for an editor that is showing");
        return;
    }

    TolvaneDelayAudioProcessor processor;
    TolvaneDelayAudioProcessorEditor editor (processor);
    const auto* limits = editor.getConstrainer();
    editor.setSize (limits->getMaximumWidth(), limits->getMaximumHeight());
    editor.setTopLeftPosition (0, 0);
    editor.addToDesktop (0);
    editor.setVisible (true);

    auto& stage = editor.stage;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) stage.getWidth() * displayScale),
                       juce::roundToInt ((float) stage.getHeight() * displayScale), true, juce::SoftwareImageType());
    const auto frame = [&]
    {
        editor.tick (frameMs);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (displayScale));
        stage.paintEntireComponent (g, false);
    };

    for (auto _ : state)
    {
        // Past the opening animation, every bake made at scale 2.
        for (int i = 0; i < 60; ++i)
            frame();
        const auto steady = imageBytes (stage.getImages());

        editor.selectEngine (1 - stage.selectedLane);
        while (stage.getAccentBlend() < 0.5f)
            frame();
        const auto halfWay = imageBytes (stage.getImages());
        const auto fading = stage.hasPreviousLight();

        while (stage.getAccentBlend() < 1.0f || stage.hasPreviousLight())
            frame();
        frame();
        const auto after = imageBytes (stage.getImages());

        report (state, "steady", steady);
        report (state, "half_fade", halfWay);
        report (state, "after_fade", after);
        state.counters["half_fade_holds_previous_light"] = fading ? 1 : 0;
    }

    state.counters["editor_w"] = editor.getWidth();
    state.counters["editor_h"] = editor.getHeight();
    state.counters["stage_device_w"] = image.getWidth();
    state.counters["stage_device_h"] = image.getHeight();
    editor.removeFromDesktop();
}

BENCHMARK (stageMemoryLargestEditor)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
