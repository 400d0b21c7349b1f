#pragma once

#include "tools/harness/TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace pendrel::test
{
/** Runs the message loop for about the given time. Message-thread programs only. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the predicate holds or the time is up;
    returns whether it held. */
bool pumpUntil (const std::function<bool()>& predicate, int timeoutMilliseconds);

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
