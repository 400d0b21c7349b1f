// The controller sheet over the editor at the design size, at 75 % and at a
// small 500 x 400 window (one scrolling column): the panel, the header with
// Close, the list column with its search field, heads and footer, and the
// divider of the two-column arrangement.

#include "tools/gallery/Gallery.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace
{
struct Pose
{
    int width, height;
    bool mapped;
    const char* caption;
};

juce::Image sheetOverEditor (TolvaneDelayAudioProcessor& processor, const Pose& pose)
{
    auto editor = std::make_unique<TolvaneDelayAudioProcessorEditor> (processor);
    // Below the editor's own resize limits too: the sheet must hold up in any host window.
    editor->setSize (pose.width, pose.height);

    auto& learn = processor.midiLearn;

    for (const auto& m : learn.getMappings())
        learn.removeMapping (m.parameter);

    if (pose.mapped)
    {
        ostrel::midi::MidiLearn::Mapping feedback;
        feedback.parameter = "a_feedback";
        feedback.cc = 74;
        feedback.channel = 1;
        learn.setMapping (feedback);

        ostrel::midi::MidiLearn::Mapping mix = feedback;
        mix.parameter = "mix";
        mix.cc = 1;
        mix.channel = 0;
        mix.min = 0.25f;
        mix.highResolution = true;
        learn.setMapping (mix);
    }

    editor->showControllerSheet();
    auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    editor->controllerSheet->close();
    return image;
}
} // namespace

PENDREL_GALLERY_SHEET ("controller-sheet")
{
    TolvaneDelayAudioProcessor processor;
    pendrel::gallery::ContactSheet sheet ("Controller sheet over the editor", 1240, 840, 1);

    const Pose poses[] = {{1240, 840, false, "1240 x 840, scale 1, two columns, nothing mapped: the hint"},
                          {930, 630, true, "930 x 630, scale 0.75, two columns, two mappings: CC, Ch and Range heads"},
                          {500, 400, false, "500 x 400, scale 0.75, one column"}};

    for (const auto& pose : poses)
        sheet.add (pose.caption, sheetOverEditor (processor, pose));

    return sheet.toImage();
}
