/*
 * Opens a connection of its own to the X server, creates a fixed list of atoms there and holds the
 * connection until the object is destroyed. The constructor does all the work through one helper,
 * whose result is either an open display or null; that pointer is the object's whole state. An
 * object must be created before the first window that relies on the atoms and outlive the last.
 */
#include "tools/harness/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace pendrel::test
{
namespace
{
// Returns null both when DISPLAY is unset and when the server cannot be reached, so callers have a
// single failure case and no error is raised.
Display* internWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return nullptr;

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return nullptr;

    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "WM_TAKE_FOCUS",
                           "WM_STATE",
                           "WM_CHANGE_STATE",
                           "_NET_WM_PING",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_COMBO",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP",
                           "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                           "_NET_WM_WINDOW_TYPE_UTILITY",
                           "_NET_WM_PID",
                           "_NET_WM_NAME",
                           "_NET_WM_ICON",
                           "_NET_FRAME_EXTENTS",
                           "_NET_REQUEST_FRAME_EXTENTS",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_SUPPORTED",
                           "_NET_WORKAREA",
                           "_MOTIF_WM_HINTS",
                           "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                           "XdndAware",
                           "XdndEnter",
                           "XdndLeave",
                           "XdndPosition",
                           "XdndStatus",
                           "XdndDrop",
                           "XdndFinished",
                           "XdndSelection",
                           "XdndTypeList",
                           "XdndActionList",
                           "XdndActionDescription",
                           "XdndActionCopy",
                           "XdndActionPrivate",
                           "UTF8_STRING",
                           "CLIPBOARD",
                           "TARGETS",
                           "XEMBED",
                           "_XEMBED_INFO",
                           "JUCEWindowID"};

    // False means "create it if it is missing"; an atom that already exists is simply looked up.
    // The returned numbers are dropped, since what counts is that the server knows the names,
    // which other connections then find too.
    for (const char* name : names)
        XInternAtom (display, name, False);

    // Waits until the server has handled everything sent so far, so the atoms are in place when
    // the constructor returns.
    XSync (display, False);
    return display;
}
} // namespace

WindowManagerAtoms::WindowManagerAtoms()
    : display (internWindowManagerAtoms())
{
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    // The header keeps the pointer as void* and so needs no Xlib include, hence the cast. Closing
    // may be what lets the atoms go: an X server can reset when its last client leaves, and atoms
    // do not survive that.
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}
} // namespace pendrel::test
