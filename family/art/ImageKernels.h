#pragma once

#include "family/art/ArtRecords.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace ostrel::family::art
{

/** sRGB <-> linear-light lookup tables. Immutable after construction, so any thread may read them. */
struct GammaTables
{
    static constexpr int linearSteps = 16384;

    GammaTables();

    /** The sRGB byte of a linear value, through the table (no power function per pixel). */
    uint8_t encode (float linear) const noexcept { return toSrgb[(size_t) encodeIndex (linear)]; }

    /** The table index a linear value encodes to: float maths, truncated, clamped. */
    static int encodeIndex (float linear) noexcept
    {
        const float scaled = linear * (float) (linearSteps - 1) + 0.5f;
        if (!(scaled >= 1.0f)) // also catches NaN
            return 0;
        if (scaled >= (float) (linearSteps - 1))
            return linearSteps - 1;
        return (int) scaled;
    }

    /** Linear value of each 8-bit sRGB value. */
    std::array<float, 256> toLinear{};
    /** 8-bit sRGB value of each of 16384 evenly spaced linear values. */
    std::array<uint8_t, linearSteps> toSrgb{};
};

/** One axis of a resample: per output pixel, the first source tap and `taps` normalised weights. */
struct ResampleKernel
{
    int taps = 0;
    /** First tap of each output pixel in the unscaled space (the source origin not yet subtracted). */
    std::vector<int> first;
    /** `taps` weights per output pixel, output pixel after output pixel. */
    std::vector<float> weights;
};

/** Builds the three-lobe Lanczos kernel of one axis for `count` output pixels starting at scaled
    coordinate `start`. The scale must be finite and positive. */
ResampleKernel makeResampleKernel (double scale, int start, int count);

/** How many row parts a resample of the given weighted work and height is split into on a machine
    with `hardwareThreads` threads (1 means no extra threads). */
int resamplePartCount (double work, int areaHeight, int hardwareThreads) noexcept;

/** A cleared software image of the format, at least 1 x 1. */
juce::Image blankImage (juce::Image::PixelFormat format, int width, int height);

/** The area of an RGB or ARGB image copied into a new ARGB image, edge pixels repeated outside the
    source; an RGB source gets alpha 255. Any other source gives a cleared image of the area's size. */
juce::Image cropToArgb (const juce::Image& source, juce::Rectangle<int> area);

/** Writes `area` (scaled space) of the destination from the source scaled by (scaleX, scaleY).
    Destination pixel (x, y) stands at destinationOrigin + (x, y) of the scaled space, source pixel
    (x, y) at sourceOrigin + (x, y) of the unscaled space. Writes nothing for a null source, mixed
    pixel formats, an area outside the destination, or scales that are not finite and positive. */
void resampleImage (const juce::Image& source, juce::Point<int> sourceOrigin, juce::Image& destination,
                    juce::Point<int> destinationOrigin, juce::Rectangle<int> area, double scaleX, double scaleY);

/** Adds the greyscale mask (its first byte), tinted by the glow, onto an ARGB target in linear light.
    Pixels whose mask or target position falls outside its image are skipped. */
void addLight (const GammaTables& tables, const juce::Image& mask, juce::Point<int> maskOrigin, juce::Image& target,
               juce::Point<int> targetOrigin, int width, int height, Glow glow);

namespace detail
{
/** Seams that let tests pin the resample's threading without depending on the machine. */
struct ResampleHooks
{
    /** When positive, used in place of the machine's hardware thread count. */
    std::atomic<int> hardwareThreads{0};
    /** When set, starting an extra thread fails as if the system refused it. */
    std::atomic<bool> failThreadStart{false};
    /** Counts the extra threads actually started. */
    std::atomic<int> threadsStarted{0};
};

ResampleHooks& resampleHooks() noexcept;
} // namespace detail

} // namespace ostrel::family::art
