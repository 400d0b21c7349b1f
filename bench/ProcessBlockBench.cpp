#include "BenchSupport.h"

#include "processor/PluginProcessor.h"

#include <memory>

// The processor's audio callback at factory defaults with -12 dBFS pink noise:
// what a host pays per block, parameter reads and play-head query included.

namespace pendrel::bench
{
namespace
{
constexpr double inputSeconds = 4.0;

void processBlockFactory (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int block = (int) state.range (1);

    auto processor = std::make_unique<TolvaneDelayAudioProcessor>();
    processor->prepareToPlay (sampleRate, block);

    auto input = makeInput (inputSeconds, sampleRate, false, 13u);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    timeBlocks (state, sampleRate, block,
                [&]
                {
                    input.next (buffer.getWritePointer (0), buffer.getWritePointer (1), block);
                    processor->processBlock (buffer, midi);
                    benchmark::DoNotOptimize (buffer.getReadPointer (0));
                    benchmark::ClobberMemory();
                });
}
} // namespace

BENCHMARK (processBlockFactory)->Apply (sampleRatesAndBlocks);
} // namespace pendrel::bench
