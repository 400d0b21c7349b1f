/*
 * Draws knobs, decks, deck patches and lamps at the exact pixel size asked for, and caches the
 * results by a text key. The render methods share one path: pick a density, look in the cache,
 * fetch the masters, compose at master resolution, then resample to the target size. If a master
 * is not decoded yet they return an empty image, and the caller is expected to try again later.
 * Cached images are shared, so drawing happens on copies or fresh images. The prepare methods run
 * the same work ahead of time through submit.
 */
#include "family/art/Store.h"
#include "family/art/StoreThreadState.h"

#include <cmath>

namespace ostrel::family::art
{

using detail::missing;
using detail::renderScope;

namespace
{
/** The deck's placeholder colour samples one pixel in this many per axis. */
constexpr int meanSampleStep = 8;

juce::uint32 averageColour (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    double r = 0, g = 0, b = 0;
    int n = 0;
    // Reads a sparse grid: a 20 pixel wide image is sampled at x = 0, 8 and 16.
    for (int y = 0; y < data.height; y += meanSampleStep)
        for (int x = 0; x < data.width; x += meanSampleStep)
        {
            const auto c = data.getPixelColour (x, y); // unpremultiplied; grey for single-channel
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            ++n;
        }
    // An image without pixels gives opaque black, which also avoids dividing by zero below.
    if (n == 0)
        return 0xff000000u;
    auto avg = [n] (double sum) { return (juce::uint32) juce::jlimit (0, 255, juce::roundToInt (sum / n)); };
    return 0xff000000u | (avg (r) << 16) | (avg (g) << 8) | avg (b);
}

/** Premultiplied "over" of the cap cell onto the work image, clipped to both images. */
void compositeCell (const juce::Image& cap, juce::Rectangle<int> cell, juce::Image& work, juce::Point<int> at)
{
    const juce::Image::BitmapData s (cap, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData d (work, juce::Image::BitmapData::readWrite);
    // The byte arithmetic below needs four channels with alpha in the last byte, so other formats
    // are left undrawn.
    if (s.pixelStride != 4 || d.pixelStride != 4)
        return;
    for (int j = 0; j < cell.getHeight(); ++j)
    {
        const int sy = cell.getY() + j, dy = at.y + j;
        if (sy < 0 || sy >= s.height || dy < 0 || dy >= d.height)
            continue;
        for (int i = 0; i < cell.getWidth(); ++i)
        {
            const int sx = cell.getX() + i, dx = at.x + i;
            // Clipping pixel by pixel lets a cell hang over an edge of the sheet or of the work
            // image.
            if (sx < 0 || sx >= s.width || dx < 0 || dx >= d.width)
                continue;
            const uint8_t* sp = s.getPixelPointer (sx, sy);
            const int a = sp[3];
            if (a == 0)
                continue;
            uint8_t* dp = d.getPixelPointer (dx, dy);
            // Premultiplied data allows one formula for colour and alpha alike. With 200 below,
            // 100 on top and alpha 128, (200 * 127 + 127) / 255 = 100, plus 100 gives 200. The cap
            // at 255 absorbs rounding that would wrap the byte.
            for (int c = 0; c < 4; ++c)
                dp[c] = (uint8_t) std::min (255, (dp[c] * (255 - a) + 127) / 255 + sp[c]);
        }
    }
}

/** Scales the brightness of a rounded area of the work image in linear light. */
void applyLift (const GammaTables& gamma, juce::Image& work, juce::Point<int> origin, const Lift& lift, double mx,
                double my)
{
    // Feather width in master pixels. The floor of 1 keeps the edge antialiased and the division
    // by ff valid.
    const double ff = lift.feather > 0.0f ? std::max ((double) lift.feather * mx, 1.0) : 1.0;
    // Coverage reaches zero half a feather outside the edge; the extra half pixel allows for
    // sampling at pixel centres. renderPatch repeats both formulas to size its bounds, so the two
    // places must change together.
    const double pad = std::max (ff * 0.5 + 0.5, 1.0);
    const juce::Rectangle<double> r (lift.area.getX() * mx, lift.area.getY() * my, lift.area.getWidth() * mx,
                                     lift.area.getHeight() * my);
    // Limited to half the shorter side, so the straight half lengths hx and hy do not turn
    // negative.
    const double radius = (double) lift.radius * mx < 0.0
                              ? 0.0
                              : std::min (std::min (r.getWidth(), r.getHeight()) * 0.5, (double) lift.radius * mx);
    const auto c = r.getCentre();
    const double hx = r.getWidth() / 2.0 - radius, hy = r.getHeight() / 2.0 - radius;

    const juce::Image::BitmapData data (work, juce::Image::BitmapData::readWrite);
    // The work image starts at origin within the master, so the padded area is shifted by it and
    // then clipped to the image.
    const int x0 = std::max (0, (int) std::floor (r.getX() - pad - origin.x));
    const int y0 = std::max (0, (int) std::floor (r.getY() - pad - origin.y));
    const int x1 = std::min (data.width, (int) std::ceil (r.getRight() + pad - origin.x));
    const int y1 = std::min (data.height, (int) std::ceil (r.getBottom() + pad - origin.y));
    const float gain = lift.gain;
    const auto& lin = gamma.toLinear;

    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col)
        {
            const double px = col + origin.x + 0.5, py = row + origin.y + 0.5;
            const double dx = std::abs (px - c.x) - hx, dy = std::abs (py - c.y) - hy;
            // Signed distance to the rounded outline, negative inside. For a 100 by 40 area with
            // radius 10, hx is 40 and hy is 10, so the centre gives 0 - 10 - 10 = -20, its
            // distance to the nearest edge.
            const double d =
                std::hypot (std::max (dx, 0.0), std::max (dy, 0.0)) + std::min (std::max (dx, dy), 0.0) - radius;
            // With a feather of 4, coverage is 1 at d = -2, 0.5 on the outline and 0 at d = 2.
            const double coverage = juce::jlimit (0.0, 1.0, 0.5 - d / ff);
            uint8_t* p = data.getPixelPointer (col, row);
            const int alpha = p[3];
            // Skipping transparent pixels also keeps alpha = 0 out of the division below.
            if (coverage <= 0.0 || alpha == 0)
                continue;
            // Blends from no change to full gain: gain 1.5 at coverage 0.5 scales by 1.25.
            const float factor = (gain - 1.0f) * (float) coverage + 1.0f;
            for (int ch = 0; ch < 3; ++ch)
            {
                // The gamma tables need straight colour, so premultiplication is undone first and
                // restored after scaling. A byte of 64 at alpha 128 becomes 64 * 255 / 128 = 127.
                int v = alpha < 255 ? std::min (p[ch] * 255 / alpha, 255) : p[ch];
                v = gamma.toSrgb[(size_t) GammaTables::encodeIndex (factor * lin[(size_t) v])];
                p[ch] = (uint8_t) (alpha < 255 ? v * alpha / 255 : v);
            }
        }
}
} // namespace

//==============================================================================
int Store::knobDensity (const ArtSet& set, const ArtSet::Knob& knob, int size)
{
    // The normal body decides, also for the dimmed look, so both looks switch density together.
    return knob.frame > 0.0f && (double) size / knob.frame > highDensityRatio && hasMaster (set, knob.body, 1) ? 1 : 0;
}

// Resamples the knob body alone. The key leaves out frame and glow, so all positions of a knob at
// one size reuse this image, and a caller must copy it before drawing on it.
juce::Image Store::knobBase (const ArtSet& set, const ArtSet::Knob& knob, const juce::Image& body, bool dim, int size,
                             double u)
{
    const juce::String key =
        set.name + (dim ? "|bodydim|" : "|body|") + juce::String (knob.px) + "|" + juce::String (size);
    if (auto hit = cached (parts, key); hit.isValid())
        return hit;
    auto base = blankImage (juce::Image::ARGB, size, size);
    resampleImage (body, {0, 0}, base, {0, 0}, base.getBounds(), u, u);
    return storeAfterRender (parts, key, base);
}

juce::Image Store::renderKnob (const juce::String& setName, int px, int frame, Glow glow, int size, bool dim)
{
    const auto* set = knobSet (setName, px);
    if (set == nullptr || size <= 1)
        return {};

    const auto& knob = set->knobs.at (px);
    // The dimmed look needs both dimmed masters; if one name is empty the normal pair is used,
    // never a mixture.
    dim = dim && knob.dimBody.isNotEmpty() && knob.dimCap.isNotEmpty();
    const auto& bodyName = dim ? knob.dimBody : knob.body;
    const auto& capName = dim ? knob.dimCap : knob.cap;
    // Out-of-range positions stick to the ends: with 31 frames, a request for 40 draws frame 30.
    frame = juce::jlimit (0, std::max (knob.frames - 1, 0), frame);

    const int density = knobDensity (*set, knob, size);
    const auto& sheet = knob.sheets[density];

    const juce::String key = set->name + (dim ? "|knobdim|" : "|knob|") + juce::String (px) + "|" +
                             juce::String (size) + "|" + juce::String (frame) + glowText (glow);
    // Tested before the masters are fetched, so a knob already drawn needs no decoding.
    if (auto hit = cached (parts, key); hit.isValid())
        return hit;

    // All three are requested before the test below, so a pool job queues what it lacks in one
    // attempt instead of one master per retry.
    const auto body = master (*set, bodyName, density);
    const auto cap = master (*set, capName, density);
    const auto light = master (*set, knob.light, density);
    if (masterMissing() || !body.isValid() || sheet.size < 1)
        return {};

    // Output pixels per sheet pixel; below 1 the knob is being shrunk.
    const double u = (double) size / (double) sheet.size;
    // Copied because the base is shared through the cache and the cap is about to be drawn into
    // it.
    auto result = knobBase (*set, knob, body, dim, size, u).createCopy();

    // Without a cap image, or with no position listed for this frame, the plain body is the
    // result.
    if (cap.isValid() && frame < (int) sheet.at.size())
    {
        const auto p = sheet.at[(size_t) frame];
        // Sheet pixels the cap's influence can spread during resampling; it widens when shrinking.
        // For u = 0.5 this is 3 * 2 + 1 = 7.
        const int taps = (int) std::ceil (3.0 * std::max (1.0 / u, 1.0)) + 1;
        // Covers the redrawn border, the filter's reach beyond it and one output pixel of
        // rounding. For u = 0.5 that is 14 + 2 + 1 = 17.
        const int margin = 2 * taps + (int) std::ceil (1.0 / u) + 1;
        const juce::Rectangle<int> workArea =
            juce::Rectangle<int> (p.x - margin, p.y - margin, std::max (0, sheet.cellWidth + 2 * margin),
                                  std::max (0, sheet.cellHeight + 2 * margin))
                .getIntersection (body.getBounds());
        auto work = cropToArgb (body, workArea);

        const int cols = std::max (1, sheet.cols);
        // Cells run row by row: frame 7 with 5 columns lies in column 2 of row 1.
        const juce::Rectangle<int> cell ((frame % cols) * sheet.cellWidth, (frame / cols) * sheet.cellHeight,
                                         sheet.cellWidth, sheet.cellHeight);
        const auto at = p - workArea.getPosition();
        // The cap goes down before the light, which is added on top of it.
        compositeCell (cap, cell, work, at);
        addLight (gamma, light, cell.getPosition(), work, at, cell.getWidth(), cell.getHeight(), glow);

        // Output rectangle touched by the cap, rounded outwards. With p.x = 100, a 40 pixel cell,
        // taps = 7 and u = 0.5, it runs from 46 to 74, so w is 28.
        const int x0 = (int) std::floor ((p.x - taps) * u);
        const int y0 = (int) std::floor ((p.y - taps) * u);
        const int w = (int) std::ceil ((p.x + sheet.cellWidth + taps) * u) - x0;
        const int h = (int) std::ceil ((p.y + sheet.cellHeight + taps) * u) - y0;
        // Replaces just this rectangle of the copied base. The source starts at the work area's
        // position, which keeps the sampling grid aligned with the rest of the body.
        resampleImage (work, workArea.getPosition(), result, {0, 0}, {x0, y0, w, h}, u, u);
    }

    return storeAfterRender (parts, key, result);
}

void Store::prepareKnob (const juce::String& setName, int px, int frame, Glow glow, int size, bool dim)
{
    const auto* set = knobSet (setName, px);
    if (set == nullptr || size <= 1)
        return;

    const auto& knob = set->knobs.at (px);
    if (canDecodeHere())
    {
        const int density = knobDensity (*set, knob, size);
        // Decoding here fills the master cache before the job starts, which saves the job from
        // parking to wait for them.
        for (const auto* name : {&knob.body, &knob.cap, &knob.light})
            master (*set, *name, density);
    }

    submit (
        "prepare|" + set->name + "|knob|" + juce::String (px) + "|" + juce::String (size) + "|" + juce::String (frame) +
            glowText (glow),
        [setName, px, frame, glow, size, dim] (Store& store)
        { store.renderKnob (setName, px, frame, glow, size, dim); },
        false);
}

//==============================================================================
juce::Image Store::renderDeck (const juce::String& setName, int width, int height)
{
    const auto* set = findSet (setName);
    if (set == nullptr || set->deck.isEmpty() || width <= 1 || height <= 1)
        return {};

    // A frame width below 2 counts as 1, so the ratio below stays defined.
    const double frameWidth = set->frame[0] < 2 ? 1.0 : (double) set->frame[0];
    const int density = (double) width / frameWidth > highDensityRatio && hasMaster (*set, set->deck, 1) ? 1 : 0;
    if (!hasMaster (*set, set->deck, density))
        return {};

    const juce::String key = set->name + "|deck|" + juce::String (width) + "x" + juce::String (height);
    juce::Image result;
    // Goes round again when the thread that was rendering this deck turned out to lack its master.
    for (;;)
    {
        std::shared_ptr<Flight> flight;
        bool creator = false;
        {
            const juce::ScopedLock sl (lock);
            // The cache look-up and joining the flight share one lock, so a deck finished in
            // between cannot be overlooked and rendered twice.
            result = decks.get (key);
            if (result.isValid())
                break;
            // While a render scope is active nothing is rendered here; the first key that was
            // lacking is noted and the caller gets an empty image.
            if (renderScope != nullptr)
            {
                if (renderScope->needed.isEmpty())
                    renderScope->needed = key;
                return {};
            }
            flight = joinFlight (key, creator);
        }

        if (!creator)
        {
            flight->done.wait();
            if (flight->missing)
                continue;
            result = flight->image;
            break;
        }

        // The flag is cleared so that it reports on this deck alone, and merged back afterwards so
        // that a surrounding job still learns about earlier gaps.
        const bool savedMissing = missing;
        missing = false;
        const auto deckMaster = master (*set, set->deck, density);
        juce::Image image;
        if (deckMaster.isValid())
        {
            bool needMean = false;
            {
                const juce::ScopedLock sl (lock);
                needMean = (set->mean >> 24) == 0;
            }
            if (needMean)
            {
                const auto mean = averageColour (deckMaster);
                const juce::ScopedLock sl (lock);
                // Tested again because the average was computed without the lock, and a render of
                // another size may have stored one meanwhile.
                if ((set->mean >> 24) == 0)
                    set->mean = mean;
            }
            image = blankImage (deckMaster.getFormat(), width, height);
            resampleImage (deckMaster, {0, 0}, image, {0, 0}, image.getBounds(), (double) width / deckMaster.getWidth(),
                           (double) height / deckMaster.getHeight());
        }
        const bool wasMissing = missing;
        missing = savedMissing || wasMissing;
        {
            // The cache entry, the flight's result and its removal change under one lock. A
            // newcomer thus finds either the flight or the cached deck, and waiters are signalled
            // once the result is complete.
            const juce::ScopedLock sl (lock);
            if (wasMissing)
                image = {};
            else if (image.isValid())
            {
                decks.put (key, image);
                image = decks.get (key);
            }
            flight->image = image;
            flight->missing = wasMissing;
            flights.erase (key);
        }
        flight->done.signal();
        result = image;
        break;
    }

    if (result.isValid())
        noteDeck (set->name, key);
    return result;
}

void Store::prepareDeck (const juce::String& setName, int width, int height)
{
    // Sizes of one pixel or less are turned away here because renderDeck would return nothing for
    // them.
    if (width <= 1 || height <= 1)
        return;

    if (canDecodeHere())
        if (const auto* set = findSet (setName))
            if (set->deck.isNotEmpty() && set->frame[0] > 0)
                master (*set, set->deck, useHighDensity (*set, set->deck, (double) width / set->frame[0]));

    submit (
        "prepare|" + setName + "|" + juce::String (width) + "x" + juce::String (height),
        [setName, width, height] (Store& store) { store.renderDeck (setName, width, height); }, false);

    // Crop density depends on the width alone, so the key omits the height. The job is deferred,
    // since these masters just get ready for later patches.
    submit (
        "prepare|" + setName + "|crops|" + juce::String (width),
        [setName, width] (Store& store)
        {
            const auto* set = store.findSet (setName);
            if (set == nullptr || set->frame[0] <= 0)
                return;
            const double ratio = (double) width / set->frame[0];
            for (const auto& crop : set->crops)
                store.master (*set, crop.first,
                              ratio > highDensityRatio && store.hasMaster (*set, crop.first, 1) ? 1 : 0);
        },
        true);
}

//==============================================================================
Store::Patch Store::renderPatch (const juce::String& setName, const juce::String& part, const std::vector<Lit>& lits,
                                 int deckWidth, int deckHeight, const std::vector<Lift>& lifts)
{
    const auto* set = findSet (setName);
    // A deck drawn at a pixel or less (a part not yet placed) has nothing to show and no scale.
    if (set == nullptr || set->frame[0] <= 0 || set->frame[1] <= 0 || deckWidth <= 1 || deckHeight <= 1)
        return {};

    // One name decides the density for the whole patch: the part, else the first lit layer, else
    // the deck if there are lifts. With none of them there is nothing to draw.
    const juce::String densityName = part.isNotEmpty() ? part
                                     : !lits.empty()   ? lits.front().layer
                                     : !lifts.empty()  ? set->deck
                                                       : juce::String();
    if (densityName.isEmpty())
        return {};
    const int density = useHighDensity (*set, densityName, (double) deckWidth / set->frame[0]);
    const double factor = densityFactor (density);

    const juce::String key = patchKey (set->name, part, lits, deckWidth, deckHeight, lifts);

    const int mw = juce::roundToInt (set->frame[0] * factor), mh = juce::roundToInt (set->frame[1] * factor);
    // mx and my go from frame units to master pixels, sx and sy from master pixels to the drawn
    // deck. For a frame 1000 wide, a factor of 2 and a deck 1500 wide, mx is 2 and sx is 0.75.
    const double mx = (double) mw / set->frame[0], my = (double) mh / set->frame[1];
    const double sx = (double) deckWidth / mw, sy = (double) deckHeight / mh;

    auto cropOf = [&] (const juce::String& name)
    {
        const auto found = set->crops.find (name);
        return found == set->crops.end() ? juce::Rectangle<int>() : found->second.at (density);
    };

    juce::Rectangle<int> bounds;
    if (part.isNotEmpty())
    {
        bounds = cropOf (part);
    }
    else
    {
        // Empty rectangles are skipped so that an unknown layer does not stretch the bounds
        // towards the origin.
        auto join = [&bounds] (juce::Rectangle<int> r)
        {
            if (r.isEmpty())
                return;
            bounds = bounds.isEmpty() ? r : bounds.getUnion (r);
        };
        for (const auto& lit : lits)
            join (cropOf (lit.layer));
        for (const auto& lift : lifts)
        {
            // Same feather and padding as in applyLift; a smaller value here would cut off the
            // soft edge.
            const double ff = lift.feather > 0.0f ? std::max ((double) lift.feather * mx, 1.0) : 1.0;
            const double pad = std::max (ff * 0.5 + 0.5, 1.0);
            const double left = lift.area.getX() * mx - pad, top = lift.area.getY() * my - pad;
            const int x0 = (int) std::floor (left), y0 = (int) std::floor (top);
            const int x1 = (int) std::ceil (left + std::max (lift.area.getWidth() * mx + 2 * pad, 0.0));
            const int y1 = (int) std::ceil (top + std::max (lift.area.getHeight() * my + 2 * pad, 0.0));
            join ({x0, y0, x1 - x0, y1 - y0});
        }
    }
    if (bounds.isEmpty())
        return {};

    Patch patch;
    // Rounded outwards to whole output pixels: at sx = 0.75, bounds from 101 to 201 give x = 75
    // and w = 151 - 75 = 76.
    patch.x = (int) std::floor (bounds.getX() * sx);
    patch.y = (int) std::floor (bounds.getY() * sy);
    patch.w = (int) std::ceil (bounds.getRight() * sx) - patch.x;
    patch.h = (int) std::ceil (bounds.getBottom() * sy) - patch.y;

    // The cache holds the image alone, so the position has to be worked out before a hit can be
    // returned.
    if (auto hit = cached (parts, key); hit.isValid())
    {
        patch.image = hit;
        return patch;
    }

    const auto base = master (*set, part.isNotEmpty() ? part : set->deck, density);
    std::vector<juce::Image> layers;
    // One entry per lit, invalid ones included, so that layers and lits keep matching indices.
    for (const auto& lit : lits)
        layers.push_back (master (*set, lit.layer, density));
    if (masterMissing() || !base.isValid())
        return {};

    juce::Image work;
    juce::Point<int> origin;
    if (part.isNotEmpty())
    {
        // A part brings its own master, placed at its crop; it is copied because the cached master
        // is shared.
        work = base.createCopy();
        origin = bounds.getPosition();
    }
    else
    {
        // Extra master pixels around the bounds for the resampling filter, more when shrinking: a
        // scale of 0.5 gives 2 * 6 + 4 = 16.
        const int margin = 2 * (int) std::ceil (3.0 * std::max (1.0 / std::min (sx, sy), 1.0)) + 4;
        const auto area = bounds.expanded (margin).getIntersection (base.getBounds());
        work = cropToArgb (base, area);
        origin = area.getPosition();
    }
    // applyLift reads the fourth byte of a pixel as alpha, so no other format may go on from here.
    if (work.getFormat() != juce::Image::ARGB)
        return {};

    // Lifts come before lights; the other way round the gain would also scale the added glow.
    for (const auto& lift : lifts)
        if (lift.gain != 1.0f && lift.area.getWidth() * mx > 0.0 && lift.area.getHeight() * my > 0.0)
            applyLift (gamma, work, origin, lift, mx, my);

    for (size_t i = 0; i < lits.size(); ++i)
    {
        const auto crop = cropOf (lits[i].layer);
        if (crop.isEmpty())
            continue;
        addLight (gamma, layers[i], {0, 0}, work, crop.getPosition() - origin, crop.getWidth(), crop.getHeight(),
                  lits[i].glow);
    }

    auto out = blankImage (juce::Image::ARGB, patch.w, patch.h);
    // Samples on the grid of the whole deck, offset by the patch position, so that the patch lines
    // up with the deck beneath it.
    resampleImage (work, origin, out, {patch.x, patch.y}, {patch.x, patch.y, out.getWidth(), out.getHeight()}, sx, sy);
    patch.image = storeAfterRender (parts, key, out);
    return patch;
}

juce::Image Store::renderLamp (const juce::String& setName, Glow glow, int size)
{
    const auto* set = lampSet (setName);
    if (set == nullptr || size <= 1)
        return {};

    const double lampWidth = set->lamp.size[0] < 2 ? 1.0 : (double) set->lamp.size[0];
    // Keeps the lamp's proportions: a 40 by 60 lamp drawn at size 20 is 30 high, and never less
    // than 1.
    const int height = std::max (1, juce::roundToInt (set->lamp.size[1] * size / lampWidth));
    const juce::String key = set->name + "|lamp|" + juce::String (size) + glowText (glow);
    if (auto hit = cached (parts, key); hit.isValid())
        return hit;

    const int density = (double) size / lampWidth > highDensityRatio && hasMaster (*set, set->lamp.body, 1) ? 1 : 0;
    const auto body = master (*set, set->lamp.body, density);
    const auto light = master (*set, set->lamp.light, density);
    if (masterMissing() || !body.isValid() || body.getFormat() != juce::Image::ARGB)
        return {};

    // The light is added to a copy at master resolution, because the decoded body stays in the
    // cache.
    auto lit = body.createCopy();
    addLight (gamma, light, {0, 0}, lit, {0, 0}, lit.getWidth(), lit.getHeight(), glow);
    auto out = blankImage (juce::Image::ARGB, size, height);
    // Separate scales per axis, because the height was rounded to a whole pixel.
    resampleImage (lit, {0, 0}, out, {0, 0}, out.getBounds(), (double) size / lit.getWidth(),
                   (double) height / lit.getHeight());
    return storeAfterRender (parts, key, out);
}

} // namespace ostrel::family::art
