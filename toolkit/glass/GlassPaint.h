#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovik2::glass::detail
{
/** The opacity a disabled control is drawn at, as a whole. */
constexpr float disabledOpacity = 0.38f;

/** Draws everything painted during its life into one transparency layer at
    disabledOpacity when the component (or an ancestor) is disabled, so that
    overlapping parts do not show through each other. */
class DisabledLayer
{
public:
    DisabledLayer (juce::Graphics& graphics, const juce::Component& component)
        : g (graphics)
        , active (!component.isEnabled())
    {
        if (active)
            g.beginTransparencyLayer (disabledOpacity);
    }

    ~DisabledLayer()
    {
        if (active)
            g.endTransparencyLayer();
    }

private:
    juce::Graphics& g;
    const bool active;

    JUCE_DECLARE_NON_COPYABLE (DisabledLayer)
};

/** The point at an angle on a circle, with angles as the framework counts
    them for rotaries: 0 at twelve o'clock, growing clockwise. */
inline juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle) noexcept
{
    return {centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)};
}

/** The stroke of every arc and chevron of the look. */
inline juce::PathStrokeType roundStroke (float thickness)
{
    return {thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

/** Strokes a circular arc between two angles (counted as in pointOnCircle). */
inline void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to,
                       float thickness)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, roundStroke (thickness));
}

/** The physical pixels per logical pixel of a context, at least 1: sprites
    are rendered at this density and drawn at their logical size. */
inline float spriteScale (juce::Graphics& g)
{
    return juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}
} // namespace tovik2::glass::detail
