// Every test of a program that links this runs with a temporary home folder,
// so that nothing ever reads or writes the real user's shared settings file
// (a MIDI-learn engine's first tick may look for a stored default mapping).

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace pendrel::test
{
namespace
{
class TemporaryHomeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // A death test's child is this program started again for one
        // statement, which ends the process without tearing anything down: it
        // keeps the temporary home its parent made (inherited through HOME),
        // which the parent removes, instead of leaving one of its own behind.
        if (!GTEST_FLAG_GET (internal_run_death_test).empty())
            return;

        home = std::make_unique<TempHome>();
    }
    void TearDown() override { home.reset(); }

private:
    std::unique_ptr<TempHome> home;
};

[[maybe_unused]] testing::Environment* const temporaryHome =
    testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);
} // namespace
} // namespace pendrel::test
