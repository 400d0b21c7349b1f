#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tovik2::glass
{
/** The glass colours. Everything the toolkit paints by itself takes its
    colours from here; the accent comes from the look (setAccent). */
namespace palette
{
inline const juce::Colour window{0xff050608}; ///< window background
inline const juce::Colour text{0xffc4cad3};   ///< regular text
inline const juce::Colour bright{0xfff2f5f8}; ///< bright text, pointers, focus rings
inline const juce::Colour well{0xff1b1f26};   ///< recessed fields, pill bottoms
inline const juce::Colour raised{0xff242933}; ///< raised surfaces: pill tops, knob bodies
inline const juce::Colour edge{0xff272c35};   ///< outlines, knob rims, rotary tracks
inline const juce::Colour tick{0xff4e555f};   ///< rotary scale ticks
inline const juce::Colour muted{0xff79818c};  ///< the combo-box arrow
inline const juce::Colour ink{0xff0b0d11};    ///< text on the accent
inline const juce::Colour white{0xffffffff};  ///< highlights
inline const juce::Colour black{0xff000000};  ///< shadows
} // namespace palette

/** The toolkit's text font: the default sans-serif face at a height, bold or
    regular. */
juce::Font glassFont (float height, bool bold);

/** glassFont with extra letter spacing (a fraction of the height), for the
    small capitals of buttons and boxes. */
juce::Font glassFontKerned (float height, float kerning, bool bold);

/** The height of a slider's value text: 10.5 when the slider's property
    "t2TightValue" (tovik2::ui::hooks::tightValue) is true (tight layouts), else 13.5. */
float valueFontHeight (const juce::Slider& slider);

/** The body of a glass button: a raised, lit pill (pressed in when down).
    The corner is at most half the height. */
void paintGlassPill (juce::Graphics& g, juce::Rectangle<float> r, float radius, bool highlighted, bool down);

/** The body of a button that is on: a glowing pill in the accent colours. */
void paintAccentPill (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour accent, juce::Colour accentLight,
                      float radius, bool down);

/**
    The toolkit's dark look: sets the colour scheme and fonts and paints
    buttons, combo boxes, slider value labels and linear and rotary sliders as
    lit glass in one accent colour. The product's look derives from it.

    Disabled buttons and sliders are drawn whole at 0.38 opacity. Knob bodies
    are rendered once per diameter, quantised accent and pixel scale and kept
    in a small cache (paintKnob).

    Message thread only, like all painting.
*/
class GlassLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** How many knob diameters the cache keeps. */
    static constexpr int knobCacheSize = 24;

    /** The accent colours a new look starts with. */
    static constexpr juce::uint32 defaultAccent = 0xffff4a2b;
    static constexpr juce::uint32 defaultAccentLight = 0xffff7861;

    GlassLookAndFeel();
    ~GlassLookAndFeel() override;

    /** Changes the accent. Sets the accent-coloured colour ids (menu highlight,
        text selection, caret); repaints nothing, and the knob cache follows by
        itself. Owners call it whenever their accent fade moves. */
    void setAccent (juce::Colour newAccent, juce::Colour newAccentLight);

    juce::Colour getAccent() const noexcept { return accent; }
    juce::Colour getAccentLight() const noexcept { return accentLight; }

    /** The knob body sprite for a diameter (logical pixels) at a pixel scale,
        from the cache or freshly drawn. The image is ceil(side x scale) pixels
        square (the side includes a shadow margin around the body) and is
        meant to be drawn at its logical size, centred on the knob. The
        reference stays valid until the next call. */
    juce::Image& paintKnob (int diameter, float scale);

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

protected:
    /** One cached knob body. A diameter of 0 marks an empty slot. */
    struct KnobCacheEntry
    {
        int diameter = 0;
        juce::uint32 colourKey = 0;
        juce::Image image;
        float scale = 0.0f;
        juce::int64 lastUse = 0;
    };

    std::array<KnobCacheEntry, knobCacheSize> knobCache;
    juce::int64 knobUseCounter = 0;

    juce::Colour accent{defaultAccent};
    juce::Colour accentLight{defaultAccentLight};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassLookAndFeel)
};
} // namespace tovik2::glass
