/*
 * Draws both lanes back to front: paintLanes picks the order, and paintLane lays down the rail,
 * lead-in streak, repeats and hover marks, then calls paintLaneLabel. Sprites go through
 * drawSprite, which blends straight into the canvas pixels when there are some and otherwise draws
 * through juce::Graphics. Each pass rewrites laidOut and the head and tail positions and radii, so
 * targetAt answers for the last painted frame and hover or drag state shows up on the next one.
 * Label position and width come from laneLabelY and laneLabelBounds, which share their offsets
 * with the label painting.
 */
#include "editor/stage/EchoStageDisplay.h"

#include "editor/face/FaceLookAndFeel.h"
#include "editor/stage/StageArt.h"
#include "family/art/ArtDrawing.h"
#include "family/art/Store.h"

#include <cmath>

// Each engine as a lane: a rail at its depth, a streak from the rail's start to the head, and a
// train of glass lamps, one per repeat, shrinking, dimming and rising towards the back as the
// feedback decays. The painting writes the node geometry the hit test and the readout use.

namespace
{
/** A repeat quieter than this ends the train; quieter than faintGain it is only a dot. */
constexpr float lastGain = 0.0025f, faintGain = 0.02f;
// Feedback of 1 or more keeps the gain from decaying, so this cap or the end of the axis has to
// stop the train.
constexpr int maxNodes = 30;
constexpr float lampSide = 3.45f; ///< the lamp square in node sizes
// Indexes lampImages, lampReach and lampOpaque alike, so the order here must match the order those
// three are filled in.
enum Sprite
{
    lens = 0,
    core,
    top,
    ring,
    flare,
    tail,
    pool,
    wire
};
// Indexed by the lane's character clamped to 0..3; a new name needs that clamp widened as well.
constexpr const char* characterNames[] = {"STUDIO", "TAPE", "BUCKET", "GHOST"};

// Used for measuring as well as drawing, so the cached label width fits the painted text. The
// second argument turns to 1 once the size reaches 13 px, at a scale of about 1.18.
juce::Font labelFont (float u)
{
    return ostrel::family::art::Store::getInstance().font (11.0f * u, 11.0f * u >= 13.0f ? 1 : 0, 0.14f);
}

// Flat at both ends, so a fade meets its neighbours without a visible step. The input is not
// clamped; callers pass slice midpoints between 0 and 1. For example 0.25 gives about 0.156.
float smoothstep (float t) noexcept
{
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

juce::String EchoStageDisplay::laneLabelText (int laneIndex) const
{
    const auto& lane = lanes[(size_t) juce::jlimit (0, 1, laneIndex)];
    return juce::String (laneIndex == 0 ? "A" : "B") + juce::String::fromUTF8 ("  \xc2\xb7  ") +
           characterNames[juce::jlimit (0, 3, lane.character)];
}

float EchoStageDisplay::laneLabelY (int laneIndex) const
{
    const auto& own = lanes[(size_t) laneIndex];
    const auto& other = lanes[(size_t) (1 - laneIndex)];
    const auto y = depthToY (own.shownDepth), otherY = depthToY (other.shownDepth);
    // A tie counts lane 1 as the deeper one, so lanes at the same depth still get separate rows:
    // with both rails at y 200 and scale 1, the labels start at 184 and 202.
    const auto deeper = own.shownDepth > other.shownDepth || (own.shownDepth == other.shownDepth && laneIndex == 1);

    if (std::abs (otherY - y) < 26.0f * uiScale && deeper)
        return y + 2.0f * uiScale;

    return y - 16.0f * uiScale;
}

// Measures the text only when the scale or the character changes. The right edge is 12 + width +
// 10 scaled px from the time start, which is where text painted at offset 22 ends.
juce::Rectangle<float> EchoStageDisplay::laneLabelBounds (int laneIndex)
{
    const auto u = uiScale;
    // Packs both inputs of the width into one number: scale 1.25 with character 2 gives 201250.
    // Anything else that alters the label's text or font must enter the key too, or a stale width
    // stays in use.
    const auto key = juce::roundToInt (u * 1000.0f) + lanes[(size_t) laneIndex].character * 100000;

    if (labelWidthKey[laneIndex] != key)
    {
        labelWidth[laneIndex] = ostrel::family::art::textWidth (labelFont (u), laneLabelText (laneIndex));
        labelWidthKey[laneIndex] = key;
    }

    return {geometry().timeStartX() + 12.0f * u, laneLabelY (laneIndex) + 3.0f * u, labelWidth[laneIndex] + 10.0f * u,
            8.0f * u};
}

// Stretches the sprite over r. With railClip, whatever lies left of the rail's start is cut off;
// mirrored flips it left to right within the same rectangle.
void EchoStageDisplay::drawSprite (juce::Graphics& g, const juce::Image& sprite, const SpriteFill::Reach& reach,
                                   juce::Rectangle<int> opaque, juce::Rectangle<float> r, float opacity, bool railClip,
                                   bool mirrored) const
{
    // An opacity that rounds to no alpha at all draws nothing.
    if (!sprite.isValid() || r.isEmpty() || opacity * 255.0f < 0.5f || opaque.isEmpty() || g.getClipBounds().isEmpty())
        return;

    // The same 32 scaled px as railStartOffset in the hit test; change them together, or lines are
    // drawn where they cannot be hit.
    const auto railStart = plotArea.getX() + 32.0f * uiScale;

    if (railClip && r.getRight() <= railStart)
        return;

    const auto sx = r.getWidth() / (float) sprite.getWidth(), sy = r.getHeight() / (float) sprite.getHeight();
    // Mirroring uses a negative x scale, which puts the image left of zero, so it is shifted by
    // the right edge. A 100 px sprite in a rectangle from 40 to 60 maps column 0 to 60 and column
    // 100 to 40.
    const auto transform = mirrored ? juce::AffineTransform::scale (-sx, sy).translated (r.getRight(), r.getY())
                                    : juce::AffineTransform::scale (sx, sy).translated (r.getX(), r.getY());
    const auto straddles = railClip && r.getX() < railStart;
    // Rounded up so that no pixel column starting left of the rail's start is painted: 50.4
    // becomes 51.
    const auto edge = (int) std::ceil (railStart);

    // Only the rows where the sprite has pixels (and one more for the filter's reach): the rest
    // would blend nothing, and most of a lamp's square is empty. Rows only: the renderer steps
    // along each row from where its span starts, so cutting a row short would move its samples.
    const auto rows = opaque.expanded (1).toFloat().transformedBy (transform).getSmallestIntegerContainer();
    const auto alpha = juce::jlimit (0.0f, 1.0f, opacity);

    if (canvasPixels != nullptr)
    {
        // The canvas is at a whole scale on whole pixels: clip and transform in its pixels as the
        // renderer composes them.
        const auto s = (int) pixelScale;
        // Added after scaling, so it counts in canvas pixels: a point p lands at p * s + o.
        const auto o = canvasArea.getPosition();
        const auto device = s == 1 ? transform.translated (o)
                                   : transform.followedBy (juce::AffineTransform::scale (pixelScale).translated (o));
        // Rows are scaled by the same rule as the transform: rows 10 to 15 at scale 2 with an
        // offset of 6 become 26 to 36. The width stays that of the whole canvas.
        auto clip =
            canvasClip.getIntersection ({0, rows.getY() * s + o.y, canvasImage.getWidth(), rows.getHeight() * s});

        if (straddles)
            clip = clip.getIntersection ({edge * s + o.x, 0, canvasImage.getWidth(), canvasImage.getHeight()});

        // The alpha passes through juce::Colour to get its 8-bit rounding. A false result falls
        // through to the juce::Graphics path below, so the sprite is still drawn.
        if (SpriteFill::blend (*canvasPixels, sprite, reach, device, juce::Colour().withAlpha (alpha).getAlpha(), clip))
            return;
    }

    // Clip and opacity are changed below and must not leak into the next drawing call.
    g.saveState();

    if (straddles)
        g.reduceClipRegion (edge, 0, getWidth() - edge, getHeight());

    g.reduceClipRegion (0, rows.getY(), getWidth(), rows.getHeight());
    g.setOpacity (alpha);
    g.drawImageTransformed (sprite, transform);
    g.restoreState();
}

void EchoStageDisplay::paintLanes (juce::Graphics& g)
{
    // The deeper lane goes on top.
    const auto first = lanes[0].shownDepth > lanes[1].shownDepth ? 1 : 0;
    // At equal depth lane 0 is painted first and lane 1 ends up on top, matching the tie rule in
    // laneLabelY.
    paintLane (g, first);
    paintLane (g, 1 - first);
}

void EchoStageDisplay::paintLane (juce::Graphics& g, int laneIndex)
{
    auto& lane = lanes[(size_t) laneIndex];
    // Cleared before the early return, so the hit test skips a lane that has faded out.
    lane.laidOut = false;

    if (lane.shownOn < 0.01f)
    {
        lane.fullNodes = lane.dots = 0;
        return;
    }

    // Zero means there is no tail to grab; targetAt tests for that. The loop sets it once a full
    // repeat after the head is drawn.
    lane.tailRadius = 0.0f;
    lane.fullNodes = lane.dots = 0;

    const auto u = uiScale;
    const auto geo = geometry();
    const auto x0 = geo.timeStartX(), x1 = geo.timeEndX();
    const auto ppm = geo.pixelsPerMs();
    const auto floorY = juce::jmax (plotArea.getBottom() + 8.0f, 60.0f);
    const auto horizon = 0.2f * floorY;
    const auto laneY = geo.depthToY (lane.shownDepth);
    const auto size0 = geo.headRadiusAt (lane.shownDepth);
    // Falls from 1.06 at the front (depth -1) to 0.45 at the back (depth 1).
    const auto depthBright = 1.06f - (lane.shownDepth + 1.0f) * 0.61f * 0.5f;
    // A silent lane keeps 0.42 of its light. Without a hit flash the level term saturates at about
    // 0.42, and ducking, the lane's fade and the light level then scale the result.
    const auto drive = (juce::jlimit (0.0f, 1.0f, lane.shownLevel * 2.4f + lane.hitFlash) * 0.58f + 0.42f) * shownDuck *
                       lane.shownOn * lightLevel;
    const auto railStart = plotArea.getX() + 32.0f * u;
    const auto pick = laneIndex == selectedLane ? 0.5f : (laneIndex == hover.lane ? 0.38f : 0.25f);
    const auto railStrength = lightLevel * pick;
    const auto dragged = dragActive && press.lane == laneIndex;
    const auto railColour = StageArt::saturationScaled (lane.colour, 2.0f);
    const auto& sprites = lane.lampImages;

    { // The rail: faded in from its start and out towards the end of the axis.
        // Cut to a whole pixel so that the one-pixel line is not smeared over two rows.
        const auto railY = (float) (int) laneY;
        const auto a = railStrength * 0.4f;
        const auto leadIn = 14.0f * u;
        const auto piece = [&] (float from, float to, float alpha)
        {
            if (to > from)
            {
                g.setColour (railColour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
                g.fillRect (juce::Rectangle<float> (from, railY, to - from, 1.0f));
            }
        };

        // Eight flat slices approximate the ramp, each taking its alpha from the curve at its
        // middle.
        for (int j = 0; j < 8; ++j)
            piece (railStart + (float) j * leadIn / 8.0f, railStart + (float) (j + 1) * leadIn / 8.0f,
                   a * smoothstep (((float) j + 0.5f) / 8.0f));

        // The fade takes 16 % of the rail but at least 40 px: 80 px of a 500 px rail, 40 px of a
        // 200 px one. On a very short rail it starts within the lead-in and the solid middle is
        // left out.
        const auto fadeStart = x1 - juce::jmax (0.16f * (x1 - railStart), 40.0f);

        if (fadeStart > railStart + leadIn)
            piece (railStart + leadIn, fadeStart, a);

        for (int k = 0; k < 24; ++k)
            piece (fadeStart + (float) k * (x1 - fadeStart) / 24.0f,
                   fadeStart + (float) (k + 1) * (x1 - fadeStart) / 24.0f,
                   a * (1.0f - smoothstep (((float) k + 0.5f) / 24.0f)));
    }

    { // The lead-in streak to the head.
        // Worked out here because lane.headX still holds the previous paint's value; the loop
        // below stores the same clamped position.
        const auto headX = juce::jlimit (juce::jmin (x0, x1), juce::jmax (x0, x1), x0 + lane.shownTimeMs * ppm);

        if (sprites[tail].isValid() && headX > railStart + 6.0f)
            drawSprite (g, sprites[tail], lane.lampReach[tail], lane.lampOpaque[tail],
                        {railStart, laneY - 1.3f, headX - railStart, 2.6f}, railStrength, false);
    }

    // Quiet repeats drift up towards the horizon.
    const auto drift = juce::jmin (juce::jmax (laneY - (horizon + 6.0f), 0.0f),
                                   (0.26f - (lane.shownDepth + 1.0f) * 0.17f * 0.5f) * plotArea.getHeight());
    float gain = 1.0f;

    // Feedback 0.5 gives nine repeats if the axis has room: six lamps down to gain 0.031, then
    // three dots, since the tenth gain of 0.00195 is under lastGain. Negative feedback counts as
    // zero and leaves only the head.
    for (int l = 0; gain >= lastGain && l < maxNodes; ++l, gain *= juce::jmax (lane.shownFeedback, 0.0f))
    {
        const auto x = x0 + (float) (l + 1) * lane.shownTimeMs * ppm;
        // The head at gain 1 sits on the rail. With a drift of 40 px, a repeat at gain 0.25 rises
        // 30 px, and gains above 1 sink below the rail.
        const auto target = laneY - (1.0f - gain) * drift;
        // The two limits can cross on a tiny stage: a plot bottom at 10 gives 16 for the horizon
        // and 6 for the bottom. The horizon limit then wins.
        const auto y = horizon + 4.0f > target ? horizon + 4.0f : juce::jmin (plotArea.getBottom() - 4.0f, target);
        // Gain 1 gives the full size and 0.25 gives 0.775 of it; the cap at 1.6 stops growth at
        // about 1.12. lampSizeFor assumes this same formula and cap.
        const auto size = (std::sqrt (juce::jmin (gain, 1.6f)) * 0.45f + 0.55f) * size0;

        if (l == 0)
        {
            // Stored before the check against the axis end, so a head whose time lies beyond the
            // axis can still be grabbed at the edge, although no lamp is drawn there.
            lane.headX = juce::jlimit (juce::jmin (x0, x1), juce::jmax (x0, x1), x);
            lane.headY = y;
            lane.headRadius = size;
            lane.laidOut = true;
        }

        if (x > x1)
            break;

        // Dots leave the tail geometry alone, so the tail handle stays on the last full lamp. The
        // continue still runs the loop's gain step.
        if (gain < faintGain)
        {
            g.setColour (railColour.withAlpha (juce::jmin (drive * depthBright * 2.0f, 1.0f) * 0.02f));
            g.fillEllipse (juce::Rectangle<float> (0.6f * size, 0.6f * size).withCentre ({x, y}));
            ++lane.dots;
            continue;
        }

        const auto nb = juce::jlimit (0.0f, 1.0f, (gain * 0.75f + 0.3f) * depthBright * drive);
        const auto grab = l == 0 ? lane.grabGlow : 0.0f;
        ++lane.fullNodes;

        // Overwritten by each full repeat, so the last one on the axis becomes the feedback
        // handle.
        if (l >= 1)
        {
            lane.tailX = x;
            lane.tailY = y;
            lane.tailRadius = size;
        }

        if (l == 0)
        {
            // Grabbing the head tightens its pool of light by up to 15 %.
            const auto k = 1.0f - grab * 0.15f;
            drawSprite (
                g, sprites[pool], lane.lampReach[pool], lane.lampOpaque[pool],
                juce::Rectangle<float> (2.7f * size * k, juce::jmax (0.64f * size * k, 5.0f)).withCentre ({x, laneY}),
                juce::jmin (nb * 0.52f, 1.0f), true);
            drawSprite (g, sprites[wire], lane.lampReach[wire], lane.lampOpaque[wire],
                        {x - 2.2f * size, laneY - 1.6f, 4.4f * size, 3.2f},
                        juce::jmin ((grab * 0.2f + 0.5f) * nb, 1.0f), true);
        }

        // Louder repeats trail longer streaks: at feedback 0.5 the head's is 6.2 node sizes long.
        const auto streak = (juce::jmin (lane.shownFeedback, 1.2f) * 1.6f + gain * 2.4f + 3.0f) * size;
        const auto streakH = 0.68f * size;

        // A reversed lane trails to the right of the node, with the sprite flipped to match.
        if (lane.reversed)
            drawSprite (g, sprites[tail], lane.lampReach[tail], lane.lampOpaque[tail],
                        {x, y - streakH / 2.0f, streak, streakH}, nb * 0.4f, true, true);
        else
            drawSprite (g, sprites[tail], lane.lampReach[tail], lane.lampOpaque[tail],
                        {x - streak, y - streakH / 2.0f, streak, streakH}, nb * 0.4f, true);

        drawSprite (g, sprites[flare], lane.lampReach[flare], lane.lampOpaque[flare],
                    juce::Rectangle<float> ((grab * 1.5f + 4.4f) * size, 1.18f * size).withCentre ({x, y}),
                    juce::jmin ((grab * 0.16f + juce::jmin (lane.hitFlash * 0.85f + 0.45f, 1.0f) * 0.22f) * nb, 1.0f),
                    true);

        // Even an unlit lamp keeps 30 % of this, so its glass stays visible as the core goes dark.
        // The ink disc comes first to dim the streaks behind the glass.
        const auto w = juce::jlimit (0.0f, 1.0f, (nb * 0.7f + 0.3f) * depthBright * lane.shownOn * lightLevel);
        g.setColour (juce::Colour (StagePalette::ink).withAlpha (w));
        g.fillEllipse (juce::Rectangle<float> (1.32f * size, 1.32f * size).withCentre ({x, y}));

        const auto lamp = juce::Rectangle<float> (lampSide * size, lampSide * size).withCentre ({x, y});
        drawSprite (g, sprites[lens], lane.lampReach[lens], lane.lampOpaque[lens], lamp, w, false);
        drawSprite (g, sprites[core], lane.lampReach[core], lane.lampOpaque[core], lamp,
                    juce::jmin ((grab * 0.3f + 1.0f) * nb, 1.0f), false);
        drawSprite (g, sprites[top], lane.lampReach[top], lane.lampOpaque[top], lamp, w, false);

        if (shownFreeze > 0.3f)
        {
            g.setColour (
                juce::Colour (StagePalette::textBright).withAlpha (juce::jlimit (0.0f, 1.0f, nb * 0.5f * shownFreeze)));
            g.drawEllipse (juce::Rectangle<float> (1.24f * size, 1.24f * size).withCentre ({x, y}), 1.1f);
        }
    }

    if (lane.laidOut)
    {
        const auto hx = lane.headX, hy = lane.headY, hs = lane.headRadius;

        if (lane.hoverGlow > 0.01f)
            drawSprite (g, sprites[ring], lane.lampReach[ring], lane.lampOpaque[ring],
                        juce::Rectangle<float> (lampSide * hs, lampSide * hs).withCentre ({hx, hy}),
                        juce::jmin ((lane.grabGlow * 0.2f + 0.8f) * lane.hoverGlow * juce::jmax (drive, 0.4f), 1.0f),
                        false);

        // Any active drag on this lane shows the cross at the head, including one that began on
        // the line or the tail.
        if ((hover.lane == laneIndex && hover.target == Hit::head) || dragged)
        {
            g.setColour (lane.colour.withAlpha (dragged ? 1.0f : 0.8f));
            const auto r = 0.92f * hs, inner = r + 3.0f, outer = dragged ? r + 12.0f : r + 8.5f;
            const auto t = dragged ? 1.4f : 1.3f;
            g.drawLine (hx - outer, hy, hx - inner, hy, t);
            g.drawLine (hx + inner, hy, hx + outer, hy, t);
            g.drawLine (hx, hy - outer, hx, hy - inner, t);
            g.drawLine (hx, hy + inner, hx, hy + outer, t);
        }
    }

    if (lane.tailRadius > 0.0f && hover.lane == laneIndex && hover.target == Hit::tail)
    {
        // The 13 px minimum equals smallestReach in the hit test, so the ring around a small tail
        // is no smaller than its grab area.
        const auto r = juce::jmax (1.25f * lane.tailRadius, 13.0f);
        g.setColour (lane.colour.withAlpha ((juce::uint8) 0xb2));
        g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre ({lane.tailX, lane.tailY}), 1.4f);
        g.setColour (lane.colour.withAlpha ((juce::uint8) 0x8c));
        g.drawLine (lane.tailX + r + 3.0f, lane.tailY, lane.tailX + r + 9.0f, lane.tailY, 1.3f);
    }

    paintLaneLabel (g, laneIndex);
}

void EchoStageDisplay::paintLaneLabel (juce::Graphics& g, int laneIndex)
{
    const auto& lane = lanes[(size_t) laneIndex];
    const auto u = uiScale;
    const auto x0 = geometry().timeStartX();
    const auto labelY = laneLabelY (laneIndex);
    const auto selected = laneIndex == selectedLane;

    g.setFont (labelFont (u));
    g.setColour (selected ? lane.colour.withAlpha ((juce::uint8) 0xf2)
                          : juce::Colour (hover.lane == laneIndex ? 0xffb4bbc6 : 0xd9b4bbc6));
    g.drawText (laneLabelText (laneIndex), juce::Rectangle<float> (x0 + 22.0f * u, labelY, 160.0f * u, 14.0f * u),
                juce::Justification::left, true);

    if (selected)
    {
        g.setColour (lane.colour);
        g.fillEllipse (x0 + 12.0f * u, labelY + 4.5f * u, 5.0f * u, 5.0f * u);
    }

    // The small margin keeps feedback of exactly 100 % from showing the tag through rounding.
    if (lane.shownFeedback > 1.001f)
    {
        // The tag goes on the label's far side from the rail: with the rail at 200 and scale 1, a
        // label at 184 puts it at 170, and one at 202 puts it at 216.
        const auto below = labelY > depthToY (lane.shownDepth);
        g.setFont (tvn::face::faceFont (11.0f * u, 0.2f));
        g.setColour (lane.colour.withAlpha (juce::jlimit (0.0f, 1.0f, lane.hitFlash * 0.35f + 0.55f)));
        g.drawText (
            "SELF-OSC",
            juce::Rectangle<float> (x0 + 22.0f * u, labelY + (below ? 14.0f : -14.0f) * u, 110.0f * u, 14.0f * u),
            juce::Justification::left, true);
    }
}
