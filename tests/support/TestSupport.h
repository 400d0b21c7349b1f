#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace pendrel::test
{
/** Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for the
    object's life, so tests never read or write the real user's files.
    The previous values are restored and the folder removed afterwards. */
class TempHome
{
public:
    TempHome();
    ~TempHome();

    /** The temporary home folder. */
    const juce::File& home() const noexcept { return folder; }

    /** The application-data folder inside it (XDG_CONFIG_HOME). */
    juce::File configFolder() const { return folder.getChildFile (".config"); }

private:
    juce::File folder;
    juce::String oldHome, oldConfigHome;
    bool hadHome = false, hadConfigHome = false;

    JUCE_DECLARE_NON_COPYABLE (TempHome)
};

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
