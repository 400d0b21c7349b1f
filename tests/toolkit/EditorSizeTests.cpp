/*
 * Drives the editor size keeper through restores, size requests, user resizes and timer ticks,
 * then checks the editor's size, the keeper's status and what reached the settings file. The
 * fixture puts a size-limited editor inside a fake host window and gives the keeper a clock, mouse
 * button and work area that the test sets by hand. Ticks are direct calls to the timer callback,
 * so a write or a timeout shows at a known step. Stored sizes go through a second settings object
 * on the same file, as another process would use it. The last test uses the plain keeper on the
 * real screen instead.
 */
#include "toolkit/ui/EditorSize.h"

#include "tests/support/TestProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

using tovik2::ui::EditorSize;
using tovik2::ui::detail::SharedSettingsFile;
using Size = EditorSize::Size;

namespace
{
/** An editor with the product's limits: half to twice the design size, 31:21. */
class SizedEditor : public juce::AudioProcessorEditor
{
public:
    explicit SizedEditor (juce::AudioProcessor& p)
        : AudioProcessorEditor (p)
    {
        // The size comes before the limits, so that the limits meet a size already inside them and
        // on the 31:21 ratio (1240 / 840 = 31 / 21).
        setSize (1240, 840);
        setLimits (620, 420, 2480, 1680, 1240.0 / 840.0);
    }

    void setLimits (int minW, int minH, int maxW, int maxH, double aspect)
    {
        // Limits and ratio end up in the same constrainer. A ratio of 0 switches the fixed ratio
        // off, which one case of the fitting table uses.
        setResizeLimits (minW, minH, maxW, maxH);
        getConstrainer()->setFixedAspectRatio (aspect);
    }
};

/** A plug-in host's window around the editor: it follows the editor's size
    requests, ignores them, or answers with a size of its own. */
class Host : public juce::Component
{
public:
    enum Mode
    {
        follows,
        ignores,
        adjusts
    };

    Mode mode = follows;
    Size adjustedSize{1550, 1050};
    std::function<void()> onChildResized;

    // JUCE calls this from inside the child's setSize, so the host's answer is complete before the
    // editor's resize call returns to the keeper.
    void childBoundsChanged (juce::Component* child) override
    {
        // The hook is taken out before it runs, so it fires once and a resize made from within it
        // cannot start it again.
        if (onChildResized != nullptr)
            std::exchange (onChildResized, nullptr)();

        if (mode == follows)
            setSize (child->getWidth(), child->getHeight());
        else if (mode == adjusts)
        {
            // This resize enters childBoundsChanged a second time. The nested call asks for the
            // size the child already has, which JUCE does not report as a change, so the recursion
            // ends there.
            child->setSize (adjustedSize.width, adjustedSize.height);
            setSize (adjustedSize.width, adjustedSize.height);
        }
    }
};

/** The size keeper with its clock, mouse buttons and display in the test's hands. */
class SeamedSize : public EditorSize
{
public:
    using EditorSize::EditorSize;

    // Milliseconds. Time stands still unless a test adds to it.
    double clockMs = 50000.0;
    bool buttonDown = false;
    // An empty value stands for an editor that is not on any screen.
    std::optional<juce::Rectangle<int>> workArea = juce::Rectangle<int> (0, 0, 1920, 1280);

protected:
    double nowMs() const override { return clockMs; }
    bool anyMouseButtonDown() const override { return buttonDown; }
    std::optional<juce::Rectangle<int>> displayWorkArea() const override { return workArea; }
};

class EditorSizing : public ::testing::Test
{
protected:
    EditorSizing()
    {
        // The window starts at the editor's size, so that a later difference between the two comes
        // from a request the host has not followed.
        host.setSize (editor.getWidth(), editor.getHeight());
        host.addAndMakeVisible (editor);
    }

    ~EditorSizing() override
    {
        // The keeper goes first, while the editor it refers to is still whole, because its
        // destruction can still write an unsaved size.
        size.reset();
        host.removeChildComponent (&editor);
    }

    juce::File settingsFile() const { return home.configFolder().getChildFile ("Ostrel Audio/OstrelUI.settings"); }

