#include "BenchSupport.h"

#include "processor/dsp/EngineRouter.h"

#include <malloc.h>

#include <memory>

// What one instance's audio path holds after preparation, measured from the
// allocator's own books: everything, the delay lines, and the rest. The delay
// lines are sized by the longest delay; everything else should stay small.

namespace pendrel::bench
{
namespace
{
size_t heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd; // small blocks in use + mapped large ones
}

size_t delayLineBytes (const EngineRouter& router)
{
    size_t bytes = 0;
    for (const DelayEngine* engine : {&router.getEngineA(), &router.getEngineB()})
        for (int c = 0; c < 2; ++c)
            bytes += engine->getDelayLine (c).samples.capacity() * sizeof (float);
    return bytes;
}

void preparedMemory (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    constexpr int block = 2048;
    constexpr double mebibyte = 1024.0 * 1024.0;

    size_t total = 0, lines = 0;
    for (auto _ : state)
    {
        const size_t before = heapBytes();
        auto router = std::make_unique<EngineRouter>();
        router->prepare (sampleRate, block);
        total = heapBytes() - before;
        lines = delayLineBytes (*router);
        benchmark::DoNotOptimize (router.get());
    }

    state.counters["total_MiB"] = (double) total / mebibyte;
    state.counters["delay_lines_MiB"] = (double) lines / mebibyte;
    state.counters["rest_MiB"] = (double) (total - lines) / mebibyte;
}
} // namespace

BENCHMARK (preparedMemory)->ArgName ("sr")->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Iterations (1);
} // namespace pendrel::bench
