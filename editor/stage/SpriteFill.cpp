/*
 * Blends a scaled or turned sprite into pixel memory with bilinear filtering, passing over samples
 * too faint to change a byte. Reach::of measures beforehand how bright each sample can get.
 * SpriteFill::blend then turns the sprite's outline and the clip into an edge table, whose
 * iteration calls Filler row by row; run converts a stretch of pixels into source positions, and
 * span filters and blends them. A Reach is matched to its sprite by image identity, not content,
 * so it must be built after the sprite's last change.
 */
#include "editor/stage/SpriteFill.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // From 0 to 10 in 4 steps n reads 0, 2, 5, 7, 10: modulo gathers the remainder and adds one
    // whenever it turns positive. steps must be above zero.
    void set (int n1, int n2, int steps, int offset) noexcept
    {
        numSteps = steps;
        step = (n2 - n1) / numSteps;
        remainder = modulo = (n2 - n1) % numSteps;
        n = n1 + offset;

        // Negative and zero remainders are made positive by taking one off step, which next then
        // gives back where due. From 0 to -10 in 4 steps this yields -3, -5, -8, -10.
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

// The receiver for EdgeTable::iterate, which announces a row through setEdgeTableYPos before
// sending its pixels and lines. It keeps references to both bitmaps and the Reach, so they must
// outlive it.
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
        // extraAlpha is alpha + 1, so a sprite alpha of 255 multiplies by 256 and the shift by 8
        // returns the coverage level unchanged.
        run (x, 1, (juce::uint32) (level * extraAlpha) >> 8, true);
    }
    void handleEdgeTablePixelFull (int x) noexcept { run (x, 1, (juce::uint32) extraAlpha, true); }

    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        level *= extraAlpha;
        level >>= 8;
        // Levels of 254 and 255 count as opaque and take the plain blend without a multiplication.
        run (x, width, (juce::uint32) level, level < 0xfe);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { handleEdgeTableLine (x, width, 255); }

private:
    void run (int x, int width, juce::uint32 alpha, bool withAlpha) noexcept
    {
        auto sx = (float) x, sy = (float) currentY;
        // Sampling is done at pixel centres, hence the half.
        sx += 0.5f;
        sy += 0.5f;
        auto x1 = sx, y1 = sy;
        sx += (float) width;
        inverse.transformPoints (x1, y1, sx, sy);
        // The offset of -128 is half a source pixel in 24.8, so the whole part names the upper
        // left of the four pixels to mix. Unscaled, x = 10 gives 10.5 x 256 - 128 = 2560: pixel
        // 10, fraction 0.
        xs.set ((int) (x1 * 256.0f), (int) (sx * 256.0f), width, -128);
        ys.set ((int) (y1 * 256.0f), (int) (sy * 256.0f), width, -128);

        // The smallest byte that survives the blend, 256 / alpha rounded up: at alpha 64 it is 4,
        // as 3 x 64 / 256 rounds down to 0. Alpha 0 gives 256, which no byte reaches.
        const auto faintest = !withAlpha ? 1 : (alpha == 0 ? 256 : (int) ((255 + alpha) / alpha));

        // A sprite that is only scaled keeps one source row along a span.
        if ((int) (y1 * 256.0f) == (int) (sy * 256.0f))
        {
            const auto ly = ys.n >> 8;

            // One look at rowMost can drop the whole span. Rows outside 0 ... maxY - 1 are sampled
            // by other rules and must not be judged by it.
            if (juce::isPositiveAndBelow (ly, maxY) && reach.rowMost[(size_t) ly] < faintest)
                return;

            span<true> (x, width, alpha, withAlpha, faintest);
        }
        else
            span<false> (x, width, alpha, withAlpha, faintest);
    }

    template <bool steadyRow>
    void span (int x, int width, juce::uint32 alpha, bool withAlpha, int faintest) noexcept
    {
        auto* d = line + x * dest.pixelStride;

        for (int i = 0; i < width; ++i, d += dest.pixelStride)
        {
            // Positions are read and stepped before the sample is tested, so a skipped pixel does
            // not shift those after it.
            const auto hx = xs.n, hy = ys.n;
            xs.next();

            if (!steadyRow)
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
    forcedinline bool sample (juce::PixelARGB& p, int hx, int hy, int faintest) const noexcept
    {
        const auto lx = hx >> 8, ly = hy >> 8;

        // The last column is excluded because the filter also reads lx + 1: in a sprite 192 wide,
        // lx may be at most 190 here. The same holds for rows.
        if (juce::isPositiveAndBelow (lx, maxX))
        {
            if (juce::isPositiveAndBelow (ly, maxY))
            {
                // Besides empty samples this drops faint ones whose bytes would all round to
                // nothing at this alpha.
                if (reach.live[(size_t) (ly * reach.width + lx)] < faintest)
                    return false;

                average4 (p, src.getPixelPointer (lx, ly), (juce::uint32) (hx & 255), (juce::uint32) (hy & 255));
                return true;
            }

            // Above or below the sprite there is no second row to mix, so the nearest edge row is
            // filtered across only.
            average2 (p, src.getPixelPointer (lx, ly < 0 ? 0 : maxY), src.pixelStride, (juce::uint32) (hx & 255));
            return true;
        }

        if (juce::isPositiveAndBelow (ly, maxY))
        {
            // Beside the sprite the nearest edge column is filtered downwards, with the line
            // stride leading to the second pixel.
            average2 (p, src.getPixelPointer (lx < 0 ? 0 : maxX, ly), src.lineStride, (juce::uint32) (hy & 255));
            return true;
        }

        // Beyond a corner in both directions the nearest corner pixel is taken as it is.
        p.set (*reinterpret_cast<const juce::PixelARGB*> (
            src.getPixelPointer (juce::jlimit (0, maxX, lx), juce::jlimit (0, maxY, ly))));
        return true;
    }

    forcedinline void average4 (juce::PixelARGB& p, const juce::uint8* s, juce::uint32 fx,
                                juce::uint32 fy) const noexcept
    {
#if defined(__SSE2__)
        // The same sum taken a row at a time, (256 - fy) (left (256 - fx) + right fx) + fy (...),
        // which is exact in integers: each row's sum fits 16 bits, the whole fits 32.
        const auto zero = _mm_setzero_si128();
        // One 8-byte load takes two neighbouring pixels, which relies on 4-byte ARGB; blend admits
        // no other sprite format.
        const auto top = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (s)), zero);
        const auto bottom =
            _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (s + src.lineStride)), zero);
        const auto left = (short) (256 - fx), right = (short) fx;
        const auto wx = _mm_unpacklo_epi64 (_mm_set1_epi16 (left), _mm_set1_epi16 (right));
        const auto t = _mm_mullo_epi16 (top, wx), b = _mm_mullo_epi16 (bottom, wx);
        // Folding the upper half onto the lower adds the right pixel's share to the left's. The
        // sum is at most 255 x 256 = 65280, so it fits 16 bits only as an unsigned number.
        const auto r0 = _mm_add_epi16 (t, _mm_srli_si128 (t, 8)), r1 = _mm_add_epi16 (b, _mm_srli_si128 (b, 8));
        const auto w0 = _mm_set1_epi16 ((short) (256 - fy)), w1 = _mm_set1_epi16 ((short) fy);
        // Low and high halves of each product are interleaved into 32 bits. The high half needs
        // the unsigned multiply, since row sums can exceed 32767.
        auto sum = _mm_add_epi32 (_mm_unpacklo_epi16 (_mm_mullo_epi16 (r0, w0), _mm_mulhi_epu16 (r0, w0)),
                                  _mm_unpacklo_epi16 (_mm_mullo_epi16 (r1, w1), _mm_mulhi_epu16 (r1, w1)));
        sum = _mm_srli_epi32 (_mm_add_epi32 (sum, _mm_set1_epi32 (256 * 128)), 16);
        sum = _mm_packs_epi32 (sum, sum);
        sum = _mm_packus_epi16 (sum, sum);
        const auto packed = (juce::uint32) _mm_cvtsi128_si32 (sum);
        std::memcpy (&p, &packed, sizeof (packed));
