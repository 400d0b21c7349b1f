/*
 * Turns clicks, arrow keys and wheel steps into a bit mask of lit keys and paints the keys from
 * that mask. Outside `multiple` mode litMask leads and syncCaps copies it to the caps' toggle
 * states; in `multiple` mode a cap toggles first and the mask follows. A change of the light by
 * the user updates the mask before onChange or onKeyToggled runs, so those handlers see the new
 * light. Handlers may delete the bay, so reportClick and notifyChange return whether it still
 * exists, and their callers must stop when it doesn't.
 */
#include "family/KeyBay.h"

#include <cmath>

namespace ostrel::family
{

namespace
{
// Mask 5 has bits 0 and 2 set, so index 2 gives (5 >> 2) & 1 = 1 and index 1 gives 0.
bool bitSet (int mask, int index)
{
    return ((mask >> index) & 1) != 0;
}
} // namespace

KeyBay::KeyBay (Theme themeToUse, juce::String set, juce::String partName, const juce::StringArray& labels,
                Mode bayMode)
    : detail::DeckPart (std::move (themeToUse), std::move (set), std::move (partName))
    , mode (bayMode)
{
    // The caps take the clicks; the bay between them lets them through to the deck.
    setInterceptsMouseClicks (false, true);

    for (int i = 0; i < labels.size(); ++i)
    {
        auto cap = std::make_unique<detail::Cap> (labels[i]);
        // The callbacks below keep this raw pointer. It stays valid when `caps` grows, because the
        // vector moves the owning pointers and not the caps themselves.
        auto* c = cap.get();
        c->setToggleable (true);
        // In the other two modes a click must not flip the cap by itself: keyClicked decides from
        // litMask, and syncCaps then writes the toggle state.
        c->setClickingTogglesState (mode == multiple);
        if (mode == single)
            c->setRadioGroupId (1, juce::dontSendNotification);

        c->stateHook = [this] { repaint(); };
        c->focusPainter = [this, c, i] (juce::Graphics& g)
        {
            // Looked up at paint time instead of captured, and checked against the index, since
            // there may be no region or fewer keys than labels.
            const auto* r = region();
            if (r == nullptr || i >= (int) r->keys.size())
                return;
            // The key's rectangle is in bay coordinates while the painter draws in the cap's,
            // hence the subtraction of the cap's position.
            drawFocusRing (g, toComponent (*this, r->keys[(size_t) i]) - c->getPosition().toFloat());
        };
        c->onClick = [this, i] { keyClicked (i); };
        c->onContextClick = [this, c] (const juce::MouseEvent& e)
        {
            if (onContextClick)
                onContextClick (*c, e);
        };
        addAndMakeVisible (*c);
        caps.push_back (std::move (cap));
    }

    // A `single` bay needs a lit key from the start, so key 0 lights without a call to onChange.
    // The other modes start dark.
    if (mode == single && !caps.empty())
    {
        litMask = 1;
        syncCaps();
        repaint();
    }
}

KeyBay::~KeyBay() = default;

int KeyBay::keyCount() const
{
    return (int) caps.size();
}

// The lowest lit index, or -1 when the bay is dark. In `multiple` mode higher keys may be lit as
// well.
int KeyBay::firstLit() const
{
    for (int i = 0; i < keyCount(); ++i)
        if (bitSet (litMask, i))
            return i;
    return -1;
}

void KeyBay::setLit (int index)
{
    // Whatever lights a key here (the host, undo, a preset) ends a wheel burst.
    lastWheelChangeMs.reset();
    // Index 2 gives mask 4; -1 or an index past the last key gives 0, which turns the bay dark.
    litMask = index >= 0 && index < keyCount() ? 1 << index : 0;
    syncCaps();
    repaint();
}

void KeyBay::setKeyStyle (int index, KeyStyle style)
{
    if (index < 0 || index >= keyCount())
        return;
    // Growing to one entry per cap fills the keys not styled yet with the default style, so the
    // write below stays in range.
    keyStyles.resize (caps.size());
    keyStyles[(size_t) index] = style;
    repaint();
}

void KeyBay::placeInDeck (juce::Rectangle<int> area)
{
    setBounds (regionBounds (area));
    // setBounds calls resized() only when the size changes, so a pure move needs this call to put
    // the caps in place.
    placeCaps();
    repaint();
}

void KeyBay::resized()
{
    placeCaps();
}

void KeyBay::enablementChanged()
{
    syncCaps();
    repaint();
}

// Copies litMask to the caps, touching just those that differ. Nothing is notified: a click
// message from here would come back into keyClicked.
void KeyBay::syncCaps()
{
    // A disabled bay leaves the caps alone; they are brought in line when it is enabled again.
    if (!isEnabled())
        return;
    for (int i = 0; i < keyCount(); ++i)
    {
        auto& cap = *caps[(size_t) i];
        if (cap.getToggleState() != bitSet (litMask, i))
            cap.setToggleState (bitSet (litMask, i), juce::dontSendNotification);
    }
}

void KeyBay::placeCaps()
{
    const auto* r = region();
    if (r == nullptr)
        return;

    // A cap covers its key face and a margin for the focus ring.
    constexpr float margin = 1.5f;
    // The margin is in design pixels and grows with the deck. At scale 2 it is 3, so a key face at
    // x = 10 with width 40 gets a cap at x = 7 with width 46.
    const float b = margin * scale;
    // Labels and picture keys may differ in number; a cap without a key keeps the bounds it had.
    const int n = std::min (keyCount(), (int) r->keys.size());
    for (int i = 0; i < n; ++i)
    {
        const auto K = toComponent (*this, r->keys[(size_t) i]);
        caps[(size_t) i]->setBounds (juce::roundToInt (K.getX() - b), juce::roundToInt (K.getY() - b),
                                     juce::roundToInt (std::max (0.0f, K.getWidth() + 2.0f * b)),
                                     juce::roundToInt (std::max (0.0f, K.getHeight() + 2.0f * b)));
    }
}

bool KeyBay::reportClick (int index)
{
    if (!onKeyClicked)
        return true;
    const SafePointer<KeyBay> self (this);
    const auto handler = onKeyClicked; // the handler may delete the bay
    handler (index);
    return self != nullptr;
}

// Runs for a user's click and also for a toggle state set by code with notification; the cap's
// userActionDepth tells the two apart.
void KeyBay::keyClicked (int index)
{
    auto& cap = *caps[(size_t) index];
    const bool byUser = cap.userActionDepth >= 1;

    if (mode == multiple)
    {
        // The caps toggle themselves in this mode; the mask follows, also for toggles set by code
        // (a parameter attachment on the cap).
        if (byUser && !reportClick (index))
            return;
        // Read after onKeyClicked, so a toggle made by that handler counts. With mask 5, key 1
        // going on gives 7 and key 0 going off gives 4; the other bits stay.
        const bool state = cap.getToggleState();
        litMask = state ? (litMask | (1 << index)) : (litMask & ~(1 << index));
        repaint();
        if (byUser && onKeyToggled)
            onKeyToggled (index, state);
        return;
    }

    // A toggle set by code changes nothing here: put the caps back.
    if (!byUser)
    {
        syncCaps();
        return;
    }

    // Comes before the mask is tested, so the handler sees the old light, and a light it sets
    // itself is what the test below works on.
    if (!reportClick (index))
        return;

    int newIndex = index;
    // Clicking the lit key ends here in `single` mode. In `singleOrNone`, mask 4 and a click on
    // key 2 lead to mask 0 and onChange (-1).
    if (bitSet (litMask, index))
    {
        if (mode == single)
            return;
        newIndex = -1;
    }
    setLit (newIndex);
    notifyChange (newIndex);
}

bool KeyBay::notifyChange (int index, bool wheelBurst)
{
    const SafePointer<KeyBay> self (this);
    // Set before the callbacks so that they can read it, and cleared after both. Once the bay is
    // gone no member may be touched, so the early returns leave it alone.
    continuesWheelBurst = wheelBurst;
    if (!wheelBurst)
        lastWheelChangeMs.reset();
    if (onChange)
    {
        // A copy: the handler may delete the bay and with it this function.
        const auto handler = onChange;
        handler (index);
    }
    if (self == nullptr)
        return false;
    if (bindingHook)
        bindingHook (index);
    if (self == nullptr)
        return false;
    continuesWheelBurst = false;
    return true;
}

bool KeyBay::keyPressed (const juce::KeyPress& key)
{
    // Returning false passes the key press on to the parent components; so do the modifier test
    // and the other key codes below.
    if (mode == multiple || caps.empty())
        return false;

    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const int code = key.getKeyCode();
    int direction = 0;
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey)
        direction = -1;
    else if (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
        direction = 1;
    else
        return false;

    const int lit = firstLit();
    int current = lit;
    if (current < 0)
    {
        // Nothing lit: move on from the focused cap, as if it were lit.
        for (int i = 0; i < keyCount(); ++i)
            if (caps[(size_t) i]->hasKeyboardFocus (false))
                current = i - direction;
    }

    // Clamping stops the light at the ends instead of wrapping. With neither a lit nor a focused
    // key, current is -1 and both directions end at key 0.
    const int target = juce::jlimit (0, keyCount() - 1, current + direction);
    if (target != lit)
    {
        litMask = 1 << target;
        syncCaps();
        repaint();
        // The key press was used even if a handler deleted the bay; the caps are gone then, so the
        // focus call must be skipped.
        if (!notifyChange (target))
            return true;
    }
    // Reached at the ends too: focus returns to the lit key and the press isn't passed on.
    caps[(size_t) target]->grabKeyboardFocus();
    return true;
}

void KeyBay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (mode == multiple || caps.empty())
    {
        // The base class hands the wheel to the parent, so a deck inside something scrollable can
        // still scroll. A disabled bay of the other modes swallows it instead.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    if (!isEnabled())
        return;

    const auto time = e.eventTime.toMilliseconds();
    const int lit = firstLit();
    const int target = tovik2::ui::wheelChoice (wheelState, wheel, time, lit, keyCount());
    // Covers a step that changes nothing, including -1 with nothing lit, which must not reach the
    // shift below. The burst time stays as it was.
    if (target == lit)
        return;

    // The gap is measured from the last change, not from the start of the burst: changes at 1000,
    // 1300 and 1600 ms form one burst, and one at 2000, a gap of exactly 400, starts another.
    const bool continues =
        lastWheelChangeMs.has_value() && time >= *lastWheelChangeMs && time - *lastWheelChangeMs < wheelBurstMs;
    litMask = 1 << target;
    syncCaps();
    repaint();
    // Stored after the callbacks, because notifyChange clears the time for the first step of a
    // burst and a handler calling setLit clears it too.
    if (notifyChange (target, continues))
        lastWheelChangeMs = time;
}

// The slice of the region that belongs to one key, in bay coordinates. Neighbours compute their
// common edge from the same boundary, so the slices meet without gap or overlap.
juce::Rectangle<int> KeyBay::cell (const art::Store::ArtSet::Region& r, int index, int shown, int n) const
{
    const float offsetX = (float) (deckArea.getX() - getX());
    const float offsetY = (float) (deckArea.getY() - getY());
    const float leftEdge = offsetX + scale * (float) r.rect.getX();
    const float topEdge = offsetY + scale * (float) r.rect.getY();
    const int left = juce::roundToInt (leftEdge);
    // The far edges are rounded as positions; rounding the width separately could put them a pixel
    // off.
    const int right = juce::roundToInt (leftEdge + scale * (float) r.rect.getWidth());
    const int top = juce::roundToInt (topEdge);
    const int bottom = juce::roundToInt (topEdge + scale * (float) r.rect.getHeight());

    const auto& keys = r.keys;
    // The direction comes from the first two key centres. A lone key counts as a column but gets
    // the whole region either way.
    const bool row = n >= 2 && std::abs (keys[1].getCentreX() - keys[0].getCentreX()) >
                                   std::abs (keys[1].getCentreY() - keys[0].getCentreY());

    // Halfway between key j's end and key j + 1's start; a contested pixel goes to the lit (or
    // held) key, so its patch never shows a seam against the deck.
    auto boundary = [&] (int j)
    {
        const auto& a = keys[(size_t) j];
        const auto& b = keys[(size_t) j + 1];
        const float middle = row ? (a.getRight() + b.getX()) / 2.0f : (a.getBottom() + b.getY()) / 2.0f;
        const float v = (row ? offsetX : offsetY) + scale * middle;
        // The three results differ only when the edge falls on half a pixel. At 20.5, key j alone
        // shown gives 21 and so owns pixel 20, while key j + 1 alone gives 20 and takes it.
        const bool first = bitSet (shown, j), second = bitSet (shown, j + 1);
        if (first && !second)
            return (int) std::floor (v + 0.5f);
        if (second && !first)
            return (int) std::ceil (v - 0.5f);
        return juce::roundToInt (v);
    };

    const int start = index == 0 ? (row ? left : top) : boundary (index - 1);
    const int end = index == n - 1 ? (row ? right : bottom) : boundary (index);
    return row ? juce::Rectangle<int> (start, top, end - start, bottom - top)
               : juce::Rectangle<int> (left, start, right - left, end - start);
}

void KeyBay::paint (juce::Graphics& g)
{
    const auto* r = region();
    if (r == nullptr)
        return;

    const int n = std::min ((int) r->keys.size(), keyCount());
    // Drops bits that have no key in the picture: with n = 3, mask 9 becomes 1.
    const int lit = litMask & ((1 << n) - 1);
    int held = 0;
    for (int i = 0; i < n; ++i)
        if (caps[(size_t) i]->isDown())
            held |= 1 << i;
    // A held key gets the pressed picture but not the light, which is drawn from `lit`.
    const int shown = lit | held;

    for (int i = 0; i < n; ++i)
    {
        const auto& cap = *caps[(size_t) i];
        const auto& K = r->keys[(size_t) i];

        // States are indexed by key bit: the picture of the bay with only key i down.
        const int stateIndex = bitSet (shown, i) ? 1 << i : 0;
        const auto stateName = stateIndex < r->states.size() ? r->states[stateIndex] : juce::String();

        std::vector<art::Store::Lit> lits;
        if (bitSet (lit, i) && i < (int) r->lights.size())
            lits.push_back ({r->lights[(size_t) i].file, keyGlow()});

        // A disabled cap shows no hover or press lift.
        const auto lifts = cap.isEnabled() ? keyLifts (K, cap.isDown(), cap.isOver()) : std::vector<art::Lift>();

        // Nothing differs from the deck underneath, so it is left showing.
        if (stateName.isEmpty() && lits.empty() && lifts.empty())
            continue;

        // Restores the clip after each key; otherwise the next cell would be intersected with this
        // one and come out empty.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (cell (*r, i, shown, n));
        patch (g, *this, stateName, lits, lifts);
    }

    const bool enabled = isEnabled();
    // Captions come in a second pass without the cell clip, so a wide one is neither cut nor
    // covered by the next key's patch.
    for (int i = 0; i < n; ++i)
    {
        const auto& cap = *caps[(size_t) i];
        const auto style = i < (int) keyStyles.size() ? keyStyles[(size_t) i] : KeyStyle();
        const bool pressed = cap.isDown();
        // A held key counts as hovered even when the pointer has left it.
        const bool hover = cap.isOver() || pressed;
        const auto colour = enabled ? theme.keyTextColour (bitSet (lit, i), hover, pressed, style, theme.accent)
                                    : theme.disabledTextColour();
        drawCaption (g, *this, cap.getButtonText(), captionCentre (r->keys[(size_t) i]), colour, pressed, style);
    }
}

} // namespace ostrel::family
