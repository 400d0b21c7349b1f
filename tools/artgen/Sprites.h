#pragma once

#include "Raster.h"

namespace artgen
{
/** The family lamp (20 x 20 design): a metal bezel round a dark lens (RGBA), and its light (grey). */
Image renderLampBody (int size);
Image renderLampLight (int size);

/** The depth rail's fader cap (56 x 44 design, RGBA) and the light of its centre line (grey). */
Image renderFaderCap (int width, int height);
Image renderFaderLight (int width, int height);

/** The family header key strip (204 x 27 design), idle or hovered (RGBA). */
Image renderHeadKey (int width, int height, bool hover);

/** The maker's mark: an emblem and the wordmark (RGBA, 394 x 96). */
Image renderBrandMark();
} // namespace artgen
