#include "editor/stage/StageArt.h"

#include "family/art/Store.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The stage's two full-size pictures: the backdrop (a dark room with a sky, a perspective floor
// and the depth words) and the light wash of the edited engine's colour, which rises from the
// floor, gathers at the horizon and fades row by row away from it.

namespace StageArt
{
namespace
{
constexpr int smallestSide = 8;
constexpr float skyFraction = 0.62f; ///< the sky reaches 0.62 of the floor
constexpr juce::uint8 floorLineAlpha = 0x4c;

struct Canvas
{
    juce::Image image;
    float width = 0.0f, height = 0.0f; ///< in stage coordinates
};

/** A cleared image covering w x h stage pixels at the bake's scale and phase. */
Canvas makeCanvas (const BakeGeometry& geo, float w, float h)
{
    const auto px = (float) geo.phase.x / 256.0f, py = (float) geo.phase.y / 256.0f;
    const auto iw = juce::jmax (1, (int) std::ceil (geo.bakeScale * w + px));
    const auto ih = juce::jmax (1, (int) std::ceil (geo.bakeScale * h + py));
    return {juce::Image (juce::Image::ARGB, iw, ih, true, juce::NativeImageType()), w, h};
}

juce::AffineTransform stageTransform (const BakeGeometry& geo)
{
    return juce::AffineTransform::scale (geo.bakeScale)
        .translated ((float) geo.phase.x / 256.0f, (float) geo.phase.y / 256.0f);
}

juce::Font labelFont (float u, float kerning)
{
    return ostrel::family::art::Store::getInstance().font (11.0f * u, 11.0f * u >= 13.0f ? 1 : 0, kerning);
}

/** A word read upwards from (x, y) along the right side. */
void fillUpright (juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float y)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    g.fillPath (path, juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (x, y));
}
} // namespace

juce::Image renderBackdrop (const BakeGeometry& geo)
{
    const auto w = (float) juce::jmax (geo.width, smallestSide), h = (float) juce::jmax (geo.height, smallestSide);
    auto canvas = makeCanvas (geo, w, h);

    if (!canvas.image.isValid())
        return {};

    juce::Graphics g (canvas.image);
    g.addTransform (stageTransform (geo));

    const auto u = geo.uiScale;
    const auto floorY = geo.floorY(), horizon = geo.horizon();
    const juce::Colour ink (StagePalette::ink), inkDeep (StagePalette::inkDeep), glow (StagePalette::horizonGlow);

    g.setColour (ink);
    g.fillRect (0.0f, 0.0f, w, h);

    // The sky: deep at the top, lit at the horizon, back to ink towards the floor.
    const auto e = juce::jlimit (0.05f, 0.95f, 0.2f / skyFraction);
    juce::ColourGradient sky (inkDeep, 0.0f, 0.0f, ink, 0.0f, skyFraction * floorY, false);
    sky.addColour (e / 2.0f, inkDeep.interpolatedWith (glow, 0.4f));
    sky.addColour (e, glow);
    sky.addColour ((1.0f - e) * 0.45f + e, glow.interpolatedWith (ink, 0.55f));
    g.setGradientFill (sky);
    g.fillRect (0.0f, 0.0f, w, skyFraction * floorY);

    // The floor's perspective lines, kept off the meter strip and the depth words.
    {
        const auto left = geo.plotArea.getX() + 30.0f * u + 1.0f, right = (float) geo.width - 24.0f * u;
        g.saveState();
        g.reduceClipRegion (
            juce::Rectangle<float> (left, 0.0f, juce::jmax (right - left, 0.0f), h).getSmallestIntegerContainer());
        g.setColour (juce::Colour (StagePalette::gridLine).withAlpha (floorLineAlpha));

        for (int i = -6; i <= 6; ++i)
            g.drawLine (w / 2.0f + (float) i * w / 9.0f, floorY, w / 2.0f + (float) i * w / 16.0f, horizon, 1.0f);

        g.restoreState();
    }

    g.setColour (juce::Colour (StagePalette::textDim));
    const auto font = labelFont (u, 0.18f);
    fillUpright (g, font, "BACK", w - 11.0f * u, 0.36f * floorY);
    fillUpright (g, font, "FRONT", w - 11.0f * u, 0.92f * floorY);

    paintCornerShade (g, {0.0f, 0.0f, w, h}, 0.14f);
    paintGrain (g, {0.0f, 0.0f, w, h}, 0.008f);
    return canvas.image;
}

