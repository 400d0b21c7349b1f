/*
 * Shows a parameter as a row of words and turns clicks, arrow keys and wheel moves into a new
 * index. Each input path ends in setIndex(), which asks `beforeChange` and then writes through the
 * attachment; the attachment's callback repaints. The chosen index is not stored but read from the
 * parameter each time, so host changes show up too. The words are measured once at scale 1, and
 * wordAt() and paint() apply the same half-gap margin and `scale`, so hit areas and drawing must
 * be changed together.
 */
#include "editor/face/WordChoice.h"

#include "editor/face/ProductArt.h"
#include "toolkit/ui/ControllerHooks.h"
#include "toolkit/ui/GalleryHooks.h"

#include <cmath>

namespace tvn::face
{
namespace
{
constexpr float wordFontHeight = 13.0f;

juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    // The editor builds its words from its own parameter layout: a missing id is a programming error.
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

// The attachment's callback uses this object. `attachment` is the last member declared, so it is
// destroyed first and cannot call into members that are already gone.
WordChoice::WordChoice (juce::RangedAudioParameter& p, const juce::StringArray& words, float wordGap,
                        juce::StringArray tips, juce::UndoManager* undoManager)
    : parameter (&p)
    , numWords (words.size())
    , gap (wordGap)
    , layout (layOut (words, wordGap))
    , itemTooltips (std::move (tips))
    , attachment (
          p, [this] (float) { repaint(); }, undoManager)
{
    tovik2::ui::setControllerParameter (*this, p.getParameterID());
    setTitle (p.getName (64));
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    attachment.sendInitialUpdate();
}

WordChoice::WordChoice (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                        const juce::StringArray& words, float wordGap, juce::StringArray tips)
    : WordChoice (parameterOf (state, parameterId), words, wordGap, std::move (tips), state.undoManager)
{
}

// Places the words from left to right. Widths 40 and 20 with a gap of 10 give centres 20 and 60.
// The half-gap margin is not included; the users of the layout add it.
std::vector<WordChoice::Word> WordChoice::layOut (const juce::StringArray& words, float wordGap)
{
    const auto font = storeFont (wordFontHeight, 0, 0.0f);
    std::vector<Word> result;
    float x = 0.0f;
    for (const auto& word : words)
    {
        const float w = storeTextWidth (font, word);
        result.push_back ({word, x + w / 2.0f, w});
        x += w + wordGap;
    }
    return result;
}

int WordChoice::currentIndex() const
{
    // The parameter's unnormalised value has to be the word index: with a range of 0 to 2, a
    // normalised 0.5 gives index 1.
    const float normalised = juce::jlimit (0.0f, 1.0f, parameter->getValue());
    return juce::roundToInt (parameter->convertFrom0to1 (normalised));
}

int WordChoice::wordAt (float x) const
{
    if (layout.size() <= 1)
        return 0;
    int best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t i = 0; i < layout.size(); ++i)
    {
        // With words drawn around 25 and 65, x 45 is a tie and gives the first word. There is no
        // distance limit, so a click in the margin or a gap also picks a word.
        const float distance = std::abs ((gap / 2.0f + layout[i].centre) * scale - x);
        // Strictly nearer only, so that a tie keeps the lower index.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = (int) i;
        }
    }
    return best;
}

float WordChoice::naturalWidth() const
{
    if (layout.empty())
        return gap;
    const auto& first = layout.front();
    const auto& last = layout.back();
    // From the first word's left edge to the last word's right edge, plus the gap. Widths 40 and
    // 20 with a gap of 10 give 70 + 10 = 80.
    return last.centre + last.width / 2.0f - (first.centre - first.width / 2.0f) + gap;
}

void WordChoice::setIndex (int index)
{
    // Checked first, so `beforeChange` is not asked when nothing would change.
    if (index == currentIndex())
        return;
    juce::Component::SafePointer<WordChoice> self (this);
    if (beforeChange && !beforeChange())
        return;
    // `beforeChange` may have deleted or disabled this control. The pointer has to be tested
    // before isEnabled() touches the object.
    if (self == nullptr || !isEnabled())
        return;
    attachment.setValueAsCompleteGesture ((float) index);
}

//==============================================================================
void WordChoice::mouseMove (const juce::MouseEvent& e)
{
    const int index = wordAt (e.position.x);
    // Repaints only when the pointer reaches another word, not on each move.
    if (index != hoverIndex)
    {
        hoverIndex = index;
        repaint();
    }
}

