// Where a tooltip card goes: a small search over positions around the anchor,
// each charged for what it covers and how far it strays.

#include "toolkit/ui/TooltipCardLookAndFeel.h"

#include <cmath>

namespace tovik2::ui
{
namespace
{
using Rect = juce::Rectangle<float>;

/** The gap between a card and what it sits next to. */
constexpr float gap = 8.0f;
/** Inset of a panel's corners. */
constexpr float regionInset = 8.0f;

/** Extra costs that order the candidates: off-centre alignment, the
    unpreferred vertical side, the sides, a push past an avoid, a corner. */
constexpr float alignCost = 0.01f;
constexpr float sideCost = 0.03f;
constexpr float rightCost = 0.05f;
constexpr float leftCost = 0.06f;
constexpr float pushCost = 0.02f;
constexpr float cornerCost = 0.04f;

/** Only avoids at least this heavy push a candidate away. */
constexpr float pushWeight = 1.5f;
/** Each pixel of distance beyond the gap costs this much. */
constexpr float distanceScale = 500.0f;
/** A later candidate must beat the best by more than this. */
constexpr float tieMargin = 0.0001f;

enum class Side
{
    above,
    below,
    right,
    left,
    corner
};

struct Option
{
    Rect bounds;
    float cost;
    Side side;
};

// Strict comparisons: rectangles that merely share an edge do not overlap.
bool overlaps (const Rect& a, const Rect& b)
{
    const float w = juce::jmin (a.getRight(), b.getRight()) - juce::jmax (a.getX(), b.getX());
    const float h = juce::jmin (a.getBottom(), b.getBottom()) - juce::jmax (a.getY(), b.getY());
    return w > 0.0f && h > 0.0f;
}

float overlapArea (const Rect& a, const Rect& b)
{
    const float w = juce::jmin (a.getRight(), b.getRight()) - juce::jmax (a.getX(), b.getX());
    const float h = juce::jmin (a.getBottom(), b.getBottom()) - juce::jmax (a.getY(), b.getY());

    // Without this test, two negative extents would multiply to a positive area: -2 by -3 would
    // count as 6.
    if (w < 0.0f || h < 0.0f)
        return 0.0f;

    return w * h;
}
} // namespace

// Builds up to 12 basic positions, up to 12 pushed twins and 4 corners, then keeps the cheapest
// that fits and leaves the anchor uncovered. When given, `considered` is appended to, not cleared,
// and also receives the rejected candidates.
juce::Rectangle<int> TooltipCardLookAndFeel::placeCard (const Placement& p, std::vector<Candidate>* considered)
{
    const auto W = static_cast<float> (p.cardW);
    const auto H = static_cast<float> (p.cardH);
    const auto& A = p.anchor;
    const auto areaW = static_cast<float> (p.area.getWidth());
    const auto areaH = static_cast<float> (p.area.getHeight());

    // The margin shrinks in a small area so that half of each dimension remains: 16 in an area 40
    // wide and 200 high becomes 10, leaving 20 across.
    const float e = juce::jmin (p.margin, areaW / 4.0f, areaH / 4.0f);
    const float left = static_cast<float> (p.area.getX()) + e;
    const float top = static_cast<float> (p.area.getY()) + e;
    const float right = left + juce::jmax (0.0f, areaW - 2.0f * e);
    const float bottom = top + juce::jmax (0.0f, areaH - 2.0f * e);
    // A card larger than the room gets its maximum equal to its minimum, which keeps the jlimit
    // range valid and pins the card to the left or top edge.
    const float maxX = juce::jmax (left, right - W);
    const float maxY = juce::jmax (top, bottom - H);

    const auto clampX = [&] (float x) { return juce::jlimit (left, maxX, x); };
    const auto clampY = [&] (float y) { return juce::jlimit (top, maxY, y); };

    std::vector<Option> options;
    options.reserve (28);

    const float us[] = {A.getCentreX() - W / 2.0f, A.getX(), A.getRight() - W};
    for (float u : us)
    {
        // The comparison is exact because u is a copy of an array element. When anchor and card
        // are equally wide, the alignments can coincide and then cost the same.
        const float a = (u == us[0]) ? 0.0f : alignCost;
        const float x = clampX (u);
        // Only x is clamped. A card that does not fit above must fail the later inside test, not
        // slide down over the anchor.
        options.push_back ({{x, A.getY() - gap - H, W, H}, a + (p.preferBelow ? sideCost : 0.0f), Side::above});
        options.push_back ({{x, A.getBottom() + gap, W, H}, a + (p.preferBelow ? 0.0f : sideCost), Side::below});
    }

    const float vs[] = {A.getCentreY() - H / 2.0f, A.getY(), A.getBottom() - H};
    for (float v : vs)
    {
        const float a = (v == vs[0]) ? 0.0f : alignCost;
        const float y = clampY (v);
        options.push_back ({{A.getRight() + gap, y, W, H}, a + rightCost, Side::right});
        options.push_back ({{A.getX() - gap - W, y, W, H}, a + leftCost, Side::left});
    }

    // A candidate that lands on a heavy avoid gets a twin moved just past it.
    const size_t basic = options.size();
    // Stopping at the original count keeps twins from getting twins of their own.
    for (size_t i = 0; i < basic; ++i)
    {
        const auto option = options[i];
        std::optional<Rect> blocked;

        // All heavy avoids under the candidate merge into one rectangle, so a single move clears
        // them together. The twin may still land on another avoid, which the score then charges
        // for.
        for (const auto& avoid : p.avoids)
            if (avoid.weight >= pushWeight && overlaps (option.bounds, avoid.area))
                blocked = blocked ? blocked->getUnion (avoid.area) : avoid.area;

        if (!blocked)
            continue;

        auto moved = option.bounds;
        // Each move leads further from the anchor. A card 30 high that is blocked by an avoid
        // starting at y 50 moves up to 50 - 8 - 30 = 12.
        switch (option.side)
        {
            case Side::above:
                moved.setY (blocked->getY() - gap - H);
                break;
            case Side::below:
                moved.setY (blocked->getBottom() + gap);
                break;
            case Side::right:
                moved.setX (blocked->getRight() + gap);
                break;
            case Side::left:
                moved.setX (blocked->getX() - gap - W);
                break;
            case Side::corner:
                break;
        }

        options.push_back ({moved, option.cost + pushCost, option.side});
    }

    if (p.region)
    {
        const auto& R = *p.region;
        const float x0 = R.getX() + regionInset;
        const float y0 = R.getY() + regionInset;
        // For a region at x 0, 200 wide, and a card 60 wide, x0 is 8 and x1 is 8 + 184 - 60 = 132,
        // so the card ends 8 short of the region's right edge.
        const float x1 = x0 + juce::jmax (0.0f, R.getWidth() - 2.0f * regionInset) - W;
        const float y1 = y0 + juce::jmax (0.0f, R.getHeight() - 2.0f * regionInset) - H;

        for (auto corner : {juce::Point<float> (x0, y0), {x1, y0}, {x0, y1}, {x1, y1}})
            options.push_back ({{clampX (corner.x), clampY (corner.y), W, H}, cornerCost, Side::corner});
    }

    const float cardArea = juce::jmax (1.0f, W * H);
    std::optional<Rect> best;
    float bestScore = 0.0f;

    for (const auto& option : options)
    {
        const auto& r = option.bounds;
        Candidate candidate{r, option.cost, false, 0.0f};

        const bool inside = r.getX() >= left && r.getY() >= top && r.getRight() <= right && r.getBottom() <= bottom;

        // Corner candidates are placed without regard to the anchor, so they in particular need
        // the overlap test.
        if (inside && !overlaps (r, A))
        {
            float score = option.cost;

            for (const auto& avoid : p.avoids)
            {
                const float avoidArea = avoid.area.getWidth() * avoid.area.getHeight();
                // Dividing by the smaller area makes a full cover cost about the avoid's weight,
                // whatever its size. Covering half of a 200-pixel avoid of weight 1.5 with a
                // larger card adds 100 * 1.5 / 200 = 0.75. The floor of 1 prevents division by
                // zero.
                score +=
                    overlapArea (r, avoid.area) * avoid.weight / juce::jmax (1.0f, juce::jmin (avoidArea, cardArea));
            }

            const float gapX = juce::jmax (0.0f, r.getX() - A.getRight(), A.getX() - r.getRight());
            const float gapY = juce::jmax (0.0f, r.getY() - A.getBottom(), A.getY() - r.getBottom());
            // A card at the normal gap pays nothing here; one 58 away pays 50 / 500 = 0.1.
            score += juce::jmax (0.0f, std::hypot (gapX, gapY) - gap) / distanceScale;

            candidate.qualifies = true;
            candidate.score = score;

            // Near ties keep the earlier candidate, so the order in which options were added is
            // part of the result.
            if (!best || score < bestScore - tieMargin)
            {
                best = r;
                bestScore = score;
            }
        }

        if (considered != nullptr)
            considered->push_back (candidate);
    }

    // Nothing qualified: take the side with more room, below on a tie, and clamp both axes. This
    // card may cover the anchor, and it is not reported in `considered`.
    if (!best)
    {
        const bool below = (bottom - A.getBottom()) >= (A.getY() - top);
        const float y = below ? A.getBottom() + gap : A.getY() - gap - H;
        best = Rect (clampX (A.getCentreX() - W / 2.0f), clampY (y), W, H);
    }

    // Rounds outward, so a fractional position can widen the result by a pixel: x 10.5 with width
    // 60 becomes 10 to 71.
    return best->getSmallestIntegerContainer();
}
} // namespace tovik2::ui
