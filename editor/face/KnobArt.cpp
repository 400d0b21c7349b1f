// A placed precision knob's painting: body sprite, light ring, name and focus ring.

#include "editor/face/KnobArt.h"

#include "editor/face/Accent.h"
#include "editor/face/PrecisionKnob.h"
#include "editor/face/ProductArt.h"
#include "family/Theme.h"
#include "family/art/ArtDrawing.h"
#include "toolkit/ui/GalleryHooks.h"

#include <cmath>

namespace tvn::face
{
namespace
{
constexpr float oneDegree = juce::MathConstants<float>::pi / 180.0f;
constexpr float tailOpacity[] = {0.83f, 0.5f, 0.17f};
} // namespace

juce::Colour glowColour (int type) noexcept
{
    // A knob lights in its engine's character colour.
    return characterAccent (type);
}

// The tail steps away from `start`: an arc from 0 to 1 radian fades over the three degrees above
// 1, one from 0 to -1 over the three below -1. Equal angles count as forward.
std::array<RingPiece, 4> ringPieces (float start, float end) noexcept
{
    const float step = start <= end ? oneDegree : -oneDegree;
    std::array<RingPiece, 4> pieces{};
    pieces[0] = {start, end, 1.0f};
    for (int i = 0; i < 3; ++i)
        pieces[(size_t) i + 1] = {end + (float) i * step, end + (float) (i + 1) * step, tailOpacity[i]};
    return pieces;
}

void drawRing (juce::Graphics& g, const juce::Component& knob, const juce::Component& host, int ringIndex,
               juce::Point<float> c, float artSize, float scale, juce::Colour colour, float intensity, float start,
               float end)
{
    const float ds = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const int width = juce::roundToInt ((float) host.getWidth() * ds);
    const int height = juce::roundToInt ((float) host.getHeight() * ds);
    const ostrel::family::art::Store::Lit lit{"ring_l" + juce::String (ringIndex),
                                              ostrel::family::art::Glow{colour.getARGB(), intensity, 0.0f, 1.0f}};

    // With artSize 64 and scale 1 the ring's radius is 37 and the reach 40, so the requested area
    // is about 80 pixels square around the centre.
    const float r = (artSize / 2.0f + 5.0f) * scale;
    const float reach = r + 3.0f * scale;
    const auto area =
        juce::Rectangle<float> (c.x - reach, c.y - reach, 2.0f * reach, 2.0f * reach).getSmallestIntegerContainer();

    bool pending = false;
    const auto patch = deckStore().ask (
        knob, area, [lit, width, height] (ostrel::family::art::Store&) { return ringPatch (lit, width, height); },
        &pending);
    if (!patch.image.isValid())
        return;

    // The patch is made for the host's full size in device pixels, so the knob's offset within the
    // host, in the same pixels, is needed to line the light up with the deck.
    const auto origin = host.getLocalPoint (&knob, juce::Point<float>()) * ds;
    const float halfWidth = scale + 0.5f;
    for (const auto& piece : ringPieces (start, end))
        drawPatchClipped (g, patch, ds, origin, ringSegment (c, r, halfWidth, piece.from, piece.to), piece.opacity);
}
} // namespace tvn::face

