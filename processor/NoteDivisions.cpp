/*
 * Holds the table of synced delay lengths in whole notes, computed from a base denominator and one
 * of three factors, and hands it out by reference.
 */
#include "processor/NoteDivisions.h"

namespace
{
constexpr double tripletFactor = 0.6666666666666666;
constexpr double dottedFactor = 1.5;

constexpr NoteDivision division (const char* label, double denominator, double factor)
{
    // 1/8T gives 0.125 x 0.6667 = 0.0833, and 1/8D gives 0.125 x 1.5 = 0.1875.
    return { label, (1.0 / denominator) * factor };
}

// Built at compile time, so every thread sees the same table from the start.
constexpr std::array<NoteDivision, numNoteDivisions> divisions { {
    division ("1/64T", 64, tripletFactor), division ("1/64", 64, 1.0), division ("1/64D", 64, dottedFactor),
    division ("1/32T", 32, tripletFactor), division ("1/32", 32, 1.0), division ("1/32D", 32, dottedFactor),
    division ("1/16T", 16, tripletFactor), division ("1/16", 16, 1.0), division ("1/16D", 16, dottedFactor),
    division ("1/8T", 8, tripletFactor),   division ("1/8", 8, 1.0),   division ("1/8D", 8, dottedFactor),
    division ("1/4T", 4, tripletFactor),   division ("1/4", 4, 1.0),   division ("1/4D", 4, dottedFactor),
    division ("1/2T", 2, tripletFactor),   division ("1/2", 2, 1.0),   division ("1/2D", 2, dottedFactor),
    division ("1/1T", 1, tripletFactor),   division ("1/1", 1, 1.0),   division ("1/1D", 1, dottedFactor),
} };

} // namespace

// Entries are grouped by base, not sorted by length: 1/64D (0.0234) comes before the shorter 1/32T
// (0.0208), so a search by length cannot assume ascending values.
const std::array<NoteDivision, numNoteDivisions>& divisionTable()
{
    return divisions;
}