    std::shared_ptr<SharedSettingsFile> makeSettings (bool savesFail = false) const
    {
        // Every call builds a new settings object on the same file. With doNotSave set, nothing
        // reaches the disk, which gives the retry test its failing write.
        auto options = SharedSettingsFile::defaultOptions();
        options.doNotSave = savesFail;
        return std::make_shared<SharedSettingsFile> (options, settingsFile());
    }

    /** What another process sees in the file. */
    std::optional<Size> storedSize() const
    {
        // A fresh object that reloads sees only what is in the file, not values the keeper's own
        // settings object may hold in memory. The default of -1 marks a missing key, since a real
        // width or height is not negative; one missing half makes the whole size count as not
        // stored.
        SharedSettingsFile reader (SharedSettingsFile::defaultOptions(), settingsFile());
        reader.reload();
        const auto [w, h] = reader.getEditorSize ("TolvaneDelay", -1, -1);

        if (w < 0 || h < 0)
            return std::nullopt;

        return Size{w, h};
    }

    /** Another process writes a size, so a later write by ours shows. */
    void storeSize (Size s) const
    {
        // Width and height go out in one setValues call, so a reader does not meet a new width
        // beside an old height. A failed ASSERT_TRUE leaves only this helper; the calling test
        // runs on.
        SharedSettingsFile writer (SharedSettingsFile::defaultOptions(), settingsFile());
        juce::NamedValueSet values;
        values.set (SharedSettingsFile::Keys::editorWidth ("TolvaneDelay"), s.width);
        values.set (SharedSettingsFile::Keys::editorHeight ("TolvaneDelay"), s.height);
        ASSERT_TRUE (writer.setValues (values));
    }

    SeamedSize& makeSize (bool savesFail = false)
    {
        // The new keeper is built before the assignment destroys the previous one, so for a moment
        // both are attached to the editor. A test that needs the old one gone first resets size
        // itself. The returned reference is valid until size is reset or assigned again.
        size = std::make_unique<SeamedSize> (editor, "TolvaneDelay", makeSettings (savesFail));
        return *size;
    }

    /** A user drags the host window's corner; the host resizes the editor. */
    void userResize (Size s)
    {
        // The window changes before the editor, as in a resize that starts at the host: when the
        // editor reports its new size, the window already has it.
        host.setSize (s.width, s.height);
        editor.setSize (s.width, s.height);
    }

    Size editorSize() const { return {editor.getWidth(), editor.getHeight()}; }

    // Members are destroyed from the bottom up, so the editor goes before the processor it was
    // built on.
    pendrel::test::TempHome home;
    pendrel::test::TestProcessor processor;
    SizedEditor editor{processor};
    Host host;
    std::unique_ptr<SeamedSize> size;
};

::testing::AssertionResult sizeIs (Size actual, int w, int h)
{
    if (actual.width == w && actual.height == h)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual.width << " x " << actual.height << ", expected " << w << " x " << h;
}
} // namespace

//==============================================================================
TEST_F (EditorSizing, RestoreFitsTheSavedSizeToTheDisplayWithoutOverwritingIt)
{
    storeSize ({2000, 1354});
    auto& keeper = makeSize();
    keeper.workArea = juce::Rectangle<int> (0, 0, 1600, 900);
    keeper.restore();

    // The margins take 32 and 64 pixels, so 1600 x 900 leaves 1568 x 836. The height decides: 836
    // x 31 / 21 is about 1234, inside 1568, while the full width would need a height of about
    // 1062.
    const auto fitted = editorSize();
    EXPECT_TRUE (fitted.fits ({1568, 836})) << fitted.width << " x " << fitted.height;
    EXPECT_NEAR (fitted.width, 836.0 * 31.0 / 21.0, 1.0);
    EXPECT_EQ (keeper.status, EditorSize::fittedToDisplay);
    EXPECT_EQ (host.getWidth(), fitted.width);

    // The fit is this object's own request, not a user's size: the larger
    // size the user chose stays stored for a larger display.
    keeper.clockMs += 500.0;
    // Two ticks with no button held would be enough for a pending write to show in the file.
    keeper.timerCallback();
    keeper.timerCallback();
    EXPECT_TRUE (sizeIs (*storedSize(), 2000, 1354));
    EXPECT_EQ (keeper.status, EditorSize::fittedToDisplay);
}

