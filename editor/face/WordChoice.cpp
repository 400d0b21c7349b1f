#include "editor/face/WordChoice.h"

#include "editor/face/ProductArt.h"
#include "editor/face/StandInPaint.h"

namespace tvn::face
{
WordChoice::WordChoice (juce::AudioProcessorValueTreeState&, const juce::String& id, juce::StringArray w, float gap,
                        juce::StringArray tips)
    : parameterId (id)
    , words (std::move (w))
    , itemTooltips (std::move (tips))
    , wordGap (gap)
{
}

float WordChoice::naturalWidth() const
{
    const auto font = storeFont (12.0, 0, 0.0f);
    float width = 0.0f;
    for (const auto& word : words)
        width += storeTextWidth (font, word.toUpperCase());
    return width + wordGap * (float) std::max (0, words.size() - 1);
}

void WordChoice::paint (juce::Graphics& g)
{
    paintStandIn (g, getLocalBounds(), words.joinIntoString (" / "));
}

bool showControlMenu (juce::Component&, juce::Point<int>)
{
    return false;
}
} // namespace tvn::face
