/*
 * Sets the fixed and accent colour ids and paints button bodies, button texts, combo boxes and
 * slider value labels. The accent pair is shared state: the paint methods read it afresh on each
 * call, while the accent-based colour ids are copies that setAccent must refresh. Button and combo
 * bodies come from the shared pill painters, with focus rings and arrows drawn on top. Value
 * labels take their height from a property of the parent slider, for painting and for font queries
 * alike.
 */
#include "toolkit/glass/GlassLookAndFeel.h"

#include "toolkit/glass/GlassPaint.h"
#include "toolkit/ui/GalleryHooks.h"

namespace tovik2::glass
{
namespace
{
/** Buttons and boxes letter their small capitals at this height. */
constexpr float smallCapsHeight = 10.5f;
constexpr float buttonKerning = 0.08f;
constexpr float comboKerning = 0.06f;
constexpr float popupMenuFontHeight = 13.0f;

/** Value text heights: tight layouts and the usual one. */
constexpr float tightValueHeight = 10.5f;
constexpr float valueHeight = 13.5f;

/** Buttons inset their pill by this much on every side, leaving room for the
    focus ring and the shadow. */
constexpr float buttonInset = 2.0f;

/** The combo box's pill corner. */
constexpr float comboCorner = 8.0f;

// Looks at the direct parent only; null means the label is not a slider's value text, and callers
// then fall back to ordinary label handling.
const juce::Slider* sliderParentOf (const juce::Label& label)
{
    return dynamic_cast<const juce::Slider*> (label.getParentComponent());
}
} // namespace

juce::Font glassFont (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font glassFontKerned (float height, float kerning, bool bold)
{
    return glassFont (height, bold).withExtraKerningFactor (kerning);
}

float valueFontHeight (const juce::Slider& slider)
{
    // A slider without the property counts as not tight and gets the usual height.
    return (bool) slider.getProperties().getWithDefault (tovik2::ui::hooks::tightValue, false) ? tightValueHeight
                                                                                               : valueHeight;
}

//==============================================================================
GlassLookAndFeel::GlassLookAndFeel()
{
    // Outlines and the slider text box background are made transparent, so the stock drawing adds
    // no frames or fills of its own there.
    const auto clear = juce::Colours::transparentBlack;

    setColour (juce::ResizableWindow::backgroundColourId, palette::window);
    setColour (juce::Label::textColourId, palette::text);
    setColour (juce::Label::textWhenEditingColourId, palette::bright);
    setColour (juce::Slider::textBoxBackgroundColourId, clear);
    setColour (juce::Slider::textBoxOutlineColourId, clear);
    setColour (juce::Slider::textBoxTextColourId, palette::bright);
    setColour (juce::TextEditor::backgroundColourId, palette::well);
    setColour (juce::TextEditor::outlineColourId, clear);
    setColour (juce::TextEditor::focusedOutlineColourId, clear);
    setColour (juce::TextEditor::textColourId, palette::bright);
    setColour (juce::ComboBox::backgroundColourId, palette::well);
    setColour (juce::ComboBox::outlineColourId, clear);
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::ComboBox::arrowColourId, palette::muted);
    setColour (juce::PopupMenu::backgroundColourId, palette::well);
    setColour (juce::PopupMenu::textColourId, palette::text);

    // Fills in the accent-based colour ids, which the list above leaves out; without this call
    // they would keep the base class's colours until the first accent change.
    setAccent (juce::Colour (defaultAccent), juce::Colour (defaultAccentLight));
}

GlassLookAndFeel::~GlassLookAndFeel() = default;

void GlassLookAndFeel::setAccent (juce::Colour newAccent, juce::Colour newAccentLight)
{
    accent = newAccent;
    accentLight = newAccentLight;

    // These ids hold copies of the accent, so assigning the member alone would leave menus,
    // selections and the caret in the old colour. The alphas are about 90% for the menu highlight
    // (0xe6) and 35% for the text selection (0x59).
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha ((juce::uint8) 0xe6));
    setColour (juce::PopupMenu::highlightedTextColourId, palette::ink);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
    setColour (juce::CaretComponent::caretColourId, accent);
}

//==============================================================================
void GlassLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    // Lives until the method returns, so the pill and the focus ring are both drawn inside it.
    const detail::DisabledLayer layer (g, button);
    // A 100 x 28 button gives a 96 x 24 pill with radius 12, so its ends are half circles. Buttons
    // under 4 px collapse to zero size instead of going negative.
    const float f = juce::jmax (0.0f, (float) button.getWidth() - 2.0f * buttonInset);
    const float h = juce::jmax (0.0f, (float) button.getHeight() - 2.0f * buttonInset);
    const float radius = h / 2.0f;

    if (button.getToggleState())
    {
        // The accent pill sits a little further in: its glow needs the room.
        constexpr float glowRoom = 0.6f;
        paintAccentPill (g,
                         {buttonInset + glowRoom, buttonInset + glowRoom, juce::jmax (0.0f, f - 2.0f * glowRoom),
                          juce::jmax (0.0f, h - 2.0f * glowRoom)},
                         accent, accentLight, radius, down);
    }
    else
    {
        paintGlassPill (g, {buttonInset, buttonInset, f, h}, radius, highlighted, down);
    }

    // False asks about the button itself and ignores focus held by a child component.
    if (button.hasKeyboardFocus (false))
    {
        constexpr float ringOffset = 1.4f; // from the pill's edge to the ring's centre line
        g.setColour (accent.withAlpha ((juce::uint8) 0xa6));
        // The ring's centre line lies 2.0 - 1.4 = 0.6 px inside the button's bounds, and half the
        // 1.2 px stroke is also 0.6, so its outer edge just touches the bounds. A larger offset or
        // thicker line would be clipped.
        g.drawRoundedRectangle (
            {buttonInset - ringOffset, buttonInset - ringOffset, f + 2.0f * ringOffset, h + 2.0f * ringOffset},
            radius + ringOffset, 1.2f);
    }
}

