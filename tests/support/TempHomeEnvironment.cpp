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
    void SetUp() override { home = std::make_unique<TempHome>(); }
    void TearDown() override { home.reset(); }

private:
    std::unique_ptr<TempHome> home;
};

[[maybe_unused]] testing::Environment* const temporaryHome =
    testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);
} // namespace
} // namespace pendrel::test
