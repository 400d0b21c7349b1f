#pragma once

#include "tools/harness/TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace pendrel::test
{
/** How long a test waits for something that should happen (a window, a menu,
    a repaint, a posted message, another thread's answer) before it counts as
    missing: a busy or sanitized machine may slow a test down this much
    without failing it (a large bake under ThreadSanitizer, beside another
    sanitized run, has taken over 20 s). Waits that expect nothing to happen name their own,
    short time instead. */
constexpr int eventLimitMs = 60000;

/** Runs the message loop for about the given time. Message-thread programs only. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the predicate holds or the time is up;
    returns whether it held. */
bool pumpUntil (const std::function<bool()>& predicate, int timeoutMilliseconds = eventLimitMs);

/** Runs the message loop until every message posted before the call has been
    delivered (they are delivered in order); returns whether that happened in
    time. For the framework's asynchronous notifications (button clicks, text
    changes, keys a field reports later). */
bool pumpPostedMessages (int timeoutMilliseconds = eventLimitMs);

/** Gives the window of a component on the desktop the keyboard focus (and the
    component too, when it wants it) and waits until the program is the active
    one. A bare X server gives no window the focus by itself, and a popup menu
    closes itself while no window of the program has it. */
bool focusOnDesktop (juce::Component& component, int timeoutMilliseconds = eventLimitMs);

/** Given to a popup menu (juce::PopupMenu::setLookAndFeel, or to the control
    whose look the menu takes), counts how often the menu's window was painted
    and keeps the texts of the items it drew: a menu painted at least once is
    on the screen. */
struct MenuPaintProbe : juce::LookAndFeel_V4
{
    void drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                             const juce::PopupMenu::Options& options) override
    {
        ++paints;
        juce::LookAndFeel_V4::drawPopupMenuBackgroundWithOptions (g, width, height, options);
    }

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override
    {
        if (!isSeparator)
            items.addIfNotAlreadyThere (text);
        juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                                 text, shortcutKeyText, icon, textColour);
    }

    int paints = 0;
    juce::StringArray items;
};

/** The open popup-menu window: a window of its own on the desktop, or a child of `parent` when
    the menu was given one. Null when none is showing. */
juce::Component* findOpenMenuWindow (const juce::Component* parent = nullptr);

/** Waits (up to two seconds) for a popup menu to open; returns its window or null. */
juce::Component* waitForMenuWindow (const juce::Component* parent = nullptr);

/** Closes every open popup menu and waits until their windows are gone. */
void closeMenus();

/** Paints a component into an image at the given scale, without a window. */
juce::Image renderComponent (juce::Component& component, float scale = 1.0f);
} // namespace pendrel::test
