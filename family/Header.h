#pragma once

#include "family/Cap.h"
#include "family/Theme.h"
#include "family/art/ArtRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ostrel::family
{

/** The family's header bar across the top of a product editor: the brand block, the preset
    section (arrows, preset name, "Presets" cap), the product's extra keys, Undo and Redo and the
    Options cap. It is a view only: it owns its caps, paints every label, arrow and glyph itself
    under them and reports user actions through its callbacks. The owner pushes the preset name,
    the lit key and the undo/redo availability into it.

    Geometry is in design units (the header drawn at scale 1) times `scale`. Message thread only. */
class Header : public juce::Component
{
public:
    /** One extra key of the owner's. */
    struct KeySpec
    {
        juce::String label;
        /** Tooltip: a title line, a newline and a body. */
        juce::String text;
        /** Centre in design units; only distances within a group matter, groups move as a whole. */
        float x = 0.0f;
        float width = 0.0f;
        /** Keys of one group are placed together and light as a radio set. */
        int group = 0;
        /** Reserves its width and nothing more: no cap, nothing painted. */
        bool spacer = false;
        /** The width a spacer may shrink to in compact layouts; 0 keeps it as it is. */
        float minWidth = 0.0f;
    };

    /** The header's measures in design units, by default those of a design 1100 units wide. */
    struct Metrics
    {
        float designWidth = 1100.0f;
        float height = 48.0f;
        float rowCentreY = 24.0f;
        float markX = 16.0f, markY = 12.0f, markWidth = 110.0f, markHeight = 24.0f;
        float markDividerX = 128.0f;
        float dividerTop = 14.0f, dividerHeight = 20.0f;
        float textTop = 12.0f, textHeight = 24.0f;
        float titleX = 144.0f;
        float titleFontSize = 12.0f, titleKerning = 0.16f;
        /** 0 or less places the subtitle after the title. */
        float subtitleX = 0.0f;
        float subtitleGap = 9.5f;
        float subtitleFontSize = 11.0f, subtitleKerning = 0.14f;
        float presetsX = 322.0f;
        float sectionGap = 24.0f;
        float arrowHalfHeight = 3.5f, arrowStroke = 1.2f;
        float nameFontSize = 14.0f;
        float nameBoxMaxWidth = 300.0f;
        float seatPadding = 8.0f, seatRadius = 5.0f, seatFeather = 3.0f;
        float subtitleKeepWidth = 160.0f;
        float nameBoxMinWidth = 64.0f;
        float keyFontSize = 13.0f;
        float capTop = 10.0f, capHeight = 28.0f;
        float litBarOffset = 11.0f, litBarWidth = 20.0f, litBarHeight = 2.0f;
        float groupGapSpread = 30.0f;
        float groupHalfGap = 12.0f;
        float packedKeyGap = 14.0f, packedGroupGap = 32.0f, packedEndPad = 7.0f;
        float undoRedoPad = 9.0f, undoRedoGap = 4.0f;
        /** Right-anchored. */
        float keysRight = 1046.0f;
        float keysGap = 8.0f;
        /** x right-anchored. */
        float optionsCentreX = 1068.0f, optionsCentreY = 24.0f;
        float optionsDotSpacing = 8.0f, optionsDotRadius = 1.7f;
        /** x right-anchored. */
        float optionsX = 1046.0f, optionsY = 8.0f, optionsWidth = 44.0f, optionsHeight = 32.0f;
        float arrowSpacing = 16.0f;
        float nameOffset = 36.0f;

        /** A copy for a design `w` wide: the right-anchored x values move by `w` minus the old width. */
        Metrics forWidth (float w) const;

        bool operator== (const Metrics& other) const noexcept;
        bool operator!= (const Metrics& other) const noexcept { return !(*this == other); }
    };

    /** What the owner builds the header from. */
    struct Spec
    {
        juce::String title;
        /** Painted after the title when the header paints its own brand block. */
        juce::String subtitle;
        std::vector<KeySpec> keys;
        /** The art set whose header art (height, Options pits) the header follows. */
        juce::String artSet;
        bool showPresets = false;
        bool showOptions = false;
        Metrics metrics;
        /** 0 spread groups, 1 groups with separators, 2 packed labels. */
        int keyPlacement = 0;
        bool showUndoRedo = false;
        /** Width of the block `paintBrand` paints; 0 or less: the header paints mark, title and subtitle. */
        float brandWidth = 0.0f;
        std::function<void (juce::Graphics&, float scale)> paintBrand;
        /** The smallest scale the owner shows the header at (kept here for `fitTo`). */
        float minScale = 0.0f;
        /** Allows hiding the arrows and shrinking spacers when the name box gets too narrow. */
        bool compact = false;
    };

    /** One placed key: Spec keys in order, then Undo, then Redo. */
    struct KeyLayout
    {
        juce::String label;
        int group = 0;
        float centre = 0.0f;
        /** The label's width in the key font at scale 1; a spacer's width. */
        float labelWidth = 0.0f;
        float left = 0.0f, right = 0.0f;
    };

    struct Layout
    {
        float height = 0.0f;
        float rowTop = 0.0f;
        float keysRight = 0.0f;
        juce::Point<float> optionsCentre;
        juce::Rectangle<float> optionsBox;
        std::vector<KeyLayout> keys;
        std::vector<float> separators;
        float subtitleX = 0.0f, presetsStart = 0.0f, nameBoxWidth = 0.0f, keysLeft = 0.0f;
        bool subtitleShown = false, fits = false;
        float nameOffset = 0.0f;
        bool arrowsHidden = false;
        float spacerSqueeze = 0.0f;
    };

    /** Undo and Redo share this group, above any group of the owner's. */
    static constexpr int undoRedoGroup = 0x100000;

    /** The compare keys: "A", "B" and "Copy" in group 0. */
    static std::vector<KeySpec> keyBaySpec();

    Header (Theme theme, Spec spec);
    ~Header() override;

    //==============================================================================
    std::function<void (int)> presetStep;
    std::function<void()> onPresets;
    std::function<void()> onOptions;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    std::function<void (int)> onKey;

    /** Shows a new preset name; repaints only the old and new name areas. */
    void setPresetName (const juce::String& name);
    /** Lights key `index` and unlights the others of its group; -1 unlights every key. */
    void setLitKey (int index);
    void setUndoRedoEnabled (bool canUndo, bool canRedo);

    /** Sizes the header for an owner `width` x `height` shown at `ownerScale`. Below `minScale`
        the header works at `minScale` on a design as wide as the width allows, shifted up to
        stay centred on the deck's header band when the art set has header art. */
    void fitTo (int width, int height, float ownerScale);
    /** The header's art is baked on demand: this repaints it. */
    void refreshBrandArt();

    /** Repaints key `index`'s label area (Spec keys, then Undo and Redo). */
    void restyleCap (int index);
    /** The area `restyleCap` repaints, clipped to the header; empty for an index out of range. */
    juce::Rectangle<int> labelArea (int index) const;
    /** The preset name's area with room for its seat; empty without the preset section. */
    juce::Rectangle<int> presetNameArea() const;

    void layout();
    void placeCaps();

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    Theme theme;
    Spec spec;
    Layout lastLayout;
    float scale = 1.0f;
    float fixedScale = 0.0f;
    float laidOutScale = 0.0f;
    float offsetY = 0.0f;
    Metrics baseMetrics;

    // Kept for the owner's own sizing; the header never reads them.
    juce::int64 ownerReserved = 0;
    int ownerWidth = 0, ownerHeight = 0;
    float ownerScale = 0.0f;

    juce::String presetName;
    std::vector<bool> litKeys;
    bool undoEnabled = false, redoEnabled = false;

    // Declared last so they go first, key caps before the others.
    std::unique_ptr<detail::Cap> previousCap, nextCap, presetsCap, undoCap, redoCap, optionsCap;
    std::vector<std::unique_ptr<detail::Cap>> keyCaps;

protected:
    /** Every repaint the header asks for goes through here. */
    virtual void repaintArea (juce::Rectangle<int> area);

private:
    juce::Font titleFont (float s) const;
    juce::Font subtitleFont (float s) const;
    juce::Font nameFont (float s) const;
    juce::Font keyFont (float s) const;
    Layout baseLayout() const;
    Layout pass (Layout layout, bool arrowsHidden, float squeeze) const;
    void makeCap (std::unique_ptr<detail::Cap>& slot, const juce::String& label, const juce::String& tooltip,
                  std::function<void()> action);
    void styleCap (detail::Cap& cap, const juce::String& tooltip, std::function<void()> action);
    /** The header art's frame width when the deck patches (pits, seat) can be drawn, else 0. */
    int patchFrameWidth() const;
    bool hasHeaderArt() const;
    void paintPresets (juce::Graphics& g);
    void paintKeys (juce::Graphics& g);
    void paintOptions (juce::Graphics& g);
    void paintSeat (juce::Graphics& g, juce::Rectangle<float> area);
    void paintSoftSeat (juce::Graphics& g, juce::Rectangle<float> area);
    void drawDeckPatch (juce::Graphics& g, const std::vector<art::Lift>& lifts);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};

} // namespace ostrel::family
