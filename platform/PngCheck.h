#pragma once

#include <cstddef>

namespace ostrel::platform
{
/** Whether the bytes are a PNG that decodes from start to end without an error and has a sane size.

    The framework's PNG loader, built against the system's libpng, cannot recover from a libpng
    error (its error handler returns instead of jumping), so a damaged PNG would take the process
    down. Image bytes that may be damaged are checked here first, with libpng's own error
    handling, before the framework decodes them. */
bool pngDecodesCleanly (const void* data, size_t size);
} // namespace ostrel::platform
