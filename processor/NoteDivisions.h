#pragma once

// The synced delay lengths, shared by the parameter layout, the engines and
// the editor. Plain C++: the audio code includes it without the framework.

#include <array>

/** One synced delay length: its label and its length in whole notes. */
struct NoteDivision
{
    const char* label;
    double wholeNotes;
};

constexpr int numNoteDivisions = 21;

/** The 21 note divisions from 1/64 triplet to dotted whole, triplet, straight
    and dotted within each base. */
const std::array<NoteDivision, numNoteDivisions>& divisionTable();
