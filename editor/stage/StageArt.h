#pragma once

#include "editor/stage/EchoStageDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** The stage's fixed colours (ARGB). */
namespace StagePalette
{
constexpr juce::uint32 ink = 0xff0b0d11;         ///< backdrop base, fallback fill, node hole
constexpr juce::uint32 inkDeep = 0xff08090c;     ///< top of the backdrop sky
constexpr juce::uint32 horizonGlow = 0xff151b26; ///< backdrop sky at the horizon
constexpr juce::uint32 gridLine = 0xff232a36;    ///< depth grid, strip separator, perspective lines
constexpr juce::uint32 beatLine = 0xff2c3542;    ///< beat grid
constexpr juce::uint32 textDim = 0xff79818c;     ///< readout names, "BACK" and "FRONT"
constexpr juce::uint32 textBright = 0xffe8eef4;  ///< "FROZEN", freeze rings
constexpr juce::uint32 cardFill = 0xff14161c;    ///< readout box
} // namespace StagePalette

/**
    The pictures the echo stage bakes: the backdrop, the light wash of an accent and the eight
    lamp sprites of a lane, with the small painters they share. Plain functions of their inputs,
    so any thread could run them; the stage runs them on the message thread.
*/
namespace StageArt
{
/** A layer's recipe. Only the flat fill, the corner shade and the grain draw anything; the glow
    fields are carried for the light wash's record but have no drawing of their own. */
struct LayerStyle
{
    float fill = 0.0f, topGlow = 0.0f, sideGlow = 0.0f, hueShift = 0.0f, bottomLight = 0.0f, cornerShade = 0.0f,
          grain = 0.0f, glowX = 0.0f, glowY = 0.0f, radialGlow = 0.0f;
};

/** Where a stage-sized bake goes: the stage's size and plot, its UI scale, and the device scale
    and sub-pixel phase (1/256 device pixel) it is baked at. */
struct BakeGeometry
{
    int width = 0, height = 0;
    juce::Rectangle<float> plotArea;
    float uiScale = 1.0f;
    float bakeScale = 1.0f;
    juce::Point<int> phase;

    float floorY() const noexcept { return juce::jmax (plotArea.getBottom() + 8.0f, 60.0f); }
    float horizon() const noexcept { return 0.2f * floorY(); }
};

/** The 128 x 128 film-grain tile, the same on every call. */
juce::Image makeGrainTile();
/** Film grain over r, at most at opacity 0.012; nothing for an empty r or amount <= 0. */
void paintGrain (juce::Graphics& g, juce::Rectangle<float> r, float amount);
/** Darkens the four corners of r, with a strength of at most 0.2. */
void paintCornerShade (juce::Graphics& g, juce::Rectangle<float> r, float amount);
/** A flat fill of the colour at style.fill x strength, then the corner shade and the grain. */
void renderLayer (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, const LayerStyle& style,
                  float strength);

/** The backdrop: sky, perspective floor, "BACK" and "FRONT", corner shade and grain. At least
    8 x 8 logical pixels; null when the image cannot be made. */
juce::Image renderBackdrop (const BakeGeometry& geometry);
/** The light wash of an accent, dimmed row by row away from the horizon. */
juce::Image renderLight (const BakeGeometry& geometry, juce::Colour colour);

/** The row dimming factor of the light at stage y: at least 0.1 above the horizon, 0.2 below. */
float lightFalloff (float y, float horizon, float floorY) noexcept;
/** Every byte b of the row becomes b x m / 256, rounded down; m is 0 ... 256. */
void scaleRowBytes (std::uint8_t* row, int count, int m) noexcept;
/** The same, one byte at a time: the rule the faster form must match. */
void scaleRowBytesScalar (std::uint8_t* row, int count, int m) noexcept;

/** c with its saturation multiplied by factor (at most 1); hue, brightness and alpha kept. */
juce::Colour saturationScaled (juce::Colour c, float factor) noexcept;
/** The glass lamp's eight sprites for character k (0 ... 3, others as 0) into the lane's
    lampImages; also sets its bakedCharacter, bakedSize and colour. */
void renderLampSprites (EchoStageDisplay::Lane& lane, int k, int lampSize);
} // namespace StageArt
