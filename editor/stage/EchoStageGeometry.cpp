#include "editor/stage/EchoStageDisplay.h"

#include <cmath>

// Coordinates of the stage: a plot area inside a fixed margin, a time axis that starts after the
// meter strip, and a depth axis bent by a power curve so that the back rows sit closer together.

namespace
{
constexpr float plotLeft = 18.0f, plotTop = 10.0f;
/** Time 0 sits after the meter strip (30) and a gap (8), both scaled. */
constexpr float timeStartOffset = 38.0f;
constexpr float timeEndInset = 8.0f;
/** The front row sits 13 % above the plot's bottom, the back row 19 % below its top. */
constexpr float frontFraction = 0.13f, backFraction = 0.19f;
constexpr float depthCurve = 0.85f, inverseDepthCurve = 1.1764705f;
constexpr float frontScale = 1.18f;
/** 1.18 - 0.52 in single precision. */
constexpr float scaleRange = 0.66f;
constexpr float headBaseRadius = 34.0f;
/** The rails start 32 px (scaled) into the plot: lines are hittable from there. */
constexpr float railStartOffset = 32.0f;

float clampDepth (float d) noexcept
{
    return juce::jlimit (-1.0f, 1.0f, d);
}
} // namespace

juce::Rectangle<float> EchoStageDisplay::Geometry::plotAreaFor (int width, int height, int bottomInset) noexcept
{
    const auto w = (float) juce::jmax (width - 36, 0);
    const auto h = (float) juce::jmax (juce::jmax (height - 20, 0) - bottomInset, 0);
    return {plotLeft, plotTop, w, h};
}

float EchoStageDisplay::Geometry::timeStartX() const noexcept
{
    return plotArea.getX() + timeStartOffset * uiScale;
}

float EchoStageDisplay::Geometry::timeEndX() const noexcept
{
    return plotArea.getRight() - timeEndInset;
}

float EchoStageDisplay::Geometry::pixelsPerMs() const noexcept
{
    return (timeEndX() - timeStartX()) / juce::jmax (spanMs, 1.0f);
}

float EchoStageDisplay::Geometry::timeToX (float timeMs) const noexcept
{
    const auto x0 = timeStartX(), x1 = timeEndX();
    return juce::jlimit (juce::jmin (x0, x1), juce::jmax (x0, x1), x0 + pixelsPerMs() * timeMs);
}

float EchoStageDisplay::Geometry::depthToY (float depth) const noexcept
{
    const auto bottom = plotArea.getBottom() - frontFraction * plotArea.getHeight();
    const auto top = plotArea.getY() + backFraction * plotArea.getHeight();
    return bottom + (top - bottom) * std::pow ((clampDepth (depth) + 1.0f) * 0.5f, depthCurve);
}

float EchoStageDisplay::Geometry::yToDepth (float y) const noexcept
{
    const auto bottom = plotArea.getBottom() - frontFraction * plotArea.getHeight();
    const auto top = plotArea.getY() + backFraction * plotArea.getHeight();
    const auto span = top - bottom;

    if (std::abs (span) < 1.0f)
        return 0.0f;

    const auto t = juce::jlimit (0.0f, 1.0f, (y - bottom) / span);
    return 2.0f * std::pow (t, inverseDepthCurve) - 1.0f;
}

float EchoStageDisplay::Geometry::depthScale (float depth) noexcept
{
    return frontScale - (clampDepth (depth) + 1.0f) * scaleRange * 0.5f;
}

float EchoStageDisplay::Geometry::headRadiusAt (float depth) const noexcept
{
    // Taller stages get larger nodes, but less than in proportion.
    return depthScale (depth) * headBaseRadius * (height * 0.4f / 560.0f + 0.8f);
}

int EchoStageDisplay::Geometry::lampSizeFor (float pixelScale) const noexcept
{
    // The lamp square is 3.45 node radii across; the largest node is a full-strength head at the
    // front, grown by the self-oscillation cap (sqrt 1.6).
    const auto largest = headRadiusAt (-1.0f) * (0.45f * std::sqrt (1.6f) + 0.55f) * 3.45f;
    const auto px = 32.0f * std::ceil (largest * juce::jmax (pixelScale, 1.0f) / 32.0f);
    return juce::jmax (192, (int) px);
}

EchoStageDisplay::Hit EchoStageDisplay::Geometry::targetAt (const std::array<Lane, 2>& lanes,
                                                            juce::Point<float> p) const noexcept
{
    // Lines rank 1000 px behind any node, so a node of the other lane wins over a line.
    constexpr float lineRank = 1000.0f;
    constexpr float reach = 7.0f, smallestReach = 13.0f;
    constexpr float smallestLineReach = 22.0f;

    Hit best;
    float bestDistance = 1.0e9f;

    const auto offer = [&] (int lane, int target, float distance)
    {
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = {lane, target};
        }
    };

    for (int i = 0; i < 2; ++i)
    {
        const auto& lane = lanes[(size_t) i];

        if (lane.shownOn < 0.5f || !lane.laidOut)
            continue;

        const auto headDistance = p.getDistanceFrom ({lane.headX, lane.headY});

        if (headDistance < juce::jmax (lane.headRadius + reach, smallestReach))
        {
            offer (i, Hit::head, headDistance);
            continue;
        }

        if (lane.tailRadius > 0.0f)
        {
            const auto tailDistance = p.getDistanceFrom ({lane.tailX, lane.tailY});

            if (tailDistance < juce::jmax (lane.tailRadius + reach, smallestReach))
            {
                offer (i, Hit::tail, tailDistance);
                continue;
            }
        }

        const auto dy = std::abs (p.y - depthToY (lane.shownDepth));

        if (p.x >= plotArea.getX() + railStartOffset * uiScale && p.x <= plotArea.getRight() - timeEndInset &&
            dy < juce::jmax (0.7f * lane.headRadius, smallestLineReach))
            offer (i, Hit::line, dy + lineRank);
    }

    return best;
}

EchoStageDisplay::Geometry EchoStageDisplay::geometry() const noexcept
{
    return {plotArea, uiScale, spanMs, (float) getHeight()};
}

juce::Point<float> EchoStageDisplay::devicePoint (juce::Point<float> p, float scale) const
{
    auto* top = getTopLevelComponent();
    const auto p0 = top->getLocalPoint (this, juce::Point<float>());
    const auto p1 = top->getLocalPoint (this, juce::Point<float> (1024.0f, 0.0f));
    const auto k = p0.getDistanceFrom (p1) / 1024.0f;

    if (k <= 0.0f)
        return {};

    return top->getLocalPoint (this, p) * (scale / k);
}
