#include "tools/harness/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // ctest lists the cases before any display exists.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    // Before the first window: see WindowManagerAtoms.
    const pendrel::test::WindowManagerAtoms atoms;
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
