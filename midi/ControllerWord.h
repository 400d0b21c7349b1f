#pragma once

#include "midi/SheetTheme.h"

namespace ostrel::midi
{
/**
    The controller sheet's one kind of button: a word of text, lit by an
    underline. Every action, device, window size and mode choice of the sheet
    is one.

    It draws with the theme block it points at (the sheet's), or with the
    default theme at scale 1 when it points at none.
*/
class ControllerWord : public juce::Button
{
public:
    /** The name is the word's text and accessible title, the tooltip also its
        accessible description. */
    ControllerWord (const juce::String& name, const juce::String& tooltip);

    /** The theme block it draws with; null means the default. */
    const SheetTheme::Block* theme = nullptr;

    /** Where the text sits in the word's bounds. */
    juce::Justification justification = juce::Justification::centredLeft;

    /** Secondary words draw dimmer while unlit. */
    bool muted = false;

    /** Shown instead of the button text when not empty. */
    juce::String displayText;

    /** The text the word shows. */
    juce::String shownText() const { return displayText.isNotEmpty() ? displayText : getButtonText(); }

    /** The width the shown text needs, with a little room. */
    int preferredWidth() const;

    /** The block it draws with. */
    const SheetTheme::Block& block() const { return theme != nullptr ? *theme : SheetTheme::defaultTheme(); }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerWord)
};
} // namespace ostrel::midi
