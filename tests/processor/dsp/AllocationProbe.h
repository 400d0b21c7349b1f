#pragma once

#include <cstddef>

/** Counts heap allocations made while a probe is alive (the program replaces
    the global operator new). */
namespace dsptest
{
class AllocationProbe
{
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe (const AllocationProbe&) = delete;
    AllocationProbe& operator= (const AllocationProbe&) = delete;

    /** Allocations since the probe was created. */
    size_t count() const;

private:
    size_t start;
};
} // namespace dsptest
