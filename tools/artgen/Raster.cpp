/*
 * Provides the arc distance, the repeatable noise and the row threading that drawing code builds
 * on, and writes finished images and text to disk. The noise depends on nothing but its
 * coordinates and seed, so a row comes out the same whichever thread computes it. The writers
 * report success only after fclose succeeds, because buffered bytes may not reach the disk until
 * then.
 */
#include "Raster.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <jpeglib.h>
#include <png.h>

namespace artgen
{
namespace
{
constexpr double twoPi = 6.283185307179586;

uint64_t mixBits (uint64_t v)
{
    // splitmix64 finaliser: cheap, well distributed and identical on every machine.
    v += 0x9e3779b97f4a7c15ull;
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebull;
    return v ^ (v >> 31);
}
} // namespace

double sdArc (double px, double py, double cx, double cy, double rad, double a0, double a1, double r)
{
    const auto dx = px - cx, dy = py - cy;
    auto a = std::atan2 (dy, dx);
    // atan2 gives an angle in (-pi, pi], so it is raised by whole turns until it can be compared
    // with the sweep. With a0 = pi/2, a point straight above the centre goes from -pi/2 to 3pi/2.
    // The loop only raises, so a0 must not lie below -pi.
    while (a < a0)
        a += twoPi;
    if (a <= a1)
        return std::fabs (std::hypot (dx, dy) - rad) - r;

    // Outside the sweep the nearest ink is one of the two end points, which gives the stroke round
    // caps.
    const auto e0x = cx + rad * std::cos (a0), e0y = cy + rad * std::sin (a0);
    const auto e1x = cx + rad * std::cos (a1), e1y = cy + rad * std::sin (a1);
    return std::fmin (std::hypot (px - e0x, py - e0y), std::hypot (px - e1x, py - e1y)) - r;
}

double hashNoise (int64_t x, int64_t y, uint32_t seed)
{
    // Row and seed are mixed before x joins, so neighbouring cells share no pattern. The shift
    // keeps the seed clear of the low 40 bits, where small row numbers sit. Negative coordinates
    // wrap modulo 2^64, which is well defined.
    const auto h = mixBits ((uint64_t) x * 0x100000001b3ull ^ mixBits ((uint64_t) y + ((uint64_t) seed << 40)));
    // The top 53 bits fit a double exactly; scaling by 2/2^53 and subtracting 1 gives -1 up to
    // just below 1.
    return (double) (h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

double valueNoise1 (double u, int64_t row, uint32_t seed)
{
    // floor, not truncation, keeps t in [0, 1) for negative u: -0.25 gives cell -1 and t = 0.75.
    const auto i0 = (int64_t) std::floor (u);
    const auto t = u - (double) i0;
    const auto s = t * t * (3.0 - 2.0 * t);
    return mix (hashNoise (i0, row, seed), hashNoise (i0 + 1, row, seed), s);
}

void parallelRows (int height, const std::function<void (int)>& body)
{
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const auto threads = (int) std::max (1u, std::min (16u, std::thread::hardware_concurrency()));
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back (
            [&]
            {
                // The atomic counter hands each row to exactly one thread, in no fixed order of
                // completion. body therefore runs concurrently, must not depend on other rows, and
                // must not throw, since an exception leaving a thread ends the program.
                for (int y = next++; y < height; y = next++)
                    body (y);
            });
    for (auto& thread : pool)
        thread.join();
}

bool writePng (const Image& image, const std::string& path)
{
    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in a later png call also
    // lands in this cleanup branch.
    if (png == nullptr || info == nullptr || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        std::fclose (file);
        return false;
    }

    const int type = image.channels == 1   ? PNG_COLOR_TYPE_GRAY
                     : image.channels == 3 ? PNG_COLOR_TYPE_RGB
                                           : PNG_COLOR_TYPE_RGB_ALPHA;
    png_init_io (png, file);
    png_set_compression_level (png, 9);
    png_set_IHDR (png, info, (png_uint_32) image.width, (png_uint_32) image.height, 8, type, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row (png, image.at (0, y));
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return std::fclose (file) == 0;
}

bool writeJpeg (const Image& image, const std::string& path, int quality)
{
    if (image.channels != 3)
        return false;
    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;

    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error (&jerr);
    jpeg_create_compress (&cinfo);
    jpeg_stdio_dest (&cinfo, file);
    cinfo.image_width = (JDIMENSION) image.width;
    cinfo.image_height = (JDIMENSION) image.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and reset quality and sampling, so they come after the
    // former and before the latter.
    jpeg_set_defaults (&cinfo);
    jpeg_set_quality (&cinfo, quality, TRUE);
    // Full-resolution chroma: the deck's lamps and LED bars are small and coloured edges would smear at 4:2:0.
    for (int c = 0; c < 3; ++c)
    {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress (&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        auto* row = const_cast<uint8_t*> (image.at (0, (int) cinfo.next_scanline));
        jpeg_write_scanlines (&cinfo, &row, 1);
    }
    jpeg_finish_compress (&cinfo);
    jpeg_destroy_compress (&cinfo);
    return std::fclose (file) == 0;
}

bool writeText (const std::string& text, const std::string& path)
{
    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const auto written = std::fwrite (text.data(), 1, text.size(), file);
    // fclose is evaluated first, so the file is closed even after a short write.
    return std::fclose (file) == 0 && written == text.size();
}

void clearBorder (Image& mask)
{
    for (int x = 0; x < mask.width; ++x)
    {
        *mask.at (x, 0) = 0;
        *mask.at (x, mask.height - 1) = 0;
    }
    for (int y = 0; y < mask.height; ++y)
    {
        *mask.at (0, y) = 0;
        *mask.at (mask.width - 1, y) = 0;
    }
}
} // namespace artgen
