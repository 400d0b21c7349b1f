#pragma once

namespace pendrel::test
{
/**
    Makes a bare X server (Xvfb without a window manager) safe for the
    framework's windows while the object lives.

    The framework looks up several window-manager atoms "only if they exist"
    and then uses atom 0 for the missing ones, which the server answers with
    BadAtom, fatal under Xlib's default error handler, as soon as a window is
    put on the desktop. Interning the atoms on a connection kept open makes
    them exist. Without a display (no DISPLAY) it does nothing.

    Used by the GUI test programs and by the tools that open windows.
*/
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    /** Whether a display was reached and the atoms are interned. */
    bool isActive() const noexcept { return display != nullptr; }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    void* display = nullptr;
};
} // namespace pendrel::test
