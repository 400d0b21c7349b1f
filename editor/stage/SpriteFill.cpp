#include "editor/stage/SpriteFill.h"

#include <cmath>

// The arithmetic here follows JUCE 7's software renderer for a transformed ARGB image with the
// default (bilinear) resampling, step for step: the same edge table for the clip and the sprite's
// outline, the same spans, the same 24.8 fixed-point sample positions stepped along each span, the
// same rounding in the filter and the same blend. Only samples that would leave the pixel as it
// was are skipped: the filtered value is at most the largest byte of its four source pixels, and a
// blend at alpha a scales every byte by a / 256 first, rounding down, so bytes below 256 / a
// vanish.

namespace SpriteFill
{
namespace
{
/** Steps n1 to n2 in `steps` equal integer steps, spreading the remainder evenly. */
struct Stepper
{
    void set (int n1, int n2, int steps, int offset) noexcept
    {
        numSteps = steps;
        step = (n2 - n1) / numSteps;
        remainder = modulo = (n2 - n1) % numSteps;
        n = n1 + offset;

        if (modulo <= 0)
        {
            modulo += numSteps;
            remainder += numSteps;
            --step;
        }

        modulo -= numSteps;
    }

    void next() noexcept
    {
        modulo += remainder;
        n += step;

        if (modulo > 0)
        {
            modulo -= numSteps;
            ++n;
        }
    }

    int n = 0, numSteps = 1, step = 0, modulo = 0, remainder = 0;
};

template <typename DestPixel>
class Filler
{
public:
    Filler (const juce::Image::BitmapData& destData, const juce::Image::BitmapData& srcData, const Reach& r,
            const juce::AffineTransform& transform, int alpha)
        : dest (destData)
        , src (srcData)
        , reach (r)
        , inverse (transform.inverted())
        , extraAlpha (alpha + 1)
        , maxX (srcData.width - 1)
        , maxY (srcData.height - 1)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        currentY = y;
        line = dest.getLinePointer (y);
    }

    void handleEdgeTablePixel (int x, int level) noexcept
    {
        run (x, 1, (juce::uint32) (level * extraAlpha) >> 8, true);
    }
    void handleEdgeTablePixelFull (int x) noexcept { run (x, 1, (juce::uint32) extraAlpha, true); }

    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        level *= extraAlpha;
        level >>= 8;
        run (x, width, (juce::uint32) level, level < 0xfe);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { handleEdgeTableLine (x, width, 255); }

private:
    void run (int x, int width, juce::uint32 alpha, bool withAlpha) noexcept
    {
        auto sx = (float) x, sy = (float) currentY;
        sx += 0.5f;
        sy += 0.5f;
        auto x1 = sx, y1 = sy;
        sx += (float) width;
        inverse.transformPoints (x1, y1, sx, sy);
        xs.set ((int) (x1 * 256.0f), (int) (sx * 256.0f), width, -128);
        ys.set ((int) (y1 * 256.0f), (int) (sy * 256.0f), width, -128);

        auto* d = line + x * dest.pixelStride;
        const auto faintest = !withAlpha ? 1 : (alpha == 0 ? 256 : (int) ((255 + alpha) / alpha));

        for (int i = 0; i < width; ++i, d += dest.pixelStride)
        {
            const auto hx = xs.n, hy = ys.n;
            xs.next();
            ys.next();

            juce::PixelARGB p;

            if (!sample (p, hx, hy, faintest))
                continue;

            auto* pixel = reinterpret_cast<DestPixel*> (d);

            if (withAlpha)
                pixel->blend (p, alpha);
            else
                pixel->blend (p);
        }
    }

    /** The filtered source pixel at a 24.8 position; false where it is certainly transparent. */
    bool sample (juce::PixelARGB& p, int hx, int hy, int faintest) const noexcept
    {
        const auto lx = hx >> 8, ly = hy >> 8;

        if (juce::isPositiveAndBelow (lx, maxX))
        {
            if (juce::isPositiveAndBelow (ly, maxY))
            {
                if (reach.live[(size_t) (ly * reach.width + lx)] < faintest)
                    return false;

                average4 (p, src.getPixelPointer (lx, ly), (juce::uint32) (hx & 255), (juce::uint32) (hy & 255));
                return true;
            }

            average2 (p, src.getPixelPointer (lx, ly < 0 ? 0 : maxY), src.pixelStride, (juce::uint32) (hx & 255));
            return true;
        }

        if (juce::isPositiveAndBelow (ly, maxY))
        {
            average2 (p, src.getPixelPointer (lx < 0 ? 0 : maxX, ly), src.lineStride, (juce::uint32) (hy & 255));
            return true;
        }

        p.set (*reinterpret_cast<const juce::PixelARGB*> (
            src.getPixelPointer (juce::jlimit (0, maxX, lx), juce::jlimit (0, maxY, ly))));
        return true;
    }

