#pragma once

namespace pendrel::test
{
/**
    A host's own window on the X display, on a connection of its own: the framework's window goes
    inside it (`addToDesktop (0, handle())`), as a host embeds a plug-in's editor, and the host can
    then hide it behind the framework's back. It can also do to a framework window what a window
    manager does when it minimises one. Without a display (no DISPLAY) it does nothing.
*/
class HostWindow
{
public:
    HostWindow (int width, int height);
    ~HostWindow();

    /** Whether a display was reached and the window made. */
    bool isActive() const noexcept { return window != 0; }

    /** The window as the framework's addToDesktop takes a native parent. */
    void* handle() const noexcept { return reinterpret_cast<void*> (window); }

    /** Unmaps or maps the window (and so everything inside it), as a host closing and opening its
        plug-in window does, and waits for the server to have done it. */
    void hide();
    void show();

    /** Unmaps a framework window and marks it iconic, as a window manager minimising it does;
        `restore` undoes both. */
    void minimise (void* frameworkWindow);
    void restore (void* frameworkWindow);

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

private:
    void setIconic (void* frameworkWindow, bool iconic);

    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace pendrel::test
