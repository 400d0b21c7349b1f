// The editor's layout pass, painting, art preparation and accent.

#include "editor/EngineTab.h"
#include "editor/PluginEditor.h"
#include "editor/RawValue.h"
#include "editor/face/Accent.h"
#include "editor/EngineColumn.h"
#include "editor/face/ProductArt.h"
#include "family/art/ArtDrawing.h"
#include "toolkit/ui/ShortcutSheet.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Places every part of the editor from one scale, paints the deck behind them, and spreads the
// accent colour through them. A resize derives the scale from the width alone and stores it in
// layoutScale, which painting and later accent changes read back. The accent starts from the
// selected lane's character, passes through accentFade, and is then handed to the look, header,
// key bay, routing words and global knobs. Art is baked ahead only while the editor has no window.
int R (float v)
{
    return juce::roundToInt (v);
}

juce::Rectangle<int> scaled (float x, float y, float w, float h, float s)
{
    return {R (x * s), R (y * s), R (w * s), R (h * s)};
}

/** Where each global knob sits, in slot order: centre, art size and text extents. */
struct KnobPlace
{
    float x, y;
    int art;
    float top, bottom, width;
};
// Indexed by KnobSlot, so rows must keep the enum's order and there must be one for each slot. At
// scale 1.5 the first row centres mixKnob at 1401, 870.
constexpr KnobPlace knobPlaces[] = {{934, 580, 56, -58, 58, 70},  {1014, 580, 56, -58, 58, 70},
                                    {1094, 580, 56, -58, 58, 70}, {924, 758, 40, -46, 46, 58},
                                    {986, 758, 40, -46, 46, 58},  {1048, 758, 40, -46, 46, 58},
                                    {1110, 758, 40, -46, 46, 58}, {1172, 758, 40, -46, 46, 58}};
} // namespace

void TolvaneDelayAudioProcessorEditor::resized()
{
    // Fitting the header or laying out a column may end with the editor deleted; the checks after
    // those calls return before any member is touched.
    juce::Component::SafePointer<TolvaneDelayAudioProcessorEditor> self (this);
    const float s = (float) getWidth() / (float) designWidth;
    layoutScale = s;
    // The controls' scale stays within 1.0 to 1.6: a 930 pixel wide editor has s = 0.75 but still
    // gets 1.0.
    const float uiScale = juce::jlimit (1.0f, 1.6f, s);
    look.uiScale = uiScale;
    const auto accent = accentFade.current();

    if (header != nullptr)
    {
        header->fitTo (getWidth(), getHeight(), std::max (s, 0.1f));
        if (self == nullptr)
            return;
        if (header->presetsCap != nullptr)
            presetBox.setBounds (header->presetsCap->getBounds() + header->getPosition());
    }

    glassBounds = scaled (16, 56, 1208, 404, s);
    stage.setScale (s);
    stage.setBounds (scaled (17, 57, 1206, 402, s));
    glassTop.setBounds (glassBounds);
    // The stage's bounds are moved into the glass's own coordinates: at scale 1, (17, 57) less
    // (16, 56) gives (1, 1).
    glassTop.setWindow (stage.getBounds() - glassBounds.getPosition(), 7.0f * s);
    glassTop.repaint();

    // Tabs, routing words and global knobs are used without a null check, so they must exist
    // before the first resize.
    for (auto& tab : tabs)
        tab->setScale (s);

    for (auto& column : columns)
    {
        if (column == nullptr)
            continue;
        column->setBounds (scaled (0, 462, 880, 378, s));
        column->scale = s;
        column->owner = this;
        column->look.uiScale = uiScale;
        column->feedbackKnob->ringIndex = 0;
        column->feedbackKnob->ringBipolar = false;
        column->feedbackKnob->ringHost = this;
        for (size_t i = 0; i < column->knobs.size(); ++i)
        {
            auto& knob = *column->knobs[i];
            // Ring 0 belongs to the feedback knob, so these are shifted by one: knobs[5] takes
            // ring 6. The global knobs start at 10.
            knob.ringIndex = (int) i + 1;
            knob.ringBipolar = i == 5 || i == 6; // pitch and pan
            knob.ringHost = column->owner;
            knob.repaint();
        }
        // setBounds ran before the new scale was stored, and calls resized only when the size
        // changes, so the column is laid out again here.
        column->resized();
        if (self == nullptr)
            return;
    }

    routingWords->scale = s;
    routingWords->accent = accent;
    routingWords->repaint();
    routingWords->setBounds (R (895.0f * s), R (480.0f * s), R (routingWords->naturalWidth() * s), R (30.0f * s));

    for (int slot = 0; slot < knobCount; ++slot)
    {
        const auto& p = knobPlaces[slot];
        auto& knob = *globalKnobs[(size_t) slot];
        knob.place ({p.x * s, p.y * s}, p.art, s, p.top, p.bottom, p.width);
        knob.ringIndex = 10 + slot;
        knob.ringBipolar = slot == outputKnob || slot == nudgeKnob;
        knob.ringHost = this;
        knob.repaint();
    }

    if (self != nullptr && keyBay != nullptr)
        keyBay->placeInDeck (getLocalBounds());

    if (constructed)
        prepareArt();
    repaint();
}

