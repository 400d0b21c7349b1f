// The editor's eight global knobs placed over the deck: idle, hover, pressed, disabled and
// focused, at several values, in two accents, with their unipolar and bipolar rings; at layout
// scale 1 and 2 (and scale 1 on a 2x display); and the readout in its looks: unstyled, styled,
// typing and refusing a value.

#include "editor/PluginEditor.h"
#include "editor/face/KnobArt.h"
#include "editor/face/ValueText.h"
#include "processor/PluginProcessor.h"
#include "toolkit/ui/GalleryHooks.h"
#include "tools/gallery/Gallery.h"

#include <memory>

namespace
{
using Editor = TolvaneDelayAudioProcessorEditor;

/** The global section of the deck, in design units. */
const juce::Rectangle<int> globalSection (880, 470, 360, 370);

/** A processor and its editor at a layout scale; the editor is never on the desktop, so all
    art renders while painting. */
struct Face
{
    // The layout scale lives on in the editor's width alone: scale 2 gives 2480 x 1680, and shot()
    // divides the width by 1240 to get the 2 back.
    explicit Face (float layoutScale)
    {
        editor = std::make_unique<Editor> (processor);
        editor->setSize (juce::roundToInt (1240.0f * layoutScale), juce::roundToInt (840.0f * layoutScale));
    }

    // The editor was built on the processor, so it has to go first. The member order gives the
    // same result; resetting here spells it out.
    ~Face() { editor.reset(); }

