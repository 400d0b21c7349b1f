// The glass look: buttons in every state, the combo box, linear and rotary
// sliders across their travel in two accents, value labels and knob bodies.

#include "tools/gallery/Gallery.h"

#include "toolkit/glass/GlassLookAndFeel.h"
#include "toolkit/ui/GalleryHooks.h"

namespace
{
using tovik2::glass::GlassLookAndFeel;

/** Pictures are drawn at twice their size so a reviewer sees the detail. */
constexpr float zoom = 2.0f;

// The two shades go to setAccent as a pair, for the second run of rotaries.
const juce::Colour secondAccent{0xff2bb3ff};
const juce::Colour secondAccentLight{0xff7fd0ff};

/** Holds components on the desktop while they are photographed, so keyboard
    focus can be given to one. */
struct Stage : juce::Component
{
    // The look is referenced, not owned, so it must outlive the stage. Components added as
    // children inherit it through their parent.
    explicit Stage (GlassLookAndFeel& look)
    {
        setLookAndFeel (&look);
        setBounds (0, 0, 400, 400);
        setOpaque (false);

        // Without a display the focused states are shown unfocused.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            addToDesktop (0);

        // A component can take keyboard focus only while it is showing, so the stage has to be
        // visible on the desktop before a case calls grabKeyboardFocus.
        setVisible (true);
    }

    // Callers declare the stage before the component they show, so the component is destroyed
    // first and leaves its parent before this runs. The look is then detached while it still
    // exists.
    ~Stage() override
    {
        if (isOnDesktop())
            removeFromDesktop();
        setLookAndFeel (nullptr);
    }

    // The offset of 10 does not reach the picture, because shoot captures the component's own
    // local bounds.
    void show (juce::Component& c, int w, int h)
    {
        addAndMakeVisible (c);
        c.setBounds (10, 10, w, h);
    }

    /** Photographs the component alone on a transparent ground. */
    juce::Image shoot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, zoom); }
};

void addButtons (pendrel::gallery::ContactSheet& sheet, GlassLookAndFeel& look)
{
    sheet.heading ("Glass buttons (120 x 30)");

    struct Case
    {
        const char* caption;
        juce::Button::ButtonState state;
        bool toggled, enabled, focused;
    };

    const Case cases[] = {
        {"normal", juce::Button::buttonNormal, false, true, false},
        {"hover", juce::Button::buttonOver, false, true, false},
        {"down", juce::Button::buttonDown, false, true, false},
        {"toggled", juce::Button::buttonNormal, true, true, false},
        {"toggled, hover", juce::Button::buttonOver, true, true, false},
        {"toggled, down", juce::Button::buttonDown, true, true, false},
        {"disabled", juce::Button::buttonNormal, false, false, false},
        {"toggled, disabled", juce::Button::buttonNormal, true, false, false},
        {"focused", juce::Button::buttonNormal, false, true, true},
        {"toggled, focused", juce::Button::buttonNormal, true, true, true},
    };

    // Each case gets a new stage and button, so focus, toggle and hover cannot carry over from the
    // one before.
    for (const auto& c : cases)
    {
        Stage stage (look);
        juce::TextButton button ("REPITCH");
        stage.show (button, 120, 30);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        button.setWantsKeyboardFocus (true);

        if (c.focused)
            button.grabKeyboardFocus();

        // Set last, because a juce::Button works out its state again from the mouse when its
        // enablement or focus changes, which would undo a forced hover or press.
        button.setState (c.state);
        sheet.add (c.caption, stage.shoot (button));
    }
}

void addComboBoxes (pendrel::gallery::ContactSheet& sheet, GlassLookAndFeel& look)
{
    sheet.heading ("Combo box (140 x 28)");

    for (const char* caption : {"normal", "focused", "disabled"})
    {
        Stage stage (look);
        juce::ComboBox box;
        box.addItemList ({"Studio", "Tape", "Bucket", "Ghost"}, 1);
        // Item ids start at 1 in the list above, so id 2 selects "Tape".
        box.setSelectedId (2, juce::dontSendNotification);
        stage.show (box, 140, 28);
        box.setWantsKeyboardFocus (true);

        // The caption is wrapped in a juce::String to compare its text; comparing two char
        // pointers would compare addresses.
        if (juce::String (caption) == "focused")
            box.grabKeyboardFocus();

        box.setEnabled (juce::String (caption) != "disabled");
        sheet.add (caption, stage.shoot (box));
    }
}

void addLinearSliders (pendrel::gallery::ContactSheet& sheet, GlassLookAndFeel& look)
{
    sheet.heading ("Linear sliders: horizontal 160 x 24, vertical 24 x 110, at 0, 0.5, 1; focused; disabled");

    for (const auto style : {juce::Slider::LinearHorizontal, juce::Slider::LinearVertical})
    {
        const bool horizontal = style == juce::Slider::LinearHorizontal;

        for (const char* which : {"0", "0.5", "1", "0.5 focused", "0.5 disabled"})
        {
            const juce::String caption (which);
            Stage stage (look);
            juce::Slider slider (style, juce::Slider::NoTextBox);
            slider.setRange (0.0, 1.0);
            // The caption drives the whole case: getDoubleValue reads its leading number, so "0.5
            // focused" gives 0.5, and the words after it choose focus or disabling below.
            slider.setValue (caption.getDoubleValue(), juce::dontSendNotification);
            // The long side follows the orientation. At zoom 2 the horizontal slider becomes 320 x
            // 48, slightly wider than the 300 pixel cell, so the sheet scales it down a little.
            stage.show (slider, horizontal ? 160 : 24, horizontal ? 24 : 110);

            if (caption.contains ("focused"))
            {
                slider.setWantsKeyboardFocus (true);
                slider.grabKeyboardFocus();
            }

            slider.setEnabled (!caption.contains ("disabled"));
            sheet.add ((horizontal ? "horizontal " : "vertical ") + caption, stage.shoot (slider));
        }
    }
}

