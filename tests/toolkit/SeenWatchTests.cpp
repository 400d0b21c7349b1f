#include "toolkit/ui/SeenWatch.h"

#include <gtest/gtest.h>

namespace
{
struct Watched
{
    Watched()
    {
        inner.setBounds (0, 0, 50, 50);
        outer.setBounds (0, 0, 100, 100);
        outer.addAndMakeVisible (inner);
        watch.now = [this] { return clock; };
        watch.windowSeen = [this] (juce::ComponentPeer&)
        {
            ++asked;
            return windowOnScreen;
        };
    }

    ~Watched()
    {
        if (outer.isOnDesktop())
            outer.removeFromDesktop();
    }

    void open()
    {
        outer.addToDesktop (0);
        outer.setVisible (true);
    }

    juce::Component outer, inner;
    tovik2::ui::SeenWatch watch{inner};
    double clock = 10.0;
    bool windowOnScreen = true;
    int asked = 0;
};
} // namespace

// The components' own visibility is read on every call; the window is asked only when a component
// chain up to a window says the owner could show, and then at most once per recheck time.
TEST (SeenWatch, AsksTheWindowAtItsOwnPaceAndTheComponentsEveryTime)
{
    Watched w;
    EXPECT_FALSE (w.watch.isSeen()) << "no window yet";
    EXPECT_EQ (w.asked, 0);

    w.open();
    EXPECT_TRUE (w.watch.isSeen());
    EXPECT_EQ (w.asked, 1);

    w.windowOnScreen = false;
    w.clock += 0.1;
    EXPECT_TRUE (w.watch.isSeen()) << "the window's answer is kept between questions";
    EXPECT_EQ (w.asked, 1);
    w.clock += 0.2;
    EXPECT_FALSE (w.watch.isSeen()) << "asked again after the recheck time";
    EXPECT_EQ (w.asked, 2);

    w.windowOnScreen = true;
    w.watch.forget();
    EXPECT_TRUE (w.watch.isSeen()) << "asked again at once after forget";
    EXPECT_EQ (w.asked, 3);

    w.outer.setVisible (false);
    EXPECT_FALSE (w.watch.isSeen()) << "a hidden parent counts at once";
    w.outer.setVisible (true);
    w.inner.setVisible (false);
    EXPECT_FALSE (w.watch.isSeen()) << "so does the owner itself";
    EXPECT_EQ (w.asked, 3) << "neither asks the window";

    w.inner.setVisible (true);
    w.outer.removeFromDesktop();
    EXPECT_FALSE (w.watch.isSeen());
    w.open();
    EXPECT_TRUE (w.watch.isSeen());
    EXPECT_EQ (w.asked, 4) << "a new window is asked about at once";
}

// The display's own answer: a window on the screen is seen, one that is unmapped is not.
TEST (SeenWatch, TheDisplaySaysWhetherTheWindowIsMapped)
{
    juce::Component outer;
    outer.setBounds (0, 0, 80, 60);
    tovik2::ui::SeenWatch watch (outer);
    outer.addToDesktop (0);
    outer.setVisible (true);
    ASSERT_NE (outer.getPeer(), nullptr);
    EXPECT_TRUE (watch.isSeen());

    // Unmapped behind the framework's back: the peer still calls itself visible.
    outer.getPeer()->setVisible (false);
    watch.forget();
    EXPECT_FALSE (watch.isSeen());
    EXPECT_TRUE (outer.isShowing());

    outer.getPeer()->setVisible (true);
    watch.forget();
    EXPECT_TRUE (watch.isSeen());
    outer.removeFromDesktop();
}
