#include "tools/harness/WindowManagerAtoms.h"

#include <gtest/gtest.h>

// For programs whose cases start and shut down the framework's GUI side themselves, as a host
// that keeps the module loaded does: no initialiser for the whole run here.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // ctest lists the cases before any display exists.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    // Before the first window: see WindowManagerAtoms. Its connection is its own, so it outlives
    // every shutdown of the framework.
    const pendrel::test::WindowManagerAtoms atoms;
    return RUN_ALL_TESTS();
}
