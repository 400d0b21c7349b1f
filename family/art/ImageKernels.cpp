/*
 * Does the pixel work on images: resampling with a Lanczos filter, cropping, and adding coloured
 * light through a mask. resampleImage copies directly at 1:1; otherwise it builds one kernel per
 * axis, gathers them in a ResampleJob and splits the output rows among threads. Each part filters
 * source rows horizontally when they are first needed and then blends them vertically. The calling
 * thread joins the others before it returns, since the job lives on its stack. addLight is
 * independent of this and uses GammaTables to add in linear light.
 */
#include "family/art/ImageKernels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <system_error>
#include <thread>

namespace ostrel::family::art
{

namespace
{
constexpr double pi = 3.141592653589793;
constexpr int lanczosLobes = 3;
/** Below this many weighted channel operations a resample is not worth extra threads. */
constexpr double threadingWorkThreshold = 4000000.0;
/** Each part must own at least this many rows. */
constexpr int minimumRowsPerPart = 4;
constexpr int maximumParts = 8;
/** Spare floats per row so a 3-channel row can be walked 4 floats at a time. */
constexpr int rowPadding = 4;

template <typename T>
T clampTo (T v, T lo, T hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The windowed sinc divides by x squared, so values next to zero return the limit 1 directly. From
// three lobes outwards the weight is zero.
double lanczosWeight (double x) noexcept
{
    if (std::abs (x) < 1e-9)
        return 1.0;
    if (std::abs (x) < (double) lanczosLobes)
    {
        const double px = pi * x;
        return (double) lanczosLobes * std::sin (px) * std::sin (px / (double) lanczosLobes) / (px * px);
    }
    return 0.0;
}

/** Everything the row parts of one resample share; written before the parts start, read-only after. */
struct ResampleJob
{
    const juce::Image::BitmapData* src = nullptr;
    const juce::Image::BitmapData* dst = nullptr;
    // The origins place pixel (0, 0) of each image in its own plane, source or destination, so
    // both images may be mere tiles of larger pictures.
    juce::Point<int> srcOrigin, dstOrigin;
    juce::Rectangle<int> area;
    // Equal to the pixel stride of both images, 1 to 4; the sums in filterRow have room for four.
    int channels = 0;
    ResampleKernel kx, ky;
    std::vector<int> columns;          // kx.taps source columns per output column, clamped
    std::vector<int> tapBegin, tapEnd; // non-zero tap range per output column
    int spanLow = 0, spanHigh = 0;     // source columns any non-zero weight reaches

    // Filters one source row across into width * channels floats. Only columns spanLow to spanHigh
    // are converted, which suffices because the tap ranges reach no others. The row number must
    // already be clamped to the image.
    void filterRow (int sourceRow, std::vector<float>& rowBuffer, float* out) const
    {
        const int c = channels;
        const uint8_t* line = src->getLinePointer (sourceRow);
        for (int col = spanLow; col <= spanHigh; ++col)
        {
            const uint8_t* p = line + (size_t) col * (size_t) src->pixelStride;
            for (int ch = 0; ch < c; ++ch)
                rowBuffer[(size_t) (col * c + ch)] = (float) p[ch];
        }

        const int taps = kx.taps;
        const int width = area.getWidth();
        for (int k = 0; k < width; ++k)
        {
            float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const float* w = kx.weights.data() + (size_t) k * (size_t) taps;
            const int* cols = columns.data() + (size_t) k * (size_t) taps;
            for (int t = tapBegin[(size_t) k]; t < tapEnd[(size_t) k]; ++t)
            {
                const float wt = w[t];
                if (wt == 0.0f)
                    continue;
                const float* s = rowBuffer.data() + (size_t) cols[t] * (size_t) c;
                for (int ch = 0; ch < c; ++ch)
                    sums[ch] += wt * s[ch];
            }
            for (int ch = 0; ch < c; ++ch)
                out[k * c + ch] = sums[ch];
        }
    }

    // Takes rows counted from the top of area, with end excluded. The buffers belong to the call
    // and the job is only read, so parts with separate row ranges can run at once without locks.
    void runRows (int begin, int end) const
    {
        if (begin >= end)
            return;

        const int c = channels;
        const int width = area.getWidth();
        const int rowFloats = width * c + rowPadding;
        const int tapsY = ky.taps;

        std::vector<float> rowBuffer ((size_t) (src->width * c + rowPadding), 0.0f);
        // Holds the last filtered rows, since neighbouring output rows share most of their source
        // rows. One output row needs at most tapsY consecutive rows, and these fall into different
        // slots, so none overwrites another still in use.
        std::vector<float> ring ((size_t) tapsY * (size_t) rowFloats, 0.0f);
        // INT_MIN marks a slot as empty; the reach limit in resampleImage keeps real row numbers
        // far from it.
        std::vector<int> tags ((size_t) tapsY, INT_MIN);
        std::vector<float> acc ((size_t) (width * c), 0.0f);

        for (int r = begin; r < end; ++r)
        {
            std::fill (acc.begin(), acc.end(), 0.0f);
            const float* wy = ky.weights.data() + (size_t) r * (size_t) tapsY;

            for (int t = 0; t < tapsY; ++t)
            {
                const float w = wy[t];
                if (w == 0.0f)
                    continue;

                const int e = ky.first[(size_t) r] + t;
                // Row numbers above the image are negative and so is their remainder in C++. With
                // 7 taps, row -3 goes to (-3 + 7) % 7 = 4 and row 0 to slot 0.
                const int slot = ((e % tapsY) + tapsY) % tapsY;
                float* filtered = ring.data() + (size_t) slot * (size_t) rowFloats;
                if (tags[(size_t) slot] != e)
                {
                    // The tag keeps the unclamped number while the pixels come from the clamped
                    // row, so rows beyond an edge repeat the edge row.
                    filterRow (clampTo (e - srcOrigin.y, 0, src->height - 1), rowBuffer, filtered);
                    tags[(size_t) slot] = e;
                }
                for (size_t i = 0; i < acc.size(); ++i)
                    acc[i] += w * filtered[i];
            }

            uint8_t* out = dst->getLinePointer (area.getY() + r - dstOrigin.y) +
                           (size_t) (area.getX() - dstOrigin.x) * (size_t) dst->pixelStride;
            for (int k = 0; k < width; ++k)
            {
                const float* v = acc.data() + (size_t) (k * c);
                uint8_t* o = out + (size_t) k * (size_t) dst->pixelStride;
                if (c == 4)
                {
                    // Premultiplied colour never exceeds its alpha.
                    const float bound = clampTo (v[3], 0.0f, 255.0f);
                    // The filter has negative weights, so sums can leave the valid range near hard
                    // edges. Clamping comes before adding 0.5, which turns the truncating cast
                    // into rounding.
                    for (int ch = 0; ch < 3; ++ch)
                        o[ch] = (uint8_t) (int) (clampTo (v[ch], 0.0f, bound) + 0.5f);
                    o[3] = (uint8_t) (int) (bound + 0.5f);
                }
                else
                {
                    for (int ch = 0; ch < c; ++ch)
                        o[ch] = (uint8_t) (int) (clampTo (v[ch], 0.0f, 255.0f) + 0.5f);
                }
            }
        }
    }
};

// hardware_concurrency may return 0 when the count is unknown; resamplePartCount then chooses a
// single part. A positive hook value replaces the real count.
int hardwareThreadCount() noexcept
{
    const int forced = detail::resampleHooks().hardwareThreads.load();
    return forced > 0 ? forced : (int) std::thread::hardware_concurrency();
}

} // namespace

namespace detail
{
// One instance serves the whole process, so a value set here affects resamples on every thread.
ResampleHooks& resampleHooks() noexcept
{
    static ResampleHooks hooks;
    return hooks;
}
} // namespace detail

// Fills both directions of the sRGB curve. toLinear has an entry per byte value; toSrgb is indexed
// by linear light in equal steps, its last entry standing for 1.0 and giving 255.
GammaTables::GammaTables()
{
    for (size_t i = 0; i < toLinear.size(); ++i)
    {
        const double a = (double) i / 255.0;
        toLinear[i] = (float) (a <= 0.04045 ? a / 12.92 : std::pow ((a + 0.055) / 1.055, 2.4));
    }
    for (size_t i = 0; i < toSrgb.size(); ++i)
    {
        const double b = (double) i / (double) (linearSteps - 1);
        const double s = b <= 0.0031308 ? 12.92 * b : 1.055 * std::pow (b, 0.4166666666666667) - 0.055;
        toSrgb[i] = (uint8_t) clampTo (std::nearbyint (s * 255.0), 0.0, 255.0);
    }
}

// Computes the source position and normalised weights for count output pixels from start. The
// scale must be above zero. Enlarging keeps the filter at 3 source pixels each side and 7 taps;
// shrinking widens it so that skipped pixels still contribute: a scale of 0.5 gives f = 2, support
// 6 and 13 taps.
ResampleKernel makeResampleKernel (double scale, int start, int count)
{
    ResampleKernel kernel;
    const double f = std::max (1.0, 1.0 / scale);
    const double support = (double) lanczosLobes * f;
    kernel.taps = 2 * (int) std::ceil (support) + 1;
    count = std::max (count, 0);
    kernel.first.resize ((size_t) count);
    kernel.weights.resize ((size_t) count * (size_t) kernel.taps);

    for (int k = 0; k < count; ++k)
    {
        // Maps pixel centres, not corners; otherwise the picture would shift. At scale 0.5, output
        // pixel 0 has its centre at 0.5 / 0.5 - 0.5 = 0.5, midway between source pixels 0 and 1,
        // and its first tap is ceil (-5.5) = -5.
        const double centre = ((double) k + (double) start + 0.5) / scale - 0.5;
        const int first = (int) std::ceil (centre - support);
        kernel.first[(size_t) k] = first;
        float* w = kernel.weights.data() + (size_t) k * (size_t) kernel.taps;
        double sum = 0.0;
        for (int t = 0; t < kernel.taps; ++t)
        {
            const double weight = lanczosWeight (((double) t + (double) first - centre) / f);
            w[t] = (float) weight;
            sum += weight;
        }
        // Sampled weights do not add up to exactly 1; dividing by their sum keeps flat areas at
        // their original value.
        if (sum != 0.0)
            for (int t = 0; t < kernel.taps; ++t)
                w[t] = (float) ((double) w[t] / sum);
    }
    return kernel;
}

// It is all or nothing: work that is too small for the full number of parts gets one part, not
// fewer parts. Eight hardware threads give 7 parts, which need at least 28 rows.
int resamplePartCount (double work, int areaHeight, int hardwareThreads) noexcept
{
    const int parts = hardwareThreads < 2 ? 1 : std::min (hardwareThreads - 1, maximumParts);
    if (work < threadingWorkThreshold || areaHeight < minimumRowsPerPart * parts || parts < 2)
        return 1;
    return parts;
}

// Sizes below 1 become 1, so the image is valid even for an empty request, and its pixels start
// cleared.
juce::Image blankImage (juce::Image::PixelFormat format, int width, int height)
{
    return juce::Image (format, std::max (width, 1), std::max (height, 1), true, juce::SoftwareImageType());
}

// Area may reach outside the source: the nearest edge pixel is repeated there. An invalid source,
// or one with fewer than three bytes per pixel, yields a cleared image, and a source without alpha
// becomes opaque.
juce::Image cropToArgb (const juce::Image& source, juce::Rectangle<int> area)
{
    auto out = blankImage (juce::Image::ARGB, area.getWidth(), area.getHeight());
    if (!source.isValid())
        return out;

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    if (in.pixelStride < 3)
        return out;

    const juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);
    const bool hasAlpha = in.pixelStride >= 4;
    for (int j = 0; j < dst.height; ++j)
    {
        const uint8_t* line = in.getLinePointer (clampTo (area.getY() + j, 0, in.height - 1));
        uint8_t* o = dst.getLinePointer (j);
        for (int i = 0; i < dst.width; ++i, o += dst.pixelStride)
        {
            const uint8_t* p = line + (size_t) clampTo (area.getX() + i, 0, in.width - 1) * (size_t) in.pixelStride;
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
            o[3] = hasAlpha ? p[3] : (uint8_t) 255;
        }
    }
    return out;
}

// Area is in destination coordinates, which are source coordinates times the scale. It is clipped
// to the destination, and pixels outside it keep their values. Arguments that fail a check leave
// the destination untouched, with no report to the caller.
void resampleImage (const juce::Image& source, juce::Point<int> sourceOrigin, juce::Image& destination,
                    juce::Point<int> destinationOrigin, juce::Rectangle<int> area, double scaleX, double scaleY)
{
    if (!(std::isfinite (scaleX) && std::isfinite (scaleY) && scaleX > 0.0 && scaleY > 0.0))
        return;
    if (!source.isValid() || !destination.isValid() || source.getFormat() != destination.getFormat())
        return;

    area = area.getIntersection (
        {destinationOrigin.x, destinationOrigin.y, destination.getWidth(), destination.getHeight()});
    if (area.isEmpty())
        return;

    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (destination, juce::Image::BitmapData::readWrite);
    const int c = src.pixelStride;
    if (c > 4 || c < 1 || dst.pixelStride != c)
        return;

    // Equal scales of 1 need no filter, so bytes are copied without rounding; edges still repeat
    // as in the filtered path.
    if (scaleX == 1.0 && scaleY == 1.0)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const uint8_t* line = src.getLinePointer (clampTo (y - sourceOrigin.y, 0, src.height - 1));
            uint8_t* out = dst.getLinePointer (y - destinationOrigin.y);
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const uint8_t* p = line + (size_t) clampTo (x - sourceOrigin.x, 0, src.width - 1) * (size_t) c;
                std::copy (p, p + c, out + (size_t) (x - destinationOrigin.x) * (size_t) c);
            }
        }
        return;
    }

    // Shrinking by enormous factors would need kernels larger than any image, and far-away
    // coordinates at tiny scales leave the int range; such requests write nothing rather than
    // allocating without bound or overflowing.
    constexpr double maximumShrink = 1024.0;
    constexpr double maximumReach = 1.0e9;
    if (1.0 / scaleX > maximumShrink || 1.0 / scaleY > maximumShrink)
        return;
    // Adding both edges gives a generous bound on the source coordinates. An area from 1000000 to
    // 1000100 at scale 0.001 reaches about 2.0e9 and is refused before makeResampleKernel casts to
    // int.
    const double reachX = (std::abs ((double) area.getX()) + std::abs ((double) area.getRight()) + 1.0) / scaleX;
    const double reachY = (std::abs ((double) area.getY()) + std::abs ((double) area.getBottom()) + 1.0) / scaleY;
    if (reachX > maximumReach || reachY > maximumReach)
        return;

    ResampleJob job;
    job.src = &src;
    job.dst = &dst;
    job.srcOrigin = sourceOrigin;
    job.dstOrigin = destinationOrigin;
    job.area = area;
    job.channels = c;
    job.kx = makeResampleKernel (scaleX, area.getX(), area.getWidth());
    job.ky = makeResampleKernel (scaleY, area.getY(), area.getHeight());

    const int width = area.getWidth();
    const int tapsX = job.kx.taps;
    job.columns.resize ((size_t) width * (size_t) tapsX);
    job.tapBegin.assign ((size_t) width, 0);
    job.tapEnd.assign ((size_t) width, 0);
    bool anyWeight = false;
    int low = INT_MAX, high = INT_MIN;
    // Clamps each tap's column once for all rows, which repeats the edge columns, and narrows each
    // pixel's taps to those from the first to the last non-zero weight.
    for (int k = 0; k < width; ++k)
    {
        const float* w = job.kx.weights.data() + (size_t) k * (size_t) tapsX;
        int begin = -1, end = -1;
        for (int t = 0; t < tapsX; ++t)
        {
            const int column = clampTo (job.kx.first[(size_t) k] + t - sourceOrigin.x, 0, src.width - 1);
            job.columns[(size_t) k * (size_t) tapsX + (size_t) t] = column;
            if (w[t] != 0.0f)
            {
                if (begin < 0)
                    begin = t;
                end = t + 1;
                low = std::min (low, column);
                high = std::max (high, column);
                anyWeight = true;
            }
        }
        if (begin >= 0)
        {
            job.tapBegin[(size_t) k] = begin;
            job.tapEnd[(size_t) k] = end;
        }
    }
    job.spanLow = anyWeight ? low : 0;
    job.spanHigh = anyWeight ? high : 0;

    const int height = area.getHeight();
    // Estimates the source rows to filter across plus the output rows to blend. Halving to 400 by
    // 300 with 4 channels gives (600 * 13 + 300 * 13) * 400 * 4 = 18720000, well above the
    // threading threshold.
    const double work = ((double) height / scaleY * (double) tapsX + (double) height * (double) job.ky.taps) *
                        (double) width * (double) c;
    const int parts = resamplePartCount (work, height, hardwareThreadCount());
    if (parts < 2)
    {
        job.runRows (0, height);
        return;
    }

    // Rounded up so that the parts cover every row. The last part can then be empty: 29 rows in 7
    // parts give chunks of 5, part 5 ends at row 29 and part 6 is skipped.
    const int chunk = (height + parts - 1) / parts;
    std::vector<std::thread> threads;
    std::vector<std::pair<int, int>> refused;
    // Room for all threads is taken before any starts, so adding one never moves those already
    // running.
    threads.reserve ((size_t) parts);
    auto& hooks = detail::resampleHooks();
    for (int p = 1; p < parts; ++p)
    {
        const int begin = std::min (p * chunk, height);
        const int end = std::min (begin + chunk, height);
        if (begin >= end)
            continue;
        try
        {
            if (hooks.failThreadStart.load())
                throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
            threads.emplace_back ([&job, begin, end] { job.runRows (begin, end); });
            hooks.threadsStarted.fetch_add (1);
        }
        catch (const std::system_error&)
        {
            // A host that is out of threads must not take the process down: the part runs here.
            refused.emplace_back (begin, end);
        }
    }

    // The calling thread does part 0 itself, then the ranges no thread could be started for, while
    // the others work.
    job.runRows (0, std::min (chunk, height));
    for (const auto& range : refused)
        job.runRows (range.first, range.second);
    // The threads use job and, through it, the two BitmapData objects by address, so none may
    // outlive this call.
    for (auto& t : threads)
        t.join();
}

