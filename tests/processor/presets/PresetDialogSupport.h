#pragma once

#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace pendrel::test
{
/** The alert windows on the desktop, oldest first. */
inline std::vector<juce::AlertWindow*> openDialogs()
{
    std::vector<juce::AlertWindow*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            found.push_back (alert);

    return found;
}

/** The newest alert window, or null. */
inline juce::AlertWindow* frontDialog()
{
    const auto all = openDialogs();
    return all.empty() ? nullptr : all.back();
}

/** The message an alert window shows (its description is "<title>. <message>"). */
inline juce::String messageOf (const juce::AlertWindow& alert)
{
    return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
}

/** The texts of an alert window's buttons, left to right, joined by "|". */
inline juce::String buttonsOf (const juce::AlertWindow& alert)
{
    std::vector<juce::TextButton*> buttons;

    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);

    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    juce::StringArray texts;

    for (auto* button : buttons)
        texts.add (button->getButtonText());

    return texts.joinIntoString ("|");
}

/** Sends a key press to the window the way the system does: to the focused
    component first, then up through its parents. */
inline void pressKey (juce::Component& window, const juce::KeyPress& key)
{
    if (auto* peer = window.getPeer())
        peer->handleKeyPress (key);
}

/** Types text into the window key by key. */
inline void typeText (juce::Component& window, const juce::String& text)
{
    for (auto c : text)
        pressKey (window, juce::KeyPress ((int) c, {}, c));
}

/** Presses a key and, when it closes the dialog, waits until it has gone; its
    action runs just before that. */
inline void pressAndSettle (juce::Component& window, int keyCode)
{
    const juce::Component::SafePointer<juce::Component> pressed (&window);
    pressKey (window, juce::KeyPress (keyCode));
    pumpUntil ([&] { return pressed == nullptr; });
}

/** Removes every alert window a test left open (its callback sees result 0). */
inline void closeAllDialogs()
{
    for (auto* alert : openDialogs())
        alert->exitModalState (0);

    pumpPostedMessages();
}
} // namespace pendrel::test
