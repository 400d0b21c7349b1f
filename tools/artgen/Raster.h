#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace artgen
{
/** An 8-bit image: 1 channel (grey), 3 (RGB) or 4 (RGBA, straight alpha). */
struct Image
{
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;

    Image() = default;
    Image (int w, int h, int c)
        : width (w)
        , height (h)
        , channels (c)
        , pixels ((size_t) w * (size_t) h * (size_t) c, 0)
    {
    }

    uint8_t* at (int x, int y)
    {
        return pixels.data() + ((size_t) y * (size_t) width + (size_t) x) * (size_t) channels;
    }
    const uint8_t* at (int x, int y) const
    {
        return pixels.data() + ((size_t) y * (size_t) width + (size_t) x) * (size_t) channels;
    }
};

/** A colour with straight alpha, channels in 8-bit sRGB units (0..255). */
struct Rgba
{
    double r = 0, g = 0, b = 0, a = 0;
};

inline uint8_t toByte (double v)
{
    return (uint8_t) std::lround (std::fmin (255.0, std::fmax (0.0, v)));
}

inline double clamp01 (double v)
{
    return std::fmin (1.0, std::fmax (0.0, v));
}

inline double smoothstep (double e0, double e1, double v)
{
    const auto t = clamp01 ((v - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

inline double mix (double a, double b, double t)
{
    return a + (b - a) * t;
}

/** Anti-aliased coverage of a signed distance d for pixels `pixel` units wide. */
inline double coverage (double d, double pixel)
{
    return clamp01 (0.5 - d / pixel);
}

/** Signed distance to a rounded rectangle given by centre, half extents and corner radius. */
inline double sdRoundRect (double px, double py, double cx, double cy, double hw, double hh, double r)
{
    const auto dx = std::fabs (px - cx) - (hw - r);
    const auto dy = std::fabs (py - cy) - (hh - r);
    return std::hypot (std::fmax (dx, 0.0), std::fmax (dy, 0.0)) + std::fmin (std::fmax (dx, dy), 0.0) - r;
}

/** Signed distance to a capsule (a segment a-b with rounded ends of radius r). */
inline double sdCapsule (double px, double py, double ax, double ay, double bx, double by, double r)
{
    const auto vx = bx - ax, vy = by - ay;
    const auto wx = px - ax, wy = py - ay;
    const auto len2 = vx * vx + vy * vy;
    const auto t = len2 > 0.0 ? clamp01 ((wx * vx + wy * vy) / len2) : 0.0;
    return std::hypot (wx - vx * t, wy - vy * t) - r;
}

/** Signed distance to an arc stroke of radius rad and half width r, from angle a0 to a1
    (radians, measured as atan2 (y, x) with y pointing down, a0 < a1, span below 2 pi). */
double sdArc (double px, double py, double cx, double cy, double rad, double a0, double a1, double r);

/** A falloff that is 1 at distance 0, Gaussian with sigma, and reaches exactly 0 at cutoff. */
inline double taperedGaussian (double d, double sigma, double cutoff)
{
    if (d >= cutoff)
        return 0.0;
    const auto g = std::exp (-d * d / (2.0 * sigma * sigma));
    const auto g0 = std::exp (-cutoff * cutoff / (2.0 * sigma * sigma));
    return std::fmax (0.0, (g - g0) / (1.0 - g0));
}

/** Deterministic hash noise in [-1, 1] of integer coordinates and a seed. */
double hashNoise (int64_t x, int64_t y, uint32_t seed);

/** Smooth 1-D value noise in [-1, 1] along u, one independent curve per row key. */
double valueNoise1 (double u, int64_t row, uint32_t seed);

/** Runs body (y) for every row 0..height-1 over the machine's cores. */
void parallelRows (int height, const std::function<void (int)>& body);

/** Writes 8-bit PNG: grey (1 channel), RGB (3) or RGBA (4). Returns false on failure. */
bool writePng (const Image& image, const std::string& path);

/** Writes a baseline JPEG with 4:4:4 sampling from an RGB image. */
bool writeJpeg (const Image& image, const std::string& path, int quality);

/** Writes text to a file. */
bool writeText (const std::string& text, const std::string& path);

/** Sets every border row and column of a grey mask to 0, so that a lit patch never ends in a hard edge. */
void clearBorder (Image& mask);
} // namespace artgen