    // Takes the value in the parameter's own units (percent, dB, ms) and normalises it, because
    // setValueNotifyingHost() expects 0 to 1. An unknown id is skipped silently, so a mistyped one
    // leaves the picture at the earlier value.
    void set (const juce::String& id, float value)
    {
        if (auto* p = processor.parameters.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void setAll (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            set (id, value);
    }

    // Undoes whatever a previous state left behind. Values, forced looks, the enabled flag and the
    // glow colour all stay on the components between shots, so a new hook used in addStates() must
    // be cleared here too, or it shows in the pictures after it.
    void defaults()
    {
        // getDefaultValue() is already normalised, so it needs no convertTo0to1() as in set().
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        for (auto& knob : editor->globalKnobs)
        {
            knob->getProperties().remove (tovik2::ui::hooks::forceState);
            knob->slider.getProperties().remove (tovik2::ui::hooks::forceFocus);
            knob->readout.getProperties().remove (tovik2::ui::hooks::forceHover);
            knob->readout.getProperties().remove (tovik2::ui::hooks::forceFocus);
            knob->setKnobEnabled (true);
            // Brings back the editor's own accent after the Studio pictures have set a colour
            // directly on the knobs.
            knob->setGlowColour (editor->accentFade.current());
        }
    }

    void forEachKnob (const std::function<void (tvnui::PrecisionKnob&)>& fn)
    {
        for (auto& knob : editor->globalKnobs)
            fn (*knob);
    }

    /** The global section as the editor paints it, at `density` device pixels per pixel. */
    juce::Image shot (float density = 1.0f)
    {
        // At layout scale 2 the section (880, 470, 360, 370) becomes (1760, 940, 720, 740). With
        // scale 1 and density 2 the area stays 360 x 370, but the image is again 720 x 740 pixels.
        const float s = (float) editor->getWidth() / 1240.0f;
        const auto area = (globalSection.toFloat() * s).getSmallestIntegerContainer();
        return editor->createComponentSnapshot (area, true, density);
    }

    // Declared before the editor, whose constructor takes it by reference.
    TolvaneDelayAudioProcessor processor;
    std::unique_ptr<Editor> editor;
};

// Works through the states on one face, taking each picture before the next change, so the order
// of the steps matters. It ends on the defaults, which the readout pictures in the "knobs" sheet
// build on.
void addStates (pendrel::gallery::ContactSheet& sheet, Face& face, float density)
{
    face.defaults();
    sheet.add ("defaults, idle (engine A's Tape accent)", face.shot (density));

    face.setAll ({{"mix", 100.0f},
                  {"globalWidth", 0.0f},
                  {"outTrim", -12.0f},
                  {"swing", 62.0f},
                  {"nudge", 30.0f},
                  {"duckAmount", 100.0f},
                  {"duckAttack", 0.1f},
                  {"duckRelease", 2000.0f}});
    sheet.add ("ends and middles (Output -12 dB, Nudge +30 ms)", face.shot (density));

    face.defaults();
    face.forEachKnob ([] (auto& k) { k.getProperties().set (tovik2::ui::hooks::forceState, 1); });
    sheet.add ("hover (t2ForceState 1)", face.shot (density));

    // No defaults() is needed between hover and pressed: 2 overwrites 1 in the same property.
    face.forEachKnob ([] (auto& k) { k.getProperties().set (tovik2::ui::hooks::forceState, 2); });
    sheet.add ("pressed (t2ForceState 2)", face.shot (density));

    face.defaults();
    face.setAll ({{"mix", 60.0f}, {"outTrim", 6.0f}, {"nudge", -10.0f}, {"duckAmount", 40.0f}});
    face.forEachKnob ([] (auto& k) { k.setKnobEnabled (false); });
    // Mix is both disabled and forced pressed, so the picture shows which of the two the art
    // follows.
    face.editor->globalKnobs[Editor::mixKnob]->getProperties().set (tovik2::ui::hooks::forceState, 2);
    sheet.add ("disabled (Mix forced pressed: no effect)", face.shot (density));

    face.defaults();
    // Slider and readout carry separate focus flags: Mix gets both, Duck the slider's alone, and
    // Output a hovered readout without focus.
    face.editor->globalKnobs[Editor::mixKnob]->slider.getProperties().set (tovik2::ui::hooks::forceFocus, true);
    face.editor->globalKnobs[Editor::mixKnob]->readout.getProperties().set (tovik2::ui::hooks::forceFocus, true);
    face.editor->globalKnobs[Editor::duckKnob]->slider.getProperties().set (tovik2::ui::hooks::forceFocus, true);
    face.editor->globalKnobs[Editor::outputKnob]->readout.getProperties().set (tovik2::ui::hooks::forceHover, true);
    sheet.add ("focus: Mix, Duck; Output readout hovered", face.shot (density));

    face.defaults();
    face.setAll ({{"mix", 45.0f}, {"outTrim", 3.5f}, {"nudge", -22.0f}, {"swing", 75.0f}, {"duckRelease", 20.0f}});
    // Set on the knobs themselves, not through the editor. The hover picture below keeps these
    // values and this accent because defaults() does not run in between.
    face.forEachKnob ([] (auto& k) { k.setGlowColour (tvn::face::glowColour (0)); });
    sheet.add ("Studio accent", face.shot (density));

    face.forEachKnob ([] (auto& k) { k.getProperties().set (tovik2::ui::hooks::forceState, 1); });
    sheet.add ("Studio accent, hover", face.shot (density));
    face.defaults();
}

/** A readout as it sits under the Mix knob, over the deck. */
juce::Image readoutShot (Face& face, float density)
{
    const auto& knob = *face.editor->globalKnobs[Editor::mixKnob];
    // The readout's bounds are relative to its knob, so the knob's position is added before the
    // editor is asked for the area. The margin adds 28 to the width and 16 to the height.
    const auto area = knob.readout.getBounds().expanded (14, 8) + knob.getPosition();
    return face.editor->createComponentSnapshot (area, true, density);
}
} // namespace

PENDREL_GALLERY_SHEET ("knobs")
{
    pendrel::gallery::ContactSheet sheet ("Precision knobs over the deck: global section at layout scale 1", 380, 390,
                                          4);
    Face face (1.0f);
    sheet.heading ("States, values and accents (Mix, Width, Output; Swing, Nudge, Duck, Attack, Release)");
    addStates (sheet, face, 1.0f);

    sheet.heading ("Readouts (x3): styled idle, hovered, focused, typing, refusing, disabled, unit-less");
    // Passed as the snapshot's density, so the readout is painted afresh at three times the size
    // instead of being an enlarged small picture.
    constexpr float zoom = 3.0f;
    auto& mix = *face.editor->globalKnobs[Editor::mixKnob];
    face.set ("mix", 22.0f);
    sheet.add ("styled \"22 %\"", readoutShot (face, zoom));
    mix.readout.getProperties().set (tovik2::ui::hooks::forceHover, true);
    sheet.add ("hover", readoutShot (face, zoom));
    // Cleared before the focus flag is set, so that the next picture shows focus without hover.
    mix.readout.getProperties().remove (tovik2::ui::hooks::forceHover);
    mix.readout.getProperties().set (tovik2::ui::hooks::forceFocus, true);
    sheet.add ("focused", readoutShot (face, zoom));
    mix.readout.getProperties().remove (tovik2::ui::hooks::forceFocus);
    mix.readout.beginEdit();
    // The false leaves out the text-change notification; the text is there for the picture and is
    // not committed.
    mix.readout.getTextEditor().setText ("35", false);
    sheet.add ("typing \"35\"", readoutShot (face, zoom));
    // Text that is no number, committed while the entry is open, brings up the refused look.
    // closeEntry() then ends the entry before the disabled picture.
    mix.readout.getTextEditor().setText ("abc", false);
    mix.readout.commit();
    sheet.add ("refused: red bar and \"!\"", readoutShot (face, zoom));
    mix.closeEntry();
    mix.setKnobEnabled (false);
    sheet.add ("disabled", readoutShot (face, zoom));
    mix.setKnobEnabled (true);
    face.set ("outTrim", -3.0f);
    {
        auto& output = *face.editor->globalKnobs[Editor::outputKnob];
        const auto area = output.readout.getBounds().expanded (14, 8) + output.getPosition();
        sheet.add ("\"-3 dB\" with a minus sign", face.editor->createComponentSnapshot (area, true, zoom));
    }

    sheet.heading ("Unstyled readout of a plain knob (x3): compact layout, idle and typing");
    {
        // Stands in as the parent, since this knob belongs to no editor, and passes the editor's
        // look down to it. Declared before the knob, it also outlives it.
        juce::Component holder;
        holder.setLookAndFeel (&face.editor->look);
        tvnui::PrecisionKnob plain (face.processor.parameters, "a_filterFreq", "Freq", 2500.0, {},
                                    tvnui::PrecisionKnob::compact);
        plain.slider.textFromValueFunction = tvn::face::frequencyText;
        face.set ("a_filterFreq", 2500.0f);
        // The formatter was assigned after construction, so the text is rebuilt once both the
        // function and the value are in place.
        plain.refreshValueText();
        holder.addAndMakeVisible (plain);
        holder.setSize (90, 90);
        // The holder is a bare component that lays out no children, so the knob is sized by hand.
        plain.setBounds (holder.getLocalBounds());
        sheet.add ("plain compact, \"2.5 kHz\"", holder.createComponentSnapshot (holder.getLocalBounds(), true, zoom));
        plain.readout.beginEdit();
        plain.readout.getTextEditor().setText ("abc", false);
        plain.readout.commit();
        sheet.add ("plain, refused", holder.createComponentSnapshot (holder.getLocalBounds(), true, zoom));
        plain.closeEntry();
        // The knob is detached and the look let go while the editor that owns the look is still
        // alive.
        holder.removeChildComponent (&plain);
        holder.setLookAndFeel (nullptr);
    }
    return sheet.toImage();
}

PENDREL_GALLERY_SHEET ("knobs-x2")
{
    pendrel::gallery::ContactSheet sheet ("Precision knobs at layout scale 2, and at scale 1 on a 2x display", 740, 760,
                                          3);
    {
        // The block ends this editor and its processor before the second pair is made. Both halves
        // give 720 x 740 pixel shots, so layout scaling and display scaling can be compared
        // directly.
        Face face (2.0f);
        sheet.heading ("Layout scale 2 (editor 2480 x 1680)");
        addStates (sheet, face, 1.0f);
    }
    {
        Face face (1.0f);
        sheet.heading ("Layout scale 1 drawn at 2 device pixels per pixel");
        addStates (sheet, face, 2.0f);
    }
    return sheet.toImage();
}
