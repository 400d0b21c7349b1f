/*
 * Copies an RGB image straight into the software renderer's ARGB target, working on the renderer's
 * own state. The entry function first rules out every case it can't match, then reduces the
 * transform to a whole-pixel offset and cuts the image's area by the current clip. The resulting
 * region walks its covered rows and calls back into the fill object, which blends partial cover
 * and copies opaque runs in bulk. A false result must come before the first pixel is written,
 * because the caller then draws the image itself; true also covers the cases where there is
 * nothing to draw.
 */
#include "family/art/OpaqueBlit.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace ostrel::family::art
{
namespace
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using StateBase = juce::RenderingHelpers::SavedStateBase<State>;
using EdgeTableRegion = StateBase::EdgeTableRegionType;
using RectangleListRegion = StateBase::RectangleListRegionType;

/** The renderer's current state: JUCE keeps it protected, so it is reached through a member
    pointer named in a derived class, which the language allows. */
struct StateAccess : juce::LowLevelGraphicsSoftwareRenderer
{
    static State& current (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        // Naming the member through the derived class satisfies the protected access check, while
        // the pointer's type belongs to the base class that declares it, so it applies to a
        // renderer that isn't a StateAccess.
        constexpr auto stackMember = &StateAccess::stack;
        return *(renderer.*stackMember);
    }
};

#if defined(__x86_64__) || defined(__i386__)
/** Whole groups of four RGB pixels to 0xff000000 | rgb, sixteen source bytes at a time; returns
    how many pixels it did. It stops while sixteen bytes still lie inside the run. */
__attribute__ ((target ("ssse3"))) int copyRgbGroups (juce::uint32* dest, const juce::uint8* src, int width) noexcept
{
    // An index of -1 makes the shuffle write a zero byte, which leaves every fourth byte free for
    // the alpha that is or-ed in.
    const __m128i spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32 ((int) 0xff000000u);
    int i = 0;
    // Each load reads 16 bytes but uses 12, so six pixels (18 bytes) must remain. A width of 10
    // runs at 0 and 4 and returns 8; a width of 9 returns 4.
    for (; i + 6 <= width; i += 4)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + 3 * i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), _mm_or_si128 (_mm_shuffle_epi8 (v, spread), opaque));
    }
    return i;
}

bool hasSsse3() noexcept
{
    static const bool has = __builtin_cpu_supports ("ssse3");
    return has;
}
#endif

/** The renderer's fill of an ARGB target from an RGB image, with full runs copied word-wise. A
    fully covered RGB pixel becomes 0xff000000 | rgb (what PixelARGB::blend (PixelRGB) does);
    partial cover uses the renderer's own blend. */
