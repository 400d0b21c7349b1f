/*
 * Turns pointer, wheel and key input into edits of one parameter and draws its value as a cap on a
 * horizontal track. Edits leave through the attachment (drags), the coalescer (wheel and arrow
 * steps) or the parameter itself (double click). They come back through the attachment's callback
 * as target, and repeated glide() calls then bring shown, the drawn position, after it. A new
 * interaction first closes what is still open, so that two gestures do not overlap. Closing an
 * edit or calling onEditStart may delete the rail, so a SafePointer is tested before members are
 * used again.
 */
#include "editor/DepthRail.h"

#include "editor/face/ControlMenu.h"
#include "editor/face/FaceLookAndFeel.h"
#include "editor/face/ProductArt.h"
#include "editor/face/ValueText.h"
#include "family/art/ArtDrawing.h"
#include "toolkit/ui/ControllerHooks.h"
#include "toolkit/ui/GalleryHooks.h"
#include "toolkit/ui/ValueParsing.h"

namespace
{
using tovik2::ui::FeelSpec;
namespace colours = tvn::face::faceColours;

/** Track margin at each end, design pixels (pixels when not placed). */
constexpr float margin = 30.0f;
/** Half the track in design units: the cap centre moves 88 per unit of position. */
constexpr float halfTrack = 88.0f;
/** A press at most this far from the cap's centre takes the cap where it is held. */
constexpr float grabPx = 12.0f;
// Factor on pointer travel while the fine modifier is held: 50 px of travel then moves the cap by
// 5 px.
constexpr float fineDrag = 0.1f;
// Top edge of the cap sprite in design units; paintPlaced scales it and rounds it in device
// pixels.
constexpr float capTop = 48.75995f;
// Share of the remaining distance covered per tick, and the distance at which the glide rests. A
// change from 0 to 1 passes 0.3, 0.51 and 0.657; the rest distance is 0.15 on the -100 to 100
// scale.
constexpr float glideRate = 0.3f, glideRest = 0.0015f;
// A disabled cap is dimmed twice: the sprite is requested with less light and then drawn
// translucent.
constexpr float disabledLight = 0.35f, disabledCapOpacity = 0.45f;

int R (float v)
{
    return juce::roundToInt (v);
}
} // namespace

// The readout and the rail's own wheel and key steps share this feel, so a change to a step size
// here reaches both.
const FeelSpec DepthRail::depthFeel{FeelSpec::fixed, 5.0, 1.0, 0.0, 0.1, 0.0, 0.15, 0.0, 0.0, true, 0.0};

DepthRail::DepthRail (juce::RangedAudioParameter& p, juce::String railName, ostrel::GuardedUndo* guardedUndo)
    : parameter (p)
    , name (std::move (railName))
    , readout (p, name + " exact value", {}, guardedUndo)
    , undo (guardedUndo)
    , attachment (
          p,
          [this] (float v)
          {
              // Scales -100..100 to -1..1, so 50 becomes 0.5. Only target changes here; shown is
              // left behind so that the cap glides to the new value instead of jumping.
              target = v * 0.01f;
              repaint();
          },
          nullptr)
{
    tovik2::ui::setAccessibleText (*this, name.isNotEmpty() ? name : juce::String ("Depth"),
                                   "front to back stage position");
    setWantsKeyboardFocus (true);
    tovik2::ui::setControllerParameter (*this, p.getParameterID());
    setTooltip (juce::String (juce::CharPointer_UTF8 (
        "DEPTH \xe2\x80\x94 stages repeats front to back; level, air, smear, arrival and width move together. "
        "Wheel or arrows step 5, Shift = fine, double-click for neutral")));

    coalescer.setParameter (&parameter);
    // Covers wheel and key steps, whose bursts begin inside the coalescer. Drags and double clicks
    // bypass it and open their undo step themselves.
    if (undo != nullptr)
        coalescer.setOnBegin ([this] { undo->beginNewTransaction ("Depth"); });

    // Runs the callback above at once, which fills target. Copying it to shown afterwards makes
    // the cap start at the stored value; in the other order it would glide in from the middle.
    attachment.sendInitialUpdate();
    shown = target;

    readout.setTooltip (getTooltip());
    readout.hideName();
    readout.setFeel (depthFeel);
    readout.setComponentID (p.getParameterID());
    readout.shortText = [] (float v) { return tvn::face::depthText (v); };
    readout.setConverters ([] (float v) { return tvn::face::percentText (v); },
                           [] (const juce::String& t) { return tovik2::ui::parseValueWithUnit (t, "%"); });
    // Ends a running drag before typing begins. It cannot call startInteraction() instead, because
    // that cancels the readout's edit, the very one that is starting.
    readout.onBeginEdit = [this]
    {
        juce::Component::SafePointer<DepthRail> self (this);
        endDrag();
        if (self != nullptr && onEditStart)
            onEditStart();
    };
    addAndMakeVisible (readout);
}

