#pragma once

// The synced delay lengths, shared by the parameter layout, the engines and
// the editor.

#include <array>
#include <cstddef>

/** One synced delay length: its label and its length in whole notes. */
struct NoteDivision
{
    const char* label;
    double wholeNotes;
};

constexpr int numNoteDivisions = 21;

namespace notedivisions
{
constexpr double tripletFactor = 0.6666666666666666;
constexpr double dottedFactor = 1.5;

constexpr NoteDivision division (const char* label, double denominator, double factor)
{
    return {label, (1.0 / denominator) * factor};
}

// Built at compile time, so every thread sees the same table from the start.
inline constexpr std::array<NoteDivision, numNoteDivisions> table{{
    division ("1/64T", 64, tripletFactor), division ("1/64", 64, 1.0), division ("1/64D", 64, dottedFactor),
    division ("1/32T", 32, tripletFactor), division ("1/32", 32, 1.0), division ("1/32D", 32, dottedFactor),
    division ("1/16T", 16, tripletFactor), division ("1/16", 16, 1.0), division ("1/16D", 16, dottedFactor),
    division ("1/8T", 8, tripletFactor),   division ("1/8", 8, 1.0),   division ("1/8D", 8, dottedFactor),
    division ("1/4T", 4, tripletFactor),   division ("1/4", 4, 1.0),   division ("1/4D", 4, dottedFactor),
    division ("1/2T", 2, tripletFactor),   division ("1/2", 2, 1.0),   division ("1/2D", 2, dottedFactor),
    division ("1/1T", 1, tripletFactor),   division ("1/1", 1, 1.0),   division ("1/1D", 1, dottedFactor),
}};

constexpr std::array<const char*, numNoteDivisions> makeLabels()
{
    std::array<const char*, numNoteDivisions> labels{};
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i] = table[i].label;
    return labels;
}
} // namespace notedivisions

/** The division parameter's choice words, the table's labels in order. */
inline constexpr std::array<const char*, numNoteDivisions> divisionLabels = notedivisions::makeLabels();

/** The 21 note divisions from 1/64 triplet to dotted whole, triplet, straight
    and dotted within each base. */
const std::array<NoteDivision, numNoteDivisions>& divisionTable();
