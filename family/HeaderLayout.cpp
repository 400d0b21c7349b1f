// The header's geometry: where the brand block, the preset section, the key groups, Undo, Redo and
// Options go, in design units, and the caps' bounds from it.

#include "family/Header.h"

#include "family/art/ArtDrawing.h"
#include "family/art/Store.h"

#include <algorithm>
#include <set>

namespace ostrel::family
{

namespace
{
// In all three modes the groups run right to left with the highest number rightmost. Spread leaves
// a plain gap between groups, separated puts a divider line in the gap, and packed sets keys by
// their label widths and lets the caps of neighbouring keys touch.
constexpr int spreadPlacement = 0, separatedPlacement = 1, packedPlacement = 2;
/** Bisection steps of the spacer squeeze: far below a pixel for any width. */
constexpr int squeezeSteps = 40;

float rounded (float v)
{
    return (float) juce::roundToInt (v);
}

// Centres the span on x, so width 40 at x 100 gives 80 to 120. A negative width collapses to an
// empty span instead of leaving right below left.
void setSpan (Header::KeyLayout& key, float x, float width)
{
    key.left = x - width / 2.0f;
    key.right = std::max (x + width / 2.0f, key.left);
}

// Going through a set gives each group once, in ascending order, whatever order the keys were
// listed in. pass() relies on that when it walks the groups backwards.
std::vector<int> groupsOf (const std::vector<Header::KeyLayout>& keys)
{
    std::set<int> groups;
    for (const auto& key : keys)
        groups.insert (key.group);
    return {groups.begin(), groups.end()};
}
} // namespace

// Works out what does not depend on hiding arrows or squeezing spacers. layout() hands a copy of
// this result to each trial pass(), so no trial sees changes made by another.
Header::Layout Header::baseLayout() const
{
    const auto& m = spec.metrics;
    Layout l;
    l.height = m.height;
    l.keysRight = m.keysRight;
    l.optionsCentre = {m.optionsCentreX, m.optionsCentreY};
    l.optionsBox = {m.optionsX, m.optionsY, m.optionsWidth, m.optionsHeight};
    l.nameOffset = m.nameOffset;
    l.fits = true;

    // Art with a header overrides the height from the metrics. If it also has pits, they decide
    // the row's height and where Options goes.
    if (const auto* set = art::Store::getInstance().findSet (spec.artSet); set != nullptr && set->hasHeader)
    {
        l.height = set->headerHeight;
        if (set->headerPits.empty())
        {
            // Chosen so that rowTop + rowCentreY falls at half the header's height.
            l.rowTop = l.height * 0.5f - m.rowCentreY;
        }
        else
        {
            // Pits are in frame pixels across and design units down.
            const float o = set->frame[0] < 1 ? 1.0f : m.designWidth / (float) set->frame[0];
            // The factor o turns frame pixels into design units and falls back to 1 for a frame
            // without a usable width. It applies to x only, which is why sumY adds pit.y unscaled.
            float minX = o * set->headerPits.front().x, maxX = minX, sumY = 0.0f;
            for (const auto& pit : set->headerPits)
            {
                minX = std::min (minX, o * pit.x);
                maxX = std::max (maxX, o * pit.x);
                sumY += pit.y;
            }
            const float meanY = sumY / (float) set->headerPits.size();
            // The Options cap reaches this far beyond the outer pits, and half its height each way.
            constexpr float boxMargin = 14.0f, boxHalfHeight = 16.0f;
            l.rowTop = meanY - m.rowCentreY;
            l.optionsCentre = {(minX + maxX) / 2.0f, meanY};
            // With outer pits at 900 and 920 design units the box starts at 886 and is 48 wide, so
            // it ends at 934, 14 beyond the last pit.
            l.optionsBox = {minX - boxMargin, meanY - boxHalfHeight, maxX - minX + 2.0f * boxMargin,
                            2.0f * boxHalfHeight};
            l.keysRight = minX - boxMargin;
        }
    }

    if (!spec.showOptions)
    {
        constexpr float rightMargin = 4.0f;
        l.keysRight = l.optionsBox.getRight() - rightMargin;
    }

    // Measured at scale 1, so label widths come out in design units like everything else in the
    // layout.
    const auto font = keyFont (1.0f);
    for (const auto& key : spec.keys)
    {
        KeyLayout k;
        k.label = key.label;
        k.group = key.group;
        k.centre = key.x;
        // A spacer takes its own width as label width, because packed placement advances by
        // labelWidth and would otherwise leave no room for it.
        k.labelWidth = key.spacer ? key.width : art::textWidth (font, key.label);
        setSpan (k, key.x, key.width);
        // The entries stay in the order of spec.keys. pass(), placeCaps() and paintKeys() use the
        // same index for both lists.
        l.keys.push_back (k);
    }

    // The pair is laid out from zero, and pass() later moves it into place. With pad 8, gap 4 and
    // labels 30 and 28 wide, Undo spans 0 to 46 and Redo 50 to 94, centred on 72.
    if (spec.showUndoRedo)
    {
        const float uw = art::textWidth (font, "Undo"), rw = art::textWidth (font, "Redo");
        KeyLayout undo{"Undo", undoRedoGroup, 0.0f, uw, 0.0f, 2.0f * m.undoRedoPad + uw};
        undo.centre = undo.right / 2.0f;
        KeyLayout redo{"Redo", undoRedoGroup, 0.0f, rw, undo.right + m.undoRedoGap, 0.0f};
        redo.right = redo.left + 2.0f * m.undoRedoPad + rw;
        redo.centre = (redo.left + redo.right) / 2.0f;
        // Undo must come first, directly after the keys from spec: index n is read as Undo and the
        // one after it as Redo.
        l.keys.push_back (undo);
        l.keys.push_back (redo);
    }
    return l;
}

// One complete trial: places the keys from right to left, then gives the brand, subtitle and
// preset name what is left, and records in fits whether that is enough. The layout comes in by
// value, so the separators added here never pile up over several trials.
Header::Layout Header::pass (Layout l, bool arrowsHidden, float squeeze) const
{
    const auto& m = spec.metrics;

    if (squeeze > 0.0f)
        for (size_t i = 0; i < spec.keys.size(); ++i)
            if (const auto& key = spec.keys[i]; key.spacer && key.minWidth > 0.0f)
            {
                // Each spacer gives up the same amount until it reaches its own minimum. A squeeze
                // of 12 takes a spacer of 40 with minimum 10 to 28, and one of 20 with minimum 15
                // only to 15.
                const float w = std::max (key.width - squeeze, key.minWidth);
                l.keys[i].labelWidth = w;
                // Both the label width and the span must change: packed placement reads the first,
                // the other two read the second.
                setSpan (l.keys[i], key.x, w);
            }

    l.nameOffset = arrowsHidden ? 0.0f : m.nameOffset;
    l.arrowsHidden = arrowsHidden;
    l.spacerSqueeze = squeeze;

    const int placement = spec.keyPlacement;
    // From here on g is the right limit for the next group, and it moves left as groups are
    // placed.
    float g = (spec.showOptions ? l.optionsBox.getX() : m.designWidth - 10.0f) - m.keysGap;
    if (placement == packedPlacement)
        g -= m.packedEndPad;

    const auto groups = groupsOf (l.keys);
    for (auto group = groups.rbegin(); group != groups.rend(); ++group)
    {
        // Pointers into l.keys stay valid because nothing is added to that list during the pass.
        std::vector<KeyLayout*> members;
        for (auto& key : l.keys)
            if (key.group == *group)
                members.push_back (&key);

        if (placement == packedPlacement)
        {
            // Labels are set from right to left, packedKeyGap apart. With g at 500, a gap of 10
            // and widths 40 and 30, the last label covers 470 to 500 and the one before it 420 to
            // 460.
            for (auto k = members.rbegin(); k != members.rend(); ++k)
            {
                g -= (*k)->labelWidth / 2.0f;
                (*k)->centre = g;
                g -= (*k)->labelWidth / 2.0f + m.packedKeyGap;
            }
            // Cells meet halfway between neighbouring labels; the outer ones reach past their label.
            for (size_t i = 0; i < members.size(); ++i)
            {
                auto& k = *members[i];
                const float start = k.centre - k.labelWidth / 2.0f, end = k.centre + k.labelWidth / 2.0f;
                // For the labels just described, both cells get 465 as their common edge, so there
                // is no dead strip or overlap between the caps.
                k.left = i == 0 ? start - m.packedEndPad
                                : (members[i - 1]->centre + members[i - 1]->labelWidth / 2.0f + start) / 2.0f;
                k.right = i + 1 == members.size()
                              ? end + m.packedEndPad
                              : (end + members[i + 1]->centre - members[i + 1]->labelWidth / 2.0f) / 2.0f;
            }
            // Measured from the first label, not from its cell, which already reaches packedEndPad
            // into this gap.
            g = members.front()->centre - members.front()->labelWidth / 2.0f - m.packedGroupGap;
            continue;
        }

        // In the other two modes a group moves as one block and keeps the distances between its
        // keys. The keys need not be listed from left to right, so the outer edges are searched
        // for.
        float right = members.front()->right;
        for (const auto* k : members)
            right = std::max (right, k->right);
        // A group spanning 200 to 260 with the limit at 300 shifts by 40, which leaves its left
        // edge o at 240.
        const float shift = g - right;
        float o = members.front()->left + shift;
        for (auto* k : members)
        {
            k->centre += shift;
            k->left += shift;
            k->right += shift;
            o = std::min (o, k->left);
        }

        if (placement == separatedPlacement)
        {
            // With the left edge at 240 and a half gap of 8, the line stands at 232 and the next
            // group ends at 224. The leftmost group gets a line too, which divides the keys from
            // what precedes them.
            l.separators.push_back (o - m.groupHalfGap);
            g = o - 2.0f * m.groupHalfGap;
        }
        else
        {
            g = o - m.groupGapSpread;
        }
    }

    // The distance to the preset section is sectionGap. In spread placement the loop has already
    // taken off a group gap after the leftmost group, so that is given back first: left edge 240
    // with gaps 20 and 12 goes from 220 to 228.
    if (groups.empty() && placement == separatedPlacement)
        g -= m.sectionGap;
    else if (!groups.empty() && placement == spreadPlacement)
        g += m.groupGapSpread - m.sectionGap;
    l.keysLeft = g;

    // The right end of the brand block: its fixed width if it has one, otherwise the end of the
    // measured title.
    const float t = spec.brandWidth > 0.0f ? spec.brandWidth : m.titleX + art::textWidth (titleFont (1.0f), spec.title);
    l.subtitleX = m.subtitleX > 0.0f ? m.subtitleX : rounded (t + m.subtitleGap);
    const float u = l.subtitleX + art::textWidth (subtitleFont (1.0f), spec.subtitle);
    const bool subtitleWanted = spec.brandWidth <= 0.0f && spec.subtitle.isNotEmpty();

    if (spec.showPresets)
    {
        l.subtitleShown = false;
        if (spec.brandWidth > 0.0f)
        {
            l.presetsStart = rounded (t + m.sectionGap);
        }
        else if (subtitleWanted)
        {
            // Where the presets start if the subtitle stays: clear of its end, and no further left
            // than presetsX.
            const float after = std::max (rounded (u + m.sectionGap), m.presetsX);
            // The subtitle stays only if the name keeps subtitleKeepWidth. With keysLeft 330, a
            // start of 216 and an offset of 30 the name has 84; if 90 is asked for, the subtitle
            // goes and the presets move back towards the title.
            l.subtitleShown = l.keysLeft - (after + l.nameOffset) >= m.subtitleKeepWidth;
            l.presetsStart = l.subtitleShown ? after : std::min (rounded (m.sectionGap + t), m.presetsX);
        }
        else
        {
            l.presetsStart = m.presetsX;
        }
        // This turns negative when the keys run into the preset section. Nothing clamps it here,
        // so its readers must cope with that.
        l.nameBoxWidth = std::min (l.keysLeft - l.presetsStart - l.nameOffset, m.nameBoxMaxWidth);
        l.fits = l.nameBoxWidth >= m.nameBoxMinWidth;
    }
    else
    {
        // Without any keys, spread placement has not yet taken a section gap off keysLeft, so it
        // is demanded here.
        const float a = groups.empty() && placement == spreadPlacement ? m.sectionGap : 0.0f;
        l.subtitleShown = subtitleWanted && l.keysLeft >= u + a;
        // Only the brand has to fit. A subtitle that is too long is dropped and does not count
        // against the layout.
        l.fits = l.keysLeft >= a + t;
    }
    return l;
}

// Gives up comfort in steps, and only in a compact header: first the arrows, then spacer width. If
// even the full squeeze fails, that last result is kept with fits false.
void Header::layout()
{
    const auto base = baseLayout();
    laidOutScale = scale;

    auto result = pass (base, false, 0.0f);
    if (spec.compact && !result.fits)
    {
        bool hidden = false;
        if (spec.showPresets)
        {
            hidden = true;
            result = pass (base, true, 0.0f);
        }

        // At this squeeze each shrinkable spacer is at its minimum, so going further would gain
        // nothing.
        float most = 0.0f;
        for (const auto& key : spec.keys)
            if (key.spacer && key.minWidth > 0.0f)
                most = std::max (most, key.width - key.minWidth);

        if (!result.fits && most > 0.0f)
        {
            result = pass (base, hidden, most);
            if (result.fits)
            {
                // The smallest squeeze that fits, with the most squeezed as the known fit.
                float lo = 0.0f, hi = most;
                // hi is a squeeze that fits throughout, and lo starts at 0, which has just failed.
                // With most at 32 and 10 needed, 16 fits and lowers hi, then 8 fails and raises
                // lo, and so on.
                for (int step = 0; step < squeezeSteps; ++step)
                {
                    const float mid = (lo + hi) / 2.0f;
                    (pass (base, hidden, mid).fits ? hi : lo) = mid;
                }
                // Run again at hi, since the trials kept only their verdict and the last one may
                // have failed.
                result = pass (base, hidden, hi);
            }
        }
    }
    lastLayout = std::move (result);
}

void Header::resized()
{
    // A positive fixedScale keeps the scale independent of the width. A width of zero leaves the
    // previous scale alone.
    if (fixedScale <= 0.0f && getWidth() > 0)
        scale = (float) getWidth() / spec.metrics.designWidth;
    if (scale != laidOutScale)
        layout();
    // Runs even if the layout was kept, because the bounds also depend on offsetY.
    placeCaps();
}

// Turns design units into component pixels: everything is multiplied by the scale, and offsetY,
// already in pixels, is added to y afterwards. It reads lastLayout, so layout() has to come first.
void Header::placeCaps()
{
    const auto& l = lastLayout;
    const auto& m = spec.metrics;
    const float s = scale, b = offsetY, c = l.rowTop + m.capTop;
    auto place = [] (detail::Cap& cap, float x, float y, float w, float h)
    {
        cap.setBounds (juce::roundToInt (x), juce::roundToInt (y), std::max (0, juce::roundToInt (w)),
                       std::max (0, juce::roundToInt (h)));
    };

    if (spec.showPresets && previousCap != nullptr && nextCap != nullptr && presetsCap != nullptr)
    {
        // The arrow caps are wider than the arrows, which sit just left of their centres.
        constexpr float arrowCapWidth = 17.0f, previousInset = 9.0f, nextInset = 8.0f;
        const float e = l.presetsStart;
        // With presetsStart 200 at scale 1 this cap covers 191 to 208.
        place (*previousCap, (e - previousInset) * s, c * s + b, arrowCapWidth * s, m.capHeight * s);
        place (*nextCap, (e + m.arrowSpacing - nextInset) * s, c * s + b, arrowCapWidth * s, m.capHeight * s);
        if (spec.compact)
        {
            // Only layout() of a compact header hides arrows, so other headers never need their
            // visibility changed.
            previousCap->setVisible (!l.arrowsHidden);
            nextCap->setVisible (!l.arrowsHidden);
        }

        // The Presets cap hugs the name, but never gets narrower than a short name would need.
        constexpr float namePad = 14.0f, shortest = 60.0f, nameInset = 7.0f, extraHeight = 4.0f, raise = 2.0f;
        const float box = l.nameBoxWidth + namePad;
        const float tw = art::textWidth (nameFont (1.0f), presetName) + namePad;
        // The same as the larger of 60 and the padded name, cut to the box. With a box of 164, a
        // name 30 wide gets 60 and one 200 wide gets 164; a box of 54 gives 54.
        const float w = std::max (std::min (box, shortest), std::min (box, tw));
        // Starting 7 before the name puts half of namePad on each side, and raising by 2 with 4
        // extra height grows the cap equally up and down.
        place (*presetsCap, (e + (l.arrowsHidden ? 0.0f : m.nameOffset) - nameInset) * s, (c - raise) * s + b, w * s,
               (m.capHeight + extraHeight) * s);
    }

    const size_t n = spec.keys.size();
    for (size_t i = 0; i < l.keys.size(); ++i)
    {
        // keyCaps needs an entry for each key in spec, but the entry may be null, and then nothing
        // is placed.
        detail::Cap* cap = i < n ? keyCaps[i].get() : i == n ? undoCap.get() : redoCap.get();
        if (cap != nullptr)
            place (*cap, l.keys[i].left * s, c * s + b, (l.keys[i].right - l.keys[i].left) * s, m.capHeight * s);
    }

    if (optionsCap != nullptr)
        place (*optionsCap, l.optionsBox.getX() * s, l.optionsBox.getY() * s + b, l.optionsBox.getWidth() * s,
               l.optionsBox.getHeight() * s);
}

} // namespace ostrel::family