    void average4 (juce::PixelARGB& p, const juce::uint8* s, juce::uint32 fx, juce::uint32 fy) const noexcept
    {
        const juce::uint32 w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w11 = fx * fy, w01 = (256 - fx) * fy;
        const auto* right = s + src.pixelStride;
        const auto* below = s + src.lineStride;
        const auto* belowRight = right + src.lineStride;
        auto* out = reinterpret_cast<juce::uint8*> (&p);

        for (int k = 0; k < 4; ++k)
            out[k] =
                (juce::uint8) ((256 * 128 + w00 * s[k] + w10 * right[k] + w11 * belowRight[k] + w01 * below[k]) >> 16);
    }

    static void average2 (juce::PixelARGB& p, const juce::uint8* s, int stride, juce::uint32 f) noexcept
    {
        auto* out = reinterpret_cast<juce::uint8*> (&p);

        for (int k = 0; k < 4; ++k)
            out[k] = (juce::uint8) ((128 + (256 - f) * s[k] + f * s[stride + k]) >> 8);
    }

    const juce::Image::BitmapData& dest;
    const juce::Image::BitmapData& src;
    const Reach& reach;
    const juce::AffineTransform inverse;
    const int extraAlpha;
    const int maxX, maxY;
    int currentY = 0;
    juce::uint8* line = nullptr;
    Stepper xs, ys;
};

bool onlyMoves (const juce::AffineTransform& t) noexcept
{
    constexpr auto tolerance = 0.002f;
    return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance &&
           std::abs (t.mat11 - 1.0f) < tolerance;
}
} // namespace

Reach Reach::of (const juce::Image& sprite)
{
    Reach r;

    if (!sprite.isValid() || sprite.getFormat() != juce::Image::ARGB)
        return r;

    const juce::Image::BitmapData data (sprite, juce::Image::BitmapData::readOnly);
    r.source = sprite;
    r.width = data.width;
    r.height = data.height;
    r.live.assign ((size_t) (r.width * r.height), 0);

    const auto most = [&] (int x, int y)
    {
        const auto* p = data.getPixelPointer (juce::jmin (x, r.width - 1), juce::jmin (y, r.height - 1));
        return juce::jmax (p[0], p[1], p[2], p[3]);
    };

    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            r.live[(size_t) (y * r.width + x)] =
                juce::jmax (most (x, y), most (x + 1, y), most (x, y + 1), most (x + 1, y + 1));

    return r;
}

bool blend (const juce::Image::BitmapData& dest, const juce::Image& sprite, const Reach& reach,
            const juce::AffineTransform& transform, juce::uint8 alpha, juce::Rectangle<int> clip)
{
    if ((dest.pixelFormat != juce::Image::ARGB && dest.pixelFormat != juce::Image::RGB) ||
        sprite.getFormat() != juce::Image::ARGB || !reach.matches (sprite) || onlyMoves (transform) ||
        transform.isSingularity())
        return false;

    clip = clip.getIntersection ({dest.width, dest.height});

    if (clip.isEmpty())
        return true;

    juce::Path outline;
    outline.addRectangle (sprite.getBounds());

    const juce::RectangleList<int> clipList (clip);
    juce::EdgeTable table (clipList);
    const juce::EdgeTable shape (table.getMaximumBounds(), outline, transform);
    table.clipToEdgeTable (shape);

    if (table.isEmpty())
        return true;

    const juce::Image::BitmapData srcData (sprite, juce::Image::BitmapData::readOnly);

    if (dest.pixelFormat == juce::Image::RGB)
    {
        Filler<juce::PixelRGB> filler (dest, srcData, reach, transform, alpha);
        table.iterate (filler);
    }
    else
    {
        Filler<juce::PixelARGB> filler (dest, srcData, reach, transform, alpha);
        table.iterate (filler);
    }

    return true;
}
} // namespace SpriteFill
