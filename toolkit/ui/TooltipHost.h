#pragma once

#include "toolkit/ui/SharedSettingsFile.h"
#include "toolkit/ui/TooltipCardWindow.h"

#include <functional>
#include <memory>

namespace tovik2::ui
{
/**
    The one object an editor needs for tooltip cards: owns the card window,
    applies the per-user "showTooltips" setting when it is built, keeps the
    first-use note within its budget of three per user (across editors,
    products and processes), and follows a switch of tooltips made in any
    editor of the process. It also contributes the options menu's own items.

    The editor holds one as a member for its lifetime. Message thread only.
*/
class TooltipHost : private detail::SharedSettingsFile::TooltipsListener
{
public:
    /** How many cards per user ever carry the note about turning tooltips off. */
    static constexpr int hintsPerUser = 3;

    /** Builds the card window on `editor`. `settings` is the process's shared
        settings file unless one is given (tests use a file of their own). */
    explicit TooltipHost (juce::Component& editor, int showDelayMs = 850,
                          std::shared_ptr<detail::SharedSettingsFile> settings = {});
    ~TooltipHost() override;

    /** The "OPTIONS" header, "Show tooltips" and, when `withUpdateCheck`,
        "Check for updates". */
    void addOptionsSection (juce::PopupMenu& menu, bool withUpdateCheck);

    /** "Reduce visual effects"; the function gets the new value after it is written. */
    void addReduceEffectsOption (juce::PopupMenu& menu, std::function<void (bool reduced)> onChange);

    /** "Keyboard shortcuts…", which calls the opener. */
    void addShortcutsItem (juce::PopupMenu& menu, std::function<void()> openShortcuts);

    TooltipCardWindow& getWindow() noexcept { return *window; }

private:
    void tooltipsChanged (bool enabled) override;

    /** Runs `action` only while both the editor and this host exist (a menu
        may outlive them). */
    std::function<void()> guarded (std::function<void (TooltipHost&)> action);

    juce::Component& editor;
    std::shared_ptr<detail::SharedSettingsFile> settings;
    std::unique_ptr<TooltipCardWindow> window;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TooltipHost)
    JUCE_DECLARE_NON_COPYABLE (TooltipHost)
};
} // namespace tovik2::ui
