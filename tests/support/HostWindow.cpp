/*
 * Opens a separate Xlib connection, puts a plain black top-level window on the default screen, and
 * changes the mapped state of that window or of one that another connection created. When no
 * connection can be made, the constructor leaves `display` null and `window` zero; the other
 * methods test these first and return. Changes of mapping end in XSync, since Xlib buffers
 * requests and the framework's connection could otherwise look before the server has acted.
 */
#include "tests/support/HostWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace pendrel::test
{
namespace
{
Display* displayOf (void* d)
{
    return static_cast<Display*> (d);
}
} // namespace

HostWindow::HostWindow (int width, int height)
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    display = d;
    const int screen = DefaultScreen (d);
    window = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                                  BlackPixel (d, screen), BlackPixel (d, screen));
    show();
}

HostWindow::~HostWindow()
{
    if (display == nullptr)
        return;
    if (window != 0)
        XDestroyWindow (displayOf (display), window);
    // The connection goes last, because destroying the window still needs it.
    XCloseDisplay (displayOf (display));
}

void HostWindow::hide()
{
    if (window == 0)
        return;
    XUnmapWindow (displayOf (display), window);
    XSync (displayOf (display), False);
}

void HostWindow::show()
{
    if (window == 0)
        return;
    XMapWindow (displayOf (display), window);
    XSync (displayOf (display), False);
}

void HostWindow::setIconic (void* frameworkWindow, bool iconic)
{
    if (display == nullptr || frameworkWindow == nullptr)
        return;
    auto* d = displayOf (display);
    const auto target = reinterpret_cast<unsigned long> (frameworkWindow);
    const Atom state = XInternAtom (d, "WM_STATE", False);
    const long value[2] = {iconic ? IconicState : NormalState, 0};
    // The property's type is the WM_STATE atom itself. Format 32 data is handed to Xlib as an
    // array of long even where long has 64 bits; the second element is the icon window, 0 for
    // none.
    XChangeProperty (d, target, state, state, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (value), 2);
    if (iconic)
        XUnmapWindow (d, target);
    else
        XMapWindow (d, target);
    XSync (d, False);
}

void HostWindow::minimise (void* frameworkWindow)
{
    setIconic (frameworkWindow, true);
}

void HostWindow::restore (void* frameworkWindow)
{
    setIconic (frameworkWindow, false);
}
} // namespace pendrel::test
