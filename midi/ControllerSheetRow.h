#pragma once

#include "midi/ControllerSheet.h"

namespace ostrel::midi
{
/**
    One control of the sheet's list: its name, its mapping (CC, channel,
    range) and the words "Learn", "Remove" and "Cancel", which show only while
    the row is active (selected, learned, focused or under the mouse).

    The list recycles rows; the sheet rewrites a row's whole state every time
    it hands it out.
*/
class ControllerSheet::Row : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Row (ControllerSheet& sheet);
    ~Row() override;

    /** Takes over one entry of the list. */
    void update (const Control& entry, bool isSelected, bool isLearning, bool isWaiting, bool hasSeparator);

    /** Shows the words an active row offers, hides the others. */
    void updateWords();

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** The row's texts, as painted. */
    juce::String ccText() const;
    juce::String channelText() const;
    juce::String rangeText() const;
    juce::String hintText (int width) const;

    ControllerSheet& sheet;
    juce::String id, name;
    bool hasMapping = false;
    MidiLearn::Mapping mapping;
    bool selected = false, learning = false, waiting = false, separator = false;
    ControllerWord learnWord, removeWord, cancelWord;

private:
    bool isActive() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};
} // namespace ostrel::midi
