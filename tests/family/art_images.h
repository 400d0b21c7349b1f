#pragma once

#include "processor/dsp/DspMath.h"
#include "tests/support/ImageProbes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace pendrel::test::art
{

/** A software image whose pixel bytes come from `fill (x, y, channel)`. */
inline juce::Image makeImage (juce::Image::PixelFormat format, int w, int h,
                              const std::function<uint8_t (int, int, int)>& fill)
{
    juce::Image image (format, w, h, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < data.pixelStride; ++c)
                data.getPixelPointer (x, y)[c] = fill (x, y, c);
    return image;
}

/** The bytes of one pixel, unused channels 0. */
inline std::array<int, 4> pixelAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::array<int, 4> out{};
    for (int c = 0; c < data.pixelStride; ++c)
        out[(size_t) c] = data.getPixelPointer (x, y)[c];
    return out;
}

/** A hash of every pixel byte (row padding excluded). */
inline uint64_t checksum (const juce::Image& image)
{
    if (!image.isValid())
        return 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < data.height; ++y)
        for (int i = 0; i < data.width * data.pixelStride; ++i)
            h = (h ^ data.getLinePointer (y)[i]) * 1099511628211ull;
    return h ^ (uint64_t) data.width << 32 ^ (uint64_t) data.height;
}

using pendrel::test::samePixels;

/** A small deterministic pseudo-random byte source. */
struct Noise
{
    uint32_t state = 0x12345678u;
    uint8_t next() { return (uint8_t) (dspmath::xorshift32 (state) >> 24); }
};

} // namespace pendrel::test::art
