/*
 * Gives callers a reference to the one shared compile-time table.
 */
#include "processor/dsp/NoteDivisions.h"

const std::array<NoteDivision, numNoteDivisions>& divisionTable()
{
    return notedivisions::table;
}
