#pragma once

#include "family/art/Store.h"

namespace ostrel::family::art::detail
{
/** The innermost render scope `Store::ask` installed on this thread, or null. */
extern thread_local ArtRenderScope* renderScope;
/** The background job running on this thread, or null. */
extern thread_local ArtJobScope* jobScope;
/** Set when a job running on this thread found a master missing. */
extern thread_local bool missing;
} // namespace ostrel::family::art::detail