// Closes typed text and any open gesture while the readout and the attachment still exist, then
// cuts the coalescer off before the members are destroyed.
DepthRail::~DepthRail()
{
    closeEntry();
    coalescer.detach();
}

//==============================================================================
void DepthRail::setPlacement (float s)
{
    // Scale and placed have to be set before resized(), which lays out the readout from both. The
    // direct call is needed because JUCE calls resized() by itself only when the size changes, and
    // a new placement may keep the size.
    scale = s;
    placed = true;
    readout.setStyle (s, accent, 1);
    resized();
    repaint();
}

void DepthRail::setAccent (juce::Colour c)
{
    // The placed readout gets its accent as part of its style. The unplaced one is coloured field
    // by field, and applyEditorColours() follows once the three colours are in place.
    accent = c;
    if (placed)
    {
        readout.setStyle (scale, c, 1);
        return;
    }
    readout.backgroundColour = juce::Colour (0xff171b20);
    readout.textColour = juce::Colour (0xfff2f5f8);
    readout.accentColour = c;
    readout.applyEditorColours();
    readout.repaint();
}

void DepthRail::glide()
{
    // The cap stops just short of the target and is not snapped to it, so an idle rail causes no
    // more repaints.
    if (std::abs (target - shown) <= glideRest)
        return;
    shown += (target - shown) * glideRate;
    repaint();
}

// Closes the readout first and the rail's own edit second. The endDrag() call matters without a
// drag too, since it flushes pending wheel or key steps.
void DepthRail::closeEntry()
{
    juce::Component::SafePointer<DepthRail> self (this);
    readout.cancelEdit();
    readout.coalescer.flush();
    if (self != nullptr)
        endDrag();
}

// Dragging is cleared before endGesture() runs, so a call that comes back here from a listener
// finds no drag and the gesture is ended once.
void DepthRail::endDrag()
{
    juce::Component::SafePointer<DepthRail> self (this);
    coalescer.flush();
    if (self != nullptr && std::exchange (dragging, false))
        attachment.endGesture();
}

float DepthRail::trackMargin() const
{
    return placed ? margin * scale : margin;
}

// A rail narrower than its two margins gets length 0 instead of a negative one; an unplaced width
// of 260 gives 200.
float DepthRail::trackLength() const
{
    return std::max (0.0f, (float) getWidth() - 2.0f * trackMargin());
}

// Maps the cap's centre, not the raw pointer, to a value: grabOffset is taken off first. On an
// unplaced rail 260 px wide, x = 180 with no offset gives (150 / 200) * 200 - 100 = 50. The
// divisor is at least 1, so a track of length 0 does not divide by zero, and positions past the
// ends stay at -100 or 100.
float DepthRail::valueAt (float x) const
{
    const float v = ((x - grabOffset - trackMargin()) / std::max (trackLength(), 1.0f)) * 200.0f - 100.0f;
    return juce::jlimit (-100.0f, 100.0f, v);
}

//==============================================================================
bool DepthRail::startInteraction()
{
    juce::Component::SafePointer<DepthRail> self (this);
    closeEntry();
    if (self != nullptr && onEditStart)
        onEditStart();
    return self != nullptr;
}