TEST_F (EditorSizing, RestoreWithoutASavedSizeOrWithATinyDisplay)
{
    auto& keeper = makeSize();
    keeper.restore();
    EXPECT_TRUE (sizeIs (editorSize(), 1240, 840));
    EXPECT_EQ (keeper.status, "");

    // Less the margins this leaves 468 x 236, below the editor's minimum of 620 x 420. The minimum
    // wins, and the status reports that it does not fit.
    keeper.workArea = juce::Rectangle<int> (0, 0, 500, 300);
    keeper.restore();
    EXPECT_TRUE (sizeIs (editorSize(), 620, 420));
    EXPECT_EQ (keeper.status, EditorSize::minimumExceedsDisplay);

    // Off screen: unfitted, and no status.
    keeper.workArea.reset();
    // With no work area, only the editor's own limits apply: 3000 x 2032 comes down to the maximum
    // of 2480 x 1680.
    keeper.restore (Size{3000, 2032});
    EXPECT_TRUE (sizeIs (editorSize(), 2480, 1680));
    EXPECT_EQ (keeper.status, "");
    EXPECT_FALSE (storedSize().has_value());
}

TEST_F (EditorSizing, HostAnswersToASizeChosenForSaving)
{
    struct Case
    {
        Host::Mode mode;
        Size expectedSize;
        const char* expectedStatus;
        std::optional<Size> expectedStored;
    };

    // The request is 1.5 times the design size. A host that follows gets it stored; one that
    // adjusts gets its own size stored; one that ignores it sends the editor back to 1240 x 840
    // and nothing is stored.
    const Case cases[] = {
        {Host::follows, {1860, 1260}, "", Size{1860, 1260}},
        {Host::adjusts, {1550, 1050}, EditorSize::hostAdjustedSize, Size{1550, 1050}},
        {Host::ignores, {1240, 840}, EditorSize::hostKeptSize, std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedStatus);
        // The previous keeper must be gone before the file is deleted, because a write on its
        // destruction would bring the file back.
        size.reset();
        settingsFile().deleteFile();
        userResize ({1240, 840});
        host.mode = Host::follows;

        auto& keeper = makeSize();
        keeper.restore();
        // The mode under test starts only here, so the restore above is still answered by a host
        // that follows.
        host.mode = c.mode;

        // A false result would mean that the keeper was destroyed during the resize, and the lines
        // below use it.
        ASSERT_TRUE (keeper.apply ({1860, 1260}, true));

        if (c.mode == Host::ignores)
        {
            // Waiting: the editor has the size asked for, the window not yet.
            EXPECT_TRUE (sizeIs (editorSize(), 1860, 1260));
            EXPECT_EQ (keeper.getTimerInterval(), EditorSize::hostAnswerPollMs);
            // The wait ends somewhere between 900 and 1001 ms: the first tick still leaves the
            // requested size in place, the second one gives up and takes it back.
            keeper.clockMs += 900.0;
            keeper.timerCallback();
            EXPECT_TRUE (sizeIs (editorSize(), 1860, 1260));
            keeper.clockMs += 101.0;
            keeper.timerCallback();
        }

        EXPECT_TRUE (sizeIs (editorSize(), c.expectedSize.width, c.expectedSize.height));
        EXPECT_EQ (keeper.status, c.expectedStatus);

        // One more tick gives a size that was accepted its chance to be written. For the host that
        // ignored the request there must be nothing to write.
        keeper.timerCallback();
        const auto stored = storedSize();
        ASSERT_EQ (stored.has_value(), c.expectedStored.has_value());

        if (stored.has_value())
            EXPECT_TRUE (sizeIs (*stored, c.expectedStored->width, c.expectedStored->height));
    }
}

