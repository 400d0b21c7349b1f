// The options menu behind the header's Options cap, the reaction to reduced visual effects, and
// the one line the menu gives a newer version that the update checker has stored.

#include "editor/PluginEditor.h"
#include "platform/WebAddress.h"
#include "updates/ProductChecker.h"

namespace
{
using Editor = TolvaneDelayAudioProcessorEditor;

/** The menu's width at the design size; it grows with the editor, never shrinks below this. */
constexpr float menuBaseWidth = 200.0f;
/** The longest version text the menu shows. */
constexpr int longestShownVersion = 32;

/** The stored version as the menu may show it: it comes from the network and the settings file,
    so control characters are dropped and the length is bounded. */
juce::String shownVersion (const juce::String& stored)
{
    juce::String text;
    for (auto p = stored.getCharPointer(); !p.isEmpty() && text.length() < longestShownVersion;)
    {
        const auto c = p.getAndAdvance();
        if (c >= 0x20 && !(c >= 0x7f && c < 0xa0))
            text += juce::String::charToString (c);
    }
    return text;
}

/** The page, or the download when the page is empty or no usable web address; empty when neither
    may be opened. */
juce::String noticeAddress (const ostrel::updates::Checker::Notice& notice)
{
    for (const auto* address : {&notice.page, &notice.download})
        if (ostrel::platform::parseWebAddress (*address).has_value())
            return *address;
    return {};
}
} // namespace

juce::PopupMenu Editor::buildOptionsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);

    // The host's items check that the editor is still there before they act; so do ours.
    juce::Component::SafePointer<Editor> self (this);
    tooltips.addOptionsSection (menu, true);
    tooltips.addReduceEffectsOption (menu,
                                     [self] (bool reduce)
                                     {
                                         if (self != nullptr)
                                             self->onReduceEffectsChanged (reduce);
                                     });
    tooltips.addShortcutsItem (menu,
                               [self]
                               {
                                   if (self != nullptr)
                                       self->showShortcuts();
                               });
    menu.addItem ("Controller...",
                  [self]
                  {
                      if (self != nullptr)
                          self->showControllerSheet();
                  });
    addUpdateNotice (menu);
    return menu;
}

void Editor::addUpdateNotice (juce::PopupMenu& menu)
{
    // Read each time the menu opens: a check in another editor or process may have stored one.
    const auto& checker = updateChecker;
    if (checker == nullptr || !checker->isEnabled() || !checker->isNewer() || checker->isDismissed())
        return;

    const auto notice = checker->notice();
    const auto address = noticeAddress (notice);
    juce::Component::SafePointer<Editor> self (this);
    menu.addSeparator();
    menu.addItem ("Update available: " + shownVersion (notice.latest), address.isNotEmpty(), false,
                  [self, address]
                  {
                      if (self != nullptr)
                          (void) ostrel::platform::openWebAddress (address);
                  });
}

juce::PopupMenu::Options Editor::optionsMenuPlacement()
{
    const float layout = (float) getWidth() / (float) designWidth;
    auto options =
        juce::PopupMenu::Options().withMinimumWidth (juce::roundToInt (std::max (layout, 1.0f) * menuBaseWidth));
    if (header != nullptr && header->optionsCap != nullptr)
        options = options.withTargetComponent (header->optionsCap.get());
    return options;
}

void Editor::showOptionsMenu()
{
    if (!closeOpenEntries())
        return;
    buildOptionsMenu().showMenuAsync (optionsMenuPlacement());
}

void Editor::onReduceEffectsChanged (bool reduce)
{
    frameInterval = reduce ? 0.03 : 0.0125;
    stage.setReduceVisualEffects (reduce);
}

void Editor::startUpdateCheck()
{
    // The build's endpoint is empty unless set at build time, and then no request is ever made;
    // the checker's own gates (the setting, the switch, once a day, back-off) decide the rest.
    updateChecker = ostrel::updates::productChecker();
    (void) updateChecker->maybeCheck();
}
