/*
 * Paints an engine's tab and turns presses and keys into editor actions. The on switch arrives
 * through a parameter attachment and is kept in `on`, while `engineSummary` reads the character
 * and time from the raw parameters; both compare first and repaint on a difference. `paint` works
 * from left to right, placing each text by the measured width of the one before it. A press on the
 * lamp writes the parameter and the new state returns through the attachment, whereas selecting
 * goes through the editor, which owns the stage that knows the selected lane.
 */
#include "editor/EngineTab.h"

#include "editor/RawValue.h"
#include "toolkit/ui/GalleryHooks.h"

#include "editor/face/Accent.h"
#include "editor/face/ControlMenu.h"
#include "editor/face/ProductArt.h"
#include "editor/face/ValueText.h"
#include "family/art/ArtDrawing.h"
#include "processor/PluginProcessor.h"
#include "processor/dsp/NoteDivisions.h"
#include "toolkit/ui/ControllerHooks.h"

#include <cmath>

namespace
{
int R (float v)
{
    return juce::roundToInt (v);
}

/** Half away from zero, as the deck's device positions are rounded. */
float roundAway (float v)
{
    return std::round (v);
}

juce::RangedAudioParameter& onParameter (TolvaneDelayAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    // The id comes from the processor's own layout.
    jassert (parameter != nullptr);
    // The id has to exist in the layout: `jassert` checks nothing in a release build, and the
    // pointer is dereferenced either way.
    return *parameter;
}
} // namespace

// `engine` is declared before `onAttachment`, so `parameterId` can already use it in this list.
TolvaneDelayAudioProcessorEditor::EngineTab::EngineTab (TolvaneDelayAudioProcessorEditor& e, int index)
    : editor (e)
    , engine (index)
    , onAttachment (
          onParameter (e.processor, parameterId ("on")), [this] (float v) { onLampParameter (v); }, nullptr)
{
    on = true;
    const juce::String letter = engine == 0 ? "A" : "B";
    setTitle ("Engine " + letter);
    setDescription ("focus this engine's deck; its lamp turns the engine on or off");
    setWantsKeyboardFocus (true);
    tovik2::ui::setControllerParameter (*this, parameterId ("on"));
    setTooltip ("Engine " + letter + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 click to edit ")) + letter +
                "; its lamp turns it on or off (its repeats fade over about 0.1 s)");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // `on` starts as true, so this first callback changes something just for an engine that is
    // switched off.
    onAttachment.sendInitialUpdate();
    engineSummary();
}

TolvaneDelayAudioProcessorEditor::EngineTab::~EngineTab() = default;

TolvaneDelayAudioProcessorEditor::EngineTab::Geometry
TolvaneDelayAudioProcessorEditor::EngineTab::geometry (int e) noexcept
{
    // Engine 0 covers 20 to 176 and the other 180 to 360, leaving a gap of four units. Both lamp
    // centres lie 10 units in from the tab's left edge.
    return e == 0 ? Geometry{20.0f, 156.0f, 30.0f} : Geometry{180.0f, 180.0f, 190.0f};
}

void TolvaneDelayAudioProcessorEditor::EngineTab::setScale (float s)
{
    scale = s;
    const auto g = geometry (engine);
    setBounds (R (s * g.x), R (s * 480.0f), R (s * g.width), R (s * 24.0f));
    repaint();
}

juce::Rectangle<float> TolvaneDelayAudioProcessorEditor::EngineTab::lampBounds() const
{
    const auto g = geometry (engine);
    // A square of 20 units around the lamp centre. For engine 0, 30 - 10 - 20 puts its left edge
    // at 0, flush with the tab.
    return {(g.lampCentreX - 10.0f - g.x) * scale, 2.0f * scale, 20.0f * scale, 20.0f * scale};
}

bool TolvaneDelayAudioProcessorEditor::EngineTab::inLampZone (juce::Point<float> p) const
{
    // At scale 1 the zone runs from -3 to 23 across and from -1 to 25 down. It therefore covers
    // the tab's full height of 24, and a press at x 23 already selects the engine instead of
    // toggling it.
    const auto zone = lampBounds().expanded (3.0f * scale);
    return p.x >= zone.getX() && p.y >= zone.getY() && p.x < zone.getRight() && p.y < zone.getBottom();
}