TEST_F (EditorSizing, AUserSizeIsWrittenOnceAfterTheButtonIsReleased)
{
    auto& keeper = makeSize();
    keeper.restore();

    // While the button is down, sizes may still change, so the ticks below must not write any of
    // them. Only the last one, 1550 x 1050, is stored after the release.
    keeper.buttonDown = true;
    userResize ({1400, 948});
    EXPECT_EQ (keeper.getTimerInterval(), EditorSize::unsavedPollMs);
    userResize ({1550, 1050});
    keeper.timerCallback();
    keeper.timerCallback();
    EXPECT_FALSE (storedSize().has_value());

    keeper.buttonDown = false;
    keeper.timerCallback();
    EXPECT_TRUE (sizeIs (*storedSize(), 1550, 1050));

    // Another process stores a size; a write of ours from here on would show.
    storeSize ({999, 999});
    keeper.timerCallback();
    userResize ({1240, 840});
    userResize ({1550, 1050}); // back to the size already saved
    keeper.timerCallback();
    EXPECT_TRUE (sizeIs (*storedSize(), 999, 999));

    // A size the constrainer would change is not a size to restore.
    userResize ({1600, 1000});
    keeper.timerCallback();
    EXPECT_TRUE (sizeIs (*storedSize(), 999, 999));
    EXPECT_EQ (keeper.status, "");
}

TEST_F (EditorSizing, AFailedWriteIsRetriedAndTheLastTryIsMadeOnClosing)
{
    {
        // The block ends the use of this reference before the second makeSize destroys the keeper
        // behind it.
        auto& keeper = makeSize (true);
        keeper.restore();
        userResize ({1550, 1050});
        keeper.timerCallback();
        EXPECT_FALSE (storedSize().has_value());
        // The interval stays at the one for unsaved sizes, so the next tick tries the write again.
        EXPECT_EQ (keeper.getTimerInterval(), EditorSize::unsavedPollMs);
    }

    // Replacing the first keeper here also runs its last try, which fails like the others because
    // its settings never save.
    auto& keeper = makeSize();
    keeper.restore (Size{1240, 840});
    userResize ({1860, 1260});
    size.reset(); // the editor closes before the timer came
    EXPECT_TRUE (sizeIs (*storedSize(), 1860, 1260));
}

TEST_F (EditorSizing, ADisplayChangeRefitsOnTheNextTick)
{
    // 1550 x 1050 fits the 1888 x 1216 that the first display leaves, so it is restored unchanged.
    storeSize ({1550, 1050});
    auto& keeper = makeSize();
    keeper.restore();
    ASSERT_TRUE (sizeIs (editorSize(), 1550, 1050));

    // A second display to the right of the first. It leaves 1248 x 656, and the height decides
    // again: 656 x 31 / 21 is about 968.
    keeper.workArea = juce::Rectangle<int> (1920, 0, 1280, 720);
    keeper.timerCallback();
    const auto fitted = editorSize();
    EXPECT_TRUE (fitted.fits ({1248, 656})) << fitted.width << " x " << fitted.height;
    EXPECT_NEAR (fitted.width, 656.0 * 31.0 / 21.0, 1.0);
    EXPECT_EQ (keeper.status, EditorSize::fittedToDisplay);

    // The same display again changes nothing; the refit is not saved.
    keeper.timerCallback();
    EXPECT_TRUE (sizeIs (editorSize(), fitted.width, fitted.height));
    EXPECT_EQ (keeper.status, EditorSize::fittedToDisplay);
    EXPECT_TRUE (sizeIs (*storedSize(), 1550, 1050));

    // Off screen and back on a large display: no refit upwards, status cleared.
    keeper.workArea.reset();
    keeper.timerCallback();
    keeper.workArea = juce::Rectangle<int> (0, 0, 1920, 1280);
    keeper.timerCallback();
    EXPECT_TRUE (sizeIs (editorSize(), fitted.width, fitted.height));
    EXPECT_EQ (keeper.status, "");
}

TEST_F (EditorSizing, AResizeThatDestroysTheKeeperStopsAtOnce)
{
    auto& keeper = makeSize();
    keeper.restore();
    // The hook runs inside the editor's resize, so the keeper dies while its own apply is still on
    // the stack. After that the reference dangles, and the test looks only at size and the file.
    host.onChildResized = [this] { size.reset(); };
    EXPECT_FALSE (keeper.apply ({1550, 1050}, true));
    EXPECT_EQ (size, nullptr);
    EXPECT_FALSE (storedSize().has_value());
}

