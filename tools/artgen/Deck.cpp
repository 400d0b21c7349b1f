#include "Deck.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace artgen
{
namespace
{
constexpr uint32_t brushSeed = 0x5eed0001u;
constexpr uint32_t grainSeed = 0x5eed0002u;

/** Screws in the panel's lower corners, clear of every part. */
constexpr std::pair<double, double> screwPositions[]{{10.0, 830.0}, {1230.0, 830.0}};

struct Rgb
{
    double r, g, b;
};

Rgb operator+ (Rgb c, double v)
{
    return {c.r + v, c.g + v, c.b + v};
}

Rgb over (Rgb below, Rgb above, double alpha)
{
    return {mix (below.r, above.r, alpha), mix (below.g, above.g, alpha), mix (below.b, above.b, alpha)};
}

bool near (double px, double py, const IRect& r, double margin)
{
    return px >= r.x - margin && px <= r.x + r.w + margin && py >= r.y - margin && py <= r.y + r.h + margin;
}

double sdRect (double px, double py, const IRect& r, double radius, double dy = 0.0)
{
    return sdRoundRect (px, py, r.x + r.w * 0.5, r.y + r.h * 0.5 + dy, r.w * 0.5, r.h * 0.5, radius);
}

/** A recessed plate: darker fill, shadow under the top edge, a lit lip along the bottom. */
Rgb recess (Rgb c, double px, double py, double pix, const IRect& r, double radius, Rgb fill, double shadowDepth)
{
    const auto d = sdRect (px, py, r, radius);
    if (d > 2.5)
        return c;

    // Lip highlight: a one-unit band just outside the bottom edge.
    const auto bottomWeight = smoothstep (r.y + r.h - radius - 2.0, r.y + r.h, py);
    const auto lip = coverage (std::fabs (d - 0.6) - 0.5, pix) * bottomWeight;
    c = c + 7.0 * lip;

    // A dark rim where the plate meets the panel.
    const auto rim = coverage (std::fabs (d + 0.3) - 0.4, pix) * (1.0 - bottomWeight);
    c = over (c, {5, 6, 8}, 0.5 * rim);

    const auto inside = coverage (d, pix);
    if (inside <= 0.0)
        return c;

    // The shadow the upper lip casts: the plate's edges moved down give a thicker shade at the top.
    const auto dShift = sdRect (px, py, r, radius, shadowDepth * 0.6);
    const auto shade = std::pow (clamp01 ((dShift + shadowDepth) / shadowDepth), 2.0);
    auto plate = fill + (-4.0 * shade);
    plate = plate + 1.2 * hashNoise ((int64_t) std::floor (px * 8.0), (int64_t) std::floor (py * 8.0), grainSeed);
    return over (c, plate, inside);
}

Rgb basePanel (double px, double py, int ix, int iy, int density)
{
    // Horizontal brushing: each master row gets its own slow streak, plus a little grain.
    const auto f = densityFactor[density];
    const auto streak = valueNoise1 (ix / (60.0 * f), iy + 100000 * density, brushSeed);
    const auto grain = hashNoise (ix, iy + 100000 * density, grainSeed);
    const auto brush = 1.1 * streak + 0.4 * grain;

    const auto nx = (px - deckWidth * 0.5) / (deckWidth * 0.5);
    const auto ny = (py - deckHeight * 0.5) / (deckHeight * 0.5);
    const auto vignette = -3.0 * smoothstep (0.35, 1.25, nx * nx + ny * ny);
    const auto lift = 2.0 * clamp01 (1.0 - std::hypot (px, py) / 900.0);

    Rgb c = py < headerHeight ? Rgb{11, 12, 15} : Rgb{16, 18, 22};
    return c + (brush + vignette + lift);
}

Rgb header (Rgb c, double px, double py, double pix)
{
    if (py > headerHeight + 2)
        return c;
    // The header's lower edge: a one-unit lighter line on y 47..48, a dark line under it.
    const auto line = coverage (std::fabs (py - 47.5) - 0.5, pix);
    c = over (c, {30, 33, 39}, line);
    const auto under = coverage (std::fabs (py - 48.5) - 0.5, pix);
    c = over (c, {8, 9, 11}, 0.6 * under);

    for (auto x : pitX)
    {
        const auto d = std::hypot (px - x, py - pitY);
        if (d > pitRadius + 1.5)
            continue;
        // A dimple whose floor catches the light, so the three read as the Options glyph: a
        // floor about as bright as the dim captions (well over 3:1 on the header), falling off to
        // a dark rim, the upper wall shading the floor's top; a faint catch light on the lower rim.
        const auto t = clamp01 (d / pitRadius);
        Rgb dimple = over ({124, 130, 141}, {16, 18, 22}, smoothstep (0.7, 1.0, t));
        dimple = dimple + (-14.0 * clamp01 ((pitY - py) / pitRadius) * (1.0 - t));
        c = over (c, dimple, coverage (d - pitRadius, pix));
        const auto catchLight =
            coverage (std::fabs (d - pitRadius - 0.35) - 0.35, pix) * smoothstep (pitY, pitY + pitRadius, py);
        c = c + 10.0 * catchLight;
    }
    return c;
}

Rgb glass (Rgb c, double px, double py, double pix)
{
    if (!near (px, py, glassWell, 3.0))
        return c;
    const auto d = sdRect (px, py, glassWell, glassRadius);
    const auto bottomWeight = smoothstep (glassWell.y + glassWell.h - glassRadius, glassWell.y + glassWell.h, py);
    c = c + 9.0 * coverage (std::fabs (d - 0.5) - 0.5, pix) * bottomWeight;
    const auto inside = coverage (d, pix);
    if (inside <= 0.0)
        return c;
    // Inner shadow 6 units deep, heaviest under the top edge.
    const auto depth = 6.0;
    const auto shade = std::pow (clamp01 ((sdRect (px, py, glassWell, glassRadius, 2.0) + depth) / depth), 2.0);
    const Rgb well = Rgb{7, 8, 10} + (-3.0 * shade);
    return over (c, well, inside);
}

Rgb tabSocket (Rgb c, double px, double py, double pix, const TabLamp& lamp)
{
    const auto d = std::hypot (px - lamp.x, py - lamp.y);
    if (d > 9.0)
        return c;
    constexpr double bezelR = 7.0, lensR = 5.5;
    // Contact shadow round the bezel.
    c = over (c, {4, 5, 6}, 0.55 * (1.0 - smoothstep (bezelR - 0.5, bezelR + 1.8, d)));
    // Bezel: a turned metal ring lit from the top.
    const auto top = (lamp.y - py) / bezelR;
    Rgb bezel = Rgb{50, 54, 60} + (10.0 * top);
    bezel = bezel + 1.5 * hashNoise ((int64_t) std::floor (d * 12.0), 7, grainSeed);
    c = over (c, bezel, coverage (d - bezelR, pix));
    // Lens: dark glass with a soft inner gradient and a specular dot at the upper left.
    Rgb lens = Rgb{12, 13, 16} + (3.0 * clamp01 ((py - lamp.y) / lensR + 0.3));
    c = over (c, lens, coverage (d - lensR, pix));
    const auto spec = std::hypot (px - (lamp.x - 1.9), py - (lamp.y - 2.0));
    c = over (c, {120, 126, 134}, 0.55 * taperedGaussian (spec, 0.55, 1.6));
    return c;
}

Rgb knobSeat (Rgb c, double px, double py, double pix, const KnobPlace& k)
{
    const auto d = std::hypot (px - k.x, py - k.y);
    const auto ring = k.ringRadius();
    if (d > ring + 3.0)
        return c;
    // A faint seat under the knob's skirt.
    const auto seatR = k.px * 0.5 + 3.0;
    c = over (c, {12, 13, 16}, 0.55 * coverage (d - seatR, pix));
    // The ring groove: 2.4 wide and dark, with a faint lit outer lip on its lower half.
    const auto groove = coverage (std::fabs (d - ring) - 1.2, pix);
    c = over (c, {8, 9, 11}, groove);
    const auto lower = smoothstep (-0.3, 0.8, (py - k.y) / std::max (d, 1e-6));
    c = c + 6.0 * coverage (std::fabs (d - (ring + 1.75)) - 0.45, pix) * (0.35 + 0.65 * lower);
    return c;
}

Rgb railSlot (Rgb c, double px, double py, double pix)
{
    const IRect slot{(int) slotLeft, (int) (slotY - slotHeight * 0.5), (int) (slotRight - slotLeft), (int) slotHeight};
    if (!near (px, py, {slot.x, slot.y - 1, slot.w, slot.h + 2}, 3.0))
        return c;
    const auto d = sdRoundRect (px, py, (slotLeft + slotRight) * 0.5, slotY, (slotRight - slotLeft) * 0.5,
                                slotHeight * 0.5, slotHeight * 0.5);
    const auto below = smoothstep (slotY, slotY + slotHeight * 0.5, py);
    c = c + 8.0 * coverage (std::fabs (d - 0.6) - 0.5, pix) * below;
    const auto shade = clamp01 ((slotY + slotHeight * 0.5 - py) / slotHeight);
    const Rgb groove = Rgb{6, 7, 9} + (-2.0 * shade);
    return over (c, groove, coverage (d, pix));
}

/** One key: contact shadow, face with gradient and bevel, LED diffuser bar; pressed keys sit 0.6 lower. */
Rgb key (Rgb c, double px, double py, double pix, const DeckKey& k, bool pressed)
{
    if (!near (px, py, k.key, 4.0))
        return c;
    constexpr double radius = 4.0;
    const auto& r = k.key;

    // Contact shadow, shorter when the key is down.
    const auto shadowDrop = pressed ? 0.6 : 1.6;
    const auto dShadow = sdRect (px, py, r, radius, shadowDrop);
    c = over (c, {3, 4, 5}, (pressed ? 0.45 : 0.6) * (1.0 - smoothstep (-1.0, pressed ? 1.2 : 2.6, dShadow)));

    const auto shift = pressed ? 0.6 : 0.0;
    const auto qy = py - shift;
    const auto d = sdRect (px, qy, r, radius);
    const auto inside = coverage (d, pix);
    if (inside <= 0.0)
        return c;

    const auto t = clamp01 ((qy - r.y) / r.h);
    Rgb face = pressed ? Rgb{30, 32, 37} : Rgb{40, 43, 49};
    face = face + ((pressed ? 4.0 : 6.0) * (1.0 - 2.0 * t));
    face = face + 0.8 * hashNoise ((int64_t) std::floor (px * 6.0), (int64_t) std::floor (qy * 6.0), grainSeed + 3);

    // Edge: a dark rim all round, a bright bevel along the top of a raised key.
    face = over (face, {20, 22, 26}, 0.7 * coverage (std::fabs (d + 0.4) - 0.4, pix));
    if (!pressed)
    {
        const auto topness = 1.0 - smoothstep (r.y + 0.5, r.y + radius + 1.0, qy);
        face = face + 16.0 * coverage (std::fabs (d + 1.0) - 0.5, pix) * topness;
    }
    else
    {
        // The panel's lip shades the top of a key that went down.
        face = face + (-5.0 * (1.0 - smoothstep (r.y, r.y + 3.0, qy)));
    }

    // LED diffuser bar, centred in the light window.
    const auto lx = k.light.x + k.light.w * 0.5;
    const auto ly = k.light.y + k.light.h * 0.5;
    const auto dBar = sdRoundRect (px, qy, lx, ly, 7.0, 1.3, 1.3);
    face = over (face, {14, 15, 18}, 0.8 * coverage (std::fabs (dBar - 0.35) - 0.35, pix));
    face = over (face, {22, 24, 28}, coverage (dBar, pix));

    return over (c, face, inside);
}

/** A panel screw: a dark countersink, a domed head lit from above and a slot. */
Rgb screw (Rgb c, double px, double py, double pix, double sx, double sy)
{
    const auto d = std::hypot (px - sx, py - sy);
    if (d > 5.5)
        return c;
    constexpr double headR = 3.4;
    c = over (c, {6, 7, 9}, coverage (d - headR - 0.9, pix));
    const auto top = (sy - py) / headR;
    const Rgb head = Rgb{40, 43, 49} + (9.0 * top - 4.0 * d / headR);
    c = over (c, head, coverage (d - headR, pix));
    // The slot, turned a little off the horizontal.
    const auto slot = sdCapsule (px, py, sx - 2.4, sy + 0.7, sx + 2.4, sy - 0.7, 0.45);
    return over (c, {12, 13, 16}, coverage (slot, pix) * coverage (d - headR, pix));
}

Rgb scene (double px, double py, double pix, int ix, int iy, int density, KeyState pressed)
{
    auto c = basePanel (px, py, ix, iy, density);
    c = header (c, px, py, pix);
    c = glass (c, px, py, pix);
    for (const auto& lamp : tabLamps())
        c = tabSocket (c, px, py, pix, lamp);
    if (near (px, py, timePlate, 3.0))
        c = recess (c, px, py, pix, timePlate, 6.0, {11, 12, 15}, 5.0);
    for (const auto& region : keyRegions())
        if (region.isBay() && near (px, py, region.rect, 3.0))
            c = recess (c, px, py, pix, region.rect, 6.0, {10, 11, 14}, 4.0);
    c = railSlot (c, px, py, pix);
    for (const auto& [sx, sy] : screwPositions)
        c = screw (c, px, py, pix, sx, sy);
    for (const auto& k : knobPlaces())
        c = knobSeat (c, px, py, pix, k);

    int flat = 0;
    for (const auto& region : keyRegions())
        for (const auto& k : region.keys)
            c = key (c, px, py, pix, k, ((pressed >> flat++) & 1u) != 0);
    return c;
}

template <typename Fn>
Image renderGrey (const IRect& design, int density, Fn&& value)
{
    const auto window = cropOf (design, density);
    const auto f = densityFactor[density];
    Image out (window.w, window.h, 1);
    parallelRows (window.h,
                  [&] (int j)
                  {
                      for (int i = 0; i < window.w; ++i)
                      {
                          const auto px = (window.x + i + 0.5) / f;
                          const auto py = (window.y + j + 0.5) / f;
                          *out.at (i, j) = toByte (255.0 * clamp01 (value (px, py, 1.0 / f)));
                      }
                  });
    clearBorder (out);
    return out;
}
} // namespace

int flatKeyIndex (const std::string& regionName, int i)
{
    int flat = 0;
    for (const auto& region : keyRegions())
    {
        if (region.name == regionName)
            return flat + i;
        flat += (int) region.keys.size();
    }
    return -1;
}

Image renderDeckWindow (const IRect& window, int density, KeyState pressed)
{
    const auto f = densityFactor[density];
    Image out (window.w, window.h, 3);
    parallelRows (window.h,
                  [&] (int j)
                  {
                      for (int i = 0; i < window.w; ++i)
                      {
                          const auto ix = window.x + i, iy = window.y + j;
                          const auto c = scene ((ix + 0.5) / f, (iy + 0.5) / f, 1.0 / f, ix, iy, density, pressed);
                          auto* p = out.at (i, j);
                          p[0] = toByte (c.r);
                          p[1] = toByte (c.g);
                          p[2] = toByte (c.b);
                      }
                  });
    return out;
}

Image renderKeyLight (const IRect& light, int density)
{
    // The bar of a lit key, which is always drawn down (0.6 lower), with a soft halo.
    const auto lx = light.x + light.w * 0.5, ly = light.y + light.h * 0.5 + 0.6;
    return renderGrey (light, density,
                       [&] (double px, double py, double pix)
                       {
                           const auto d = sdRoundRect (px, py, lx, ly, 7.0, 1.3, 1.3);
                           const auto core = coverage (d, pix);
                           return core + (1.0 - core) * 0.85 * taperedGaussian (std::fmax (d, 0.0), 1.6, 3.6);
                       });
}

Image renderRingLight (const KnobPlace& knob, int density)
{
    const auto ring = knob.ringRadius();
    return renderGrey (knob.ringCrop(), density,
                       [&] (double px, double py, double pix)
                       {
                           const auto off = std::fabs (std::hypot (px - knob.x, py - knob.y) - ring);
                           // Full brightness across the 2-unit core, then a soft tail gone by 2.5 from the centre
                           // line and below half brightness beyond the 1.5 that the knob ring shows at scale 1.
                           const auto core = coverage (off - 1.0, pix);
                           const auto tail = taperedGaussian (std::fmax (off - 1.0, 0.0), 0.4, 1.5);
                           return std::fmax (core, tail);
                       });
}

Image renderTabLight (const TabLamp& lamp, int density)
{
    return renderGrey (lamp.crop(), density,
                       [&] (double px, double py, double pix)
                       {
                           const auto d = std::hypot (px - lamp.x, py - lamp.y);
                           const auto core = coverage (d - 5.0, pix);
                           return core + (1.0 - core) * 0.8 * taperedGaussian (std::fmax (d - 5.0, 0.0), 1.8, 4.0);
                       });
}
} // namespace artgen
