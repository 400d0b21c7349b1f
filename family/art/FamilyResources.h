#pragma once

#include "family/art/Store.h"

namespace ostrel::family::art
{
/** The embedded resource table of the maker's shared art set "family". */
ResourceTable familyResourceTable();
} // namespace ostrel::family::art