// Here the origins are offsets into the images, unlike in resampleImage: pixel (i, j) is read at
// maskOrigin + (i, j), and positions outside either image are skipped. The mask's first byte is
// its brightness. The target needs four bytes per pixel with premultiplied colour; its alpha is
// kept.
void addLight (const GammaTables& tables, const juce::Image& mask, juce::Point<int> maskOrigin, juce::Image& target,
               juce::Point<int> targetOrigin, int width, int height, Glow glow)
{
    if (!(glow.intensity > 0.0f) || !mask.isValid() || !target.isValid())
        return;

    const juce::Image::BitmapData m (mask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData t (target, juce::Image::BitmapData::readWrite);
    if (t.pixelStride != 4 || m.pixelStride < 3)
        return;

    const auto& lin = tables.toLinear;
    const float whiten = clampTo (glow.whiten, 0.0f, 1.0f);
    const int colour[3] = {(int) (glow.colour & 0xffu), (int) ((glow.colour >> 8) & 0xffu),
                           (int) ((glow.colour >> 16) & 0xffu)};
    float light[3], norm[3];
    const int largest = std::max ({colour[0], colour[1], colour[2], 1});
    for (int ch = 0; ch < 3; ++ch)
    {
        // Mixes towards white in linear light before scaling; whiten = 1 gives all three channels
        // the plain intensity.
        light[ch] = ((1.0f - whiten) * lin[(size_t) colour[ch]] + whiten) * glow.intensity;
        norm[ch] = (float) colour[ch] / (float) largest;
    }
    const float saturation = 1.0f - std::min ({norm[0], norm[1], norm[2]});
    // The least saturation a recoloured pixel aims for: a light of saturation 0.8 with keepHue
    // 0.25 gives 0.75 * 0.8 = 0.6.
    const float floorSaturation = (1.0f - clampTo (glow.keepHue, 0.0f, 1.0f)) * saturation;
    const bool recolour = glow.keepHue < 1.0f;

    auto recolourPixel = [&] (int* p, float amount, float brightest)
    {
        // The share of the move towards the light's hue grows with the added light against the
        // pixel's earlier brightness: 0.1 on 0.3 gives 0.5, and equal amounts give a full move.
        // The small constant prevents 0 / 0.
        const float ratio = 2.0f * amount / (amount + brightest + 0.000001f);
        if (ratio < 0.0f)
            return;
        const float d = std::min (1.0f, ratio);
        const float value = (float) std::max ({p[0], p[1], p[2]}) / 255.0f;
        if (d <= 0.0f || saturation <= 0.0f || value == 0.0f)
            return;
        const float own = 1.0f - ((float) std::min ({p[0], p[1], p[2]}) / 255.0f) / value;
        const float l = clampTo (std::max (floorSaturation, own), 0.0f, saturation);
        for (int ch = 0; ch < 3; ++ch)
        {
            // Keeps the pixel's largest channel value and rebuilds the others in the light's hue.
            // With saturation 0.8, l = 0.6 and norm 0.2, the factor is 1 - 0.75 * 0.8 = 0.4, which
            // is a saturation of 0.6.
            const float wanted = value * 255.0f * (1.0f - (l / saturation) * (1.0f - norm[ch]));
            const float moved = std::nearbyint ((wanted - (float) p[ch]) * d + (float) p[ch]);
            p[ch] = (int) clampTo (moved, 0.0f, 255.0f);
        }
    };

    for (int j = 0; j < height; ++j)
    {
        const int my = maskOrigin.y + j, ty = targetOrigin.y + j;
        if (my < 0 || my >= m.height || ty < 0 || ty >= t.height)
            continue;
        const uint8_t* maskLine = m.getLinePointer (my);
        uint8_t* targetLine = t.getLinePointer (ty);
        for (int i = 0; i < width; ++i)
        {
            const int mx = maskOrigin.x + i, tx = targetOrigin.x + i;
            if (mx < 0 || mx >= m.width || tx < 0 || tx >= t.width)
                continue;
            const uint8_t b = maskLine[(size_t) mx * (size_t) m.pixelStride];
            if (b == 0)
                continue;
            uint8_t* px = targetLine + (size_t) tx * 4;
            const int alpha = px[3];
            if (alpha == 0)
                continue;

            const float g = lin[b];
            int v[3];
            // The gamma tables apply to plain colour, so premultiplication is undone first: 64 at
            // alpha 128 becomes 127. The limit of 255 keeps the table index valid if a colour
            // exceeds its alpha.
            for (int ch = 0; ch < 3; ++ch)
                v[ch] = alpha == 255 ? px[ch] : std::min (px[ch] * 255 / alpha, 255);

            // Must be read before the next loop overwrites v, because recolourPixel weighs the
            // light against the pixel as it was.
            const float brightest =
                recolour ? std::max ({lin[(size_t) v[0]], lin[(size_t) v[1]], lin[(size_t) v[2]]}) : 0.0f;
            for (int ch = 0; ch < 3; ++ch)
                v[ch] = tables.encode (lin[(size_t) v[ch]] + g * light[ch]);
            if (recolour)
                recolourPixel (v, g * glow.intensity, brightest);

            // Multiplies the alpha back in; rounding down keeps each colour at or below its alpha.
            for (int ch = 0; ch < 3; ++ch)
                px[ch] = (uint8_t) (alpha == 255 ? v[ch] : v[ch] * alpha / 255);
        }
    }
}

} // namespace ostrel::family::art