#else
        // The four weights add up to 65536, and 256 x 128 is half of that, for rounding. With fx =
        // fy = 128, one byte of 255 among three zeros gives 64.
        const juce::uint32 w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w11 = fx * fy, w01 = (256 - fx) * fy;
        const auto* right = s + src.pixelStride;
        const auto* below = s + src.lineStride;
        const auto* belowRight = right + src.lineStride;
        auto* out = reinterpret_cast<juce::uint8*> (&p);

        for (int k = 0; k < 4; ++k)
            out[k] =
                (juce::uint8) ((256 * 128 + w00 * s[k] + w10 * right[k] + w11 * belowRight[k] + w01 * below[k]) >> 16);
#endif
    }

    static void average2 (juce::PixelARGB& p, const juce::uint8* s, int stride, juce::uint32 f) noexcept
    {
        auto* out = reinterpret_cast<juce::uint8*> (&p);

        // stride picks the neighbour, to the right or below. Bytes 100 and 200 at f = 64 give (128
        // + 19200 + 12800) >> 8 = 125.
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
    // A scale of 1.001 still counts as a mere move, 1.01 does not.
    constexpr auto tolerance = 0.002f;
    return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance &&
           std::abs (t.mat11 - 1.0f) < tolerance;
}
} // namespace

Reach Reach::of (const juce::Image& sprite)
{
    Reach r;

    // The empty Reach returned here matches no sprite, so blend refuses it.
    if (!sprite.isValid() || sprite.getFormat() != juce::Image::ARGB)
        return r;

    const juce::Image::BitmapData data (sprite, juce::Image::BitmapData::readOnly);
    r.source = sprite;
    r.width = data.width;
    r.height = data.height;
    r.live.assign ((size_t) (r.width * r.height), 0);

    const auto most = [&] (int x, int y)
    {
        // Neighbours past the last column or row fall back to the edge pixel, which keeps the
        // reads inside the image.
        const auto* p = data.getPixelPointer (juce::jmin (x, r.width - 1), juce::jmin (y, r.height - 1));
        return juce::jmax (p[0], p[1], p[2], p[3]);
    };

    r.rowMost.assign ((size_t) r.height, 0);

    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
        {
            // An empty pixel beside an opaque one gets 255, because a sample between them picks up
            // part of the neighbour.
            const auto m = juce::jmax (most (x, y), most (x + 1, y), most (x, y + 1), most (x + 1, y + 1));
            r.live[(size_t) (y * r.width + x)] = m;
            r.rowMost[(size_t) y] = juce::jmax (r.rowMost[(size_t) y], m);
        }

    return r;
}

bool blend (const juce::Image::BitmapData& dest, const juce::Image& sprite, const Reach& reach,
            const juce::AffineTransform& transform, juce::uint8 alpha, juce::Rectangle<int> clip)
{
    // On false nothing has been drawn and the caller has to draw the sprite another way. An empty
    // clip or outline further down returns true instead: there is nothing left to draw.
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
    // Intersecting the tables keeps the partial coverage along the sprite's edges, which reaches
    // Filler as levels below 255.
    table.clipToEdgeTable (shape);

    if (table.isEmpty())
        return true;

    const juce::Image::BitmapData srcData (sprite, juce::Image::BitmapData::readOnly);

    // The pixel type is chosen once for the whole sprite, so the inner loop has no format test.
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
