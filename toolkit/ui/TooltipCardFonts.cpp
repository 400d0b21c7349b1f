#include "toolkit/ui/TooltipCardFonts.h"

namespace tovik2::ui::detail
{
juce::Font cardGlassFont (float height, bool bold)
{
    // The glass look's own font function takes over here once it exists; until
    // then this is the same font: the default sans face at that weight.
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace tovik2::ui::detail