namespace tvnui
{
namespace
{
constexpr float idleGlow = 0.7f, hoverGlow = 0.91f, pressedGlow = 1.54f;
constexpr float disabledBodyOpacity = 0.45f;
constexpr float disabledRing = 0.5f, idleRing = 0.7f;
constexpr float sweepStart = -2.3561945f; // 7:30, the start of travel
constexpr float sweepSpan = 4.712389f;    // 270 degrees
constexpr float emptyArc = 0.0001f;
constexpr juce::uint32 nameColour = 0xffb4bbc6;
constexpr juce::uint32 focusColour = 0xff7a828e;
constexpr juce::uint8 focusAlpha = 204;
} // namespace

// Returns 0 for idle or disabled, 1 for hover and 2 for pressed. A disabled slider stays at 0 even
// when a state is forced through the property.
int PrecisionKnob::visualState() const
{
    const int forced = (int) getProperties().getWithDefault (tovik2::ui::hooks::forceState, -1);
    if (!slider.isEnabled())
        return 0;
    if (forced >= 0)
        return forced;

    // All sources are searched for a press before any is searched for a hover, so a pointer merely
    // resting on the slider cannot hide another one's drag. A touch that is not dragging gives no
    // hover.
    const auto& sources = juce::Desktop::getInstance().getMouseSources();
    for (const auto& source : sources)
        if (source.getComponentUnderMouse() == &slider && source.isDragging())
            return 2;
    for (const auto& source : sources)
        if (source.getComponentUnderMouse() == &slider && (source.isDragging() || !source.isTouch()))
            return 1;
    return 0;
}

ostrel::family::art::Glow PrecisionKnob::knobGlow() const
{
    const int state = visualState();
    return {colour.getARGB(), state == 2 ? pressedGlow : state == 1 ? hoverGlow : idleGlow, 0.0f, 1.0f};
}

int PrecisionKnob::frameIndex (int frames)
{
    return juce::roundToInt (slider.valueToProportionOfLength (slider.getValue()) * (double) (frames - 1));
}

// Angles run clockwise from twelve o'clock. Proportion 0.75 ends at 0.75 * 4.712 - 2.356 = 1.178,
// or 67.5 degrees. A bipolar ring starts at twelve, so it is empty at proportion 0.5, while a
// plain one is empty at 0; an empty arc returns nothing, which also keeps its tail from being
// drawn.
std::optional<PrecisionKnob::RingSweep> PrecisionKnob::ringSweep()
{
    const float p = (float) slider.valueToProportionOfLength (slider.getValue());
    const float start = ringBipolar ? 0.0f : sweepStart;
    const float end = p * sweepSpan + sweepStart;
    if (std::abs (end - start) < emptyArc)
        return std::nullopt;
    // The two factors multiply: an enabled knob gets 0.7 when idle and 1.0 when hovered or
    // pressed, a disabled one in state 0 gets 0.5 * 0.7 = 0.35.
    const float intensity = (isEnabled() ? 1.0f : disabledRing) * (visualState() >= 1 ? 1.0f : idleRing);
    return RingSweep{start, end, intensity};
}

void PrecisionKnob::paint (juce::Graphics& g)
{
    if (!placed)
        return;

    auto& store = tvn::face::deckStore();
    const bool enabled = isEnabled();
    // `centre` is in the parent's coordinates; taking off the knob's position makes it local for
    // the drawing below.
    const auto c = centre - getPosition().toFloat();

    // Without a knob set only the body is left out; the ring, name and focus ring are still drawn,
    // in that order, over it.
    if (const auto* set = store.knobSet (tvn::face::productSet, artSize))
        sprite.draw (g, *this, ringArea, tvn::face::productSet, artSize, frameIndex (set->knobs.at (artSize).frames),
                     knobGlow(), c, scale, enabled ? 1.0f : disabledBodyOpacity, false);

    if (ringHost != nullptr && ringIndex >= 0)
        if (const auto sweep = ringSweep())
            tvn::face::drawRing (g, *this, *ringHost, ringIndex, c, (float) artSize, scale, colour, sweep->intensity,
                                 sweep->start, sweep->end);

    tvn::face::drawTextCentred (g, tvn::face::storeFont (13.0 * scale, 0, 0.0f),
                                enabled ? juce::Colour (nameColour) : ostrel::family::mutedColour(), name, c.x,
                                c.y + textTop * scale);

    // The property forces the focus ring by being present, whatever its value. At artSize 64 and
    // scale 1 the radius is 41, four pixels outside the lit ring's 37.
    if (slider.hasKeyboardFocus (false) || slider.getProperties().contains (tovik2::ui::hooks::forceFocus))
    {
        const float r = ((float) artSize / 2.0f + 9.0f) * scale;
        g.setColour (juce::Colour (focusColour).withAlpha (focusAlpha));
        g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.0f);
    }
}

void PrecisionKnob::prepareKnob()
{
    // Once the knob is showing, its paint asks for the body itself.
    if (!placed || getPeer() != nullptr)
        return;
    auto& store = tvn::face::deckStore();
    const auto* set = store.knobSet (tvn::face::productSet, artSize);
    if (set == nullptr)
        return;
    const auto& entry = set->knobs.at (artSize);
    // Frame, glow and size follow the same state that paint uses, so a change of value, state or
    // scale after this call makes paint ask for a different body. An art scale of 2, scale 1 and
    // frame size 80 give 160 pixels.
    const int pixels = juce::roundToInt (ostrel::family::art::artScale (this) * scale * entry.frame);
    store.prepareKnob (tvn::face::productSet, artSize, frameIndex (entry.frames), knobGlow(), pixels, false);
}
} // namespace tvnui
