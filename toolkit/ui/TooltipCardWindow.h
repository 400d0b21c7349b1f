#pragma once

#include "toolkit/ui/TooltipCardLookAndFeel.h"

#include <functional>
#include <set>

namespace tovik2::ui
{
/**
    The editor's tooltip window: a child of the editor that shows tips as
    cards. The framework polls the component under the mouse and shows, sizes
    and hides what getTipFor returns; this class decides when a card may
    appear at all: only after the mouse has rested on a control long enough
    (shorter right after another card closed, longer for a tip already seen),
    never right after a click, with a first-use note on the first few cards.

    Time, the pointer, the mouse buttons and the foreground question go
    through protected virtuals, so tests can drive the timing directly.
    Created and owned by TooltipHost; message thread only.
*/
class TooltipCardWindow : public juce::TooltipWindow
{
public:
    /** Rest times and tolerances. */
    static constexpr int minimumShowDelayMs = 100;
    static constexpr int warmDelayMs = 400;
    static constexpr int seenDelayMs = 1800;
    static constexpr int pressSuppressionMs = 1200;
    static constexpr int warmWindowMs = 900;
    static constexpr float restTolerance = 3.0f;
    static constexpr float moveTolerance = 10.0f;
    static constexpr size_t maxSeenKeys = 1024;

    /** How a card was built: plain, with the first-use note, or seen before
        (without its detail). */
    enum HintMode
    {
        plainCard = 0,
        firstUseNote = 1,
        seenBefore = 2
    };

    /** The note of the first few cards. */
    static juce::String firstUseNoteText();

    TooltipCardWindow (juce::Component* parent, int delayMs);
    ~TooltipCardWindow() override;

    juce::String getTipFor (juce::Component& c) override;

    /** Turns cards on or off (this hides Component::setEnabled, which the
        window never needs: it takes no clicks). */
    void setEnabled (bool shouldShowCards);
    bool areCardsEnabled() const noexcept { return enabled; }

    /** A press, drag or wheel on the tip under the mouse: no card for it until
        the mouse visits another tip, and none at all for a while. */
    void dismiss (juce::uint32 now, const juce::String& key);

    /** The encoded card for a plain tip. */
    juce::String buildCard (juce::Component& c, const juce::String& tip, int hint) const;

    /** What the card should keep clear on the editor: its controls and the
        components with tips of their own. */
    std::vector<TooltipCardLookAndFeel::Avoid> avoidOnFace (juce::Rectangle<int> anchorBounds) const;

    /** The component a tip belongs to, in the editor's coordinates. */
    std::optional<TooltipCardLookAndFeel::Anchor> anchorFor (const juce::String& tip, juce::Point<int> point) const;

    /** The editor's mean colour, from a small snapshot. */
    std::optional<juce::Colour> editorColour();

    TooltipCardLookAndFeel& getCardLook() noexcept { return cardLook; }

    /** Notes left to give (the host sets it from the settings). */
    int hintBudget = 0;
    /** Called each time a card gets the note. */
    std::function<void()> onHintShown;
    /** Asked before a card gets the note; false withholds it (the host checks
        the stored count, which other editors and processes share). */
    std::function<bool()> hintAvailable;
    /** Asked before any card shows; false (the editor cannot be seen, say its
        window is hidden) shows none. Empty means always. */
    std::function<bool()> editorSeen;

protected:
    /** The process's millisecond counter. */
    virtual juce::uint32 nowMs() const;
    /** The main mouse source's position, in logical screen units. */
    virtual juce::Point<float> pointerPosition() const;
    virtual bool anyMouseButtonDown() const;
    /** Whether the process has the focus (JUCE's own answer). */
    virtual bool processInForeground() const;
    /** Whether the code runs inside a host rather than as the standalone program. */
    virtual bool runsAsPlugin() const;
    /** Whether the point (screen units) is over one of this process's windows. */
    virtual bool pointerOverOwnWindow (juce::Point<float> screenPosition) const;

    /** The foreground rule: JUCE's answer, or, inside a host (where the editor
        rarely has keyboard focus on Linux), the pointer over our window. */
    bool countsAsForeground (juce::Point<float> screenPosition) const;

    /** Watch's entry: a press, drag or wheel on `component`. */
    void pressedOn (juce::Component* component);

private:
    class Watch : public juce::MouseListener
    {
    public:
        explicit Watch (TooltipCardWindow& w)
            : window (w)
        {
        }
        void mouseDown (const juce::MouseEvent& e) override { window.pressedOn (e.eventComponent); }
        void mouseDrag (const juce::MouseEvent& e) override { window.pressedOn (e.eventComponent); }
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override
        {
            window.pressedOn (e.eventComponent);
        }

    private:
        TooltipCardWindow& window;
    };

    juce::String tipOf (juce::Component& c, bool checkEnabledAndForeground, juce::Point<float> pos) const;
    void closeCard (juce::uint32 now);
    bool isSuppressed (juce::uint32 now) const;

    TooltipCardLookAndFeel cardLook;
    Watch watch{*this};

    const int showDelay;

    juce::String lastKey, dismissedKey;
    juce::uint32 restStart = 0, suppressUntil = 0, hideTime = 0;
    juce::Point<float> restPos, shownPos;
    bool showing = false, warm = false;
    int showMode = 0;
    std::set<juce::String> seenKeys;

    juce::Component::SafePointer<juce::Component> cardComponent;
    juce::String cardText, cardKey, cardTip;
    int cardHintMode = plainCard;
    bool wasVisible = false, enabled = true;

    JUCE_DECLARE_NON_COPYABLE (TooltipCardWindow)
};
} // namespace tovik2::ui
