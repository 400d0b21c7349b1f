#include "tests/toolkit/TooltipTestSupport.h"

#include <gtest/gtest.h>

using pendrel::test::DrivenWindow;
using pendrel::test::TipComponent;
using tovik2::ui::TooltipCardWindow;
using tovik2::ui::detail::parseCard;

namespace
{
/** An editor with a few controls that have tips. */
struct Face
{
    juce::Component editor;
    juce::TextButton a{"A"}, b{"B"}, c{"C"}, d{"D"};
    DrivenWindow window{&editor, 850};

    Face()
    {
        editor.setSize (600, 400);
        int x = 10;
        for (auto* button : {&a, &b, &c, &d})
        {
            editor.addAndMakeVisible (*button);
            button->setBounds (x, 10, 80, 24);
            button->setTooltip (button->getButtonText() + " - engine " + button->getButtonText() +
                                ". Click to switch it.");
            x += 100;
        }
    }

    /** Rests the mouse where it is over `target` and polls as the framework
        does, in 10 ms steps; the time from the first poll until a card is
        offered, or -1 within the limit. */
    int offeredAfter (juce::Component& target, int limitMs = 4000)
    {
        for (int t = 0; t <= limitMs; t += 10)
        {
            if (window.getTipFor (target).isNotEmpty())
                return t;

            window.now += 10;
        }

        return -1;
    }

    juce::String cardFor (juce::Component& target)
    {
        offeredAfter (target);
        return window.getTipFor (target);
    }

    /** The mouse over nothing with a tip, for a while. */
    void leave (int ms)
    {
        window.getTipFor (editor);
        window.now += static_cast<juce::uint32> (ms);
        window.getTipFor (editor);
    }
};
} // namespace

TEST (TooltipCardWindow, RestTimesForNewWarmAndSeenTips)
{
    Face face;

    // A new control: 850 ms of rest.
    EXPECT_EQ (face.offeredAfter (face.a), 850);

    // The next control right after a card closed: 400 ms.
    EXPECT_EQ (face.offeredAfter (face.b), 400);

    // After a pause longer than the warm window: 850 again.
    face.leave (1000);
    EXPECT_EQ (face.offeredAfter (face.c), 850);

    // Back to a tip already shown: 1800 ms, and its card drops the detail.
    face.leave (1000);
    const auto firstCard = parseCard (face.cardFor (face.d));
    EXPECT_EQ (firstCard.detail, "Click to switch it.");
    face.leave (1000);
    EXPECT_EQ (face.offeredAfter (face.a), 1800);
    const auto seenCard = parseCard (face.window.getTipFor (face.a));
    EXPECT_EQ (seenCard.title, "A");
    EXPECT_TRUE (seenCard.detail.isEmpty());
}

TEST (TooltipCardWindow, MovementRestartsTheRestAndDriftClosesTheCard)
{
    Face face;
    auto& w = face.window;

    // Small jitter is rest; more than 3 px restarts the wait.
    w.getTipFor (face.a);
    w.now += 500;
    w.pointer += {2.0f, 0.0f};
    EXPECT_TRUE (w.getTipFor (face.a).isEmpty());
    w.now += 200;
    w.pointer += {4.0f, 0.0f};
    EXPECT_TRUE (w.getTipFor (face.a).isEmpty());
    EXPECT_EQ (face.offeredAfter (face.a), 850);

    // Once open, the card stays within 10 px of where it opened ...
    w.pointer += {9.0f, 0.0f};
    EXPECT_TRUE (w.getTipFor (face.a).isNotEmpty());
    w.pointer += {-9.0f, 6.0f};
    EXPECT_TRUE (w.getTipFor (face.a).isNotEmpty());

    // ... and closes beyond, even on the same control; it comes back as seen.
    w.pointer += {0.0f, 5.0f};
    EXPECT_TRUE (w.getTipFor (face.a).isEmpty());
    EXPECT_EQ (face.offeredAfter (face.a), 1800);

    // The framework hid the card on its own rules: closed, back only after a rest.
    w.setVisible (true);
    EXPECT_TRUE (w.getTipFor (face.a).isNotEmpty());
    w.setVisible (false);
    EXPECT_EQ (face.offeredAfter (face.a), 1800);
}