void DepthRail::mouseDown (const juce::MouseEvent& e)
{
    juce::Component::SafePointer<DepthRail> self (this);
    if (!startInteraction())
        return;

    // Tested before isEnabled(), so a disabled rail still opens its menu.
    if (e.mods.isPopupMenu())
    {
        tvn::face::showControlMenu (*this, {-1, -1});
        return;
    }
    if (!e.mods.isLeftButtonDown() || !isEnabled())
        return;

    // onEditStart has run since startInteraction() flushed the coalescer, so steps pending by now
    // are closed before the drag opens its own gesture.
    coalescer.flush();
    if (self == nullptr)
        return;
    // The grab test uses target, where the value is, and not shown, which may still be gliding. On
    // an unplaced rail 260 px wide with value 50 the centre is 30 + 0.75 * 200 = 180. A press at
    // 188 is within 12 px, keeps an offset of 8 and leaves the value at 50; one at 200 is too far
    // off, gets offset 0 and jumps to 70.
    const float capCentre = trackMargin() + (juce::jlimit (-1.0f, 1.0f, target) + 1.0f) / 2.0f * trackLength();
    const float x = e.position.x;
    grabOffset = std::abs (x - capCentre) <= grabPx ? x - capCentre : 0.0f;
    lastX = virtualX = x;
    dragging = true;
    // The attachment has no undo manager: the drag opens its own step.
    if (undo != nullptr)
        undo->beginNewTransaction ("Depth");
    // Dragging is already set, so a listener that ends the drag during beginGesture() also closes
    // this gesture, and the mouseDrag() below then does nothing. Otherwise that call applies the
    // press position at once, which makes the cap jump without waiting for pointer movement.
    attachment.beginGesture();
    if (self != nullptr)
        mouseDrag (e);
}

void DepthRail::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    const bool fine = (e.mods.getRawFlags() & tovik2::ui::gestureModifiers().first) != 0;
    // Adds up travel instead of reading the pointer's position, so pressing or releasing the fine
    // modifier in mid-drag changes the speed and not the value. The sum is not clamped: a pointer
    // 40 px past the end has to come back those 40 px before the value leaves its limit.
    virtualX += (e.position.x - lastX) * (fine ? fineDrag : 1.0f);
    lastX = e.position.x;
    attachment.setValueAsPartOfGesture (valueAt (virtualX));
}

void DepthRail::mouseUp (const juce::MouseEvent&)
{
    // Does nothing when the drag has already been ended elsewhere, for example by losing focus or
    // being disabled with the button still down.
    if (std::exchange (dragging, false))
        attachment.endGesture();
}

void DepthRail::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || !isEnabled())
        return;
    if (!startInteraction())
        return;
    // Neutral is depth 0, the middle of the rail, whatever the engine's default.
    if (undo != nullptr)
        undo->beginNewTransaction ("Depth");
    // A complete gesture on the parameter itself, begun after startInteraction() has ended any
    // drag. setValueNotifyingHost() takes a normalised value, so depth 0 is converted first.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (0.0f));
    parameter.endChangeGesture();
}

bool DepthRail::startStep()
{
    juce::Component::SafePointer<DepthRail> self (this);
    readout.cancelEdit();
    readout.coalescer.flush();
    // Only a running drag ends here: flushing the rail's own coalescer would cut a wheel burst
    // into one undo step per notch.
    if (self != nullptr && dragging)
        endDrag();
    if (self != nullptr && onEditStart)
        onEditStart();
    return self != nullptr;
}

void DepthRail::step (int steps, bool fine)
{
    // Wheel movement may not add up to a whole step yet; the coalescer then gets a touch instead
    // of a step of 0.
    if (steps == 0)
        coalescer.touch();
    else
        coalescer.step (steps, depthFeel, fine);
}

void DepthRail::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The enabled test comes first, so a wheel over a disabled rail closes nothing. When
    // startStep() returns false the rail is gone, and wheelState with it.
    if (!isEnabled() || !startStep())
        return;
    step (tovik2::ui::wheelSteps (wheelState, wheel, e.eventTime.toMilliseconds()), e.mods.isShiftDown());
}

