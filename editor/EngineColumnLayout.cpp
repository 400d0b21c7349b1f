// The engine column's layout on the design canvas and its captions.

#include "editor/EngineColumn.h"
#include "editor/face/ProductArt.h"

namespace
{
int R (float v)
{
    return juce::roundToInt (v);
}

/** Knob centres along the row, in row order. */
constexpr float knobColumns[9] = {58, 132, 262, 336, 466, 540, 670, 744, 818};

/** Where a word sits beside its section caption: the caption's width at scale 1 and a gap. */
float besideCaption (float captionX, const char* caption)
{
    // Measured with the font at scale 1, so the result is in design units. `canvasRect` multiplies
    // by `scale` afterwards; measuring with a scaled font would apply the scale twice.
    return captionX + tvn::face::storeTextWidth (tvn::face::storeFont (11.0, 0, 0.1f), caption) + 7.9f;
}
} // namespace

juce::Rectangle<int> EngineColumn::canvasRect (float x, float y, float w, float h) const
{
    // The corner is rounded in canvas pixels before the column's whole-pixel position comes off,
    // so a child lands on the same canvas pixel wherever the column sits. At scale 1.25, x 367
    // gives 458.75 and so 459; with the column at 10, the child's x is 449.
    return {R (x * scale) - getX(), R (y * scale) - getY(), R (w * scale), R (h * scale)};
}

juce::Rectangle<int> EngineColumn::canvasArea() const
{
    return canvasRect (0.0f, 0.0f, 1240.0f, 840.0f);
}

void EngineColumn::resized()
{
    // The children below are used without null checks, so they have to exist before the column
    // first gets a width.
    if (getWidth() == 0)
        return;
    const float s = scale;
    const auto canvas = canvasArea();
    const juce::Point<float> origin ((float) getX(), (float) getY());

    timeBlock.setBounds (canvasRect (18, 508, 228, 134));
    // Needs the bounds set just above: the canvas corner is passed relative to the time block's
    // new position.
    timeBlock.setCanvas (s, canvas.getPosition() - timeBlock.getPosition(), {canvas.getWidth(), canvas.getHeight()});

    feedbackKnob->place (juce::Point<float> (306.0f * s, 580.0f * s) - origin, 84, s, -58.0f, 58.0f, 76.0f);

    depthRail->setBounds (canvasRect (367, 510, 236, 108));
    depthRail->setPlacement (s);

    for (auto* key : {&reverseKey, &noiseKey})
    {
        key->setBounds (key->regionBounds (canvas));
        key->repaint();
    }
    machineBay.placeInDeck (canvas);

    const std::pair<tvn::face::WordChoice*, float> words[] = {{filterWord.get(), besideCaption (228.0f, "FILTER")},
                                                              {pitchModeWord.get(), besideCaption (432.0f, "SPACE")}};
    for (const auto& [word, left] : words)
    {
        word->accent = accent;
        word->scale = s;
        word->setBounds (canvasRect (left, 668.0f, word->naturalWidth(), 30.0f));
    }

    // `knobColumns` follows `KnobRow`. Index 2, the filter frequency, sits at 262, which is 34
    // units right of the FILTER caption painted at 228.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->place (juce::Point<float> (knobColumns[i] * s, 758.0f * s) - origin, 56, s, -46.0f, 46.0f, 70.0f);
}

void EngineColumn::paint (juce::Graphics& g)
{
    const float s = scale;
    const float dx = (float) getX(), dy = (float) getY();

    // One pixel high at every size: a hairline, not a rule.
    g.setColour (juce::Colour (0x14ffffffu));
    g.fillRect (R (24.0f * s) - getX(), R (660.0f * s) - getY(), R (836.0f * s), 1);

    tvn::face::drawTextLeft (g, tvn::face::storeFont (13.0 * s, 0, 0.0f), juce::Colour (0xffb4bbc6u), "Machine",
                             617.0f * s - dx, 522.0f * s - dy);

    const auto captionFont = tvn::face::storeFont (11.0 * s, 0, 0.1f);
    // FILTER and SPACE have to keep the x positions and font settings that `besideCaption` gets in
    // `resized`, or the words drift away from their captions.
    const std::pair<const char*, float> captions[] = {
        {"MACHINE", 24.0f}, {"FILTER", 228.0f}, {"SPACE", 432.0f}, {"OUT", 636.0f}};
    for (const auto& [text, x] : captions)
        tvn::face::drawTextLeft (g, captionFont, juce::Colour (0xff7a828eu), text, x * s - dx, 680.0f * s - dy);
}
