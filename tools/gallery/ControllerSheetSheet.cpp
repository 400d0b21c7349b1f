// The controller sheet over the editor at the design size, at 75 % and at a
// small 500 x 400 window (one scrolling column): the panel, the header with
// Close, the list column with its search field, heads and footer, and the
// divider of the two-column arrangement.

#include "tools/gallery/Gallery.h"

#include "midi/ControllerSheet.h"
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
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (pose.width, pose.height);
    tovik2::ui::EditorSize size (*editor, "GalleryControllerSheet");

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

    ostrel::midi::ControllerSheet sheet (learn, *editor, size, {});
    sheet.accentColour = [] { return juce::Colour (0xff6fd8ff); };
    sheet.open();
    auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    sheet.close();
    editor->removeChildComponent (&sheet);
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
