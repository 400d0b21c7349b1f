/*
 * Turns the design-pixel tables into the numbers the renderers work with: crop windows, indicator
 * angles, sheet cells and picture names. The tables are function-local statics, built on first use
 * and returned by const reference, so callers share one copy for the whole run. A place in a table
 * is part of the output, since it becomes the number in a ring, lamp or bay light name. deckCrops
 * walks the tables in turn and pairs names with design rectangles.
 */
#include "Geometry.h"

#include <cmath>

namespace artgen
{
namespace
{
// Keeps 3.6 * x that should be whole (x a multiple of 5) from landing a hair off.
constexpr double roundingGuard = 1e-9;
constexpr double pi = 3.141592653589793;
} // namespace

// Scales both edges and takes the width from their difference, since rounding x and w apart could
// cut off a covered pixel. For x 614 and w 60 at 3.6 the edges are 2210.4 and 2426.4, which gives
// x 2210 and w 217.
IRect cropOf (const IRect& d, int density)
{
    const auto f = densityFactor[density];
    const auto x0 = (int) std::floor (d.x * f + roundingGuard);
    const auto y0 = (int) std::floor (d.y * f + roundingGuard);
    const auto x1 = (int) std::ceil ((d.x + d.w) * f - roundingGuard);
    const auto y1 = (int) std::ceil ((d.y + d.h) * f - roundingGuard);
    return {x0, y0, x1 - x0, y1 - y0};
}

int KnobSpec::bodySize (int density) const
{
    return (int) std::lround (frame() * densityFactor[density]);
}

// With 61 frames each step is 270 / 60 = 4.5 degrees, and frame 30 points straight up. A single
// frame stands at the start angle, which also avoids a division by zero.
double KnobSpec::angle (int f) const
{
    const auto t = frames > 1 ? (double) f / (double) (frames - 1) : 0.0;
    return (knobStartDeg + knobRangeDeg * t) * pi / 180.0;
}

// Centres the cell on the indicator's reference point; the cosine is subtracted because y grows
// downwards. Knob 48 at x2 has body size 144 and rho 29.76, so the 49 x 49 cell of frame 30 lands
// at (48, 17).
void KnobSpec::cellAt (int f, int density, int& x, int& y) const
{
    const auto size = (double) bodySize (density);
    const auto rho = indicatorRho * discRadius (density);
    const auto a = angle (f);
    x = (int) std::lround (knobCentreX * size + rho * std::sin (a) - cellW[density] * 0.5);
    y = (int) std::lround (knobCentreY * size - rho * std::cos (a) - cellH[density] * 0.5);
}

const std::vector<KnobSpec>& knobSpecs()
{
    // set, px, frames, cells per row, cell sizes at x2 and x36, stand-by colour, dimmed look.
    static const std::vector<KnobSpec> specs{
        {"family", 48, 61, 8, {49, 84}, {49, 85}, {24, 26, 30}, true},
        {"family", 60, 61, 8, {57, 99}, {58, 100}, {24, 26, 30}, true},
        {"family", 72, 73, 9, {65, 114}, {65, 114}, {24, 27, 30}, true},
        {"family", 84, 91, 10, {71, 124}, {70, 126}, {24, 27, 30}, true},
        {"pendeck", 40, 61, 8, {44, 77}, {44, 78}, {24, 26, 30}, false},
        {"pendeck", 56, 61, 8, {54, 94}, {55, 95}, {24, 27, 30}, false},
    };
    return specs;
}

// Bay names carry the key's bit value, so key 2 of machine is machine_m4, while lightName uses the
// plain index, machine_l2.
std::string KeyRegion::stateName (int i) const
{
    return isBay() ? name + "_m" + std::to_string (1 << i) : name + "_down";
}

std::string KeyRegion::lightName (int i) const
{
    return isBay() ? name + "_l" + std::to_string (i) : name + "_l";
}

// The order matters beyond the names: counted across regions, the bays take keys 0 to 7 and tap is
// key 8, the count that KeyState bits follow.
const std::vector<KeyRegion>& keyRegions()
{
    // Each key's LED bar sits centred under its caption in a 22 x 13 light window.
    static const std::vector<KeyRegion> regions{
        {"machine",
         "bay",
         {610, 535, 260, 45},
         {{{614, 540, 60, 35}, {633, 560, 22, 13}},
          {{678, 540, 60, 35}, {697, 560, 22, 13}},
          {{742, 540, 60, 35}, {761, 560, 22, 13}},
          {{806, 540, 60, 35}, {825, 560, 22, 13}}}},
        {"keys",
         "bay",
         {1130, 510, 90, 140},
         {{{1140, 516, 72, 29}, {1165, 531, 22, 13}},
          {{1140, 549, 72, 29}, {1165, 564, 22, 13}},
          {{1140, 582, 72, 29}, {1165, 597, 22, 13}},
          {{1140, 615, 72, 29}, {1165, 630, 22, 13}}}},
        {"tap", "key", {170, 540, 75, 45}, {{{174, 545, 67, 35}, {197, 564, 22, 13}}}},
        {"sync", "key", {170, 590, 75, 45}, {{{174, 595, 67, 35}, {197, 614, 22, 13}}}},
        {"rev", "key", {610, 590, 75, 45}, {{{614, 595, 67, 35}, {637, 614, 22, 13}}}},
        {"noise", "key", {700, 590, 70, 45}, {{{704, 595, 62, 35}, {724, 614, 22, 13}}}},
    };
    return regions;
}

IRect KnobPlace::ringCrop() const
{
    // The ring's band reaches 2.5 beyond its radius; 4 keeps the mask's border dark.
    const auto half = (int) std::lround (ringRadius() + 4.0);
    // A 56 pixel knob gives half = 28 + 5 + 4 = 37, so a 74 x 74 window.
    return {(int) std::lround (x) - half, (int) std::lround (y) - half, 2 * half, 2 * half};
}

const std::vector<KnobPlace>& knobPlaces()
{
    static const std::vector<KnobPlace> places = []
    {
        std::vector<KnobPlace> p;
        p.push_back ({306.0, 580.0, 84}); // feedback
        for (double x : {58.0, 132.0, 262.0, 336.0, 466.0, 540.0, 670.0, 744.0, 818.0})
            p.push_back ({x, 758.0, 56}); // the engine column's nine knobs
        for (double x : {934.0, 1014.0, 1094.0})
            p.push_back ({x, 580.0, 56}); // mix, width, output
        for (double x : {924.0, 986.0, 1048.0, 1110.0, 1172.0})
            p.push_back ({x, 758.0, 40}); // swing, nudge, duck, attack, release
        return p;
    }();
    return places;
}

const std::vector<TabLamp>& tabLamps()
{
    static const std::vector<TabLamp> lamps{{30.0, 492.0}, {190.0, 492.0}};
    return lamps;
}

std::vector<NamedCrop> deckCrops()
{
    std::vector<NamedCrop> crops;
    for (const auto& region : keyRegions())
    {
        for (size_t i = 0; i < region.keys.size(); ++i)
            crops.push_back ({region.lightName ((int) i), region.keys[i].light});
        // A bay's state pictures show the whole bay with one key down, so these crops share the
        // region's rect and differ in name only.
        if (region.isBay())
            for (size_t i = 0; i < region.keys.size(); ++i)
                crops.push_back ({region.stateName ((int) i), region.rect});
        else
            crops.push_back ({region.stateName (0), region.rect});
    }
    const auto& places = knobPlaces();
    for (size_t i = 0; i < places.size(); ++i)
        crops.push_back ({"ring_l" + std::to_string (i), places[i].ringCrop()});
    const auto& lamps = tabLamps();
    for (size_t i = 0; i < lamps.size(); ++i)
        crops.push_back ({"tab_l" + std::to_string (i), lamps[i].crop()});
    return crops;
}
} // namespace artgen
