#include "midi/ControllerSheet.h"

#include "editor/face/StandInPaint.h"

namespace ostrel::midi
{
ControllerSheet::ControllerSheet (MidiLearn& l, juce::AudioProcessorEditor& e, tovik2::ui::EditorSize& size)
    : learn (l)
    , editor (e)
    , editorSize (size)
{
    setWantsKeyboardFocus (true);
}

ControllerSheet::~ControllerSheet()
{
    if (isVisible())
        learn.stopListening();
}

void ControllerSheet::open()
{
    if (getParentComponent() == nullptr)
    {
        setVisible (false);
        editor.addChildComponent (this);
    }
    setBounds (editor.getLocalBounds());
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
}

void ControllerSheet::close()
{
    learn.stopListening();
    setVisible (false);
    editor.grabKeyboardFocus();
}

bool ControllerSheet::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        close();
    return key != juce::KeyPress::tabKey;
}

void ControllerSheet::mouseDown (const juce::MouseEvent&)
{
    close();
}

void ControllerSheet::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xe00b0d11));
    tvn::face::paintStandIn (g, getLocalBounds().reduced (getWidth() / 5, getHeight() / 5), "Controller sheet");
}
} // namespace ostrel::midi