bool DepthRail::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const auto others =
        juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier;
    // Returning false passes the key on to the parent, which keeps shortcuts with Ctrl, Cmd or Alt
    // working. Shift is let through because it selects the fine step.
    if ((code != juce::KeyPress::leftKey && code != juce::KeyPress::rightKey) ||
        (key.getModifiers().getRawFlags() & others) != 0 || !isEnabled())
        return false;
    if (startStep())
        step (code == juce::KeyPress::rightKey ? 1 : -1, key.getModifiers().isShiftDown());
    return true;
}

void DepthRail::focusLost (FocusChangeType)
{
    // Also closes a burst of arrow-key steps, because endDrag() flushes the coalescer whether or
    // not a drag is running.
    endDrag();
}

void DepthRail::visibilityChanged()
{
    // A hidden rail can no longer be released or typed into, so nothing may stay open on it.
    if (!isVisible())
        closeEntry();
}

void DepthRail::enablementChanged()
{
    if (!isEnabled())
        closeEntry();
}

//==============================================================================
void DepthRail::resized()
{
    // The unplaced readout is 84 by 24 pixels and ends 2 px before the right edge. The placed one
    // has its right edge at 223 design units and is centred on y = 12, the label's line, and stays
    // at least 24 px high. At scale 1 it is 96 by 26 at (127, -1).
    if (!placed)
    {
        readout.setBounds (getWidth() - 86, 0, 84, 24);
        return;
    }
    const float s = scale;
    const int h = std::max (R (26.0f * s), 24);
    const int w = R (96.0f * s);
    readout.setBounds (R (223.0f * s) - w, R (12.0f * s - (float) h / 2.0f), w, h);
}

void DepthRail::paint (juce::Graphics& g)
{
    if (placed)
        paintPlaced (g);
    else
        paintUnplaced (g);
}

void DepthRail::paintPlaced (juce::Graphics& g)
{
    const float s = scale;
    const bool enabled = isEnabled();
    const auto label = juce::Colour (enabled ? colours::mid : colours::disabled);
    const auto mark = juce::Colour (enabled ? colours::dim : colours::disabled);
    tvn::face::drawTextLeft (g, tvn::face::storeFont (13.0 * s, 0, 0.0f), label, "Depth", 13.0f * s, 12.0f * s);
    const auto small = tvn::face::storeFont (11.0 * s, 0, 0.0f);
    tvn::face::drawTextLeft (g, small, mark, "Front", 13.0f * s, 96.0f * s);
    tvn::face::drawTextLeft (g, small, mark, "Back", 223.0f * s - tvn::face::storeTextWidth (small, "Back"), 96.0f * s);

    // The cap is requested and positioned in physical pixels, so the sprite is drawn without
    // resampling on a scaled display.
    const float G = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int w = R (tvn::face::FaderCap::designWidth * s * G);
    const int h = R (tvn::face::FaderCap::designHeight * s * G);
    if (w >= 2 && h >= 2)
    {
        const auto image = cap.get (*this, w, h, accent, enabled ? 1.0f : disabledLight, gamma);
        if (image.isValid())
        {
            // Left edge of the sprite: 2, 90 and 178 design units for shown at -1, 0 and 1.
            const float x = (2.0f + (juce::jlimit (-1.0f, 1.0f, shown) + 1.0f) * halfTrack) * s;
            if (!enabled)
                g.setOpacity (disabledCapOpacity);
            ostrel::family::art::drawArtImage (g, image, G, (float) R (x * G), (float) R (capTop * s * G));
            g.setOpacity (1.0f);
        }
    }

    if (hasKeyboardFocus (false) || getProperties().contains (tovik2::ui::hooks::forceFocus))
        tvn::face::drawFocusRing (
            g, juce::Rectangle<float>::leftTopRightBottom (5.0f * s, 54.0f * s, 231.0f * s, 86.0f * s), s);
}

