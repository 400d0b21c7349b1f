// The value readout under a precision knob and the depth rail.

#include "editor/face/PrecisionKnob.h"

#include "editor/face/ProductArt.h"
#include "toolkit/glass/GlassLookAndFeel.h"
#include "toolkit/ui/GalleryHooks.h"
#include "toolkit/ui/TextArrangements.h"

#include <cmath>

namespace tvnui
{
namespace
{
constexpr juce::uint32 styledBackground = 0xff0b0d11;
constexpr juce::uint32 brightText = 0xffeef1f5;
constexpr juce::uint32 midText = 0xffb4bbc6;
constexpr juce::uint32 dimText = 0xff7a828e;
constexpr juce::uint32 idleColour = 0xfff2f5f8;
constexpr juce::uint32 idleLine = 0xff79818c;
constexpr juce::uint8 idleLineAlpha = 0x1f;
constexpr juce::uint8 disabledIdleAlpha = 102; // 40 %
constexpr juce::uint8 underlineAlpha = 230;
// The same 40 % as `disabledIdleAlpha`: 255 * 0.4 is 102.
constexpr float disabledOpacity = 0.4f;

/** Design sizes of the styled look, multiplied by the scale. */
constexpr float numberHeight = 15.0f;
constexpr float unitHeight = 10.8f;
constexpr float unitGap = 4.0f;
constexpr float unitDrop = 1.5f;
constexpr float markHeight = 13.0f;
// Half of `markRoom`, so the mark sits in the middle of the strip that resized() keeps free for
// it.
constexpr float markInset = 8.0f;
constexpr float markRoom = 16.0f;

/** A tiny change of scale (an animation settling) keeps the font. */
constexpr float sameScale = 0.0001f;

constexpr int semibold = 1, regular = 0;

int R (float v)
{
    return juce::roundToInt (v);
}

// Scales the colour's own alpha and keeps its RGB. An opaque colour at 0.4 gets alpha 102; the
// clamp holds the result within a byte.
juce::Colour timesOpacity (juce::uint32 argb, float opacity)
{
    const juce::Colour c (argb);
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, R ((float) c.getAlpha() * opacity)));
}
} // namespace

PrecisionKnob::Readout::Readout (juce::RangedAudioParameter& target, juce::String displayName, juce::String tooltip,
                                 ostrel::GuardedUndo* guardedUndo)
    : tovik2::ui::ParameterValueEntry (target, std::move (displayName), std::move (tooltip), guardedUndo)
{
}

// At least one pixel: a scale of 0.4 rounds to 0, and the bar would vanish.
int PrecisionKnob::Readout::barHeight() const noexcept
{
    return std::max (1, R (scale));
}

void PrecisionKnob::Readout::setStyle (float newScale, juce::Colour newAccent, int newAlignment)
{
    // A skipped change leaves `scale` alone too, so small steps add up against the last applied
    // scale until they pass the threshold. The first call counts as a new font whatever the scale.
    const bool newFont = !styled || std::abs (newScale - scale) > sameScale;
    styled = true;
    if (newFont)
        scale = newScale;
    accent = newAccent;
    alignment = newAlignment;

    if (boxed)
    {
        boxed = false;
        repaint();
    }

    backgroundColour = juce::Colour (styledBackground);
    textColour = juce::Colour (brightText);
    accentColour = accent;
    applyEditorColours();
    repaint();

    // JUCE 7.0.5's text editor has no caret setter; the caret reads this colour.
    editor.setColour (juce::CaretComponent::caretColourId, accent);
    // The sign of `alignment` picks the side as it does in styledLayout(), so the text keeps its
    // side when editing starts.
    editor.setJustification (alignment < 0   ? juce::Justification::centredLeft
                             : alignment > 0 ? juce::Justification::centredRight
                                             : juce::Justification::centred);
    // JUCE's editor has indents and a border by default, which would shift the typed text away
    // from the edges.
    editor.setIndents (0, 0);
    editor.setBorder ({0, 0, 0, 0});

    if (newFont)
        editor.applyFontToAllText (tvn::face::storeFont (numberHeight * scale, semibold, 0.0f));

    // Called by hand because the bar and the error strip depend on `scale`, while JUCE calls it
    // only when the size changes.
    resized();
    repaint();
}

void PrecisionKnob::Readout::resized()
{
    if (!styled)
    {
        ParameterValueEntry::resized();
        return;
    }
    const int w = getWidth(), h = getHeight();
    // The strip for the mark is taken only while an error shows. At scale 1 a readout of 60 by 20
    // then gives the editor 44 by 19, the last row going to the bar. The limits keep both sizes
    // from going negative.
    const int mark = showingError ? std::min (w, R (markRoom * scale)) : 0;
    editor.setBounds (0, 0, std::max (0, w - mark), std::max (0, h - std::min (h, barHeight())));
}

juce::String PrecisionKnob::Readout::idleText() const
{
    return shortText != nullptr ? shortText (currentValue) : valueToText (currentValue);
}

//==============================================================================
void PrecisionKnob::Readout::paint (juce::Graphics& g)
{
    if (styled)
        paintStyled (g);
    else
        paintUnstyled (g);
}

