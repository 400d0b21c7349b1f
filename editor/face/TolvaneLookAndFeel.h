#pragma once

#include "toolkit/glass/GlassLookAndFeel.h"

namespace tvn
{
/** The product line's own layer between the toolkit's look and the face's. It adds nothing yet;
    the face look and any later product look derive from it. */
class TolvaneLookAndFeel : public tovik2::glass::GlassLookAndFeel
{
public:
    TolvaneLookAndFeel() = default;
};
} // namespace tvn
