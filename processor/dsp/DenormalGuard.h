#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define PENDREL_DENORMAL_GUARD_SSE 1
#endif

namespace dspmath
{
/** Flushes denormal results to zero and treats denormal inputs as zero for the
    guard's life, then restores the floating-point mode it found. For code that
    runs the engine outside the processor's audio callback (tests, benchmarks),
    which switches the mode itself. */
class DenormalGuard
{
public:
    DenormalGuard() noexcept
        : previous (read())
    {
        write (previous | flushBits);
    }

    ~DenormalGuard() { write (previous); }

    DenormalGuard (const DenormalGuard&) = delete;
    DenormalGuard& operator= (const DenormalGuard&) = delete;

private:
#if PENDREL_DENORMAL_GUARD_SSE
    // MXCSR: flush-to-zero (bit 15) and denormals-are-zero (bit 6).
    static constexpr uint64_t flushBits = 0x8040u;
    static uint64_t read() noexcept
    {
        return _mm_getcsr();
    }
    static void write (uint64_t mode) noexcept
    {
        _mm_setcsr ((unsigned int) mode);
    }
#elif defined(__aarch64__)
    // FPCR: flush-to-zero (bit 24) covers both on this architecture.
    static constexpr uint64_t flushBits = uint64_t{1} << 24;
    static uint64_t read() noexcept
    {
        uint64_t mode;
        asm volatile("mrs %0, fpcr" : "=r"(mode));
        return mode;
    }
    static void write (uint64_t mode) noexcept
    {
        asm volatile("msr fpcr, %0" : : "r"(mode));
    }
#else
    static constexpr uint64_t flushBits = 0;
    static uint64_t read() noexcept
    {
        return 0;
    }
    static void write (uint64_t) noexcept {}
#endif

    uint64_t previous;
};
} // namespace dspmath