void DepthRail::paintUnplaced (juce::Graphics& g)
{
    // The name takes the top 24 px, or the whole height if there is less, and the fader is centred
    // in the rest: a height of 64 puts y0 at 44. L has to match trackLength(), and the 30 px start
    // trackMargin(), or the disc would not sit under the pointer.
    const float W = (float) getWidth(), H = (float) getHeight();
    const float hdr = std::min (H, 24.0f);
    const float y0 = hdr + (H - hdr) / 2.0f;
    const float L = std::max (0.0f, W - 60.0f);

    g.setFont (tvn::face::faceFont (9.5f, 0.12f));
    g.setColour (juce::Colour (0xff79818c));
    g.drawText (name, juce::Rectangle<float> (0.0f, 0.0f, std::max (0.0f, W - 88.0f), hdr),
                juce::Justification::centred, true);

    g.setFont (tvn::face::faceFont (8.5f, 0.1f));
    g.setColour (juce::Colour (0xff4e555f));
    g.drawText ("FRONT", juce::Rectangle<float> (2.0f, y0 - 7.0f, 34.0f, 14.0f), juce::Justification::centredLeft,
                true);
    g.drawText ("BACK", juce::Rectangle<float> (W - 34.0f, y0 - 7.0f, 32.0f, 14.0f), juce::Justification::centredRight,
                true);

    // The groove reaches 1.2 px past the rail at both ends, hence the start at 28.8 and the extra
    // 2.4. A dark line near its top and a faint light one at its bottom make it look sunken.
    const float slot = std::max (0.0f, L + 2.4f);
    g.setColour (juce::Colour (0xff10141a));
    g.fillRoundedRectangle (28.8f, y0 - 3.0f, slot, 6.0f, 3.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRect (juce::Rectangle<float> (30.3f, y0 - 2.6f, slot - 3.0f, 1.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (juce::Rectangle<float> (30.3f, y0 + 3.4f, slot - 3.0f, 1.0f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc4cad3).withAlpha ((juce::uint8) 0xb2), 30.0f, y0,
                                             juce::Colour (0xff4e555f).withAlpha ((juce::uint8) 0x33), 30.0f + L, y0,
                                             false));
    g.fillRoundedRectangle (30.0f, y0 - 1.6f, L, 3.2f, 1.6f);

    // The ticks spread out toward the back.
    constexpr int ticks = 7;
    constexpr float tickCurve = 1.35f;
    g.setColour (juce::Colour (0xff272c35).withAlpha ((juce::uint8) 0xe6));
    for (int i = 0; i < ticks; ++i)
    {
        // Positions are i / 6 to the power 1.35, so the first gap is about 0.09 of the track and
        // the last about 0.22, while the ticks shrink from 9 to 4 px. They suggest distance and
        // are not a scale: the cap moves linearly.
        const float t = std::pow ((float) i / (float) (ticks - 1), tickCurve);
        const float x = 30.0f + t * L;
        const float half = 4.5f - 2.5f * t;
        g.drawLine (x, y0 - half, x, y0 + half, 1.0f);
    }
    // The longer mark is at the true middle, where depth is 0; the fourth of the seven ticks lies
    // at about 0.39.
    g.setColour (juce::Colour (0xff79818c).withAlpha ((juce::uint8) 0xcc));
    g.drawLine (30.0f + L / 2.0f, y0 - 6.0f, 30.0f + L / 2.0f, y0 + 6.0f, 1.2f);

    const auto alpha = [] (float a) { return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, a) * 255.0f); };
    // q runs from 0 at the front to 1 at the back. The disc gets smaller and fainter on the way,
    // its radius going from 7.5 to 4.6 px and its opacity from 1 to 0.62, so that it seems to
    // recede.
    const float q = (juce::jlimit (-1.0f, 1.0f, shown) + 1.0f) / 2.0f;
    const float cx = 30.0f + q * L;
    const float r = 7.5f - 2.9f * q;
    const auto disc = [&g, cx, y0] (float radius) { g.fillEllipse (cx - radius, y0 - radius, 2 * radius, 2 * radius); };
    g.setColour (accent.withAlpha ((juce::uint8) 0x47));
    disc (2.2f * r);
    g.setColour (accent.withAlpha (alpha (1.0f - 0.38f * q)));
    disc (r);
    g.setColour (juce::Colour (0xfff2f5f8).withAlpha (alpha (0.9f - 0.5f * q)));
    disc (0.34f * r);

    if (hasKeyboardFocus (false))
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0xa6));
        g.drawRoundedRectangle (1.0f, 1.0f, std::max (0.0f, W - 2.0f), std::max (0.0f, H - 2.0f), 6.0f, 1.0f);
    }
}
