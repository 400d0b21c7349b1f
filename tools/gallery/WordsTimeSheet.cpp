// The word choices in each state, the time block synced, free and while dragging, the depth rail
// placed and unplaced at several values and accents, and the glass top's corners over the deck.

#include "tools/gallery/Gallery.h"

#include "editor/DepthRail.h"
#include "editor/PluginEditor.h"
#include "editor/TimeBlock.h"
#include "editor/face/Accent.h"
#include "editor/face/ProductArt.h"
#include "editor/face/WordChoice.h"
#include "processor/PluginProcessor.h"
#include "toolkit/ui/GalleryHooks.h"

#include <memory>

namespace
{
constexpr float scale = 2.0f;

/** The component painted at `scale` over the deck picture it sits on (its canvas rectangle). */
juce::Image overDeck (juce::Component& component, juce::Rectangle<int> canvasArea)
{
    // The whole 1240 x 840 canvas is rendered at the output scale, 2480 x 1680 pixels, so that a
    // piece of it can be used without resampling.
    const auto deck = tvn::face::deckStore().renderDeck (tvn::face::productSet, juce::roundToInt (1240 * scale),
                                                         juce::roundToInt (840 * scale));
    juce::Image image (juce::Image::ARGB, juce::roundToInt (canvasArea.getWidth() * scale),
                       juce::roundToInt (canvasArea.getHeight() * scale), true);
    juce::Graphics g (image);
    // The negative offset brings the component's part of the deck to the image's corner: for an
    // area at (18, 508) the deck is drawn at (-36, -1016). Without a valid deck the image stays
    // transparent and the component is painted alone.
    if (deck.isValid())
        g.drawImageAt (deck, -juce::roundToInt (canvasArea.getX() * scale),
                       -juce::roundToInt (canvasArea.getY() * scale));
    // Added only after the deck is drawn, since the deck is already in output pixels while the
    // component paints in its own units. Set earlier, it would enlarge the deck twice.
    g.addTransform (juce::AffineTransform::scale (scale));
    // The true leaves out the component's own alpha level, so it is painted at full strength.
    component.paintEntireComponent (g, true);
    return image;
}

/** A piece of a picture blown up without smoothing, to show single pixels. */
juce::Image zoomed (const juce::Image& source, juce::Rectangle<int> area, int factor)
{
    juce::Image image (juce::Image::ARGB, area.getWidth() * factor, area.getHeight() * factor, true);
    juce::Graphics g (image);
    // Low quality picks the nearest pixel instead of blending, so each source pixel becomes a
    // plain square of factor x factor.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (source, 0, 0, image.getWidth(), image.getHeight(), area.getX(), area.getY(), area.getWidth(),
                 area.getHeight());
    return image;
}

void setValue (TolvaneDelayAudioProcessor& p, const char* id, float v)
{
    // Takes the value in the parameter's own units, such as 375 for a time in milliseconds, and
    // normalises it, because the host call expects 0 to 1. The id must belong to an existing
    // parameter, as the pointer is used at once.
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
}

void addWords (pendrel::gallery::ContactSheet& sheet, TolvaneDelayAudioProcessor& p)
{
    sheet.heading ("Routing words (x2): idle, hover, current, focused, disabled");
    struct State
    {
        const char* caption;
        // The index of the word under the pointer, or -1 for none; 0 is a real word and so cannot
        // mean "no hover".
        int hover = -1;
        bool focus = false, disabled = false;
        int current = 0;
    };
    // Indices count from 0 in the word list below: 2 is Serial and 3 is Mid/Side. Fields left out
    // keep their defaults, so the first row has no hover or focus and Dual as the current word.
    const State states[] = {{"idle (Dual current)"},
                            {"hover on Serial", 2},
                            {"current Mid/Side", -1, false, false, 3},
                            {"focused", -1, true},
                            {"disabled", -1, false, true, 1}};
    for (const auto& s : states)
    {
        // Set before the control is built on the same parameter, so that it starts with this row's
        // word as the current one.
        setValue (p, "routing", (float) s.current);
        tvn::face::WordChoice words (p.parameters, "routing",
                                     juce::StringArray{"Dual", "Ping-pong", "Serial", "Mid/Side"}, 22.0f, {});
        // This control takes the scale itself, and its bounds below are multiplied to match. That
        // is why it goes onto the sheet with a scale of 1; passing 2 there would double it again.
        words.scale = scale;
        words.accent = tvn::face::characterAccent (1);
        words.setBounds (0, 0, juce::roundToInt (words.naturalWidth() * scale), juce::roundToInt (30 * scale));
        // The hooks stand in for a pointer and keyboard focus. The properties are set only where a
        // row asks for them, so the other rows carry none.
        if (s.hover >= 0)
            words.getProperties().set (tovik2::ui::hooks::forceHover, s.hover);
        if (s.focus)
            words.getProperties().set (tovik2::ui::hooks::forceFocus, true);
        words.setEnabled (!s.disabled);
        sheet.addComponent (s.caption, words, 1.0f);
    }
    // The processor is shared with the later sections, so routing goes back to Dual, where the
    // first row had it.
    setValue (p, "routing", 0.0f);
}

