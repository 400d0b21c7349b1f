// The framework's own X connection and its loaded X symbols, through the header switch JUCE
// offers for exactly this: code outside the framework that talks to the windows it made.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/NativeWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostrel::platform
{
bool isNativeWindowViewable (void* nativeHandle)
{
#if JUCE_LINUX || JUCE_BSD
    if (nativeHandle == nullptr)
        return true;
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || !windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        return true;

    XWindowAttributes attributes{};
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (
            windowSystem->getDisplay(), (::Window) (juce::pointer_sized_uint) nativeHandle, &attributes) == 0)
        return true;
    return attributes.map_state == IsViewable;
#else
    juce::ignoreUnused (nativeHandle);
    return true;
#endif
}
} // namespace ostrel::platform
