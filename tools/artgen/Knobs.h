#pragma once

#include "Geometry.h"
#include "Raster.h"

namespace artgen
{
/** The knob without its indicator (RGBA, bodySize square). It never turns, so it is rotationally symmetric. */
Image renderKnobBody (const KnobSpec& knob, int density, bool dim);

/** The indicator of every frame, one cell each, cols per row (RGBA, alpha only on the line). */
Image renderKnobCaps (const KnobSpec& knob, int density, bool dim);

/** The glow of every frame's indicator, in the same grid (grey). */
Image renderKnobLights (const KnobSpec& knob, int density);
} // namespace artgen