juce::Font GlassLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return glassFontKerned (smallCapsHeight, buttonKerning, true);
}

void GlassLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    // The text is painted in a separate call from the background, so it needs its own layer to be
    // dimmed as well.
    const detail::DisabledLayer layer (g, button);
    // Goes through the virtual font method, so a derived look that changes the font there changes
    // the painted text too.
    g.setFont (getTextButtonFont (button, button.getHeight()));

    constexpr int sideRoom = 4;
    const juce::Rectangle<int> area (sideRoom, 0, juce::jmax (0, button.getWidth() - 2 * sideRoom),
                                     juce::jmax (0, button.getHeight()));
    const auto text = button.getButtonText();

    if (button.getToggleState())
    {
        // Ink on the accent, over a faint engraved shadow one pixel lower.
        g.setColour (accent.darker (0.55f).withAlpha ((juce::uint8) 0x8c));
        // Drawn before the ink text, which then covers all but the shadow's lower edge.
        g.drawText (text, area.withY (1), juce::Justification::centred, true);
        g.setColour (palette::ink);
    }
    else
    {
        g.setColour (highlighted ? palette::bright : palette::text);
    }

    g.drawText (text, area, juce::Justification::centred, true);
}

juce::Font GlassLookAndFeel::getPopupMenuFont()
{
    return glassFont (popupMenuFontHeight, false);
}

//==============================================================================
void GlassLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                     juce::ComboBox& box)
{
    // Smaller than the buttons' inset, because the focus line here runs on the pill's own edge and
    // needs no room outside it.
    constexpr float inset = 0.8f;
    const float d = juce::jmax (0.0f, (float) width - 2.0f * inset);
    const float e = juce::jmax (0.0f, (float) height - 2.0f * inset);
    const juce::Rectangle<float> r (inset, inset, d, e);

    // True includes child components: the pointer is often over the box's text label, and the box
    // should stay lit there. The focus test below includes children in the same way.
    paintGlassPill (g, r, comboCorner, box.isMouseOver (true), isButtonDown);

    if (box.hasKeyboardFocus (true))
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0xa6));
        g.drawRoundedRectangle (r, comboCorner, 1.0f);
    }

    // A small chevron 14 px in from the right end, a touch below the middle.
    const float cx = d + inset - 14.0f;
    // At a height of 24 this is 0.8 + 11.2 + 0.5 = 12.5, and the chevron then runs from 10.5 down
    // to its tip at 15.
    const float cy = inset + e / 2.0f + 0.5f;
    juce::Path arrow;
    arrow.startNewSubPath (cx - 4.0f, cy - 2.0f);
    arrow.lineTo (cx, cy + 2.5f);
    arrow.lineTo (cx + 4.0f, cy - 2.0f);
    g.setColour (palette::muted);
    g.strokePath (arrow, detail::roundStroke (1.6f));
}

juce::Font GlassLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return glassFontKerned (smallCapsHeight, comboKerning, true);
}

//==============================================================================
void GlassLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto* slider = sliderParentOf (label);

    if (slider == nullptr)
    {
        // Calls the V2 drawing by name, so ordinary labels keep the stock look with their own
        // colours and font.
        LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    // The label's text editor shows the text while editing; drawing it here too would show it
    // twice.
    if (label.isBeingEdited())
        return;

    // Disabled value text is dimmed by its own alpha (0x66, 40%), as this method opens no disabled
    // layer.
    g.setColour (label.isEnabled() ? palette::bright : palette::bright.withAlpha ((juce::uint8) 0x66));
    g.setFont (glassFont (valueFontHeight (*slider), true));
    g.drawText (label.getText(), juce::Rectangle<int> (0, 0, label.getWidth(), label.getHeight()),
                label.getJustificationType(), true);
}

juce::Font GlassLookAndFeel::getLabelFont (juce::Label& label)
{
    // Must match the font used in drawLabel: the label's editor asks for its font here, and a
    // different one would make the value jump when editing starts.
    if (const auto* slider = sliderParentOf (label))
        return glassFont (valueFontHeight (*slider), true);

    return label.getFont();
}

juce::Label* GlassLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // Keeps the stock text box and changes only its alignment and colours. The slider takes
    // ownership of the returned label.
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    box->setJustificationType (juce::Justification::centred);
    box->setColour (juce::Label::textColourId, palette::bright);
    box->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    box->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // While idle the box is transparent and shows what lies behind it; only editing gives it a
    // filled field and an accent outline.
    box->setColour (juce::Label::backgroundWhenEditingColourId, palette::well);
    box->setColour (juce::Label::outlineWhenEditingColourId, accent.withAlpha ((juce::uint8) 0x99));
    return box;
}
} // namespace tovik2::glass
