#include "toolkit/ui/SeenWatch.h"

#include "platform/NativeWindow.h"

namespace tovik2::ui
{
SeenWatch::SeenWatch (juce::Component& o)
    : owner (o)
{
}

bool SeenWatch::isSeen()
{
    const juce::Component* top = &owner;
    for (const auto* c = &owner; c != nullptr; c = c->getParentComponent())
    {
        if (!c->isVisible())
            return false;
        top = c;
    }
    auto* peer = top->getPeer();
    if (peer == nullptr)
        return false;

    // Known by its native window, which a new peer does not share the way it may share an address.
    const double t = now();
    auto* window = peer->getNativeHandle();
    if (window != askedWindow || askedAt < 0.0 || t - askedAt >= recheckSeconds || t < askedAt)
    {
        askedWindow = window;
        askedAt = t;
        windowWasSeen =
            windowSeen ? windowSeen (*peer) : !peer->isMinimised() && ostrel::platform::isNativeWindowViewable (window);
    }
    return windowWasSeen;
}
} // namespace tovik2::ui