class RgbFill
{
public:
    // Stores alpha + 1 so that the shift by 8 loses nothing at full opacity: 255 becomes 256, and
    // a level of 255 stays (255 * 256) >> 8 = 255. Both bitmaps are held by reference and must
    // outlive the fill.
    RgbFill (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, int alpha, int x, int y)
        : destData (dest)
        , srcData (src)
        , extraAlpha (alpha + 1)
        , xOffset (x)
        , yOffset (y)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        line = reinterpret_cast<juce::PixelARGB*> (destData.getLinePointer (y));
        source = srcData.getLinePointer (y - yOffset);
    }

    void handleEdgeTablePixel (int x, int alphaLevel) const noexcept
    {
        line[x].blend (*pixel (x - xOffset), (juce::uint32) ((alphaLevel * extraAlpha) >> 8));
    }

    void handleEdgeTablePixelFull (int x) const noexcept
    {
        line[x].blend (*pixel (x - xOffset), (juce::uint32) extraAlpha);
    }

    void handleEdgeTableLine (int x, int width, int alphaLevel) const noexcept
    {
        // At context alpha 128 a level of 255 becomes (255 * 129) >> 8 = 128 and blends; results
        // of 254 and 255 count as opaque and are copied.
        alphaLevel = (alphaLevel * extraAlpha) >> 8;
        if (alphaLevel < 0xfe)
            blendRun (x, width, (juce::uint32) alphaLevel);
        else
            copyRun (x, width);
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept
    {
        if (extraAlpha < 0xfe)
            blendRun (x, width, (juce::uint32) extraAlpha);
        else
            copyRun (x, width);
    }

    void handleEdgeTableRectangle (int x, int y, int width, int height, int alphaLevel) noexcept
    {
        while (--height >= 0)
        {
            setEdgeTableYPos (y++);
            handleEdgeTableLine (x, width, alphaLevel);
        }
    }

    void handleEdgeTableRectangleFull (int x, int y, int width, int height) noexcept
    {
        while (--height >= 0)
        {
            setEdgeTableYPos (y++);
            handleEdgeTableLineFull (x, width);
        }
    }

private:
    const juce::Image::BitmapData& destData;
    const juce::Image::BitmapData& srcData;
    const int extraAlpha, xOffset, yOffset;
    juce::PixelARGB* line = nullptr;
    const juce::uint8* source = nullptr;

    const juce::PixelRGB* pixel (int x) const noexcept
    {
        return reinterpret_cast<const juce::PixelRGB*> (source + x * 3);
    }

    void blendRun (int x, int width, juce::uint32 alpha) const noexcept
    {
        for (int i = 0; i < width; ++i)
            line[x + i].blend (*pixel (x + i - xOffset), alpha);
    }

    // Runs in up to three stages that share i: groups by shuffle, groups of four by words, then
    // the last three pixels at most. The destination is indexed by i, but the source pointer has
    // to be advanced by each stage.
    void copyRun (int x, int width) const noexcept
    {
        auto* dest = reinterpret_cast<juce::uint32*> (line + x);
        const auto* src = source + (x - xOffset) * 3;
        const auto word = [] (const juce::uint8* p)
        {
            juce::uint32 w;
            std::memcpy (&w, p, sizeof (w));
            return juce::ByteOrder::swapIfBigEndian (w);
        };
        int i = 0;
#if (defined(__x86_64__) || defined(__i386__)) && JUCE_LITTLE_ENDIAN
        if (hasSsse3())
        {
            i = copyRgbGroups (dest, src, width);
            src += 3 * i;
        }
#endif
        // Four pixels from three words; the words stay inside the run's twelve bytes.
        for (; i + 4 <= width; i += 4, src += 12)
        {
            // Bytes 0 to 3 land in a, 4 to 7 in b and 8 to 11 in c, lowest byte first. The second
            // pixel is bytes 3, 4 and 5: the top byte of a, then the low two of b. Neighbouring
            // bytes that spill into the top position vanish under the 0xff.
            const auto a = word (src), b = word (src + 4), c = word (src + 8);
            dest[i] = 0xff000000u | a;
            dest[i + 1] = 0xff000000u | (a >> 24) | (b << 8);
            dest[i + 2] = 0xff000000u | (b >> 16) | (c << 16);
            dest[i + 3] = 0xff000000u | (c >> 8);
        }
        for (; i < width; ++i, src += 3)
            dest[i] = reinterpret_cast<const juce::PixelRGB*> (src)->getNativeARGB();
    }
};
} // namespace

bool blitOpaqueImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr || !image.isValid() || image.getFormat() != juce::Image::RGB)
        return false;

    auto& state = StateAccess::current (*renderer);
    if (state.image.getFormat() != juce::Image::ARGB)
        return false;
    if (state.clip == nullptr || state.fillType.colour.isTransparent())
        return true; // the renderer draws nothing either

    // The renderer's own choice between copying and filtering, as it makes it.
    const auto t = state.transform.getTransformWith (transform);
    constexpr float tolerance = 0.002f;
    // Negating the whole test also turns away a NaN in the matrix, since every comparison with it
    // is false.
    if (!(std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance &&
          std::abs (t.mat11 - 1.0f) < tolerance))
        return false;
    // Offsets are in 1/256 pixel, and the mask 224 demands a fraction below 32, an eighth of a
    // pixel. 10.1 gives 2585, fraction 25, and passes; 10.2 gives 2611, fraction 51, and is
    // refused unless the quality is low. Low quality accepts any fraction.
    int tx = (int) (t.getTranslationX() * 256.0f);
    int ty = (int) (t.getTranslationY() * 256.0f);
    if (!(state.interpolationQuality == juce::Graphics::lowResamplingQuality || ((tx | ty) & 224) == 0))
        return false;
    // Adding half a pixel before the shift rounds to the nearest: 2585 becomes 10, and 2713 (from
    // 10.6) becomes 11.
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    const auto area =
        juce::Rectangle<int> (tx, ty, image.getWidth(), image.getHeight()).getIntersection (state.getMaximumBounds());
    if (area.isEmpty())
        return true;
    // The clip is applied to a fresh region of the image's area, so the renderer's own clip stays
    // as it was; null means nothing is left to draw.
    const auto region = state.clip->applyClipTo (*new EdgeTableRegion (area));
    if (region == nullptr)
        return true;

    const juce::Image::BitmapData dest (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    // The fill casts rows to four-byte and three-byte pixels, so other strides are refused before
    // it is built.
    if (dest.pixelStride != 4 || src.pixelStride != 3)
        return false;
    RgbFill fill (dest, src, state.fillType.colour.getAlpha(), tx, ty);
    if (auto* edges = dynamic_cast<EdgeTableRegion*> (region.get()))
        edges->edgeTable.iterate (fill);
    else if (auto* rectangles = dynamic_cast<RectangleListRegion*> (region.get()))
        rectangles->iterate (fill);
    else
        return false;
    return true;
}

} // namespace ostrel::family::art
