#pragma once

#include "family/art/ImageKernels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvn::face
{
/**
    The depth rail's cap: the product set's cap master lit in the accent by its light master,
    resampled to the size asked for, and kept until the size, accent or intensity changes.

    The masters themselves are never touched: the light goes into a copy. While a master is still
    being decoded (only when the component is on screen) nothing is returned and `pending` is set;
    the art store repaints the component once the master is ready. Message thread only.
*/
struct FaderCap
{
    /** Design size of the cap; the masters are 2 or 3.6 times as large. */
    static constexpr float designWidth = 56.0f, designHeight = 44.0f;

    /** The cap at w x h device pixels, or a null image while it cannot be made. */
    juce::Image get (const juce::Component& component, int w, int h, juce::Colour accent, float intensity,
                     const ostrel::family::art::GammaTables& gamma);

    juce::Image image;
    juce::Colour accent{0};
    float intensity = -1.0f;
    bool pending = false;
};
} // namespace tvn::face