void WordChoice::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex != -1)
    {
        hoverIndex = -1;
        repaint();
    }
}

void WordChoice::mouseDown (const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    juce::Component::SafePointer<WordChoice> self (this);
    // Tested before the left button, because on macOS a ctrl-click asks for a menu while the left
    // button is down.
    if (e.mods.isPopupMenu())
    {
        if (beforeChange && !beforeChange())
            return;
        if (self != nullptr)
            showControlMenu (*this, {-1, -1});
        return;
    }
    if (!e.mods.isLeftButtonDown())
        return;
    setIndex (wordAt (e.position.x));
    // setIndex() may have led to the deletion of this control, so the pointer is tested again.
    // JUCE expects a component to be showing when it grabs the focus.
    if (self != nullptr && isShowing())
        grabKeyboardFocus();
}

bool WordChoice::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Returning false lets the key travel on to the parents, so shortcuts with modifiers still
    // reach them.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
        return false;
    const int code = key.getKeyCode();
    int direction = 0;
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey)
        direction = -1;
    else if (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
        direction = 1;
    if (direction == 0 || !isEnabled())
        return false;
    // At index 2 of three words, the right arrow asks for 3 and is held at 2. The key still counts
    // as used there. The inner max keeps the limits valid for an empty row.
    setIndex (juce::jlimit (0, std::max (0, numWords - 1), currentIndex() + direction));
    return true;
}

void WordChoice::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (!isEnabled())
        return;
    const int current = currentIndex();
    // `wheelState` is a member because it has to last from one wheel event to the next.
    const int index = tovik2::ui::wheelChoice (wheelState, wheel, juce::Time::currentTimeMillis(), current, numWords);
    if (index != current)
        setIndex (index);
}

//==============================================================================
void WordChoice::paint (juce::Graphics& g)
{
    const float s = scale;
    const float h = (float) getHeight();
    const int index = currentIndex();
    const bool enabled = isEnabled();
    const auto& props = getProperties();
    // The hook's value is the index of the word to show as hovered, and it overrides the real
    // pointer.
    const int hovered =
        props.contains (tovik2::ui::hooks::forceHover) ? (int) props[tovik2::ui::hooks::forceHover] : hoverIndex;
    const auto font = storeFont (wordFontHeight * s, 0, 0.0f);

    for (int i = 0; i < numWords; ++i)
    {
        const auto& word = layout[(size_t) i];
        const float cx = (gap / 2.0f + word.centre) * s;
        // The text sits 3 design pixels above the middle to make room for the bar, which runs from
        // 8 to 10 below it.
        const float cy = h / 2.0f - 3.0f * s;
        juce::uint32 colour = faceColours::disabled;
        // The chosen word's accent wins over the hover colour. A disabled row uses one colour for
        // all words and draws no bar.
        if (enabled)
            colour = i == index ? accent.getARGB() : i == hovered ? faceColours::mid : faceColours::dim;
        drawTextCentred (g, font, juce::Colour (colour), word.word, cx, cy);

        if (i == index && enabled)
        {
            g.setColour (accent);
            g.fillRect (juce::roundToInt (cx - 10.0f * s), juce::roundToInt (cy + 11.0f * s),
                        juce::roundToInt (20.0f * s), juce::roundToInt (2.0f * s));
        }
    }

    // The index is checked against the row because the parameter may have more values than there
    // are words.
    if ((hasKeyboardFocus (false) || props.contains (tovik2::ui::hooks::forceFocus)) && index >= 0 && index < numWords)
    {
        const auto& word = layout[(size_t) index];
        const float cx = (gap / 2.0f + word.centre) * s;
        const float w = (word.width + 14.0f) * s;
        // Reaches from 14 design pixels above the middle to 12 below, so it encloses the bar, with
        // 7 to spare on each side of the word.
        drawFocusRing (g, {cx - w / 2.0f, h / 2.0f - 14.0f * s, w, 26.0f * s}, s);
    }
}

juce::String WordChoice::getTooltip()
{
    const auto mouse = getMouseXYRelative();
    if (mouse.x >= 0 && mouse.y >= 0 && mouse.x < getWidth() && mouse.y < getHeight())
    {
        const int i = wordAt ((float) mouse.x);
        // The list may be shorter than the row. Words without a tip, and a pointer outside the
        // control, get the control's own tooltip.
        if (i < itemTooltips.size() && itemTooltips[i].isNotEmpty())
            return itemTooltips[i];
    }
    return SettableTooltipClient::getTooltip();
}
} // namespace tvn::face
