/*
 * Builds the header's caps from a spec and keeps their state in step with what the owner pushes
 * in. The setters compare new values with the stored ones and repaint just what changed, while
 * user clicks leave through callbacks that may be empty. Undo and Redo have no entry in the spec's
 * keys, so they are addressed by the two indices after the last key. fitTo chooses the working
 * scale and metrics, redoes the layout only when one of them changed, and then sets the offset and
 * bounds.
 */
#include "family/Header.h"

#include "family/art/Store.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace ostrel::family
{

Header::Metrics Header::Metrics::forWidth (float w) const
{
    // Going from 1100 to 1000 shifts by -100, so keysRight moves from 1046 to 946, while
    // everything anchored on the left keeps its place.
    auto m = *this;
    const float shift = w - designWidth;
    m.designWidth = w;
    m.keysRight += shift;
    m.optionsCentreX += shift;
    m.optionsX += shift;
    return m;
}

bool Header::Metrics::operator== (const Metrics& other) const noexcept
{
    // A plain record of floats: compared field by field as one array.
    static_assert (std::is_trivially_copyable_v<Metrics> && sizeof (Metrics) % sizeof (float) == 0);
    // The assertion checks only size and copyability, so a four-byte integer added to the record
    // would pass it and be read as a float. Comparing floats also means a NaN makes a record
    // differ from itself.
    constexpr size_t count = sizeof (Metrics) / sizeof (float);
    float a[count], b[count];
    std::memcpy (a, this, sizeof (Metrics));
    std::memcpy (b, &other, sizeof (Metrics));
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

std::vector<Header::KeySpec> Header::keyBaySpec()
{
    // A and B touch: A ends at 796 + 14 = 810, where B starts. Copy starts at 866 - 24 = 842, 4
    // units after B ends.
    return {{"A", "A\nThe first of two settings to compare.", 796.0f, 28.0f, 0, false, 0.0f},
            {"B", "B\nThe second of two settings to compare.", 824.0f, 28.0f, 0, false, 0.0f},
            {"Copy", "Copy\nCopy the lit setting to the other.", 866.0f, 48.0f, 0, false, 0.0f}};
}

Header::Header (Theme themeToUse, Spec specToUse)
    : theme (std::move (themeToUse))
    , spec (std::move (specToUse))
{
    setTitle (spec.title + " header");
    // The bare header lets clicks through to what lies behind it, while its caps still receive
    // theirs.
    setInterceptsMouseClicks (false, true);

    if (spec.showPresets)
    {
        makeCap (previousCap, "Previous preset", "Previous preset",
                 [this]
                 {
                     // Tested at the click and not at construction, because the owner can assign
                     // the callbacks only once the header exists.
                     if (presetStep)
                         presetStep (-1);
                 });
        makeCap (nextCap, "Next preset", "Next preset",
                 [this]
                 {
                     if (presetStep)
                         presetStep (+1);
                 });
        makeCap (presetsCap, "Presets", "Presets\nBrowse, save and manage presets.",
                 [this]
                 {
                     if (onPresets)
                         onPresets();
                 });
    }

    const int n = (int) spec.keys.size();
    // One slot for each key, spacers included, so an index means the same in keyCaps, litKeys and
    // the spec. A spacer's slot stays null and must be tested before use.
    keyCaps.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const auto& key = spec.keys[(size_t) i];
        if (key.spacer)
            continue;
        auto& cap = keyCaps[(size_t) i];
        cap = std::make_unique<detail::Cap> (key.label);
        // Key caps show their lit state to screen readers.
        cap->setToggleable (true);
        styleCap (*cap, key.text,
                  [this, i]
                  {
                      if (onKey)
                          onKey (i);
                  });
        cap->stateHook = [this, i] { restyleCap (i); };
    }

    litKeys.assign ((size_t) n, false);
    // fitTo derives each width from this untouched copy, so repeated resizing does not add up
    // shifts.
    baseMetrics = spec.metrics;

    if (spec.showUndoRedo)
    {
        makeCap (undoCap, "Undo", "Undo\nUndo the last change.",
                 [this]
                 {
                     if (undoEnabled && onUndo)
                         onUndo();
                 });
        makeCap (redoCap, "Redo", "Redo\nRedo the change you undid.",
                 [this]
                 {
                     if (redoEnabled && onRedo)
                         onRedo();
                 });
        // These replace the hook from makeCap, which repaints the whole header, with one that
        // repaints a single label.
        undoCap->stateHook = [this, n] { restyleCap (n); };
        redoCap->stateHook = [this, n] { restyleCap (n + 1); };
        // The caps start enabled, so this turns them off.
        setUndoRedoEnabled (false, false);
    }

    if (spec.showOptions)
        makeCap (optionsCap, "Options", "Options\nWindow size, settings and help.",
                 [this]
                 {
                     if (onOptions)
                         onOptions();
                 });

    layout();
}

Header::~Header()
{
    // A cap that loses focus while it goes must not call back into a header half taken apart.
    for (auto* cap :
         {previousCap.get(), nextCap.get(), presetsCap.get(), undoCap.get(), redoCap.get(), optionsCap.get()})
        if (cap != nullptr)
            cap->stateHook = nullptr;
    for (auto& cap : keyCaps)
        if (cap != nullptr)
            cap->stateHook = nullptr;

    // The caps go while the header is still whole, because each one removes itself from its parent
    // as it is destroyed.
    keyCaps.clear();
    optionsCap.reset();
    redoCap.reset();
    undoCap.reset();
    presetsCap.reset();
    nextCap.reset();
    previousCap.reset();
}

void Header::makeCap (std::unique_ptr<detail::Cap>& slot, const juce::String& label, const juce::String& tooltip,
                      std::function<void()> action)
{
    slot.reset();
    slot = std::make_unique<detail::Cap> (label);
    styleCap (*slot, tooltip, std::move (action));
    slot->stateHook = [this] { repaintArea (getLocalBounds()); };
}

void Header::styleCap (detail::Cap& cap, const juce::String& tooltip, std::function<void()> action)
{
    cap.setTooltip (tooltip);
    // The cap owns this painter, so the reference to it cannot outlive it. The scale is read at
    // paint time and so follows later calls of fitTo; it affects the corner, but not the inset or
    // the line width.
    cap.focusPainter = [this, &cap] (juce::Graphics& g)
    {
        constexpr float inset = 2.5f, corner = 3.0f, thickness = 1.0f;
        constexpr juce::uint8 ringAlpha = 0xd9;
        const auto bounds = cap.getLocalBounds().toFloat();
        const juce::Rectangle<float> ring (bounds.getX() + inset, bounds.getY() + inset,
                                           std::max (0.0f, bounds.getWidth() - 2.0f * inset),
                                           std::max (0.0f, bounds.getHeight() - 2.0f * inset));
        g.setColour (theme.dimText.withAlpha (ringAlpha));
        g.drawRoundedRectangle (ring, corner * scale, thickness);
    };
    cap.onClick = std::move (action);
    addAndMakeVisible (cap);
}

//==============================================================================
void Header::setPresetName (const juce::String& name)
{
    if (name == presetName)
        return;

    // Taken before the name and caps change, so that the union below also covers the pixels the
    // old name leaves behind.
    const auto before = presetNameArea();
    presetName = name;
    if (presetsCap != nullptr)
        presetsCap->setDescription (name);
    placeCaps();

    const auto area = before.getUnion (presetNameArea()).getIntersection (getLocalBounds());
    if (!area.isEmpty())
        repaintArea (area);
}

void Header::setLitKey (int index)
{
    const int n = (int) spec.keys.size();
    // With groups 0, 0, 1 and index 1, key 0 goes off, key 1 goes on and key 2 keeps its state.
    // Any index out of range, not just -1, skips the group test and so unlights every key.
    auto bits = litKeys;
    for (int j = 0; j < n; ++j)
    {
        if (index >= 0 && index < n && spec.keys[(size_t) j].group != spec.keys[(size_t) index].group)
            continue;
        bits[(size_t) j] = j == index;
    }

    for (int j = 0; j < n; ++j)
    {
        if (bits[(size_t) j] == litKeys[(size_t) j])
            continue;
        litKeys[(size_t) j] = bits[(size_t) j];
        // A spacer has no cap to toggle, but its lit bit is still recorded.
        if (auto& cap = keyCaps[(size_t) j])
        {
            // The framework reports a toggle change as a state change even without notification:
            // keep the cap's hook out of it, the one restyle below is enough.
            const auto hook = std::exchange (cap->stateHook, nullptr);
            cap->setToggleState (bits[(size_t) j], juce::dontSendNotification);
            cap->stateHook = hook;
        }
        restyleCap (j);
    }
}

void Header::setUndoRedoEnabled (bool canUndo, bool canRedo)
{
    // The stored flags start as false while new caps start enabled. Comparing the flags alone
    // would make the constructor's call return early and leave both caps enabled.
    const bool capsAgree = (undoCap == nullptr || undoCap->isEnabled() == canUndo) &&
                           (redoCap == nullptr || redoCap->isEnabled() == canRedo);
    if (canUndo == undoEnabled && canRedo == redoEnabled && capsAgree)
        return;

    undoEnabled = canUndo;
    redoEnabled = canRedo;
    if (undoCap != nullptr)
        undoCap->setEnabled (canUndo);
    if (redoCap != nullptr)
        redoCap->setEnabled (canRedo);
    const int n = (int) spec.keys.size();
    restyleCap (n);
    restyleCap (n + 1);
}

//==============================================================================
void Header::fitTo (int width, int height, float sizeScale)
{
    ownerWidth = width;
    ownerHeight = height;
    ownerScale = sizeScale;

    // The smallest scale the owner's own sizing would ever ask for.
    constexpr float smallestScale = 0.1f;
    const float s = std::max (sizeScale, smallestScale);
    // The floor above makes s at least 0.1, so minScale is above 0.1 whenever this is true and the
    // division below cannot be by zero.
    const bool atMinimum = s < spec.minScale;
    const float working = atMinimum ? spec.minScale : s;
    // With width 660, size scale 0.6 and minScale 0.75 the design becomes 880 wide, which fills
    // 660 pixels again at 0.75.
    const auto metrics = baseMetrics.forWidth (atMinimum ? (float) width / spec.minScale : baseMetrics.designWidth);

    if (metrics != spec.metrics)
    {
        spec.metrics = metrics;
        // The working scale is never below 0.1, so 0 cannot match it and the layout is redone even
        // at an unchanged scale.
        laidOutScale = 0.0f;
    }

    scale = working;
    fixedScale = working;
    if (scale != laidOutScale)
    {
        layout();
        repaintArea (getLocalBounds());
    }

    // At the minimum the row is drawn larger than the deck behind it: shift it so its centre
    // sits on the centre of the header band the deck shows at the owner's scale.
    const bool shifted = atMinimum && hasHeaderArt();
    // With s 0.6, minScale 0.75, rowTop 0 and a row centre of 24 this is -0.15 * 24 = -3.6,
    // rounded to -4. The centre drawn at 18 moves to 14, close to the deck's 14.4. It must follow
    // layout(), which lastLayout comes from.
    const float newOffset =
        shifted ? (float) juce::roundToInt ((s - spec.minScale) * (lastLayout.rowTop + spec.metrics.rowCentreY)) : 0.0f;
    if (newOffset != offsetY)
    {
        offsetY = newOffset;
        repaintArea (getLocalBounds());
    }

    // With header art the height follows the deck: a height of 48 at 0.6 gives 29 pixels, where
    // the working scale of 0.75 would give 36.
    const float boundsScale = shifted ? s : scale;
    const juce::Rectangle<int> bounds (0, 0, width, juce::roundToInt (boundsScale * lastLayout.height));
    // Setting the same bounds again would not trigger resized(), so the caps are placed directly
    // in case the scale or offset changed.
    if (getBounds() == bounds)
        placeCaps();
    else
        setBounds (bounds);
}

void Header::refreshBrandArt()
{
    repaintArea (getLocalBounds());
}

void Header::repaintArea (juce::Rectangle<int> area)
{
    repaint (area);
}

bool Header::hasHeaderArt() const
{
    const auto* set = art::Store::getInstance().findSet (spec.artSet);
    return set != nullptr && set->hasHeader;
}

// Stricter than hasHeaderArt: the frame must also have a positive width and height, so a caller
// can divide by any result other than 0.
int Header::patchFrameWidth() const
{
    const auto* set = art::Store::getInstance().findSet (spec.artSet);
    if (set == nullptr || !set->hasHeader || set->frame[0] <= 0 || set->frame[1] <= 0)
        return 0;
    return set->frame[0];
}

juce::Font Header::titleFont (float s) const
{
    // The 1 picks the semibold weight, as in drawCaption. Only the size is multiplied by the
    // scale; the kerning is passed on as it is.
    return art::Store::getInstance().font (spec.metrics.titleFontSize * s, 1, spec.metrics.titleKerning);
}

juce::Font Header::subtitleFont (float s) const
{
    return art::Store::getInstance().font (spec.metrics.subtitleFontSize * s, 0, spec.metrics.subtitleKerning);
}

juce::Font Header::nameFont (float s) const
{
    return art::Store::getInstance().font (spec.metrics.nameFontSize * s, 1, 0.0f);
}

// The scale is an argument and not read from the member, so labels can be measured at scale 1
// whatever size they are shown at.
juce::Font Header::keyFont (float s) const
{
    return art::Store::getInstance().font (spec.metrics.keyFontSize * s, 0, 0.0f);
}

} // namespace ostrel::family