void PrecisionKnob::Readout::paintUnstyled (juce::Graphics& g)
{
    // The compact text is for the idle state only. The base class paints as soon as the user
    // points at, focuses or edits the field, and also when there is no short formatter to call.
    if (editing || showingError || hasKeyboardFocus (true) || isMouseOver (true) || shortText == nullptr)
    {
        ParameterValueEntry::paint (g);
        return;
    }

    const int w = getWidth(), h = std::max (0, getHeight());
    g.setColour (isEnabled() ? juce::Colour (idleColour) : juce::Colour (idleColour).withAlpha (disabledIdleAlpha));
    g.setFont (tovik2::glass::glassFont (14.0f, false));
    g.drawText (shortText (currentValue), juce::Rectangle<int> (3, 0, std::max (0, w - 6), h),
                juce::Justification::centred, false);

    const float y = (float) h - 1.5f;
    g.setColour (juce::Colour (idleLine).withAlpha (idleLineAlpha));
    g.drawLine (8.0f, y, 8.0f + (float) std::max (0, w - 16), y, 0.7f);
}

PrecisionKnob::Readout::ValueLayout PrecisionKnob::Readout::styledLayout() const
{
    ValueLayout out;
    const auto text = idleText();
    // Splits at the first space: "2.5 kHz" becomes "2.5" and "kHz". Text without a space, such as
    // "Off", goes whole into the number and leaves the unit empty.
    const int space = text.indexOfChar (' ');
    if (space <= 0)
        out.number = text;
    else
    {
        out.number = text.substring (0, space);
        out.unit = text.substring (space + 1);
    }
    // Done before measuring, so the width belongs to the text that is drawn.
    out.number = tvn::face::withMinusSign (out.number);

    const bool enabled = isEnabled();
    out.opacity = enabled ? 1.0f : disabledOpacity;

    const float s = scale;
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto numberFont = tvn::face::storeFont (numberHeight * s, semibold, 0.0f);
    const float n = tvn::face::storeTextWidth (numberFont, out.number);
    float gap = 0.0f, u = 0.0f;
    if (out.unit.isNotEmpty())
    {
        gap = unitGap * s;
        u = tvn::face::storeTextWidth (tvn::face::storeFont (unitHeight * s, regular, 0.0f), out.unit);
    }
    const float t = n + gap + u;
    // Number, gap and unit are placed as one run. With w 80 and t 50, x is 0 on the left, 15
    // centred and 30 on the right.
    const int x = R (alignment < 0 ? 0.0f : alignment > 0 ? w - t : w / 2.0f - t / 2.0f);
    const int lineHeight = R (numberFont.getHeight());
    const int y = R (h / 2.0f - (float) lineHeight / 2.0f);

    // Two pixels beyond the rounded-up width leave some slack: a text 20.3 wide gets a box of 23.
    out.numberBox = {x, y, (int) std::ceil (n) + 2, lineHeight};
    if (out.unit.isNotEmpty())
        out.unitBox = {(int) ((float) x + n + gap), y + R (unitDrop * s), (int) std::ceil (u) + 2, lineHeight};

    const auto& forced = getProperties();
    // Only the presence of a hook property counts here, not its value.
    const bool focused = hasKeyboardFocus (true) || forced.contains (tovik2::ui::hooks::forceFocus);
    if (enabled && (focused || isMouseOver (true) || forced.contains (tovik2::ui::hooks::forceHover)))
    {
        const int bar = barHeight();
        // One bar's height stays free below the line: a readout 24 high with a bar of 1 gets it at
        // y 22. It spans number, gap and unit.
        out.underline = {x, getHeight() - 2 * bar, R (t), bar};
        out.underlineColour = juce::Colour (focused ? midText : dimText).withAlpha (underlineAlpha);
    }
    return out;
}

void PrecisionKnob::Readout::paintStyled (juce::Graphics& g)
{
    const float s = scale;
    const int w = getWidth(), h = getHeight();

    if (editing)
    {
        g.fillAll (juce::Colour (styledBackground));
        // Fills the strip that resized() leaves below the editor, so the line stays visible while
        // the user types.
        const int bar = std::min (h, barHeight());
        g.setColour (showingError ? juce::Colour (errorColour) : accent);
        g.fillRect (0, h - bar, w, bar);
        if (showingError)
            tvn::face::drawTextCentred (g, tvn::face::storeFont (markHeight * s, semibold, 0.0f),
                                        juce::Colour (errorColour), "!", (float) w - markInset * s, (float) h / 2.0f);
        return;
    }

    // Worked out again on each paint, so it follows the current value, size, hover and focus.
    const auto layout = styledLayout();
    g.setColour (timesOpacity (brightText, layout.opacity));
    g.setFont (tvn::face::storeFont (numberHeight * s, semibold, 0.0f));
    tovik2::ui::drawText (g, layout.number, layout.numberBox.toFloat(), juce::Justification::centredLeft);

    if (layout.unit.isNotEmpty())
    {
        g.setColour (timesOpacity (dimText, layout.opacity));
        g.setFont (tvn::face::storeFont (unitHeight * s, regular, 0.0f));
        tovik2::ui::drawText (g, layout.unit, layout.unitBox.toFloat(), juce::Justification::centredLeft);
    }

    // Empty unless styledLayout() found the readout enabled and either focused or hovered.
    if (!layout.underline.isEmpty())
    {
        g.setColour (layout.underlineColour);
        g.fillRect (layout.underline);
    }
}
} // namespace tvnui
