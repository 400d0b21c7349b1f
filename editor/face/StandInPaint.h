#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvn::face
{
/** The plain placeholder of a face part that is not built yet: a dashed outline and its name,
    so a picture of the editor shows at a glance what is still missing. */
void paintStandIn (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name,
                   juce::Justification placement = juce::Justification::centred);
} // namespace tvn::face