void TolvaneDelayAudioProcessorEditor::paint (juce::Graphics& g)
{
    rebake.drawDeck (g, tvn::face::productSet, getLocalBounds());

    // The hairline between the engine column and the global section, one pixel at every size.
    const float s = layoutScale;
    g.setColour (juce::Colour (0x14ffffffu));
    g.fillRect ((int) std::roundf (876.0f * s), (int) std::roundf (478.0f * s), 1, (int) std::roundf (346.0f * s));
}

void TolvaneDelayAudioProcessorEditor::prepareArt()
{
    if (getPeer() != nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;
    if (stage.artDirty)
        stage.prepareArt();

    const float k = ostrel::family::art::artScale (this);
    tvn::face::deckStore().prepareDeck (tvn::face::productSet, R ((float) getWidth() * k), R ((float) getHeight() * k));

    // Only the selected lane's column is baked; the other one is left alone.
    if (auto& column = columns[(size_t) juce::jlimit (0, 1, stage.selectedLane)])
    {
        column->feedbackKnob->prepareKnob();
        for (auto& knob : column->knobs)
            knob->prepareKnob();
        if (column->depthRail->placed)
        {
            const double railScale = (double) k * column->depthRail->scale;
            tvn::face::prepareArt ("fader_cap", railScale);
            tvn::face::prepareArt ("fader_light", railScale);
        }
    }
    for (auto& knob : globalKnobs)
        knob->prepareKnob();
}

//==============================================================================
juce::Colour TolvaneDelayAudioProcessorEditor::selectedEngineAccent() const
{
    const int engine = juce::jlimit (0, 1, stage.selectedLane);
    int index = lastCharacter[engine];
    // A negative index means no character has been recorded yet, so it is worked out from the
    // parameter's value.
    if (index < 0)
    {
        index = tvn::face::characterIndex (tvn::face::rawOrDefault (characterValues[engine], processor.parameters,
                                                                    engine == 0 ? "a_character" : "b_character"));
    }
    return tvn::face::characterAccent (juce::jlimit (0, 3, index));
}

void TolvaneDelayAudioProcessorEditor::updateAccent (bool animate)
{
    const auto target = selectedEngineAccent();
    // A hidden editor takes the target at once, so the final setAccent call already applies it in
    // full.
    const bool faded = animate && isShowing();
    if (faded)
        accentFade.fadeTo (target, 280.0f);
    else
        accentFade.set (target);
    stage.setAccent (target, faded);
    // The sheet's look carries its theme by value: a new look with the new accent.
    shortcutLook = std::make_shared<ostrel::family::ShortcutSheetLook> (ostrel::family::Theme (target));
    if (auto* sheet = dynamic_cast<tovik2::ui::ShortcutSheet*> (shortcutSheet.get()))
    {
        sheet->setLook (shortcutLook);
        sheet->repaint();
    }
    setAccent (accentFade.current());
}

void TolvaneDelayAudioProcessorEditor::setAccent (juce::Colour c)
{
    look.setAccent (c, tvn::face::secondShade (c));
    const ostrel::family::Theme theme (c);
    if (header != nullptr)
    {
        header->theme = theme;
        header->refreshBrandArt();
        header->repaint();
    }
    if (keyBay != nullptr)
    {
        keyBay->theme = theme;
        keyBay->repaint();
    }
    if (routingWords != nullptr)
    {
        routingWords->scale = layoutScale;
        routingWords->accent = c;
        routingWords->repaint();
    }
    // Slots are listed by hand, so a new one must be added here to follow the accent. Knobs not
    // yet made are skipped.
    for (const int slot : {swingKnob, nudgeKnob, duckKnob, attackKnob, releaseKnob, mixKnob, widthKnob, outputKnob})
        if (auto& knob = globalKnobs[(size_t) slot])
            knob->setGlowColour (c);
}