TEST_F (EditorSizing, LargestFittingSize)
{
    struct Case
    {
        const char* what;
        Size min, max;
        double aspect;
        Size size, area;
        int expectedWidth; // within a pixel; the height follows the aspect
        int expectedHeight;
    };

    // Traced: in 1568 x 836 the height decides, 836 x 31 / 21 = 1234. In 1000 x 1200 the width
    // decides, 1000 x 21 / 31 = 677. An area of 300 x 200 still gives the minimum of 620 x 420.
    // Without a ratio each side is clipped by itself. In the large cases 3000 x 31 / 21 = 4429 and
    // 3100 x 21 / 31 = 2100.
    const Case cases[] = {
        {"fits as it is", {620, 420}, {2480, 1680}, 31.0 / 21.0, {1240, 840}, {1920, 1280}, 1240, 840},
        {"height-bound", {620, 420}, {2480, 1680}, 31.0 / 21.0, {2000, 1355}, {1568, 836}, 1234, 836},
        {"width-bound", {620, 420}, {2480, 1680}, 31.0 / 21.0, {2000, 1355}, {1000, 1200}, 1000, 677},
        {"above the maximum", {620, 420}, {2480, 1680}, 31.0 / 21.0, {4000, 2710}, {3000, 3000}, 2480, 1680},
        {"area below the minimum", {620, 420}, {2480, 1680}, 31.0 / 21.0, {1240, 840}, {300, 200}, 620, 420},
        {"no aspect: clipped", {100, 100}, {4000, 4000}, 0.0, {3000, 3000}, {1600, 900}, 1600, 900},
        {"widths above 2147", {620, 420}, {12400, 8400}, 31.0 / 21.0, {9000, 6097}, {5000, 3000}, 4429, 3000},
        {"widths above 2147, width-bound",
         {620, 420},
         {12400, 8400},
         31.0 / 21.0,
         {12400, 8400},
         {3100, 9000},
         3100,
         2100},
    };

    auto& keeper = makeSize();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor.setLimits (c.min.width, c.min.height, c.max.width, c.max.height, c.aspect);
        // Puts the editor back at one starting size after the change of limits, so cases do not
        // build on each other.
        editor.setSize (1240, 840);

        const auto fit = keeper.largestFittingSize (c.size, c.area);
        EXPECT_NEAR (fit.width, c.expectedWidth, 1);
        EXPECT_NEAR (fit.height, c.expectedHeight, 1);
        // The result must already satisfy the constrainer; otherwise applying it would give a
        // different size from the one calculated.
        EXPECT_TRUE (fit == keeper.constrain (fit)) << "the constrainer would change it";

        // The case whose area is below the minimum is left out, as its result cannot fit. For the
        // others there is no pixel of tolerance here: the size must lie inside the area.
        if (c.expectedWidth > c.min.width)
            EXPECT_TRUE (fit.fits (c.area));
    }
}

//==============================================================================
TEST (EditorSizeOnScreen, TheDisplayAreaIsTheRealDisplayLessTheMargins)
{
    pendrel::test::TempHome home;
    pendrel::test::TestProcessor processor;
    SizedEditor editor (processor);
    EditorSize keeper (editor, "TolvaneDelay",
                       std::make_shared<SharedSettingsFile> (SharedSettingsFile::defaultOptions(),
                                                             home.configFolder().getChildFile ("x.settings")));

    EXPECT_FALSE (keeper.displayArea().has_value()) << "not on screen yet";

    editor.setTopLeftPosition (40, 40);
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    // The window appears only as messages are handled, so the test pumps them until the editor
    // shows.
    ASSERT_TRUE (pendrel::test::pumpUntil ([&] { return editor.isShowing(); }));

    const auto area = keeper.displayArea();
    ASSERT_TRUE (area.has_value());
    // This expects exactly a 1920 x 1280 screen, less 32 pixels of width and 64 of height.
    EXPECT_TRUE (sizeIs (*area, 1920 - 32, 1280 - 64)) << "Xvfb runs with a 1920 x 1280 screen";

    keeper.restore();
    EXPECT_TRUE (sizeIs ({editor.getWidth(), editor.getHeight()}, 1240, 840));
    EXPECT_EQ (keeper.getTimerInterval(), EditorSize::displayPollMs) << "on screen, the display is watched";

    editor.removeFromDesktop();
}
