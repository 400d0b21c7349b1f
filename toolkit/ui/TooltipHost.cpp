/*
 * Ties one editor's tooltip card window to the settings shared by every editor. The constructor
 * reads the stored choices into the window and gives it two callbacks that check and spend the
 * note budget on disk. Menu items are built from freshly reloaded settings, and their clicks run
 * through a guard that does nothing once the editor or the host is gone. A tooltip switch is
 * applied here, written, then broadcast to the registered hosts, which pass it to their own
 * windows.
 */
#include "toolkit/ui/TooltipHost.h"

namespace tovik2::ui
{
namespace
{
using Settings = detail::SharedSettingsFile;
using Keys = Settings::Keys;
} // namespace

TooltipHost::TooltipHost (juce::Component& editorToUse, int showDelayMs, std::shared_ptr<Settings> settingsToUse)
    : editor (editorToUse)
    , settings (settingsToUse != nullptr ? std::move (settingsToUse) : Settings::getShared())
    , window (std::make_unique<TooltipCardWindow> (&editor, showDelayMs))
{
    settings->reload();
    window->setEnabled (settings->getBool (Keys::showTooltips, true));
    // A negative count can only come from a damaged file; it must not buy extra notes.
    window->hintBudget = juce::jmax (0, hintsPerUser - juce::jmax (0, settings->getTooltipsOffHintShown()));

    // Other editors, products and processes spend the same budget: look at the
    // stored count before each note, and count it on disk, not from memory.
    std::weak_ptr<Settings> weakSettings = settings;

    // The callbacks hold the settings weakly, so a window never keeps them alive; once they are
    // gone, no further note is offered.
    window->hintAvailable = [weakSettings]
    {
        auto s = weakSettings.lock();

        if (s == nullptr)
            return false;

        s->reload();
        // A stored count of 2 still allows the third note; 3 refuses it.
        return s->getTooltipsOffHintShown() < hintsPerUser;
    };

    window->onHintShown = [weakSettings]
    {
        if (auto s = weakSettings.lock())
        {
            // The new count is worked out from the values handed to the lambda, so an increment
            // stored since the last reload is not lost. A missing count starts at 0 and becomes 1.
            s->update (
                [] (const juce::StringPairArray& stored)
                {
                    juce::NamedValueSet values;
                    values.set (Keys::tooltipsOffHintShown,
                                stored.getValue (Keys::tooltipsOffHintShown, "0").getIntValue() + 1);
                    return values;
                });
        }
    };

    // Registered last because tooltipsChanged() dereferences the window, which must exist by then.
    settings->tooltipsListeners.add (this);
}

TooltipHost::~TooltipHost()
{
    // Unregister before destroying the window, or a broadcast could reach a host whose window is
    // null.
    settings->tooltipsListeners.remove (this);
    window.reset();
}

void TooltipHost::tooltipsChanged (bool enabled)
{
    window->setEnabled (enabled);
}

std::function<void()> TooltipHost::guarded (std::function<void (TooltipHost&)> action)
{
    juce::Component::SafePointer<juce::Component> editorRef (&editor);
    juce::WeakReference<TooltipHost> hostRef (this);

    return [editorRef, hostRef, action = std::move (action)]
    {
        if (editorRef == nullptr || hostRef == nullptr)
            return;

        action (*hostRef.get());
    };
}

void TooltipHost::addOptionsSection (juce::PopupMenu& menu, bool withUpdateCheck)
{
    // The ticks show the file as it is now, whoever wrote it last.
    settings->reload();

    menu.addSectionHeader ("OPTIONS");
    menu.addItem ("Show tooltips", true, window->areCardsEnabled(),
                  guarded (
                      [] (TooltipHost& host)
                      {
                          // Read at click time, not when the menu was built, so the click inverts
                          // the window's current state.
                          const bool on = !host.window->areCardsEnabled();
                          host.window->setEnabled (on);

                          // A failed write still switches every open editor.
                          auto shared = host.settings;
                          // The local shared_ptr keeps the listener list alive during the
                          // broadcast even if a listener destroys this host.
                          shared->setValue (Keys::showTooltips, on);
                          shared->tooltipsListeners.call ([on] (auto& listener) { listener.tooltipsChanged (on); });
                      }));

    if (withUpdateCheck)
    {
        const bool checking = settings->getBool (Keys::checkForUpdates, true);
        menu.addItem (
            "Check for updates", true, checking,
            guarded ([checking] (TooltipHost& host) { host.settings->setValue (Keys::checkForUpdates, !checking); }));
    }
}

void TooltipHost::addReduceEffectsOption (juce::PopupMenu& menu, std::function<void (bool)> onChange)
{
    settings->reload();
    const bool reduced = settings->getBool (Keys::reduceVisualEffects, false);

    menu.addItem ("Reduce visual effects", true, reduced,
                  guarded (
                      [reduced, onChange = std::move (onChange)] (TooltipHost& host)
                      {
                          // Writes the opposite of the tick the user saw, even if the stored value
                          // changed while the menu was open.
                          host.settings->setValue (Keys::reduceVisualEffects, !reduced);

                          if (onChange)
                              onChange (!reduced);
                      }));
}

void TooltipHost::addShortcutsItem (juce::PopupMenu& menu, std::function<void()> openShortcuts)
{
    // The label ends in a UTF-8 ellipsis, so it needs CharPointer_UTF8; a plain char literal
    // passed to juce::String is expected to be ASCII.
    menu.addItem (juce::String (juce::CharPointer_UTF8 ("Keyboard shortcuts\xe2\x80\xa6")), true, false,
                  guarded (
                      [openShortcuts = std::move (openShortcuts)] (TooltipHost&)
                      {
                          if (openShortcuts)
                              openShortcuts();
                      }));
}
} // namespace tovik2::ui
