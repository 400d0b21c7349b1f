#include "editor/face/GlassTop.h"

namespace tvn::face
{
GlassTop::GlassTop (juce::Component* o)
    : owner (o)
{
    setInterceptsMouseClicks (false, false);
}

void GlassTop::setWindow (juce::Rectangle<int> newWindow, float newRadius)
{
    window = newWindow;
    radius = newRadius;
}
} // namespace tvn::face
