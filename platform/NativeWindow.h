#pragma once

namespace ostrel::platform
{
/** Whether a native window (a component peer's native handle) could be on screen: it and every
    window it sits in are mapped. A host hides a plug-in's editor by unmapping its own window
    around ours, and a window manager unmaps what it minimises; neither reaches the framework's
    own idea of whether a component shows.

    One round trip to the display server, so callers ask at a pace of their own. True when the
    question cannot be asked (no display connection, no handle). Message thread only. */
bool isNativeWindowViewable (void* nativeHandle);
} // namespace ostrel::platform
