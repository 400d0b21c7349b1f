#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovik2
{
/** Whether two floats are equal within rounding: their difference is at most
    the smallest normal float (so values at or near zero compare equal), or at
    most one float epsilon relative to the larger magnitude. The framework's
    own comparison of this version has no tolerances and scales by the signed
    maximum, which makes every pair of negative values unequal. */
inline bool approxEqual (float a, float b) noexcept
{
    if (a == b)
        return true;

    const float difference = std::abs (a - b);

    // A NaN, or an infinity against anything else, is never close.
    if (!std::isfinite (difference))
        return false;

    return difference <= std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace tovik2
