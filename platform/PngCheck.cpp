/*
 * Decodes a PNG held in memory once, one row at a time into a single throwaway buffer, just to
 * learn whether libpng gets through it without an error. pngDecodesCleanly checks the signature,
 * creates the libpng structs and passes them to readAll with a Reading, which carries both the
 * input cursor and the row buffer. A libpng error inside readAll goes to fail, which jumps back to
 * the setjmp there, so success and failure share the same clean-up in the caller.
 */
#include "platform/PngCheck.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace ostrel::platform
{
namespace
{
/** Larger pictures than this are refused rather than allocated (the largest master has 13.5 M). */
constexpr unsigned long long maximumPixels = 64ull * 1024 * 1024;
constexpr size_t signatureBytes = 8;

struct Reading
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    unsigned char* row = nullptr; // malloc'd, so a long jump never skips a destructor
};

void readBytes (png_structp png, png_bytep out, png_size_t count)
{
    auto* reading = static_cast<Reading*> (png_get_io_ptr (png));
    // Subtracting cannot wrap, because position never passes size, while position + count could.
    // With size 100 and position 90, a request for 11 bytes ends the decode.
    if (count > reading->size - reading->position)
        png_error (png, "truncated");
    std::memcpy (out, reading->data + reading->position, count);
    reading->position += count;
}

[[noreturn]] void fail (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void ignoreWarning (png_structp, png_const_charp) {}

/** Reads every row with the transforms the framework's loader applies. Returns false on any error. */
bool readAll (png_structp png, png_infop info, Reading& reading)
{
    // Errors raised by the calls below land here a second time with the value 1.
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_read_fn (png, &reading, readBytes);
    png_read_info (png, info);
    const png_uint_32 width = png_get_image_width (png, info);
    const png_uint_32 height = png_get_image_height (png, info);
    // Widened before multiplying: in 32 bits, 65536 x 65536 would wrap to 0 and pass.
    if (width == 0 || height == 0 || (unsigned long long) width * height > maximumPixels)
        return false;

    const int bitDepth = png_get_bit_depth (png, info);
    const int colourType = png_get_color_type (png, info);
    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand (png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);
    if (png_get_valid (png, info, PNG_INFO_tRNS))
        png_set_expand (png);
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling (png);
    png_read_update_info (png, info);

    // Sized only after png_read_update_info, since the transforms change the row length: 100
    // pixels of 8-bit RGB grow from 300 to 400 bytes.
    reading.row = static_cast<unsigned char*> (std::malloc (png_get_rowbytes (png, info)));
    if (reading.row == nullptr)
        return false;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row (png, reading.row, nullptr);
    // Reads on to the end chunk, so a file cut off after its last row fails too.
    png_read_end (png, nullptr);
    return true;
}
} // namespace

bool pngDecodesCleanly (const void* data, size_t size)
{
    if (data == nullptr || size < signatureBytes ||
        png_sig_cmp (static_cast<png_const_bytep> (data), 0, signatureBytes) != 0)
        return false;

    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct (png);
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return false;
    }

    Reading reading;
    reading.data = static_cast<const unsigned char*> (data);
    reading.size = size;
    const bool clean = readAll (png, info, reading);
    // Still null when readAll stopped before allocating, which free accepts.
    std::free (reading.row);
    png_destroy_read_struct (&png, &info, nullptr);
    return clean;
}
} // namespace ostrel::platform
