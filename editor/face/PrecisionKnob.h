#pragma once

#include "family/art/KnobSprite.h"
#include "toolkit/ui/FeelSlider.h"
#include "toolkit/ui/ParameterValueEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace tvnui
{
/**
    The face's rotary control for one continuous parameter: a rotary slider with the toolkit's
    feel, a name label and a value readout that opens for exact entry.

    Plain at first (the slider paints through the look, the label and readout follow `layout`);
    placed for good after the first `place`, when the knob paints its body sprite, light ring and
    name from the art store and the readout takes its styled look.

    Every gesture first drops an open exact entry, runs `onInteraction` and checks that the knob
    still exists and is enabled; any callback may destroy the knob, which then does nothing more.
    Message thread only.
*/
class PrecisionKnob : public juce::Component
{
public:
    enum Layout
    {
        side = 0,    ///< knob left, name and readout beside it (engine row knobs)
        stacked = 1, ///< name, knob of up to 64 px, readout (the engine feedback knob)
        compact = 2  ///< as stacked with a knob of up to 38 px (the global knobs)
    };

    /** The knob's rotary slider: the toolkit's feel behind the knob's interaction gate. */
    class Slider : public tovik2::ui::FeelSlider
    {
    public:
        Slider();

        /** Asked before every gesture; false stops it. */
        std::function<bool()> interactionGate;
        /** Paint through the look; cleared once the knob paints itself. */
        bool selfPaint = true;
        /** A left-button drag is in progress. */
        bool dragging = false;
        /** The last press or drag event of the drag, to end it with. */
        std::optional<juce::MouseEvent> lastEvent;
        /** Set while the knob's gate, entry preparation or closeEntry runs. */
        bool busy = false;

        /** Enabled, the gate agrees, and still alive and enabled after it. */
        bool mayInteract();
        /** Ends a drag in progress with its last event (its host gesture ends). */
        void finishDrag();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;

    private:
        /** mayInteract, then any step burst and drag end; false once the slider has gone. */
        bool takeOver();

        JUCE_DECLARE_NON_COPYABLE (Slider)
    };

    /**
        The value text under a knob (and under the depth rail): the toolkit's exact entry with two
        looks of its own. Unstyled it shows `shortText` centred over a faint line while idle;
        styled (after `setStyle`) a large number with a small unit, an accent bar while typing,
        an error mark and an underline on hover or focus.
    */
    class Readout : public tovik2::ui::ParameterValueEntry
    {
    public:
        Readout (juce::RangedAudioParameter& parameter, juce::String name, juce::String tooltip,
                 ostrel::GuardedUndo* undo);

        /** The text of the idle look; the entry's own text when empty. */
        std::function<juce::String (float)> shortText;
        /** The styled look is on (from the first setStyle, for good). */
        bool styled = false;
        /** Negative: left; 0: centred; positive: right. */
        int alignment = 0;
        /** Bar and caret colour of the styled look. */
        juce::Colour accent{0xff6fd8ff};

        /** Switches to the styled look at `newScale`, or restyles it. The font is built again
            only when the scale really changed. */
        void setStyle (float newScale, juce::Colour newAccent, int newAlignment);

        /** Where the styled look draws the value: the number (a leading "-" as U+2212), the unit
            beside it, and the underline (empty when none shows). */
        struct ValueLayout
        {
            juce::String number, unit;
            juce::Rectangle<int> numberBox, unitBox, underline;
            juce::Colour underlineColour;
            float opacity = 1.0f;
        };
        ValueLayout styledLayout() const;

        /** The bar under the styled look, in pixels. */
        int barHeight() const noexcept;

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void paintUnstyled (juce::Graphics&);
        void paintStyled (juce::Graphics&);
        juce::String idleText() const;

        JUCE_DECLARE_NON_COPYABLE (Readout)
    };

    /** The lit part of the ring: radians clockwise from twelve o'clock, and its intensity. */
    struct RingSweep
    {
        float start = 0.0f, end = 0.0f, intensity = 0.0f;
    };

private:
    /** Stands in for a parameter id the tree does not have, so a wrong id cannot crash. */
    std::unique_ptr<juce::AudioParameterFloat> missingParameter;

public:
    PrecisionKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& name,
                   double resetValue, tovik2::ui::FeelSpec feel, Layout layout);
    /** Drops an open entry and ends a drag first, so no host gesture stays open. */
    ~PrecisionKnob() override;

    /** Switches to placed mode (first call) and lays the knob out around `centre` (parent
        coordinates, already scaled) for its art size and text extents (design units). */
    void place (juce::Point<float> centre, int artSize, float scale, float textTop, float textBottom, float textWidth);
    /** The light colour of the body, ring and readout. */
    void setGlowColour (juce::Colour c);
    /** Enables or disables, closing an open entry first; false when the knob went meanwhile. */
    bool setKnobEnabled (bool enable);
    /** Drops an open exact entry without applying it and ends any gesture in progress. */
    void closeEntry();
    /** Renders the body for the current value ahead of time, only while not on a window. */
    void prepareKnob();
    /** Shows the value again through the slider's current text function. */
    void refreshValueText();

    /** 0 idle, 1 hover, 2 pressed ("t2ForceState" overrides; always 0 while disabled). */
    int visualState() const;
    /** The body's tint for the visual state. */
    ostrel::family::art::Glow knobGlow() const;
    /** The sheet frame showing the value, for a sheet of `frames` frames. */
    int frameIndex (int frames);
    /** The ring to light, none when the arc would be empty. */
    std::optional<RingSweep> ringSweep();

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void focusOfChildComponentChanged (FocusChangeType) override;

    //==============================================================================
    std::function<void()> onInteraction;
    Slider slider;
    Readout readout;
    Layout layout;
    juce::Label nameLabel;
    juce::String name;
    juce::Colour colour{0xffffa94d};
    bool placed = false;
    bool ringBipolar = false;
    int artSize = 56;
    int ringIndex = -1;
    float scale = 1.0f;
    float textTop = -58.0f, textBottom = 58.0f, textWidth = 76.0f;
    juce::Point<float> centre;
    juce::Rectangle<int> ringArea;
    juce::Component* ringHost = nullptr;
    ostrel::family::art::KnobSprite sprite;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

private:
    /** Repaints the knob's look when the pointer enters, leaves, presses or releases the slider:
        glow and ring reach beyond the slider's bounds. */
    struct LookWatcher : juce::MouseListener
    {
        explicit LookWatcher (PrecisionKnob& k)
            : knob (k)
        {
        }
        void mouseEnter (const juce::MouseEvent&) override { knob.repaintLook(); }
        void mouseExit (const juce::MouseEvent&) override { knob.repaintLook(); }
        void mouseDown (const juce::MouseEvent&) override { knob.repaintLook(); }
        void mouseUp (const juce::MouseEvent&) override { knob.repaintLook(); }
        PrecisionKnob& knob;
    };

    LookWatcher lookWatcher{*this};

    bool gate();
    void prepareEntry();
    void layoutPlaced();
    void layoutPlain();
    /** Repaints what the look of the current state covers. */
    void repaintLook();
    /** The frame size of the knob art for an art size. */
    static float frameSize (int artSize);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrecisionKnob)
};
} // namespace tvnui