TEST (TooltipCardWindow, APressKeepsItsTipAwayAndSuppressesAllCards)
{
    for (const bool throughWatch : {false, true})
    {
        SCOPED_TRACE (throughWatch ? "press seen by the global listener" : "button down while polled");
        Face face;
        auto& w = face.window;

        const auto press = [&] (juce::Component& on)
        {
            if (throughWatch)
            {
                w.pressedOn (&on);
            }
            else
            {
                w.buttonDown = true;
                EXPECT_TRUE (w.getTipFor (on).isEmpty());
                w.buttonDown = false;
            }
        };

        ASSERT_EQ (face.offeredAfter (face.a), 850);
        press (face.a);

        // The pressed control's tip stays away however long the mouse rests.
        EXPECT_EQ (face.offeredAfter (face.a, 5000), -1);

        // A new control would need 850 ms; after a press nothing shows for 1200.
        press (face.a);
        EXPECT_EQ (face.offeredAfter (face.b), 1200);

        // Having visited another tip (or none), the pressed one may show again.
        EXPECT_EQ (face.offeredAfter (face.a), 1800);
        press (face.a);
        face.leave (2000);
        EXPECT_EQ (face.offeredAfter (face.a), 1800);
    }

    // Presses outside the editor are not ours.
    Face face;
    juce::TextButton elsewhere;
    elsewhere.setTooltip ("Elsewhere");
    ASSERT_EQ (face.offeredAfter (face.a), 850);
    face.window.pressedOn (&elsewhere);
    face.window.pressedOn (nullptr);
    EXPECT_TRUE (face.window.getTipFor (face.a).isNotEmpty());
}

TEST (TooltipCardWindow, TheNoteGoesOnTheFirstNewCardsOnly)
{
    Face face;
    auto& w = face.window;
    int shown = 0;
    w.hintBudget = 3;
    w.onHintShown = [&] { ++shown; };

    const auto note = TooltipCardWindow::firstUseNoteText();
    EXPECT_TRUE (note.endsWith (juce::String (juce::CharPointer_UTF8 ("(\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2)."))));

    std::vector<juce::String> notes;
    for (auto* button : {&face.a, &face.b, &face.c, &face.d})
    {
        face.leave (1000);
        notes.push_back (parseCard (face.cardFor (*button)).note);
    }

    EXPECT_EQ (notes, (std::vector<juce::String>{note, note, note, {}}));
    EXPECT_EQ (shown, 3);
    EXPECT_EQ (w.hintBudget, 0);

    // A tip that changes while its card shows (same title, same key) is
    // rebuilt with the note it had, spending nothing.
    Face second;
    second.window.hintBudget = 2;
    second.window.onHintShown = [&] { ++shown; };
    second.a.setTooltip ("MIX - 10 %");
    ASSERT_EQ (parseCard (second.cardFor (second.a)).note, note);
    second.a.setTooltip ("MIX - 20 %");
    const auto rebuilt = parseCard (second.window.getTipFor (second.a));
    EXPECT_EQ (rebuilt.body, juce::String ("20 %"));
    EXPECT_EQ (rebuilt.note, note);
    EXPECT_EQ (second.window.hintBudget, 1);
    EXPECT_EQ (shown, 4);

    // When the shared count says the budget is gone, no note and no spending.
    second.window.hintAvailable = [] { return false; };
    second.leave (1000);
    EXPECT_TRUE (parseCard (second.cardFor (second.b)).note.isEmpty());
    EXPECT_EQ (second.window.hintBudget, 1);
    EXPECT_EQ (shown, 4);
}

TEST (TooltipCardWindow, RemembersAtMost1024SeenTips)
{
    Face face;
    auto& w = face.window;

    for (int i = 0; i <= 1024; ++i)
    {
        face.a.setTooltip ("Tip " + juce::String (i) + ". With detail.");
        ASSERT_GT (face.offeredAfter (face.a), 0) << i;
    }

    // The 1025th tip was not remembered: it is new every time.
    face.leave (1000);
    EXPECT_EQ (face.offeredAfter (face.a), 850);
    EXPECT_EQ (parseCard (w.getTipFor (face.a)).detail, "With detail.");

    face.leave (1000);
    face.a.setTooltip ("Tip 0. With detail.");
    EXPECT_EQ (face.offeredAfter (face.a), 1800);
    EXPECT_TRUE (parseCard (w.getTipFor (face.a)).detail.isEmpty());
}

TEST (TooltipCardWindow, OffersNothingWhenOffOrInTheBackground)
{
    Face face;
    auto& w = face.window;

    w.setEnabled (false);
    EXPECT_EQ (face.offeredAfter (face.a, 5000), -1);
    w.setEnabled (true);
    EXPECT_EQ (face.offeredAfter (face.a), 850);

    // Turning cards off closes an open one at once.
    w.setEnabled (false);
    EXPECT_TRUE (w.getTipFor (face.a).isEmpty());
    w.setEnabled (true);

    // The foreground rule: JUCE's answer, or inside a host the pointer over
    // one of our windows.
    const struct
    {
        bool foreground, plugin, over, expected;
    } rules[] = {
        {true, false, false, true},  {true, true, false, true},   {false, true, true, true},
        {false, true, false, false}, {false, false, true, false},
    };

    for (const auto& r : rules)
    {
        w.foreground = r.foreground;
        w.plugin = r.plugin;
        w.overOwnWindow = r.over;
        EXPECT_EQ (w.countsAsForeground ({}), r.expected) << r.foreground << r.plugin << r.over;
    }

    w.foreground = false;
    w.plugin = false;
    face.leave (1000);
    EXPECT_EQ (face.offeredAfter (face.b, 3000), -1);
    w.plugin = true;
    w.overOwnWindow = true;
    EXPECT_EQ (face.offeredAfter (face.b), 850);
}

