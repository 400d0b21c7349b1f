#include "editor/stage/EchoStageDisplay.h"

#include <cmath>

// A plain drawing of the stage: flat backdrop, lane rails and the node trains as discs, and the
// value readout as a box of text. The node geometry it lays out (head and last repeat) is the one
// the hit test and the readout use.

namespace
{
constexpr juce::uint32 ink = 0xff0b0d11, gridLine = 0xff232a36, textDim = 0xff79818c, cardFill = 0xff14161c;
/** A repeat quieter than this ends the train; quieter than faintGain it is only a dot. */
constexpr float lastGain = 0.0025f, faintGain = 0.02f;
constexpr int maxNodes = 30;
} // namespace

void EchoStageDisplay::paint (juce::Graphics& g)
{
    pixelScale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);

    if (artDirty)
        prepareArt();

    setLampSize (lampSizeFor (pixelScale));

    g.fillAll (juce::Colour (ink));

    const auto strip = plotArea.getX() + 30.0f * uiScale;
    g.setColour (juce::Colour (gridLine));
    g.fillRect (juce::Rectangle<float> (strip, 0.0f, 1.0f, (float) getHeight()));

    paintLanes (g);

    if (readoutAlpha >= 0.02f && readoutRows > 0)
        paintReadout (g);
}

void EchoStageDisplay::paintLanes (juce::Graphics& g)
{
    // The deeper lane goes on top.
    const auto first = lanes[0].shownDepth > lanes[1].shownDepth ? 1 : 0;
    paintLane (g, first);
    paintLane (g, 1 - first);
}

void EchoStageDisplay::paintLane (juce::Graphics& g, int laneIndex)
{
    auto& lane = lanes[(size_t) laneIndex];

    if (lane.shownOn < 0.01f)
    {
        lane.laidOut = false;
        return;
    }

    lane.laidOut = false;
    lane.tailRadius = 0.0f;

    const auto geo = geometry();
    const auto x0 = geo.timeStartX(), x1 = geo.timeEndX();
    const auto ppm = geo.pixelsPerMs();
    const auto floorY = juce::jmax (plotArea.getBottom() + 8.0f, 60.0f);
    const auto horizon = 0.2f * floorY;
    const auto laneY = geo.depthToY (lane.shownDepth);
    const auto size0 = geo.headRadiusAt (lane.shownDepth);
    const auto depthBright = 1.06f - (lane.shownDepth + 1.0f) * 0.61f * 0.5f;
    const auto drive = (juce::jlimit (0.0f, 1.0f, lane.shownLevel * 2.4f + lane.hitFlash) * 0.58f + 0.42f) * shownDuck *
                       lane.shownOn * lightLevel;
    const auto railStart = plotArea.getX() + 32.0f * uiScale;
    const auto pick = laneIndex == selectedLane ? 0.5f : (laneIndex == hover.lane ? 0.38f : 0.25f);

    g.setColour (lane.colour.withMultipliedAlpha (lightLevel * pick * 0.4f));
    g.fillRect (juce::Rectangle<float> (railStart, std::trunc (laneY), x1 - railStart, 1.0f));

    // Quiet repeats drift up towards the horizon.
    const auto drift = juce::jmin (juce::jmax (laneY - (horizon + 6.0f), 0.0f),
                                   (0.26f - (lane.shownDepth + 1.0f) * 0.17f * 0.5f) * plotArea.getHeight());
    float gain = 1.0f;

    for (int l = 0; gain >= lastGain && l < maxNodes; ++l, gain *= juce::jmax (lane.shownFeedback, 0.0f))
    {
        const auto x = x0 + (float) (l + 1) * lane.shownTimeMs * ppm;
        const auto target = laneY - (1.0f - gain) * drift;
        const auto y = horizon + 4.0f > target ? horizon + 4.0f : juce::jmin (plotArea.getBottom() - 4.0f, target);
        const auto size = (std::sqrt (juce::jmin (gain, 1.6f)) * 0.45f + 0.55f) * size0;

        if (l == 0)
        {
            lane.headX = juce::jlimit (juce::jmin (x0, x1), juce::jmax (x0, x1), x);
            lane.headY = y;
            lane.headRadius = size;
            lane.laidOut = true;
        }

        if (x > x1)
            break;

        if (gain < faintGain)
        {
            const auto a = juce::jmin (drive * depthBright * 2.0f, 1.0f) * 0.02f;
            g.setColour (lane.colour.withAlpha (a));
            g.fillEllipse (juce::Rectangle<float> (0.6f * size, 0.6f * size).withCentre ({x, y}));
            continue;
        }

        const auto nb = juce::jlimit (0.0f, 1.0f, (gain * 0.75f + 0.3f) * depthBright * drive);

        if (l >= 1)
        {
            lane.tailX = x;
            lane.tailY = y;
            lane.tailRadius = size;
        }

        g.setColour (lane.colour.withAlpha (nb));
        g.fillEllipse (juce::Rectangle<float> (1.32f * size, 1.32f * size).withCentre ({x, y}));
    }

    if (lane.laidOut && lane.hoverGlow > 0.01f)
    {
        g.setColour (lane.colour.withAlpha (juce::jmin (lane.hoverGlow, 1.0f)));
        g.drawEllipse (juce::Rectangle<float> (2.0f * lane.headRadius, 2.0f * lane.headRadius)
                           .withCentre ({lane.headX, lane.headY}),
                       1.4f);
    }
}

void EchoStageDisplay::paintReadout (juce::Graphics& g)
{
    const auto w = readoutNameWidth + 22.0f + 12.0f + readoutValueWidth;
    const auto h = (float) readoutRows * 17.0f + 16.0f;
    auto x = readoutAnchor.x + 22.0f;

    if (x + w > plotArea.getRight() - 4.0f)
        x = readoutAnchor.x - w - 22.0f;

    auto y = readoutAnchor.y - h - 16.0f;

    if (y < plotArea.getY() + 2.0f)
        y = readoutAnchor.y + 20.0f;

    x = juce::jlimit (plotArea.getX() + 2.0f, juce::jmax (plotArea.getRight() - w - 2.0f, plotArea.getX() + 2.0f), x);
    y = juce::jlimit (plotArea.getY() + 2.0f, juce::jmax (plotArea.getBottom() - h - 2.0f, plotArea.getY() + 2.0f), y);

    const auto tintLane = press.lane >= 0 ? press.lane : juce::jlimit (0, 1, hover.lane);
    const auto tint = lanes[(size_t) tintLane].colour;
    const juce::Rectangle<float> box (x, y, w, h);

    g.setColour (juce::Colour (cardFill).withAlpha (0.94f * readoutAlpha));
    g.fillRoundedRectangle (box, 7.0f);
    g.setColour (tint.withAlpha (0.35f * readoutAlpha));
    g.drawRoundedRectangle (box, 7.0f, 1.0f);

    for (int row = 0; row < readoutRows; ++row)
    {
        const auto rowY = y + 8.0f + 17.0f * (float) row;
        g.setFont (readoutNameFont());
        g.setColour (juce::Colour (textDim).withMultipliedAlpha (readoutAlpha));
        g.drawText (readoutNames[row], juce::Rectangle<float> (x + 11.0f, rowY, readoutNameWidth, 17.0f),
                    juce::Justification::centredLeft, true);
        g.setFont (readoutValueFont());
        g.setColour (tint.withMultipliedAlpha (readoutAlpha));
        g.drawText (readoutValues[row],
                    juce::Rectangle<float> (x + 23.0f + readoutNameWidth, rowY, readoutValueWidth + 12.0f, 17.0f),
                    juce::Justification::centredLeft, true);
    }
}
