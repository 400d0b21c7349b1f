// The renderer choice: the pure choice among offered engines, and the one
// real choice on a window peer.

#include "toolkit/ui/RendererChoice.h"

#include <gtest/gtest.h>

#include <cstdlib>

using tovik2::ui::RendererChoice;

namespace
{
// One row feeds the three inputs of the pure choice and the three results expected from it. The
// name becomes the end of the generated test name, so it must be unique within the suite and hold
// only letters, digits or underscores.
struct ChoiceCase
{
    const char* name;
    juce::StringArray offered;
    const char* native;
    const char* force;
    int index;
    bool requested;
    bool applied;
};

class RendererPick : public testing::TestWithParam<ChoiceCase>
{
};
} // namespace

TEST_P (RendererPick, FollowsTheSwitches)
{
    // Both switches are passed in as text, so these cases neither read nor change the environment.
    const auto& c = GetParam();
    const auto pick = RendererChoice::choose (c.offered, c.native, c.force);
    EXPECT_EQ (pick.index, c.index);
    EXPECT_EQ (pick.nativeRequested, c.requested);
    EXPECT_EQ (pick.nativeApplied, c.applied);
}

// An index of -1 means that no engine is picked. With "1" for native and "" for force, {"Software
// Renderer", "Direct2D"} gives index 1. Setting force to "1" as well brings it back to 0 and
// clears both flags, so a forced software renderer also cancels the request itself.
INSTANTIATE_TEST_SUITE_P (
    Switches, RendererPick,
    testing::Values (ChoiceCase{"NothingSet", {"Software Renderer", "Direct2D"}, "", "", 0, false, false},
                     ChoiceCase{"NativeAsked", {"Software Renderer", "Direct2D"}, "1", "", 1, true, true},
                     ChoiceCase{"NativeOnMac", {"Software Renderer", "CoreGraphics Renderer"}, "2", "0", 1, true, true},
                     ChoiceCase{"NativeOverridden", {"Software Renderer", "Direct2D"}, "1", "1", 0, false, false},
                     ChoiceCase{"WordsReadAsZero", {"Software Renderer", "Direct2D"}, "yes", "", 0, false, false},
                     ChoiceCase{"SoftwareListedSecond", {"Direct2D", "Software Renderer"}, "0", "", 1, false, false},
                     // Linux offers only the software renderer: the request is recorded and nothing changes.
                     ChoiceCase{"NativeAskedWithoutOne", {"Software Renderer"}, "1", "", -1, true, false},
                     ChoiceCase{"NothingOffered", {}, "", "", -1, false, false}),
    [] (const testing::TestParamInfo<ChoiceCase>& info) { return std::string (info.param.name); });

TEST (RendererChoice, ChoosesOnceTheWindowExists)
{
    ::setenv ("TOVIK2_ENABLE_NATIVE_RENDERER", "1", 1);
    ::unsetenv ("TOVIK2_FORCE_SOFTWARE_RENDERER");

    juce::Component window;
    window.setBounds (50, 50, 200, 100);
    RendererChoice choice;

    // A call without a peer must leave every field at its starting value, so that the same object
    // can still make its choice later.
    EXPECT_FALSE (choice.apply (window)) << "no peer yet";
    EXPECT_FALSE (choice.applied);
    EXPECT_EQ (choice.engineIndex, -1);
    EXPECT_TRUE (choice.offered.isEmpty());

    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr);

    EXPECT_TRUE (choice.apply (window));
    EXPECT_TRUE (choice.applied);
    EXPECT_EQ (choice.offered, "Software Renderer");
    EXPECT_EQ (choice.engine, "Software Renderer");
    // The pure choice gives -1 for this same single offer, while engineIndex is the position in
    // the offered list of the engine named above.
    EXPECT_EQ (choice.engineIndex, 0);
    EXPECT_TRUE (choice.nativeRequested);
    EXPECT_FALSE (choice.nativeApplied);

    const auto kept = choice.offered;
    // The return value tells whether this call made the choice. The applied field tells whether
    // one was ever made, so it stays true.
    EXPECT_FALSE (choice.apply (window)) << "made once";
    EXPECT_TRUE (choice.applied);
    EXPECT_EQ (choice.offered, kept);

    window.removeFromDesktop();
    ::unsetenv ("TOVIK2_ENABLE_NATIVE_RENDERER");
}
