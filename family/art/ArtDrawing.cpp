/*
 * Draws prepared art and captions, and measures the scale and text width they need. artScale gives
 * the density to make an image at, and drawArtImage later takes that density as bakeScale to undo
 * it, so that image pixels meet device pixels. Captions go through centredTextBox, which fixes
 * their box on whole pixels.
 */
#include "family/art/ArtDrawing.h"

#include "family/art/OpaqueBlit.h"
#include "family/art/Store.h"

namespace ostrel::family::art
{

void drawArtImage (juce::Graphics& g, const juce::Image& image, float bakeScale, float x, float y)
{
    // A bake scale of 0 or less has no inverse to draw with.
    if (!image.isValid() || g.isClipEmpty() || bakeScale <= 0.0f)
        return;

    auto& context = g.getInternalContext();
    const float physical = context.getPhysicalPixelScaleFactor();
    // JUCE 7 offers no preferred image type to ask for: the software renderer is recognised by type.
    const bool software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) != nullptr;
    const float largestSide = (float) std::max (image.getWidth(), image.getHeight());
    // Within a hundredth of a device pixel of 1:1 across the whole image: draw unfiltered.
    constexpr float exactTolerance = 0.01f;

    const juce::Graphics::ScopedSaveState saved (g);
    // The offset is applied first because x and y are device pixels; dividing afterwards brings
    // both offset and image into component units. With a bake scale of 2, x = 10 lands at 5.
    const auto toDevice = juce::AffineTransform::translation (x, y).scaled (1.0f / bakeScale);
    // Compares the drift over the longest side without dividing: a 500 pixel image baked at 2
    // passes while the scales differ by less than 0.00004.
    if (software && exactTolerance * bakeScale > std::abs (physical - bakeScale) * largestSide)
    {
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // A false result means nothing was copied, so the ordinary draw takes over with the
        // unfiltered quality set above.
        if (!blitOpaqueImage (g, image, toDevice))
            g.drawImageTransformed (image, toDevice);
    }
    else
    {
        g.drawImageTransformed (Store::getInstance().imageForContext (g, image), toDevice);
    }
}

float artScale (const juce::Component* component)
{
    auto& desktop = juce::Desktop::getInstance();
    const float c = component != nullptr ? juce::Component::getApproximateScaleFactorForComponent (component) *
                                               desktop.getGlobalScaleFactor()
                                         : 1.0f;

    double platform = 1.0;
    if (auto* peer = component != nullptr ? component->getPeer() : nullptr)
        platform = peer->getPlatformScaleFactor();
    else if (const auto* display = desktop.getDisplays().getPrimaryDisplay())
        platform = display->scale;

    return std::max (1.0f, (float) platform * c);
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    constexpr float noLimit = 1.0e10f;
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, noLimit, false);
    // A count of -1 takes in every glyph, and true makes whitespace count towards the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::Rectangle<float> centredTextBox (float x, float y, float fontHeight, float scale)
{
    constexpr float halfWidth = 150.0f;
    return {(float) juce::roundToInt (x - halfWidth * scale), (float) juce::roundToInt (y - fontHeight),
            (float) juce::roundToInt (2.0f * halfWidth * scale), (float) juce::roundToInt (2.0f * fontHeight)};
}

void drawCentredText (juce::Graphics& g, const juce::Font& font, juce::Colour colour, const juce::String& text, float x,
                      float y, float scale)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, centredTextBox (x, y, font.getHeight(), scale), juce::Justification::centred, false);
}

// Each call lowers the editor count by one without looking at hold, so call it once per editor
// reported open.
void releaseEditorHold (juce::Image& hold)
{
    Store::holdersChanged (-1, 0);
    hold = juce::Image();
}

} // namespace ostrel::family::art
