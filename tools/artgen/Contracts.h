#pragma once

#include <string>

namespace artgen
{
/** The family set's description: knobs 48/60/72/84, the lamp, the header key strip, the fonts. */
std::string familyContract();

/** The product set's description: deck, header, knobs 40/56, crops and regions. */
std::string pendeckContract();

/** The fader description carried in the product set (read by no code). */
std::string pendrelJson();
} // namespace artgen
