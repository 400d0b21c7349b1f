/*
 * Draws a dashed outline just inside the area and fits the name into it, on up to two lines.
 */
#include "editor/face/StandInPaint.h"

namespace tvn::face
{
void paintStandIn (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name,
                   juce::Justification placement)
{
    const auto r = area.toFloat().reduced (1.5f);
    if (r.isEmpty())
        return;
    juce::Path outline;
    outline.addRoundedRectangle (r, 4.0f);
    juce::Path dashed;
    const float dashes[] = {5.0f, 4.0f};
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (juce::Colour (0x99ff00ffu));
    g.fillPath (dashed);
    // An area 40 high leaves 37 after the inset, so the font is 11.1 high.
    g.setFont (juce::Font (juce::jlimit (9.0f, 13.0f, r.getHeight() * 0.3f)));
    g.drawFittedText (name + " (stand-in)", area.reduced (4), placement, 2);
}
} // namespace tvn::face
