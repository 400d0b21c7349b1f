/*
 * Decides, poll by poll, whether the control under the mouse gets a card, and builds its text.
 * getTipFor runs a small state machine: it catches up with the window's visibility, then checks
 * the mouse buttons, a change of key, pointer movement and rest time, and returns an encoded card
 * or an empty string. Between polls the global mouse listener reaches pressedOn, which changes the
 * same state through dismiss. Elapsed times are unsigned differences of the millisecond counter,
 * so they stay right when it wraps.
 */
#include "toolkit/ui/TooltipCardWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovik2::ui
{
juce::String TooltipCardWindow::firstUseNoteText()
{
    return juce::String (
        juce::CharPointer_UTF8 ("Turn tooltips off in the options menu (\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2)."));
}

TooltipCardWindow::TooltipCardWindow (juce::Component* parent, int delayMs)
    : juce::TooltipWindow (parent, juce::jmax (minimumShowDelayMs, delayMs))
    , showDelay (juce::jmax (minimumShowDelayMs, delayMs))
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setLookAndFeel (&cardLook);

    cardLook.anchorProvider = [this] (const juce::String& tip, juce::Point<int> point)
    { return anchorFor (tip, point); };
    cardLook.avoidProvider = [this] (juce::Rectangle<int> anchorBounds) { return avoidOnFace (anchorBounds); };
    cardLook.accentProvider = [this] { return editorColour(); };

    juce::Desktop::getInstance().addGlobalMouseListener (&watch);
}

TooltipCardWindow::~TooltipCardWindow()
{
    // The listener and the look are members, so both must be detached before the members are
    // destroyed; JUCE must not be left with a pointer to either.
    juce::Desktop::getInstance().removeGlobalMouseListener (&watch);
    hideTip();
    setLookAndFeel (nullptr);
}

//==============================================================================
juce::uint32 TooltipCardWindow::nowMs() const
{
    return juce::Time::getMillisecondCounter();
}

juce::Point<float> TooltipCardWindow::pointerPosition() const
{
    // JUCE already reports mouse positions in logical (scaled) screen units.
    const auto sources = juce::Desktop::getInstance().getMouseSources();

    // Prefers a real mouse over touch or pen sources, then takes the first source there is, and
    // the origin if there is none.
    for (const auto& source : sources)
        if (source.isMouse())
            return source.getScreenPosition();

    if (!sources.isEmpty())
        return sources.getReference (0).getScreenPosition();

    return {};
}

bool TooltipCardWindow::anyMouseButtonDown() const
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

bool TooltipCardWindow::processInForeground() const
{
    return juce::Process::isForegroundProcess();
}

bool TooltipCardWindow::runsAsPlugin() const
{
    return juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone;
}

bool TooltipCardWindow::pointerOverOwnWindow (juce::Point<float> screenPosition) const
{
    return juce::Desktop::getInstance().findComponentAt (screenPosition.roundToInt()) != nullptr;
}

bool TooltipCardWindow::countsAsForeground (juce::Point<float> screenPosition) const
{
    // On Linux JUCE calls a process foreground only once one of its windows
    // has had keyboard focus, which an editor inside a host rarely gets.
    return processInForeground() || (runsAsPlugin() && pointerOverOwnWindow (screenPosition));
}

