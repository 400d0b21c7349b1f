/*
 * Decodes the embedded mark once and draws it scaled to fit a rectangle. Drawing computes the
 * placed rectangle first, then picks a source: most renderers get the full-size mark, while the
 * software renderer gets a copy from a chain of successive halvings, chosen by the height in
 * physical pixels. Mark and chain are function-local statics, made on first use and kept until the
 * program ends. A failed decode leaves a null mark, and drawing then does nothing.
 */
#include "family/BrandMark.h"

#include "platform/PngCheck.h"
#include "resources/ArtResources.h"

#include <cmath>

namespace ostrel::family
{

namespace detail
{
juce::Image decodeBrandMark (const void* data, size_t size)
{
    // The framework's PNG reader cannot survive a damaged file: check it with libpng first.
    if (data == nullptr || size == 0 || !platform::pngDecodesCleanly (data, size))
        return {};
    // The stream reads the caller's bytes without copying them, so they must stay valid until
    // decoding ends.
    juce::MemoryInputStream stream (data, size, false);
    const auto decoded = juce::ImageFileFormat::loadFrom (stream);
    if (!decoded.isValid())
        return {};
    return juce::SoftwareImageType().convert (decoded);
}

juce::Image halvedImage (const juce::Image& source)
{
    // The loops below cast pixel pointers to PixelARGB, which holds only in this format.
    const auto src = source.convertedToFormat (juce::Image::ARGB);
    const int w = src.getWidth(), h = src.getHeight();
    juce::Image out (juce::Image::ARGB, (w + 1) / 2, (h + 1) / 2, true, juce::SoftwareImageType());
    const juce::Image::BitmapData in (src, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixels (out, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < out.getHeight(); ++y)
        for (int x = 0; x < out.getWidth(); ++x)
        {
            // Premultiplied channels, so averaging with transparent pixels stays a clean blend.
            int a = 0, r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const int sx = 2 * x + dx, sy = 2 * y + dy;
                    // Skipped pixels add nothing, yet the sum is still divided by 4. In an image
                    // of odd width, an opaque last column thus comes out half transparent, (510 +
                    // 2) / 4 = 128.
                    if (sx >= w || sy >= h)
                        continue;
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (sx, sy));
                    a += p->getAlpha();
                    r += p->getRed();
                    g += p->getGreen();
                    b += p->getBlue();
                }
            auto* q = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            // Adding 2 before dividing rounds to nearest; four full channels give 1022 / 4 = 255,
            // so nothing overflows.
            q->setARGB ((juce::uint8) ((a + 2) / 4), (juce::uint8) ((r + 2) / 4), (juce::uint8) ((g + 2) / 4),
                        (juce::uint8) ((b + 2) / 4));
        }
    return out;
}

std::vector<juce::Image> mipChain (const juce::Image& mark)
{
    constexpr size_t mostLevels = 8;
    constexpr int smallestHalvedHeight = 4;
    std::vector<juce::Image> chain;
    if (!mark.isValid())
        return chain;
    chain.push_back (mark);
    // The height is tested before halving, so one level under 4 may be added. A mark 100 high
    // gives 100, 50, 25, 13, 7, 4 and 2.
    while (chain.size() < mostLevels && chain.back().getHeight() >= smallestHalvedHeight)
        chain.push_back (halvedImage (chain.back()));
    return chain;
}

int mipLevelFor (int levelCount, int markHeight, float drawnHeight, float physicalScale)
{
    // A hair below the drawn height, so a mark drawn exactly at a level's size takes that level.
    constexpr float tolerance = 0.001f;
    const float p = physicalScale * drawnHeight - tolerance;
    // Walks from the smallest level towards the full mark until one is high enough. With a mark
    // 256 high, 8 levels and 20 drawn at scale 2, about 40 pixels are needed: 32 is too low, so
    // level 2 at 64 is taken. An enlarged mark or an empty chain ends at level 0.
    int level = std::max (0, levelCount - 1);
    while (level > 0 && p > (float) markHeight / (float) (1 << level))
        --level;
    return level;
}
} // namespace detail

const juce::Image& brandMarkImage()
{
    static const juce::Image mark = []
    {
        int size = 0;
        const auto* data = BrandData::getNamedResource ("brandmark_png", size);
        return detail::decodeBrandMark (data, (size_t) std::max (0, size));
    }();
    return mark;
}

void drawBrandMark (juce::Graphics& g, juce::Rectangle<float> area, int justification)
{
    const auto& mark = brandMarkImage();
    if (!mark.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const float iw = (float) mark.getWidth(), ih = (float) mark.getHeight();
    // Fits the height first and falls back to the width if that is too wide. A 400 x 100 mark in a
    // 200 x 80 area would be 320 wide at 0.8, so 0.5 is used and it becomes 200 x 50.
    float f = area.getHeight() / ih;
    if (iw * f > area.getWidth())
        f = area.getWidth() / iw;
    const float w = iw * f, h = ih * f;

    float x = area.getX(), y = area.getY();
    // The centring bit is tested first and wins if both bits are set.
    if ((justification & juce::Justification::horizontallyCentred) != 0)
        x += (area.getWidth() - w) / 2.0f;
    else if ((justification & juce::Justification::right) != 0)
        x += area.getWidth() - w;
    if ((justification & juce::Justification::verticallyCentred) != 0)
        y += (area.getHeight() - h) / 2.0f;
    else if ((justification & juce::Justification::bottom) != 0)
        y += area.getHeight() - h;
    const juce::Rectangle<float> placed (x, y, w, h);

    // Gives the caller back its own resampling quality and opacity on every return path.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);

    auto& context = g.getInternalContext();
    if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) == nullptr)
    {
        g.drawImage (mark, placed);
        return;
    }

    // The null check above guarantees a valid mark here, so the chain has at least one level and
    // the chosen index lies inside it.
    static const std::vector<juce::Image> chain = detail::mipChain (brandMarkImage());
    const int level =
        detail::mipLevelFor ((int) chain.size(), mark.getHeight(), h, context.getPhysicalPixelScaleFactor());
    if (g.isClipEmpty())
        return;
    if (level >= 1)
    {
        // The level is first scaled back to the full mark's coordinates, then placed with the
        // mark's own transform. Fitting the level's bounds directly would squeeze odd sizes, since
        // a width of 5 halves to 3 and stands for 6 source pixels.
        const auto toPlaced = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                  .getTransformToFit (mark.getBounds().toFloat(), placed);
        g.drawImageTransformed (chain[(size_t) level],
                                juce::AffineTransform::scale ((float) (1 << level)).followedBy (toPlaced));
    }
    else
    {
        g.drawImage (mark, placed);
    }
}

} // namespace ostrel::family