void addTimeBlocks (pendrel::gallery::ContactSheet& sheet, TolvaneDelayAudioProcessor& p)
{
    sheet.heading ("Time block over the deck (x2): synced, free, seconds, while dragging");
    // The block's place in the 1240 x 840 canvas; overDeck cuts the same rectangle out of the
    // deck, so block and background line up.
    const juce::Rectangle<int> canvas (18, 508, 228, 134);
    struct State
    {
        const char* caption;
        bool synced;
        float division, time;
        bool dragging;
        int character;
    };
    // Each row gives both a division and a time, though sync decides which one applies, so no row
    // depends on what the row before it left in the processor.
    const State states[] = {{"synced 1/4, Tape", true, 13, 500, false, 1},
                            {"synced 1/8D, Studio", true, 11, 500, false, 0},
                            {"free 375 ms, Bucket", false, 13, 375, false, 2},
                            {"free 1.25 s, Ghost", false, 13, 1250, false, 3},
                            {"dragging, free", false, 13, 640, true, 1}};
    for (const auto& s : states)
    {
        setValue (p, "a_sync", s.synced ? 1.0f : 0.0f);
        setValue (p, "a_division", s.division);
        setValue (p, "a_time", s.time);
        TimeBlock block (p, 0);
        block.setBounds (0, 0, canvas.getWidth(), canvas.getHeight());
        // The scale is 1 because overDeck enlarges the result. The offset is where the canvas
        // origin lies as seen from the block, here (-18, -508).
        block.setCanvas (1.0f, -canvas.getPosition(), {1240, 840});
        block.setAccent (tvn::face::characterAccent (s.character));
        block.refresh();
        // No mouse takes part, so the drag is posed by writing the fields directly, after refresh;
        // hover goes with it, as a real drag has the pointer on the block.
        block.dragging = s.dragging;
        block.hover = s.dragging;
        sheet.add (s.caption, overDeck (block, canvas));
    }
    setValue (p, "a_sync", 1.0f);
}