float lightFalloff (float y, float horizon, float floorY) noexcept
{
    if (y < horizon)
        return juce::jmax (1.0f - 0.9f * std::pow ((horizon - y) / juce::jmax (horizon, 1.0f), 1.1f), 0.1f);

    return juce::jmax (
        1.0f - 0.8f * std::pow (juce::jmin ((y - horizon) / juce::jmax (floorY - horizon, 1.0f), 1.0f), 1.2f), 0.2f);
}

void scaleRowBytesScalar (std::uint8_t* row, int count, int m) noexcept
{
    for (int i = 0; i < count; ++i)
        row[i] = (std::uint8_t) (((unsigned) row[i] * (unsigned) m) >> 8);
}

void scaleRowBytes (std::uint8_t* row, int count, int m) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    // 16 bytes at a time in 16-bit lanes: b x m <= 255 x 256 fits, and the shift is the floor.
    const auto factor = _mm_set1_epi16 ((short) m);
    const auto zero = _mm_setzero_si128();

    for (; i + 16 <= count; i += 16)
    {
        const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (row + i));
        const auto lo = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (bytes, zero), factor), 8);
        const auto hi = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (bytes, zero), factor), 8);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (row + i), _mm_packus_epi16 (lo, hi));
    }
#endif
    scaleRowBytesScalar (row + i, count - i, m);
}

juce::Image renderLight (const BakeGeometry& geo, juce::Colour colour)
{
    const auto w = (float) geo.width, h = (float) geo.height;
    auto canvas = makeCanvas (geo, w, h);

    if (!canvas.image.isValid())
        return {};

    const auto floorY = geo.floorY(), horizon = geo.horizon();
    const auto tint = colour.withMultipliedSaturation (0.38f).withAlpha (1.0f);

    {
        juce::Graphics g (canvas.image);
        g.addTransform (stageTransform (geo));

        LayerStyle style;
        style.fill = 0.014f;
        style.hueShift = 0.06f;
        style.glowX = 0.5f;
        style.glowY = horizon / juce::jmax (h, 1.0f);
        renderLayer (g, {0.0f, 0.0f, w, h}, tint, style, 1.0f);

        // The glow rising from the floor.
        juce::ColourGradient rising (tint.withAlpha ((juce::uint8) 0x0f), w / 2.0f, floorY,
                                     tint.withAlpha ((juce::uint8) 0), w / 2.0f, horizon, false);
        rising.addColour (0.3, tint.withAlpha ((juce::uint8) 0x08));
        rising.addColour (0.55, tint.withAlpha ((juce::uint8) 0x02));
        rising.addColour (0.78, tint.withAlpha ((juce::uint8) 0x01));
        g.setGradientFill (rising);
        g.fillRect (0.0f, horizon, w, floorY - horizon);

        // The band gathered at the horizon.
        const auto top = horizon - 0.08f * floorY, bottom = horizon + 0.14f * floorY;
        const auto n = (horizon - top) / (bottom - top);
        juce::ColourGradient band (tint.withAlpha ((juce::uint8) 0), 0.0f, top, tint.withAlpha ((juce::uint8) 0), 0.0f,
                                   bottom, false);
        band.addColour (n / 2.0f, tint.withAlpha ((juce::uint8) 0x04));
        band.addColour (n, tint.withAlpha ((juce::uint8) 0x0f));
        band.addColour (n + (1.0f - n) / 2.0f, tint.withAlpha ((juce::uint8) 0x04));
        g.setGradientFill (band);
        g.fillRect (0.0f, top, w, bottom - top);
    }

    {
        juce::Image::BitmapData data (canvas.image, juce::Image::BitmapData::readWrite);
        const auto rowBytes = data.width * data.pixelStride;

        for (int j = 0; j < data.height; ++j)
        {
            const auto y = ((float) j - (float) geo.phase.y / 256.0f) / geo.bakeScale;
            const auto m = juce::roundToInt (lightFalloff (y, horizon, floorY) * 256.0f);
            scaleRowBytes (data.getLinePointer (j), rowBytes, m);
        }
    }

    juce::Graphics g (canvas.image);
    g.addTransform (stageTransform (geo));
    paintGrain (g, {0.0f, 0.0f, w, h}, 0.008f);
    return canvas.image;
}
} // namespace StageArt