float TolvaneDelayAudioProcessorEditor::EngineTab::raw (const char* suffix) const
{
    return tvn::face::rawOrDefault (editor.processor.parameters, parameterId (suffix));
}

void TolvaneDelayAudioProcessorEditor::EngineTab::onLampParameter (float value)
{
    const bool now = value > 0.5f;
    if (now == on)
        return;
    on = now;
    repaint();
}

void TolvaneDelayAudioProcessorEditor::EngineTab::engineSummary()
{
    // The clamp keeps an out-of-range parameter value from indexing past the end of the word list.
    const juce::String name = params::characterWords[(size_t) juce::jlimit (
        0, (int) params::characterWords.size() - 1, tvn::face::characterIndex (raw ("character")))];
    juce::String time;
    if (raw ("sync") > 0.5f)
    {
        const auto& table = divisionTable();
        const int last = (int) table.size() - 1;
        time = table[(size_t) juce::jlimit (0, last, tvn::face::characterIndex (raw ("division")))].label;
    }
    else
    {
        const float t = raw ("time");
        // A time of 1250 is shown as 1.25 s, and 374.6 is rounded to 375 ms.
        time = t >= 1000.0f ? tvn::face::fixedText (t / 1000.0f, 2) + " s" : juce::String (R (t)) + " ms";
    }
    if (name == characterName && time == timeText)
        return;
    characterName = name;
    timeText = time;
    repaint();
}

//==============================================================================
void TolvaneDelayAudioProcessorEditor::EngineTab::paintLamp (juce::Graphics& g, juce::Colour accent, float intensity)
{
    const float ph = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The lamp patch is rendered as part of the whole deck, so the size handed to the store is the
    // editor's in physical pixels, not the tab's.
    const int deckW = R ((float) editor.getWidth() * ph), deckH = R ((float) editor.getHeight() * ph);
    const ostrel::family::art::Store::Lit lit{"tab_l" + juce::String (engine),
                                              ostrel::family::art::Glow{accent.getARGB(), intensity, 0.0f, 1.0f}};
    const auto area = lampBounds().getSmallestIntegerContainer().expanded (2);
    // The lambda copies the values it needs and so holds no reference into this paint call. When
    // the store returns no valid image, the lamp is left out and the rest of the tab still paints.
    const auto patch = tvn::face::deckStore().ask (
        *this, area,
        [lit, deckW, deckH] (ostrel::family::art::Store& store)
        { return store.renderPatch (tvn::face::productSet, "", {lit}, deckW, deckH, {}); },
        nullptr);
    if (!patch.image.isValid())
        return;
    // The patch position is in physical pixels of the deck, so the tab's own position has to come
    // off. At pixel scale 2 a tab at x 180 starts at 360, and a patch at 364 is drawn at 4. This
    // relies on the tab being a direct child of the editor.
    const float x = (float) patch.x - roundAway ((float) getX() * ph);
    const float y = (float) patch.y - roundAway ((float) getY() * ph);
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    ostrel::family::art::drawArtImage (g, patch.image, ph, x, y);
}

