#pragma once

// Stand-in for the engine router: the published meter values with their
// start values, and a pass-through signal path.

#include "processor/dsp/BlockSettings.h"

#include <atomic>

class EngineRouter
{
public:
    /** Values published after every processing call, read without locks. */
    struct Meters
    {
        std::atomic<float> delayMsA{500.0f};
        std::atomic<float> delayMsB{375.0f};
        std::atomic<float> peakA{0.0f};
        std::atomic<float> peakB{0.0f};
        std::atomic<float> duckGain{1.0f};
        std::atomic<float> inputPeak{0.0f};
        std::atomic<float> freeze{0.0f};
        std::atomic<float> tempoBpm{120.0f};
        std::atomic<float> shortModeA{0.0f};
        std::atomic<float> shortModeB{0.0f};
    };

    Meters meters;

    bool prepare (double sampleRateIn, int blockSizeIn)
    {
        sampleRate = sampleRateIn;
        blockSize = blockSizeIn;
        return true;
    }

    void update (const EngineSettings&, const EngineSettings&, const GlobalSettings&) {}

    void reset() {}

    void process (float*, float*, int) {}

    int getBlockSize() const noexcept { return blockSize; }

private:
    double sampleRate = 48000.0;
    int blockSize = 0;
};
