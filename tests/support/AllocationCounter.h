#pragma once

#include <cstddef>

namespace pendrel::test
{
/** Counts the calls of the global operator new made on this thread while an
    instance lives. The replacement operators that do the counting are linked
    only into the test programs that check the audio path for allocations. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Allocations on this thread since construction. */
    size_t count() const noexcept;

private:
    size_t startCount;
    bool wasCounting;
};
} // namespace pendrel::test
