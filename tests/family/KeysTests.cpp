/*
 * Drives caps and keys with mouse, keyboard and accessibility input and checks what they report
 * and paint. Input goes through a test window, and messages are pumped where a click is posted
 * rather than delivered at once. The key tests first load an art set, then size the key with the
 * set's whole frame, so one design pixel is one component pixel and the expected geometry can be
 * read from the same set. Painting is judged by the patch the key leaves in the shared art store
 * or by the colour of its rendered caption.
 */
#include "family/Cap.h"
#include "family/Key.h"
#include "tests/family/art_images.h"
#include "tests/family/family_widgets.h"
#include "toolkit/ui/GalleryHooks.h"

#include <gtest/gtest.h>

namespace detail = ostrel::family::detail;
namespace draw = ostrel::family::art;
using namespace pendrel::test;
using namespace pendrel::test::family;
namespace images = pendrel::test::art;
using ostrel::family::Key;
using ostrel::family::KeyStyle;
using ostrel::family::Theme;

namespace
{
/** Counts the mouse presses that reach it. */
struct Below : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

/** Key presses arrive through the component's public interface, as the window delivers them. */
juce::Component& asComponent (juce::Component& c)
{
    // juce::Button redeclares keyPressed as protected while juce::Component has it public. The
    // call is virtual, so it still reaches the cap's own handling.
    return c;
}

::testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The largest difference of the four channels decides. Channels are unsigned bytes promoted to
    // int before subtracting, so 10 against 12 gives -2 and then 2, not a wrapped 254.
    const int d = std::max (
        {std::abs (actual.getRed() - expected.getRed()), std::abs (actual.getGreen() - expected.getGreen()),
         std::abs (actual.getBlue() - expected.getBlue()), std::abs (actual.getAlpha() - expected.getAlpha())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not "
                                         << expected.toDisplayString (true);
}
} // namespace

//==============================================================================
TEST (FamilyCaps, UserActionDepthTellsAUsersClickFromCode)
{
    TestWindow window;
    detail::Cap cap ("Tap");
    cap.setBounds (10, 10, 60, 30);
    window.add (cap);

    std::vector<int> depths;
    // The depth has to be sampled inside the handler, because it is back at 0 once the click is
    // over.
    cap.onClick = [&] { depths.push_back (cap.userActionDepth); };

    window.click ({30.0f, 20.0f});
    // Synchronous notification runs onClick before this returns, so the 0 is recorded second,
    // ahead of the click that the return key posts.
    cap.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (asComponent (cap).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The posted click must land before the accessibility press below, or the order of the
    // recorded depths would not be fixed.
    pumpUntil ([&] { return depths.size() == 3; });
    auto* handler = cap.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    pumpUntil ([&] { return depths.size() == 4; });

    // Mouse, code, keyboard (return posts the click command), accessibility press.
    EXPECT_EQ (depths, (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ (cap.userActionDepth, 0);
}

// The handler destroys the cap while its click is still on the stack, so the cap must not use its
// members after onClick returns. Both routes are tried because a mouse click is handled directly
// and a return press through a posted message.
TEST (FamilyCaps, ACapDeletedInItsOwnClickIsNotTouchedAgain)
{
    TestWindow window;
    for (const bool byKeyboard : {false, true})
    {
        auto cap = std::make_unique<detail::Cap> ("Gone");
        cap->setBounds (10, 10, 60, 30);
        window.add (*cap);
        // The lambda captures the unique_ptr by reference; that pointer lives outside the cap and
        // outlasts it, so the test can still compare it with null.
        cap->onClick = [&cap] { cap.reset(); };

        if (byKeyboard)
        {
            asComponent (*cap).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            pumpUntil ([&] { return cap == nullptr; });
        }
        else
        {
            window.click ({30.0f, 20.0f});
        }
        EXPECT_EQ (cap, nullptr) << (byKeyboard ? "keyboard" : "mouse");
        pumpMessages (150); // the flash timer of a deleted cap must not fire either
    }
}

// The three caps differ in how they are set up: a radio group makes a radio button, toggling on
// click makes a toggle button, and neither makes a plain button that cannot be checked.
TEST (FamilyCaps, AccessibilityDescribesTheCap)
{
    TestWindow window;
    detail::Cap radio ("Studio"), toggle ("Freeze"), plain ("Tap");
    radio.setRadioGroupId (1);
    toggle.setClickingTogglesState (true);
    toggle.setToggleState (true, juce::dontSendNotification);
    // With its title emptied, the cap is still expected to be announced as "Tap", the text it was
    // constructed with.
    plain.setTitle ({});
    plain.setTooltip ("Tap the tempo.");
    // JUCE creates an accessibility handler only for a component that has a native window, so the
    // caps must be added before they are asked for one.
    for (auto* c : {&radio, &toggle, &plain})
        window.add (*c);

    struct Case
    {
        detail::Cap& cap;
        juce::AccessibilityRole role;
        juce::String title;
        bool checkable, checked;
    };
    for (const auto& c : {Case{radio, juce::AccessibilityRole::radioButton, "Studio", true, false},
                          Case{toggle, juce::AccessibilityRole::toggleButton, "Freeze", true, true},
                          Case{plain, juce::AccessibilityRole::button, "Tap", false, false}})
    {
        auto* handler = c.cap.getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getRole(), c.role) << c.title;
        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_EQ (handler->getCurrentState().isCheckable(), c.checkable) << c.title;
        EXPECT_EQ (handler->getCurrentState().isChecked(), c.checked) << c.title;
        EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::press));
    }
    EXPECT_EQ (plain.getAccessibilityHandler()->getHelp(), "Tap the tempo.");
}

TEST (FamilyCaps, ACapPaintsOnlyItsFocusRingAndOnlyWhenFocused)
{
    detail::Cap cap ("Tap");
    cap.setBounds (0, 0, 40, 20);
    int rings = 0;
    renderComponent (cap);
    // The property stands in for real keyboard focus, which a component outside a window cannot
    // hold.
    cap.getProperties().set (tovik2::ui::hooks::forceFocus, true);
    // The reference is a cleared image of the cap's own size, so any painted pixel would change
    // the checksum.
    EXPECT_EQ (images::checksum (renderComponent (cap)),
               images::checksum (juce::Image (juce::Image::ARGB, 40, 20, true)))
        << "no focus painter, nothing painted";
    cap.focusPainter = [&rings] (juce::Graphics&) { ++rings; };
    renderComponent (cap);
    EXPECT_EQ (rings, 1);
    cap.getProperties().remove (tovik2::ui::hooks::forceFocus);
    // The painter is still set but the cap no longer counts as focused, so the count stays at 1.
    renderComponent (cap);
    EXPECT_EQ (rings, 1);
}

//==============================================================================
TEST (FamilyKeys, OnlyTheKeyFaceGrownByTwoDesignPixelsTakesClicks)
{
    const auto& product = productSet();
    Key key ("Tap", Theme(), "pendeck", "tap", false);
    key.setBounds (key.regionBounds ({0, 0, product.frame[0], product.frame[1]}));
    // The region's key face is in deck coordinates; subtracting the key's position moves it into
    // the coordinates hitTest expects.
    const auto face = regionOf (product, "tap").keys.at (0) - key.getPosition().toFloat();

    struct Case
    {
        float dx, dy;
        bool inside;
    };
    // The far edges are exclusive. A face from x = 5 with width 40 grows to 3..47: offset -2 gives
    // 3 and hits, -3 gives 2 and misses, width + 1 gives 46 and hits, width + 2 gives 47 and
    // misses.
    for (const auto c : {Case{-2.0f, 0.0f, true}, Case{-3.0f, 0.0f, false}, Case{0.0f, -2.0f, true},
                         Case{0.0f, -3.0f, false}, Case{face.getWidth() + 1.0f, 0.0f, true},
                         Case{face.getWidth() + 2.0f, 0.0f, false}, Case{0.0f, face.getHeight() + 2.0f, false}})
    {
        const auto p = face.getPosition() + juce::Point<float> (c.dx, c.dy);
        EXPECT_EQ (key.hitTest ((int) std::floor (p.x), (int) std::floor (p.y)), c.inside) << c.dx << ", " << c.dy;
    }

    // An unknown region supplies no face, so even the middle of bounds set by hand takes no click.
    Key nowhere ("Tap", Theme(), "pendeck", "no such region", false);
    nowhere.setBounds (0, 0, 50, 50);
    EXPECT_FALSE (nowhere.hitTest (25, 25));
}

TEST (FamilyKeys, RightPressesNeverClickAndClicksBesideTheFacePassThrough)
{
    const auto& product = productSet();
    TestWindow window ({40, 40, 1240, 840});
    Below below;
    below.setBounds (0, 0, 1240, 840);
    // Added first, it lies beneath the key and the cap and receives the presses that their hit
    // tests refuse.
    window.add (below);

    Key key ("Noise", Theme(), "pendeck", "noise", true);
    key.setBounds (key.regionBounds ({0, 0, product.frame[0], product.frame[1]}));
    detail::Cap cap ("Freeze");
    cap.setClickingTogglesState (true);
    cap.setBounds (20, 20, 60, 30);
    window.add (key);
    window.add (cap);

    int clicks = 0, keyContexts = 0, capContexts = 0;
    // The cap gets the lambda and the key a copy of it; both count into the same variable through
    // the captured reference.
    key.onClick = cap.onClick = [&clicks] { ++clicks; };
    // The comparison adds 1 only if the component handed over is the key itself.
    key.onContextClick = [&] (juce::Component& c, const juce::MouseEvent&) { keyContexts += &c == &key; };
    cap.onContextClick = [&] (const juce::MouseEvent&) { ++capContexts; };

    const auto face = regionOf (product, "noise").keys.at (0);
    window.click (face.getCentre(), juce::ModifierKeys::rightButtonModifier);
    window.click ({50.0f, 35.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (keyContexts, 1);
    EXPECT_EQ (capContexts, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (key.getToggleState());
    EXPECT_FALSE (cap.getToggleState());

    window.click (face.getCentre());
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (key.getToggleState());

    // Inside the key's bounds but 3 design pixels left of its face: the deck below gets it.
    const int pressesBefore = below.presses;
    window.click ({face.getX() - 3.0f, face.getCentreY()});
    EXPECT_EQ (below.presses, pressesBefore + 1);
    EXPECT_EQ (clicks, 1);
}

TEST (FamilyKeys, PaintAsksForTheStateLightAndLiftOfTheKey)
{
    const auto& product = productSet();
    const auto& tap = regionOf (product, "tap");
    const auto K = tap.keys.at (0);
    const Theme theme (juce::Colour (0xff6fd8ff));
    const draw::Glow glow{theme.accent.getARGB(), theme.keyLightIntensity, 0.0f, 1.0f};
    const std::vector<Store::Lit> light{{tap.lights.at (0).file, glow}};
    // The press lift is the face inset by 1.8 on each side, so a face 40 wide gives a lift 36.4
    // wide.
    const draw::Lift press{
        {K.getX() + 1.8f, K.getY() + 1.8f, K.getWidth() - 3.6f, K.getHeight() - 3.6f}, 2.2f, theme.keyPressGain, 0.0f};
    // The hover lift is inset by a further 2.4, 4.2 on each side in all, so a face 40 wide gives
    // 31.6.
    const draw::Lift hover{{K.getX() + 4.2f, K.getY() + 4.2f, K.getWidth() - 3.6f - 4.8f, K.getHeight() - 3.6f - 4.8f},
                           0.5f,
                           theme.keyHoverGain,
                           0.0f};

    struct Case
    {
        const char* what;
        bool toggles, toggled, enabled;
        // Empty means no override, and the light then follows the toggle.
        std::optional<bool> lit;
        juce::Button::ButtonState state;
        juce::String stateName;
        std::vector<Store::Lit> lits;
        std::vector<draw::Lift> lifts;
    };
    // State art, light and lift are chosen separately. A toggle or a press selects the second
    // state; the light follows the override if there is one; the lift follows the mouse unless the
    // key is disabled. So the second row keeps the toggled art with its light out, and the fourth
    // is hovered but has no lift.
    const Case cases[] = {
        {"lit override", true, false, true, true, juce::Button::buttonNormal, {}, light, {}},
        {"lit override off", true, true, true, false, juce::Button::buttonNormal, tap.states[1], {}, {}},
        {"toggled", true, true, true, {}, juce::Button::buttonNormal, tap.states[1], light, {}},
        {"disabled, toggled and hovered", true, true, false, {}, juce::Button::buttonOver, tap.states[1], light, {}},
        {"pressed tap", false, false, true, {}, juce::Button::buttonDown, tap.states[1], {}, {press}},
        {"hovered", false, false, true, {}, juce::Button::buttonOver, {}, {}, {hover}},
    };

    for (const auto& c : cases)
    {
        // The store is shared between cases. The toggled and the disabled rows expect the same
        // patch, so without clearing, the second would pass on what the first had left.
        forgetArtCaches();
        Key key ("Tap", theme, "pendeck", "tap", c.toggles);
        key.setBounds (key.regionBounds ({0, 0, product.frame[0], product.frame[1]}));
        key.setToggleState (c.toggled, juce::dontSendNotification);
        key.lit = c.lit;
        key.setEnabled (c.enabled);
        // This comes after setEnabled because JUCE recomputes a button's state when its enablement
        // changes, which would wipe out the hover of the disabled row.
        key.setState (c.state);
        renderComponent (key);
        EXPECT_TRUE (Store::getInstance().isCached (
            Store::patchKey ("pendeck", c.stateName, c.lits, product.frame[0], product.frame[1], c.lifts)))
            << c.what;
    }
}

TEST (FamilyKeys, CaptionsFollowTheToggleEvenUnderALitOverride)
{
    plainSet();
    const Theme theme;
    const KeyStyle big{40.0f, true, false};

    struct Case
    {
        const char* what;
        bool toggled, enabled;
        std::optional<bool> lit;
        juce::Button::ButtonState state;
        juce::Colour expected;
        // ARGB images hold premultiplied colour, so a translucent colour read back can differ
        // slightly by rounding.
        int tolerance;
    };
    // The first and third rows set the override against the toggle: lit but not toggled stays at
    // midText, toggled but unlit keeps brightText. In the last row being disabled outranks the
    // toggle.
    const Case cases[] = {
        {"lit override", false, true, true, juce::Button::buttonNormal, theme.midText, 0},
        {"toggled", true, true, {}, juce::Button::buttonNormal, theme.brightText, 0},
        {"toggled, override off", true, true, false, juce::Button::buttonNormal, theme.brightText, 0},
        {"pressed", false, true, {}, juce::Button::buttonDown, theme.stateColour (2, 4, true, true), 0},
        {"disabled", true, false, {}, juce::Button::buttonNormal, theme.disabledTextColour(), 2},
    };
    for (const auto& c : cases)
    {
        // This key does not toggle on a click, yet its caption still follows a toggle state set by
        // code.
        Key key ("Wow", theme, "plain", "k", false);
        key.style = big;
        key.setBounds (key.regionBounds ({0, 0, 200, 100}));
        key.setToggleState (c.toggled, juce::dontSendNotification);
        key.lit = c.lit;
        key.setEnabled (c.enabled);
        key.setState (c.state);
        EXPECT_TRUE (sameColour (inkColour (renderComponent (key)), c.expected, c.tolerance)) << c.what;
    }
}