void addRotaries (pendrel::gallery::ContactSheet& sheet, GlassLookAndFeel& look, juce::Colour accent,
                  juce::Colour accentLight, const juce::String& accentName)
{
    // Changes the look shared by the whole sheet, so the default pair has to be put back before
    // returning.
    look.setAccent (accent, accentLight);

    for (const int size : {24, 48, 96})
    {
        sheet.heading ("Rotary " + juce::String (size) + " px, " + accentName + " accent");

        // 0.004 sits next to 0 to show how a barely raised value differs from an empty one.
        for (const double pos : {0.0, 0.004, 0.5, 1.0})
        {
            Stage stage (look);
            juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            slider.setRange (0.0, 1.0);
            slider.setValue (pos, juce::dontSendNotification);
            stage.show (slider, size, size);
            sheet.add ("position " + juce::String (pos), stage.shoot (slider));
        }
    }

    // Without this, the rotary states and knob bodies drawn after the blue run would be painted
    // with the blue accent still set.
    look.setAccent (juce::Colour (GlassLookAndFeel::defaultAccent),
                    juce::Colour (GlassLookAndFeel::defaultAccentLight));
}

void addRotaryStates (pendrel::gallery::ContactSheet& sheet, GlassLookAndFeel& look)
{
    sheet.heading ("Rotary 96 px at 0.62: focused, disabled; value labels 13.5 / tight 10.5 / disabled");

    for (const char* which : {"focused", "disabled", "label", "tight label", "disabled label"})
    {
        const juce::String caption (which);
        // Captions are matched by the words they contain, so "disabled label" turns on both the
        // text box and the disabled state, while plain "disabled" has no text box.
        const bool label = caption.contains ("label");
        Stage stage (look);
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag,
                             label ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox);
        slider.setRange (0.0, 100.0, 0.1);
        slider.setTextValueSuffix (" %");
        // On a range of 0 to 100, 62 lies at 0.62 of the travel, the position named in the
        // heading.
        slider.setValue (62.0, juce::dontSendNotification);
        slider.getProperties().set (tovik2::ui::hooks::tightValue, caption.contains ("tight"));

        if (label)
            slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 96, 20);

        // The label cases are 20 pixels taller to make room for the text box, leaving 96 for the
        // knob. At zoom 2 that is 232 pixels, still within the 240 pixel cell.
        stage.show (slider, 96, label ? 116 : 96);
        slider.setWantsKeyboardFocus (true);

        if (caption == "focused")
            slider.grabKeyboardFocus();

        slider.setEnabled (!caption.contains ("disabled"));
        sheet.add (caption, stage.shoot (slider));
    }
}

void addKnobBodies (pendrel::gallery::ContactSheet& sheet, GlassLookAndFeel& look)
{
    for (const float scale : {1.0f, 2.0f})
    {
        sheet.heading ("Knob bodies (paintKnob) at scale " + juce::String (scale, 0) +
                       ", shown at twice their logical size");

        for (const int diameter : {12, 20, 40, 64})
        {
            const auto sprite = look.paintKnob (diameter, scale).createCopy();
            // Dividing by scale gives the logical width, which zoom then doubles. A sprite 80
            // pixels wide is shown 160 wide at scale 1, and 80 wide, pixel for pixel, at scale 2.
            const int side = juce::roundToInt ((float) sprite.getWidth() / scale * zoom);
            juce::Image shown (juce::Image::ARGB, side, side, true);
            {
                juce::Graphics g (shown);
                // Low quality picks the nearest pixel, so enlarged sprites keep their hard pixel
                // edges instead of being blurred.
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                g.drawImage (sprite, shown.getBounds().toFloat());
            }
            sheet.add (juce::String (diameter) + " px, scale " + juce::String (scale, 0), shown);
        }
    }
}
} // namespace

PENDREL_GALLERY_SHEET ("glass-look")
{
    GlassLookAndFeel look;
    // The default look's typeface setting does not apply to this separate look, so the font is
    // named again here.
    look.setDefaultSansSerifTypefaceName ("DejaVu Sans");

    // Five columns suit the groups: the ten buttons fill two rows, and each slider orientation
    // fills one.
    pendrel::gallery::ContactSheet sheet ("Glass look and feel", 300, 240, 5, tovik2::glass::palette::window);
    addButtons (sheet, look);
    addComboBoxes (sheet, look);
    addLinearSliders (sheet, look);
    addRotaries (sheet, look, juce::Colour (GlassLookAndFeel::defaultAccent),
                 juce::Colour (GlassLookAndFeel::defaultAccentLight), "default");
    addRotaries (sheet, look, secondAccent, secondAccentLight, "blue");
    addRotaryStates (sheet, look);
    addKnobBodies (sheet, look);
    return sheet.toImage();
}
