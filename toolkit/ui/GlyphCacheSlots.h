#pragma once

namespace tovik2::ui
{
/**
    Makes the software renderer's glyph cache hold at least `slots` glyphs.

    The renderer starts with 120 slots and only grows when misses outnumber half the hits, so a
    face that draws a few hundred distinct glyphs a frame (several fonts, sizes and weights)
    settles at about one miss in four, and each miss builds the glyph's outline again. The
    glyphs drawn are the same either way; only the work differs. The cache never shrinks, so
    only a larger count than before does anything, until the framework's GUI side shuts down and
    a new cache of the default size takes its place. Message thread only.
*/
void reserveGlyphCacheSlots (int slots);
} // namespace tovik2::ui
