/*
 * Measures and paints a button that is only a word of text. Both take the text from shownText and
 * the font and scale from block, so the width the layout asks for matches what is drawn. Painting
 * picks the colour from the button's state, draws the text, then adds an underline if the word is
 * on or focused.
 */
#include "midi/ControllerWord.h"

#include "toolkit/ui/ControllerHooks.h"

namespace ostrel::midi
{
namespace
{
/** A disabled word keeps this much of its colour's alpha. */
constexpr float disabledAlpha = 0.35f;

/** The underline sits this far (times the scale) below the middle of the word. */
constexpr int underlineDrop = 11;

/** Room added to the text's width, times the scale. */
constexpr float widthRoom = 2.0f;

bool enabledWithParent (const juce::Component& c)
{
    const auto* parent = c.getParentComponent();
    return c.isEnabled() && (parent == nullptr || parent->isEnabled());
}
} // namespace

ControllerWord::ControllerWord (const juce::String& name, const juce::String& tooltip)
    : juce::Button (name)
{
    setButtonText (name);
    setTooltip (tooltip);
    tovik2::ui::setAccessibleText (*this, name, tooltip);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Text and extra room are rounded separately: 40.4 at scale 1.5 gives 40 + 3 = 43.
int ControllerWord::preferredWidth() const
{
    const auto& b = block();
    return juce::roundToInt (b.textWidth (SheetTheme::Role::word, shownText())) +
           juce::roundToInt (widthRoom * b.scale);
}

void ControllerWord::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& b = block();
    const auto& t = b.theme;
    const bool on = getToggleState();
    const bool focused = hasKeyboardFocus (false);
    const bool lit = on || highlighted || down || focused;
    const bool enabled = enabledWithParent (*this);

    auto colour = lit ? t.textStrong : (muted ? t.textDim : t.text);

    // Fades the chosen colour instead of replacing it: an alpha of 255 becomes 89.
    if (!enabled)
        colour =
            colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * disabledAlpha)));

    const auto shown = shownText();
    b.drawText (g, shown, getLocalBounds(), SheetTheme::Role::word, colour, justification);

    // Hovering or pressing only brightens the text.
    if (!enabled || !(on || focused))
        return;

    const int width = getWidth(), height = getHeight();
    const int u = juce::jmin (juce::roundToInt (b.textWidth (SheetTheme::Role::word, shown)), width);
    const int thickness = juce::jmax (1, juce::roundToInt (b.scale * t.underline));
    // Puts the underline beneath the text wherever the justification places it: for a text of 40
    // in a width of 100, x is 0, 60 or 30 for left, right or centred.
    int x = 0;

    if (justification.testFlags (juce::Justification::right))
        x = width - u;
    else if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = width / 2 - u / 2;

    // Held inside a low button: at height 20, scale 1 and thickness 1, 21 would fall outside, so
    // 19 is used.
    const int y = juce::jmin (height / 2 + juce::roundToInt (underlineDrop * b.scale), height - thickness);
    g.setColour (on ? t.accent : t.textDim);
    g.fillRect (x, y, u, thickness);
}
} // namespace ostrel::midi