void TolvaneDelayAudioProcessorEditor::EngineTab::paint (juce::Graphics& g)
{
    const float s = scale;
    const int character = juce::jlimit (0, 3, tvn::face::characterIndex (raw ("character")));
    const auto accent = tvn::face::characterAccent (character);
    const bool selected = editor.stage.selectedLane == engine;
    const bool forcedHover = getProperties().contains (tovik2::ui::hooks::forceHover);

    // Hover makes no difference to an engine that is on. One that is off glows at 0.22 while the
    // mouse is over its lamp, and otherwise skips the lamp patch altogether.
    const float intensity = on ? 1.0f : (lampHover || forcedHover ? 0.22f : 0.0f);
    if (intensity > 0.0f)
        paintLamp (g, accent, intensity);

    auto& store = tvn::face::deckStore();
    const auto captionFont = store.font (18.0f * s, 1, 0.0f);
    const auto nameFont = store.font (15.0f * s, 0, 0.0f);
    const auto timeFont = store.font (13.0f * s, 0, 0.0f);
    const juce::String caption = engine == 0 ? "A" : "B";
    const float cy = 12.0f * s;

    const auto g0 = geometry (engine);
    // Comes to 22 units for both engines, two past the right edge of the lamp box.
    const float x0 = (g0.lampCentreX + 12.0f - g0.x) * s;
    const float captionW = tvn::face::storeTextWidth (captionFont, caption);
    const auto letterColour =
        on ? accent : accent.withAlpha ((juce::uint8) std::min (255, R ((float) accent.getAlpha() * 0.55f)));
    tvn::face::drawTextLeft (g, captionFont, letterColour, caption, x0, cy);

    const float x1 = x0 + captionW + 8.0f * s;
    const bool bright = selected || tabHover || forcedHover;
    tvn::face::drawTextLeft (g, nameFont,
                             juce::Colour (bright ? tvn::face::faceColours::bright : tvn::face::faceColours::mid),
                             characterName, x1, cy);

    const float x2 = x1 + tvn::face::storeTextWidth (nameFont, characterName) + 12.0f * s;
    tvn::face::drawTextLeft (g, timeFont, selected ? accent : juce::Colour (tvn::face::faceColours::dim), timeText, x2,
                             cy);

    if (selected)
    {
        g.setColour (accent);
        g.fillRect (R (x0 + captionW / 2.0f - 12.0f * s), R (23.0f * s), R (24.0f * s), R (2.0f * s));
    }

    if (hasKeyboardFocus (false) || getProperties().contains (tovik2::ui::hooks::forceFocus))
    {
        g.setColour (juce::Colour (tvn::face::faceColours::dim).withAlpha ((juce::uint8) 0xd9));
        g.drawRoundedRectangle (1.0f, 1.0f, (float) std::max (0, getWidth() - 2), (float) std::max (0, getHeight() - 2),
                                3.0f * s, 1.0f);
    }
}

//==============================================================================
void TolvaneDelayAudioProcessorEditor::EngineTab::mouseMove (const juce::MouseEvent& e)
{
    const bool inside = inLampZone (e.position);
    // While the mouse is over the tab exactly one of the two flags is set, so moving within one
    // zone repaints nothing.
    if (lampHover == inside && tabHover == !inside)
        return;
    lampHover = inside;
    tabHover = !inside;
    repaint();
}

void TolvaneDelayAudioProcessorEditor::EngineTab::mouseExit (const juce::MouseEvent&)
{
    if (!lampHover && !tabHover)
        return;
    lampHover = tabHover = false;
    repaint();
}

void TolvaneDelayAudioProcessorEditor::EngineTab::mouseDown (const juce::MouseEvent& e)
{
    // Closing an entry can delete the tab or the whole editor, so both pointers are tested before
    // either object is used again.
    juce::Component::SafePointer<EngineTab> self (this);
    juce::Component::SafePointer<TolvaneDelayAudioProcessorEditor> owner (&editor);
    if (e.mods.isRightButtonDown())
    {
        (void) editor.closeOpenEntries();
        if (self != nullptr && owner != nullptr)
            tvn::face::showControlMenu (*this, {-1, -1});
        return;
    }
    if (!e.mods.isLeftButtonDown())
        return;
    if (inLampZone (e.position))
    {
        (void) editor.closeOpenEntries();
        if (self != nullptr && owner != nullptr)
            toggleEngine();
        return;
    }
    // `selectEngine` closes the open entries itself. It is the last statement here, so nothing of
    // the tab is touched afterwards.
    editor.selectEngine (engine);
}

void TolvaneDelayAudioProcessorEditor::EngineTab::toggleEngine()
{
    // The attachment has no undo manager: without a transaction of its own the switch would land
    // in whatever step the user made last.
    editor.processor.undoGuard.beginNewTransaction (onParameter (editor.processor, parameterId ("on")).getName (32));
    // `on` is not written here: it changes when the attachment reports the new value to
    // `onLampParameter`.
    onAttachment.setValueAsCompleteGesture (on ? 0.0f : 1.0f);
}

bool TolvaneDelayAudioProcessorEditor::EngineTab::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    // With a modifier held the method returns false, which lets JUCE offer the key to the parent
    // components.
    if ((code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey) && !mods.isShiftDown() &&
        !mods.isCtrlDown() && !mods.isCommandDown() && !mods.isAltDown())
    {
        editor.selectEngine (engine);
        return true;
    }
    return false;
}