void addDepthRails (pendrel::gallery::ContactSheet& sheet, TolvaneDelayAudioProcessor& p)
{
    sheet.heading ("Depth rail placed over the deck (x2): values and accents, disabled");
    const juce::Rectangle<int> canvas (367, 510, 236, 108);
    struct Placed
    {
        float value;
        int character;
        bool disabled;
    };
    // The values cover both ends, the centre and points between. The last row repeats 25 with the
    // control disabled, for comparison with the enabled one.
    for (const auto& s : {Placed{-100, 0, false}, Placed{-15, 1, false}, Placed{0, 2, false}, Placed{25, 3, false},
                          Placed{100, 1, false}, Placed{25, 1, true}})
    {
        setValue (p, "a_depth", s.value);
        DepthRail rail (*p.parameters.getParameter ("a_depth"), "Depth", &p.undoGuard);
        rail.setBounds (0, 0, canvas.getWidth(), canvas.getHeight());
        // This call is what makes the rail a placed one; the unplaced rails below leave it out. It
        // is 1 because overDeck does the scaling.
        rail.setPlacement (1.0f);
        rail.setAccent (tvn::face::characterAccent (s.character));
        rail.setEnabled (!s.disabled);
        sheet.add (juce::String (s.value, 0) + (s.disabled ? " %, disabled" : " %"), overDeck (rail, canvas));
    }

    sheet.heading ("Depth rail unplaced (x2): its own fader");
    // No deck lies behind these rails, so addComponent paints them directly and applies the scale
    // itself.
    for (const auto& s : {Placed{-100, 0, false}, Placed{0, 1, false}, Placed{60, 2, false}, Placed{100, 3, false}})
    {
        setValue (p, "a_depth", s.value);
        DepthRail rail (*p.parameters.getParameter ("a_depth"), "Depth", &p.undoGuard);
        rail.setBounds (0, 0, 236, 60);
        rail.setAccent (tvn::face::characterAccent (s.character));
        sheet.addComponent (juce::String (s.value, 0) + " %", rail, scale);
    }
    setValue (p, "a_depth", 25.0f);
}

void addGlassCorners (pendrel::gallery::ContactSheet& sheet, TolvaneDelayAudioProcessor& p)
{
    sheet.heading ("Glass top over the deck: the stage's corners at display scale 1.5, x10, without and with it");
    // The editor opens on the shared processor and therefore shows the parameter values that the
    // earlier sections left there.
    TolvaneDelayAudioProcessorEditor editor (p);
    // The echo stage paints opaque from edge to edge; a plain cover stands in for it here.
    struct StageCover : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff1d3a4a));
            g.setColour (juce::Colour (0xff6fd8ff));
            g.drawRect (getLocalBounds().reduced (10), 2);
        }
    } cover;
    // The stage does not own the cover. Being declared after the editor, the cover is destroyed
    // first and takes itself out of the stage while the stage still exists.
    editor.stage.addAndMakeVisible (cover);
    cover.setBounds (editor.stage.getLocalBounds());
    constexpr float a = 1.5f;
    // Converts the stage to snapshot pixels, rounding outwards: an edge at 5 falls on 7.5, and a
    // left edge there becomes 7.
    const auto stage = (editor.stage.getBounds().toFloat() * a).getSmallestIntegerContainer();
    // Both cut-outs are 24 pixels square, with 6 outside the stage and 18 inside, so the corner
    // itself is in view; enlarged ten times they measure 240.
    const juce::Rectangle<int> topLeft (stage.getX() - 6, stage.getY() - 6, 24, 24);
    const juce::Rectangle<int> bottomRight (stage.getRight() - 18, stage.getBottom() - 18, 24, 24);

    // The two snapshots differ only in the glass being visible, so any difference between the
    // pairs below comes from it. They use the same factor as the stage rectangle, or the cut-outs
    // would miss the corners.
    editor.glassTop.setVisible (false);
    const auto bare = editor.createComponentSnapshot (editor.getLocalBounds(), true, a);
    editor.glassTop.setVisible (true);
    const auto withGlass = editor.createComponentSnapshot (editor.getLocalBounds(), true, a);
    sheet.add ("top left, stage only", zoomed (bare, topLeft, 10));
    sheet.add ("top left, with the glass", zoomed (withGlass, topLeft, 10));
    sheet.add ("bottom right, stage only", zoomed (bare, bottomRight, 10));
    sheet.add ("bottom right, with the glass", zoomed (withGlass, bottomRight, 10));
    sheet.add ("whole stage window", withGlass.getClippedImage (stage.expanded (12)));
}
} // namespace

PENDREL_GALLERY_SHEET ("words-time-depth")
{
    // One processor runs through all the sections in turn, so a value changed by one is seen by
    // the next unless it is put back.
    TolvaneDelayAudioProcessor processor;
    pendrel::gallery::ContactSheet sheet ("Word controls, time block, depth rail and glass top", 480, 300, 5);
    addWords (sheet, processor);
    addTimeBlocks (sheet, processor);
    addDepthRails (sheet, processor);
    addGlassCorners (sheet, processor);
    return sheet.toImage();
}
