/*
 * Paints small interface sprites from signed distances. A shared renderer maps each pixel centre
 * into design units, calls a shading lambda there and stores the colour it returns, so a drawing
 * is not tied to one pixel size. Layered sprites are built back to front, shadow first, while
 * light sprites return only an alpha that becomes the grey value. A body and its light share
 * design constants, so masks rendered at equal size line up.
 */
#include "Sprites.h"

#include "Geometry.h"

#include <cmath>

namespace artgen
{
namespace
{
/** Renders an RGBA or grey sprite whose design size is dw x dh into w x h pixels. */
template <typename Fn>
Image renderSprite (int w, int h, int channels, double dw, double dh, Fn&& shade)
{
    // The image starts zeroed, which the transparent-pixel shortcut below relies on. The colour
    // path writes four bytes per pixel, so channels must be 1 or 4.
    Image out (w, h, channels);
    const auto sx = w / dw, sy = h / dh;
    // One output pixel in design units, taken from the coarser axis, sets the width of the
    // anti-aliased edges. A 20-unit design at 40 pixels gives a scale of 2 and pix = 0.5.
    const auto pix = 1.0 / std::fmin (sx, sy);
    parallelRows (h,
                  [&] (int y)
                  {
                      for (int x = 0; x < w; ++x)
                      {
                          // The half-pixel offset samples at pixel centres; at scale 2 the first
                          // sample is at 0.25. shade is called from several threads at once, so it
                          // must not change shared state.
                          const auto c = shade ((x + 0.5) / sx, (y + 0.5) / sy, pix);
                          auto* p = out.at (x, y);
                          if (channels == 1)
                          {
                              p[0] = toByte (255.0 * clamp01 (c.a));
                              continue;
                          }
                          // Fully transparent pixels keep zero in their colour bytes too, so no
                          // hidden colour is stored under alpha 0.
                          if (c.a <= 0.0)
                              continue;
                          p[0] = toByte (c.r);
                          p[1] = toByte (c.g);
                          p[2] = toByte (c.b);
                          p[3] = toByte (255.0 * clamp01 (c.a));
                      }
                  });
    return out;
}

/** Straight-alpha "over" of b on a. */
Rgba over (Rgba a, Rgba b)
{
    // Two half-opaque layers give 0.5 + 0.5 * 0.5 = 0.75 alpha, with b weighing 2/3 of the colour
    // and a 1/3. The zero check below avoids dividing by an empty result.
    const auto out = b.a + a.a * (1.0 - b.a);
    if (out <= 0.0)
        return {};
    const auto k = a.a * (1.0 - b.a);
    return {(b.r * b.a + a.r * k) / out, (b.g * b.a + a.g * k) / out, (b.b * b.a + a.b * k) / out, out};
}
} // namespace

Image renderLampBody (int size)
{
    return renderSprite (
        size, size, 4, lampSize, lampSize,
        [] (double x, double y, double pix)
        {
            const auto d = std::hypot (x - lampCentre, y - lampCentre);
            // Runs from 1 at the bezel's top edge to -1 at its bottom, so the metal's red channel
            // falls from 64 to 40, as if lit from above.
            const auto top = (lampCentre - y) / 7.5;
            // The soft shadow goes down first and fades out between radius 7 and 8.5, so it mostly
            // shows as a faint halo outside the 7.5 bezel.
            Rgba c{4, 5, 6, 0.5 * (1.0 - smoothstep (7.0, 8.5, d))};
            c = over (c, {52.0 + 12.0 * top, 56.0 + 12.0 * top, 62.0 + 12.0 * top, coverage (d - 7.5, pix)});
            // Taking the absolute distance from radius 6.25 turns a disc into a thin ring, here
            // from 6.0 to 6.5, which separates bezel from lens.
            c = over (c, {30, 33, 37, 0.8 * coverage (std::fabs (d - 6.25) - 0.25, pix)});
            // The lens shades the opposite way to the bezel: its lower part is up to 3 levels
            // brighter, which makes it look recessed.
            c = over (c, {12.0 + 3.0 * clamp01 (-top + 0.3), 13.0 + 3.0 * clamp01 (-top + 0.3), 16.0,
                          coverage (d - 6.0, pix)});
            const auto spec = std::hypot (x - 8.0, y - 8.0);
            // The highlight comes last so that it lies over the lens; it reaches zero at 1.7 units
            // and leaves no visible edge.
            c = over (c, {130, 136, 144, 0.5 * taperedGaussian (spec, 0.6, 1.7)});
            return c;
        });
}

Image renderLampLight (int size)
{
    return renderSprite (size, size, 1, lampSize, lampSize,
                         [] (double x, double y, double pix)
                         {
                             const auto d = std::hypot (x - lampCentre, y - lampCentre);
                             const auto core = coverage (d - lampLightRadius, pix);
                             // The halo fills only what the core leaves, so the sum cannot pass 1.
                             // On the radius itself the core is 0.5 and the halo 0.8, giving 0.5 +
                             // 0.5 * 0.8 = 0.9.
                             return Rgba{0, 0, 0,
                                         core + (1.0 - core) * 0.8 *
                                                    taperedGaussian (std::fmax (d - lampLightRadius, 0.0), 1.3, 3.4)};
                         });
}

namespace
{
// Edges of the cap face in design units. The space around it leaves room for the shadow, which is
// shifted down and spreads past the face.
constexpr double capLeft = 4.0, capRight = 52.0, capTop = 6.0, capBottom = 38.0, capRadius = 4.0;
// Shared by the cap and its light, so a change to the line moves the painted strip and its glow
// together.
constexpr double lineTop = 10.0, lineBottom = 34.0;
} // namespace

Image renderFaderCap (int width, int height)
{
    return renderSprite (width, height, 4, faderWidth, faderHeight,
                         [] (double x, double y, double pix)
                         {
                             const auto cx = (capLeft + capRight) * 0.5, cy = (capTop + capBottom) * 0.5;
                             const auto hw = (capRight - capLeft) * 0.5, hh = (capBottom - capTop) * 0.5;
                             const auto shadowD = sdRoundRect (x, y, cx, cy + 1.8, hw, hh, capRadius);
                             // The shadow is the face's own outline moved down 1.8 units, so more
                             // of it shows below the cap than above.
                             Rgba c{2, 3, 4, 0.6 * (1.0 - smoothstep (-1.5, 3.2, shadowD))};
                             const auto d = sdRoundRect (x, y, cx, cy, hw, hh, capRadius);
                             const auto t = clamp01 ((y - capTop) / (capBottom - capTop));
                             // Base grey falls from 54 at the top edge to 38 at the bottom.
                             auto v = 46.0 + 8.0 * (1.0 - 2.0 * t);
                             // Grip: fine horizontal ridges either side of the centre line.
                             const auto ridge = std::fabs (x - cx) > 4.0 && std::fabs (x - cx) < hw - 4.0
                                                    ? std::cos ((y - capTop) * 3.14159 / 1.5)
                                                    : 0.0;
                             // The ridges repeat every 3 units of y and swing the grey by 3.5.
                             // They stay 4 units clear of the centre line and of the cap's edges,
                             // so they run into neither the line nor the bevel.
                             v += 3.5 * ridge * (std::fabs (y - cy) < hh - 4.0 ? 1.0 : 0.0);
                             Rgba face{v, v + 3.0, v + 8.0, coverage (d, pix)};
                             // Bright top bevel, dark rim.
                             const auto rim = coverage (std::fabs (d + 0.5) - 0.5, pix);
                             // 1 at the top of the rim, 0 from just below the corner radius. It
                             // blends the one-unit rim from +18 to -16 without a visible switch at
                             // the corners.
                             const auto topness = 1.0 - smoothstep (capTop + 1.0, capTop + capRadius + 1.0, y);
                             face.r += 18.0 * rim * topness - 16.0 * rim * (1.0 - topness);
                             face.g += 18.0 * rim * topness - 16.0 * rim * (1.0 - topness);
                             face.b += 18.0 * rim * topness - 16.0 * rim * (1.0 - topness);
                             c = over (c, face);
                             // The centre line: a slim dark channel with a light strip in it.
                             const auto line = sdCapsule (x, y, faderBaseX, lineTop, faderBaseX, lineBottom, 0.9);
                             // The channel reaches 0.6 units further out than the strip drawn
                             // next, leaving a dark outline. Multiplying by the face's alpha keeps
                             // both inside the cap.
                             c = over (c, {16, 18, 22, coverage (line - 0.6, pix) * face.a});
                             c = over (c, {150, 156, 165, coverage (line, pix) * face.a});
                             return c;
                         });
}

Image renderFaderLight (int width, int height)
{
    return renderSprite (
        width, height, 1, faderWidth, faderHeight,
        [] (double x, double y, double pix)
        {
            // Must stay the same capsule as the strip in renderFaderCap, or the glow would sit
            // beside the line it lights.
            const auto line = sdCapsule (x, y, faderBaseX, lineTop, faderBaseX, lineBottom, 0.9);
            const auto core = coverage (line, pix);
            return Rgba{0, 0, 0, core + (1.0 - core) * 0.85 * taperedGaussian (std::fmax (line, 0.0), 1.4, 3.5)};
        });
}

Image renderHeadKey (int width, int height, bool hover)
{
    const double dw = headkeyWidth, dh = headkeyHeight;
    return renderSprite (width, height, 4, dw, dh,
                         [=] (double x, double y, double pix)
                         {
                             // The face spans y from 1 to dh - 2. The shadow uses the same shape
                             // one unit lower, so both stay within the sprite's height.
                             const auto d =
                                 sdRoundRect (x, y, dw * 0.5, dh * 0.5 - 0.5, dw * 0.5 - 1.0, dh * 0.5 - 1.5, 5.0);
                             const auto t = clamp01 ((y - 1.0) / (dh - 3.0));
                             const auto base = hover ? 42.0 : 30.0;
                             // The grey runs from 34 down to 26 when idle and from 46 to 38 when
                             // hovered; hovering also adds a little more blue.
                             const auto v = base + 4.0 * (1.0 - 2.0 * t);
                             Rgba c{3, 4, 5,
                                    0.5 * (1.0 - smoothstep (-1.0, 1.5,
                                                             sdRoundRect (x, y, dw * 0.5, dh * 0.5 + 0.5,
                                                                          dw * 0.5 - 1.0, dh * 0.5 - 1.5, 5.0)))};
                             Rgba face{v, v + (hover ? 4.0 : 3.0), v + (hover ? 11.0 : 8.0), coverage (d, pix)};
                             const auto rim = coverage (std::fabs (d + 0.5) - 0.5, pix);
                             // Only the upper rim is brightened, fading out by y = 6; unlike the
                             // fader cap, there is no dark lower rim.
                             const auto topness = 1.0 - smoothstep (1.5, 6.0, y);
                             face.r += 14.0 * rim * topness;
                             face.g += 14.0 * rim * topness;
                             face.b += 14.0 * rim * topness;
                             return over (c, face);
                         });
}

namespace
{
constexpr double pi = 3.141592653589793;

/** Distance to the strokes of the wordmark "OSTREL", each letter drawn from lines and arcs. */
double wordmarkDistance (double x, double y)
{
    // top, mid and bottom are stroke centre lines, so the ink reaches 3.6 units beyond them: a T
    // spans y from 24.4 to 71.6.
    constexpr double top = 28.0, bottom = 68.0, mid = 48.0, half = 3.6;
    // Starts larger than any distance on the canvas; keeping the minimum of all strokes merges
    // them into one shape without seams.
    auto d = 1e9;
    auto seg = [&] (double ax, double ay, double bx, double by)
    { d = std::fmin (d, sdCapsule (x, y, ax, ay, bx, by, half)); };
    auto arc = [&] (double cx, double cy, double r, double a0, double a1)
    { d = std::fmin (d, sdArc (x, y, cx, cy, r, a0, a1, half)); };

    // O
    {
        const auto cx = 139.0, rx = 18.0, ry = 20.0;
        const auto nx = (x - cx) / rx, ny = (y - mid) / ry;
        const auto k = std::hypot (nx, ny);
        // An approximate ellipse distance: exact along the shorter radius, a little low along the
        // longer one. The stroke is therefore 3.6 half wide at the sides but 4 at top and bottom.
        d = std::fmin (d, std::fabs (k - 1.0) * std::fmin (rx, ry) - half);
    }
    // S: two arcs joined through the middle.
    arc (186.0, 38.0, 10.0, pi * 0.5, pi * 2.0 - 0.35);
    // Starts at (186, 48), exactly where the upper arc starts. With y pointing down, the upper arc
    // runs round the left and this one round the right, which forms the S.
    arc (186.0, 58.0, 10.0, -pi * 0.5, pi - 0.35);
    // T
    seg (212.0, top, 244.0, top);
    seg (228.0, top, 228.0, bottom);
    // R
    seg (258.0, top, 258.0, bottom);
    seg (258.0, top, 274.0, top);
    seg (258.0, mid, 274.0, mid);
    // The half circle runs from (274, 28) to (274, 48), the ends of the two bars above, so the
    // bowl closes without a gap.
    arc (274.0, 38.0, 10.0, -pi * 0.5, pi * 0.5);
    seg (272.0, mid, 286.0, bottom);
    // E
    seg (302.0, top, 302.0, bottom);
    seg (302.0, top, 328.0, top);
    seg (302.0, mid, 324.0, mid);
    seg (302.0, bottom, 328.0, bottom);
    // L
    seg (344.0, top, 344.0, bottom);
    seg (344.0, bottom, 370.0, bottom);
    return d;
}

/** Distance to the emblem: a ring holding four bars that fall away like repeats. */
double emblemDistance (double x, double y)
{
    constexpr double cx = 48.0, cy = 48.0;
    // A ring of radius 40 and half width 4, so its ink lies between 36 and 44 from the centre.
    auto d = std::fabs (std::hypot (x - cx, y - cy) - 40.0) - 4.0;
    const double heights[4] = {44.0, 32.0, 22.0, 14.0};
    for (int i = 0; i < 4; ++i)
    {
        const auto bx = 31.0 + 11.5 * i;
        // Bars are centred vertically and their round ends add 3.4 at each end; the tallest
        // therefore measures 50.8 and still clears the ring.
        d = std::fmin (d, sdCapsule (x, y, bx, cy - heights[i] * 0.5, bx, cy + heights[i] * 0.5, 3.4));
    }
    return d;
}
} // namespace

Image renderBrandMark()
{
    // Design size and pixel size are the same here, so one design unit is one pixel.
    return renderSprite (brandWidth, brandHeight, 4, brandWidth, brandHeight,
                         [] (double x, double y, double pix)
                         {
                             const auto d = std::fmin (emblemDistance (x, y), wordmarkDistance (x, y));
                             // One flat colour throughout; the shape is carried by alpha alone, so
                             // the mark can lie on a background of another colour.
                             return Rgba{232, 236, 242, coverage (d, pix)};
                         });
}
} // namespace artgen