TEST (TooltipCardWindow, AnchorsAndAvoidsComeFromTheEditorsComponents)
{
    juce::Component editor;
    editor.setSize (600, 400);
    editor.setVisible (true);
    DrivenWindow window (&editor, 850);

    juce::Component group; // no tip: walked into
    juce::Slider slider, otherSlider;
    juce::Label label;
    juce::TextButton hidden;
    TipComponent panel, badge, inner;
    juce::Component plainInBadge;

    editor.addAndMakeVisible (group);
    group.setBounds (100, 100, 300, 100);
    group.addAndMakeVisible (slider);
    slider.setBounds (10, 10, 100, 30);
    slider.setTooltip ("Feedback");
    for (auto* s : {&slider, &otherSlider})
        s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    group.addAndMakeVisible (otherSlider);
    otherSlider.setBounds (150, 10, 100, 30);
    group.addAndMakeVisible (label);
    label.setBounds (10, 60, 80, 20);
    editor.addChildComponent (hidden);
    hidden.setBounds (0, 0, 50, 50);
    editor.addAndMakeVisible (panel);
    panel.setBounds (0, 250, 600, 150);
    panel.setTooltip ("The echo stage");
    editor.addAndMakeVisible (badge);
    badge.setBounds (500, 20, 40, 40);
    badge.setTooltip ("Badge");
    badge.addAndMakeVisible (plainInBadge);
    plainInBadge.setBounds (5, 5, 10, 10);

    const auto anchorAt = [&] (juce::Point<int> p) { return window.anchorFor ("tip", p); };

    const auto onSlider = anchorAt ({120, 120});
    ASSERT_TRUE (onSlider.has_value());
    EXPECT_EQ (onSlider->bounds, juce::Rectangle<int> (110, 110, 100, 30));
    EXPECT_TRUE (onSlider->isControl);
    EXPECT_FLOAT_EQ (onSlider->band, 20.0f);

    // A child without a tip hands over to the first parent with one.
    const auto onBadge = anchorAt ({507, 27});
    ASSERT_TRUE (onBadge.has_value());
    EXPECT_EQ (onBadge->bounds, badge.getBounds());
    EXPECT_FALSE (onBadge->isControl);
    EXPECT_FLOAT_EQ (onBadge->band, 0.0f);

    EXPECT_FALSE (anchorAt ({50, 150}).has_value());  // the editor's background
    EXPECT_FALSE (anchorAt ({115, 165}).has_value()); // the label has no tip

    const auto avoids = window.avoidOnFace (onSlider->bounds);
    const auto weightOf = [&] (juce::Rectangle<int> r) -> float
    {
        for (const auto& a : avoids)
            if (a.area == r.toFloat())
                return a.weight;
        return -1.0f;
    };

    EXPECT_EQ (avoids.size(), 4u);
    EXPECT_FLOAT_EQ (weightOf ({250, 90, 100, 70}), 1.0f); // the other slider with its bands
    EXPECT_FLOAT_EQ (weightOf ({110, 160, 80, 20}), 1.0f); // the label
    EXPECT_FLOAT_EQ (weightOf (panel.getBounds()), 0.35f); // a large panel
    EXPECT_FLOAT_EQ (weightOf (badge.getBounds()), 1.0f);  // a small one

    // A container as large as most of the editor is walked into, not avoided.
    group.setBounds (0, 0, 600, 250);
    EXPECT_FLOAT_EQ (window.avoidOnFace ({}).front().weight, 1.0f);
    EXPECT_EQ (window.avoidOnFace ({}).size(), 5u);
}

TEST (TooltipCardWindow, TheTintIsTheEditorsMeanColour)
{
    struct HalfAndHalf : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::red);
            g.fillRect (getLocalBounds().removeFromLeft (getWidth() / 2));
            g.setColour (juce::Colours::blue);
            g.fillRect (getLocalBounds().removeFromRight (getWidth() / 2));
        }
    } editor;

    editor.setSize (400, 200);
    DrivenWindow window (&editor, 850);

    const auto colour = window.editorColour();
    ASSERT_TRUE (colour.has_value());
    EXPECT_NEAR (colour->getRed(), 128, 2);
    EXPECT_EQ (colour->getGreen(), 0);
    EXPECT_NEAR (colour->getBlue(), 128, 2);
    EXPECT_TRUE (colour->isOpaque());

    // Not while a card shows (it would be in the picture), not from a sliver.
    window.setVisible (true);
    EXPECT_FALSE (window.editorColour().has_value());
    window.setVisible (false);
    editor.setSize (400, 7);
    EXPECT_FALSE (window.editorColour().has_value());

    juce::Component transparent;
    transparent.setSize (100, 100);
    DrivenWindow clear (&transparent, 850);
    EXPECT_FALSE (clear.editorColour().has_value());
}
