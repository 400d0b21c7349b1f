#pragma once

#include "Geometry.h"
#include "Raster.h"

#include <cstdint>

namespace artgen
{
/** Which deck keys are drawn pressed: bit k for the k-th key of keyRegions(), counted across regions. */
using KeyState = uint64_t;

/** Flat index of key i of a region. */
int flatKeyIndex (const std::string& region, int i);

/** Renders the window `window` (master pixels) of the deck at a density as RGB. Every call over the same
    pixels with the same state gives the same bytes, so a part's window matches the whole deck. */
Image renderDeckWindow (const IRect& window, int density, KeyState pressed);

/** The light masks of the deck, rendered over their own crop window as grey. */
Image renderKeyLight (const IRect& light, int density);
Image renderRingLight (const KnobPlace& knob, int density);
Image renderTabLight (const TabLamp& lamp, int density);
} // namespace artgen
