#pragma once

#include "editor/face/ControlMenu.h"
#include "toolkit/ui/FeelSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace tvn::face
{
/**
    A choice parameter shown as a row of plain words: the chosen word in the accent with a short
    bar under it, the hovered one brighter. A click picks the word under the pointer (ties go to
    the left word), the arrow keys and the wheel move along the row and stop at its ends (the
    wheel turned up goes to the previous word). Each change is one complete host gesture and,
    with an undo manager, one undo step of its own.

    The owner sets `scale` and `accent`, sizes it with `naturalWidth` and may veto changes and
    the menu through `beforeChange`, which may also delete the control. Message thread only.
*/
class WordChoice : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** The words in the parameter's index order, `wordGap` design pixels apart; `itemTooltips`
        (by index, may be shorter) replace the control's tooltip over their word. Each change
        begins a new transaction of `undoManager` when one is given. */
    WordChoice (juce::RangedAudioParameter& parameter, const juce::StringArray& words, float wordGap,
                juce::StringArray itemTooltips, juce::UndoManager* undoManager = nullptr);

    /** The parameter `parameterId` of the tree, with the tree's undo manager. */
    WordChoice (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                const juce::StringArray& words, float wordGap, juce::StringArray itemTooltips);

    /** The chosen index, from the parameter's current value. */
    int currentIndex() const;
    /** The word nearest to x (component pixels); 0 with one word or none. */
    int wordAt (float x) const;
    /** The row's width in design pixels, half a gap of margin at each end. */
    float naturalWidth() const;
    /** Chooses word i unless it is already chosen or `beforeChange` says no. */
    void setIndex (int index);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    juce::String getTooltip() override;

    /** Asked before the menu opens and before a new choice is written; false cancels. */
    std::function<bool()> beforeChange;
    juce::RangedAudioParameter* const parameter;
    const int numWords;
    const float gap;
    float scale = 1.0f;

    struct Word
    {
        juce::String word;
        /** Centre and width at scale 1, measured from the first word's left edge. */
        float centre, width;
    };
    const std::vector<Word> layout;
    const juce::StringArray itemTooltips;
    int hoverIndex = -1;
    juce::Colour accent{0xff6fd8ff};
    tovik2::ui::WheelAccumulator wheelState;

private:
    static std::vector<Word> layOut (const juce::StringArray& words, float gap);
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WordChoice)
};
} // namespace tvn::face
