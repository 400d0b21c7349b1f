#pragma once

#include "midi/MidiLearn.h"
#include "toolkit/ui/EditorSize.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ostrel::midi
{
/** The sheet over the editor where controllers are learned and mapped. A stand-in with the
    members the editor uses: it covers the editor with a marked placeholder while open. */
class ControllerSheet : public juce::Component
{
public:
    ControllerSheet (MidiLearn& learn, juce::AudioProcessorEditor& editor, tovik2::ui::EditorSize& editorSize);
    ~ControllerSheet() override;

    /** Shows the sheet over the whole editor. */
    void open();
    /** Stops learning and hides the sheet. */
    void close();

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent&) override;

    MidiLearn& learn;
    juce::AudioProcessorEditor& editor;
    tovik2::ui::EditorSize& editorSize;
};
} // namespace ostrel::midi
