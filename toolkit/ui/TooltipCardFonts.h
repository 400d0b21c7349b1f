#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tovik2::ui::detail
{
/** The glass font of a height and weight, as the cards use it when their
    style has no font provider. */
juce::Font cardGlassFont (float height, bool bold);
} // namespace tovik2::ui::detail