//==============================================================================
juce::String TooltipCardWindow::tipOf (juce::Component& c, bool checkEnabledAndForeground, juce::Point<float> pos) const
{
    auto* client = dynamic_cast<juce::TooltipClient*> (&c);

    if (client == nullptr || c.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    // A held button bypasses the foreground question, so getTipFor still obtains the key it has to
    // mark as dismissed. The enabled and editorSeen checks apply either way.
    if (checkEnabledAndForeground &&
        (!enabled || (editorSeen && !editorSeen()) || (!anyMouseButtonDown() && !countsAsForeground (pos))))
        return {};

    return client->getTooltip();
}

// Does nothing when no card is showing, so repeated calls do not push hideTime forward and stretch
// the warm period.
void TooltipCardWindow::closeCard (juce::uint32 now)
{
    if (!showing)
        return;

    showing = false;
    warm = true;
    hideTime = now;
}

bool TooltipCardWindow::isSuppressed (juce::uint32 now) const
{
    // suppressUntil lies at most the suppression time ahead; once now has
    // passed it the unsigned difference wraps far beyond that.
    const juce::uint32 remaining = suppressUntil - now;
    // With suppressUntil at 2200, a now of 1000 leaves 1200 and is suppressed; 2200 leaves 0 and
    // is not; 2201 wraps to 4294967295 and is not.
    return remaining != 0 && remaining <= static_cast<juce::uint32> (pressSuppressionMs);
}

void TooltipCardWindow::setEnabled (bool shouldShowCards)
{
    if (shouldShowCards == enabled)
        return;

    enabled = shouldShowCards;
    closeCard (nowMs());
    // With lastKey empty, the next tip counts as a new one and has to wait out its rest time from
    // the start. The seen keys are kept.
    lastKey.clear();
    dismissedKey.clear();
    cardText.clear();
    hideTip();
}

void TooltipCardWindow::dismiss (juce::uint32 now, const juce::String& key)
{
    closeCard (now);
    dismissedKey = key;
    restStart = now;
    suppressUntil = now + static_cast<juce::uint32> (pressSuppressionMs);
}

void TooltipCardWindow::pressedOn (juce::Component* component)
{
    auto* parent = getParentComponent();

    // The listener is global, so presses on components outside this editor arrive here as well and
    // are dropped.
    if (parent == nullptr || component == nullptr || (component != parent && !parent->isParentOf (component)))
        return;

    // Skips the enabled and foreground checks, so the press is recorded under the tip's key even
    // when no card could show now.
    const auto key = detail::tipKey (*component, tipOf (*component, false, {}));
    dismiss (nowMs(), key);
    cardText.clear();
    hideTip();
}

juce::String TooltipCardWindow::getTipFor (juce::Component& c)
{
    const auto now = nowMs();
    const auto pos = pointerPosition();

    // wasVisible separates a card the framework has not put up yet from one it has already taken
    // down; without it a new card would count as closed on the next poll.
    if (showing)
    {
        if (isVisible())
        {
            wasVisible = true;
        }
        else if (wasVisible)
        {
            // The framework hid the card on its own rules.
            showing = false;
            warm = true;
            hideTime = restStart = now;
            wasVisible = false;
        }
    }

    const auto tip = tipOf (c, true, pos);
    const auto key = detail::tipKey (c, tip);

    // Each poll with a button down renews the suppression, so it runs from the last such poll and
    // not from the start of the press.
    if (anyMouseButtonDown())
    {
        closeCard (now);
        dismissedKey = key;
        suppressUntil = now + static_cast<juce::uint32> (pressSuppressionMs);
        lastKey = key;
        restStart = now;
        restPos = pos;
        cardText.clear();
        return {};
    }

    if (key != lastKey)
    {
        closeCard (now);
        lastKey = key;
        restStart = now;
        restPos = pos;

        // Reaching another tip, or none, lifts the dismissal. The comparison keeps it when
        // pressedOn has dismissed this very key before a poll saw it.
        if (key != dismissedKey)
            dismissedKey.clear();
    }

    if (key.isEmpty())
    {
        cardText.clear();
        return {};
    }

    if (showing)
    {
        if (pos.getDistanceFrom (shownPos) > moveTolerance)
        {
            closeCard (now);
            restStart = now;
            restPos = pos;
            cardText.clear();
            return {};
        }
    }
    else
    {
        // Measured from where the rest began and not from the last poll, so slow drift also adds
        // up and restarts the wait.
        if (pos.getDistanceFrom (restPos) > restTolerance)
        {
            restStart = now;
            restPos = pos;
            cardText.clear();
            return {};
        }

        if (key == dismissedKey || isSuppressed (now))
        {
            cardText.clear();
            return {};
        }

        const bool seen = seenKeys.count (key) != 0;
        // Being seen outranks being warm. If a card closed at 5000 and the mouse rests on an
        // unseen tip from 5200, its card is due at 5600: 600 ms after closing is inside the 900 ms
        // window, and 400 ms of rest is enough. warm records that a card has closed at all, since
        // hideTime starts at 0.
        const int delay = seen                                                                  ? seenDelayMs
                          : (warm && now - hideTime < static_cast<juce::uint32> (warmWindowMs)) ? warmDelayMs
                                                                                                : showDelay;

        if (now - restStart < static_cast<juce::uint32> (delay))
        {
            cardText.clear();
            return {};
        }

        showing = true;
        shownPos = pos;
        showMode = seen ? seenBefore : firstUseNote;

        // Inserted after seen was read, so the first showing keeps its detail. Once the set is
        // full, new tips go on counting as unseen.
        if (seenKeys.size() < maxSeenKeys)
            seenKeys.insert (key);
    }

    // Later polls of a showing card return here, so the hint budget below is spent once per card
    // and not once per poll.
    if (cardText.isNotEmpty() && cardKey == key)
    {
        // The same control's tip changed while its card shows (a value in
        // it): rebuild with the note it already has, spending nothing.
        if (tip != cardTip)
        {
            cardText = buildCard (c, tip, cardHintMode);
            cardTip = tip;
        }

        return cardText;
    }

    int hint = showMode == seenBefore ? seenBefore : plainCard;

    if (showMode != seenBefore && hintBudget > 0 && (!hintAvailable || hintAvailable()))
    {
        hint = firstUseNote;
        --hintBudget;

        if (onHintShown)
            onHintShown();
    }

    cardText = buildCard (c, tip, hint);
    cardKey = key;
    cardTip = tip;
    cardHintMode = hint;
    wasVisible = false;
    cardComponent = &c;
    return cardText;
}

juce::String TooltipCardWindow::buildCard (juce::Component&, const juce::String& tip, int hint) const
{
    // Parses the tip as plain text even if it carries encoding marks, which are stripped.
    auto parts = detail::parseTipText (tip);

    if (hint == seenBefore)
        parts.detail.clear();
    else if (hint == firstUseNote)
        parts.note = firstUseNoteText();

    return detail::encodeCard (parts);
}
} // namespace tovik2::ui
