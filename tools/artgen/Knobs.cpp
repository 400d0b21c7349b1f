/*
 * Paints a knob body once and its moving indicator as sheets of small cells, one cell per frame,
 * in a plain and a glowing form. Both sheets go through forEachCell, which maps a sheet pixel back
 * to body coordinates with KnobSpec::cellAt; the distance to the indicator line then gives its
 * alpha or brightness. Body and sheets take centre and radius from discOf, so a cell laid at its
 * cellAt corner fits the body.
 */
#include "Knobs.h"

#include <cmath>

namespace artgen
{
namespace
{
constexpr uint32_t knobSeed = 0x6b6e6f62u;

constexpr double capFaceRadius = 0.80;
constexpr double skirtInner = 0.82;
constexpr double indicatorInner = 0.38;
constexpr double indicatorOuter = 0.80;
constexpr double indicatorWidth = 0.09;
constexpr double glowSigma = 0.06;
constexpr double glowReach = 0.15;
constexpr double dimFactor = 0.7;

struct Disc
{
    double cx, cy, r;
};

// The centre comes from the rounded body size, as in cellAt; both must use the same size or the
// indicator would shift within its cell.
Disc discOf (const KnobSpec& knob, int density)
{
    const auto size = (double) knob.bodySize (density);
    return {knobCentreX * size, knobCentreY * size, knob.discRadius (density)};
}

/** Distance to the indicator line of a frame, in master pixels, for a point in body coordinates. */
double indicatorDistance (const KnobSpec& knob, const Disc& disc, int frame, double px, double py)
{
    const auto a = knob.angle (frame);
    const auto sx = std::sin (a), sy = -std::cos (a);
    // The capsule's round ends add half beyond its end points, so the points are pulled in by
    // half. With R 48, half is 2.16, the points sit at 20.4 and 36.24, and the line spans 18.24 to
    // 38.4.
    const auto half = indicatorWidth * disc.r * 0.5;
    // The rounded ends stay within 0.38R .. 0.80R.
    const auto r0 = indicatorInner * disc.r + half, r1 = indicatorOuter * disc.r - half;
    return sdCapsule (px, py, disc.cx + sx * r0, disc.cy + sy * r0, disc.cx + sx * r1, disc.cy + sy * r1, half);
}

// Calls pixel with the matching body position for each sheet pixel that belongs to a frame. The
// sheet must be exactly cols cells wide, or x / cw would run into the next row's frames. The
// callback should write only the pixel it is handed, so that rows stay independent of each other.
template <typename Fn>
void forEachCell (const KnobSpec& knob, int density, Image& sheet, Fn&& pixel)
{
    const auto cw = knob.cellW[density], ch = knob.cellH[density];
    parallelRows (sheet.height,
                  [&] (int y)
                  {
                      const auto row = y / ch;
                      for (int x = 0; x < sheet.width; ++x)
                      {
                          // With 8 columns of 49 x 49 cells, pixel (60, 100) is in row 2, column
                          // 1, so frame 17. For 61 frames the last three of the 64 cells are
                          // skipped and stay as the image was created.
                          const auto frame = row * knob.cols + x / cw;
                          if (frame >= knob.frames)
                              continue;
                          int ax = 0, ay = 0;
                          knob.cellAt (frame, density, ax, ay);
                          // The cell's pixel (u, v) lands on body pixel (at + (u, v)).
                          pixel (frame, ax + (x % cw) + 0.5, ay + (y % ch) + 0.5, sheet.at (x, y));
                      }
                  });
}
} // namespace

Image renderKnobBody (const KnobSpec& knob, int density, bool dim)
{
    const auto size = knob.bodySize (density);
    const auto disc = discOf (knob, density);
    const auto R = disc.r;
    Image out (size, size, 4);

    parallelRows (size,
                  [&] (int y)
                  {
                      for (int x = 0; x < size; ++x)
                      {
                          const auto px = x + 0.5, py = y + 0.5;
                          const auto dx = px - disc.cx, dy = py - disc.cy;
                          const auto d = std::hypot (dx, dy);

                          // Drop shadow: the disc moved down and blurred.
                          const auto sd = std::hypot (dx, dy - 0.06 * R) - R;
                          // Half of erfc is a hard edge blurred by a Gaussian, here with sigma
                          // 0.12R: the shadow nears 0.55 deep inside, is 0.275 on its edge and
                          // fades out beyond.
                          const auto shadowAlpha = 0.55 * 0.5 * std::erfc (sd / (0.12 * R * std::sqrt (2.0)));

                          // Light comes from the upper left: +1 towards it, -1 away.
                          const auto lit = d > 1e-9 ? (-dx * 0.6 - dy * 0.8) / d : 0.0;

                          double r = 0, g = 0, b = 0;
                          const auto t = d / R;
                          if (t < capFaceRadius)
                          {
                              // Cap face: concentric brushing (a function of the radius only) and a soft static
                              // highlight.
                              const auto ringNoise =
                                  valueNoise1 (d * 0.9, 1, knobSeed) * 1.4 + valueNoise1 (d * 3.1, 2, knobSeed) * 0.7;
                              const auto hx = px - (disc.cx - 0.32 * R), hy = py - (disc.cy - 0.38 * R);
                              const auto highlight =
                                  9.0 * std::exp (-(hx * hx + hy * hy) / (2.0 * 0.34 * R * 0.34 * R));
                              const auto edgeShade = -5.0 * smoothstep (0.55, capFaceRadius, t);
                              // Concentric brushing catches the light in two broad lobes along the light's direction.
                              const auto a = std::atan2 (dy, dx) - 0.93;
                              // 0.93 radians is the angle of the light's axis (0.6, 0.8), so the
                              // sixth power leaves two opposite lobes along it. The smoothstep
                              // fades the sheen out near the centre, where the angle jumps from
                              // pixel to pixel.
                              const auto sheen =
                                  6.0 * std::pow (std::fabs (std::cos (a)), 6.0) * smoothstep (0.1, 0.4, t);
                              const auto v = ringNoise + highlight + sheen + edgeShade - 1.0;
                              r = 24 + v;
                              g = 26 + v;
                              b = 30 + v;
                              // A fine dark line where the face meets the skirt.
                              const auto line = coverage (std::fabs (t - capFaceRadius) * R - 0.6, 1.0);
                              r = mix (r, 10, 0.8 * line);
                              g = mix (g, 11, 0.8 * line);
                              b = mix (b, 13, 0.8 * line);
                          }
                          else
                          {
                              // Skirt: darker, with a thin bevel that catches the light on its outer top edge.
                              const auto gap = 1.0 - smoothstep (capFaceRadius, skirtInner + 0.01, t);
                              const auto bevel = smoothstep (0.93, 0.985, t) * (1.0 - smoothstep (0.985, 1.0, t));
                              // At the bevel's peak, t = 0.985, the side facing the light gains 18
                              // + 4 = 22 and the far side loses 5 + 4 = 9, so red runs from 40
                              // down to 9.
                              const auto v = 18.0 * bevel * std::fmax (lit, 0.0) - 5.0 * bevel * std::fmax (-lit, 0.0) +
                                             4.0 * lit - 8.0 * gap;
                              r = 18 + v;
                              g = 20 + v;
                              b = 24 + v;
                          }

                          const auto knobAlpha = coverage (d - R, 1.0);
                          // Premultiplied "knob over shadow", then back to straight alpha for the PNG.
                          const auto a = knobAlpha + shadowAlpha * (1.0 - knobAlpha);
                          auto* p = out.at (x, y);
                          // Also keeps a zero out of the divisions below.
                          if (a <= 0.0)
                              continue;
                          // The shadow is black, so it adds alpha but no colour. At an edge pixel
                          // with knobAlpha 0.5 and shadowAlpha 0.3, a is 0.65 and the colour is
                          // scaled by 0.5 / 0.65.
                          auto cr = r * knobAlpha / a, cg = g * knobAlpha / a, cb = b * knobAlpha / a;
                          // Only the colour is dimmed; alpha stays, so both looks have the same
                          // outline and shadow.
                          if (dim)
                          {
                              const auto luma = 0.3 * cr + 0.59 * cg + 0.11 * cb;
                              cr = mix (cr, luma, 0.6) * dimFactor;
                              cg = mix (cg, luma, 0.6) * dimFactor;
                              cb = mix (cb, luma, 0.6) * dimFactor;
                          }
                          p[0] = toByte (cr);
                          p[1] = toByte (cg);
                          p[2] = toByte (cb);
                          p[3] = toByte (255.0 * a);
                      }
                  });
    return out;
}

Image renderKnobCaps (const KnobSpec& knob, int density, bool dim)
{
    const auto disc = discOf (knob, density);
    Image out (knob.cols * knob.cellW[density], knob.rows() * knob.cellH[density], 4);
    const double colour[3] = {dim ? 110.0 : 205.0, dim ? 114.0 : 210.0, dim ? 120.0 : 218.0};
    forEachCell (knob, density, out,
                 [&] (int frame, double px, double py, uint8_t* p)
                 {
                     const auto a = coverage (indicatorDistance (knob, disc, frame, px, py), 1.0);
                     if (a <= 0.0)
                         return;
                     p[0] = toByte (colour[0]);
                     p[1] = toByte (colour[1]);
                     p[2] = toByte (colour[2]);
                     p[3] = toByte (255.0 * a);
                 });
    return out;
}

Image renderKnobLights (const KnobSpec& knob, int density)
{
    const auto disc = discOf (knob, density);
    // The line's farther end lies 0.24R from its reference point, and glowReach adds 0.15R. For
    // knob 48 at x2 that is 18.72 pixels against half a cell of 24.5, so a longer reach may need
    // larger cells in knobSpecs.
    Image out (knob.cols * knob.cellW[density], knob.rows() * knob.cellH[density], 1);
    forEachCell (knob, density, out,
                 [&] (int frame, double px, double py, uint8_t* p)
                 {
                     const auto d = indicatorDistance (knob, disc, frame, px, py);
                     const auto core = coverage (d, 1.0);
                     // The distance is negative inside the line and is clamped there. The halo
                     // fills only the share that core leaves free, which keeps the sum within 1:
                     // core 0.5 and halo 0.8 give 0.9.
                     const auto halo = taperedGaussian (std::fmax (d, 0.0), glowSigma * disc.r, glowReach * disc.r);
                     *p = toByte (255.0 * (core + (1.0 - core) * halo));
                 });
    return out;
}
} // namespace artgen
