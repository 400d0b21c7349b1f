#pragma once

#include "processor/dsp/BlockSettings.h"
#include "processor/dsp/DelayEngine.h"
#include "processor/dsp/DspMath.h"
#include "processor/dsp/AllpassDiffuser.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** The processor's whole signal path: both delay engines fed by the routing
    mode, then ducking, the dry/wet mix, stereo width, output trim and a smooth
    bypass. Prepared and updated by the audio callback, which hands it the
    samples; everything it needs is sized in prepare(), so processing neither
    allocates nor locks. */
class EngineRouter
{
public:
    /** Values published after every processing call, read by the editor
        without locks. A reader may see neighbouring values from different
        calls. */
    struct Meters
    {
        std::atomic<float> delayMsA{500.0f}; ///< engine A's echo period, milliseconds
        std::atomic<float> delayMsB{375.0f}; ///< engine B's echo period, milliseconds
        std::atomic<float> peakA{0.0f};      ///< engine A's output level follower
        std::atomic<float> peakB{0.0f};      ///< engine B's output level follower
        std::atomic<float> duckGain{1.0f};   ///< the ducker's gain, 0..1
        std::atomic<float> inputPeak{0.0f};  ///< largest cleaned input sample of the last call
        std::atomic<float> freeze{0.0f};     ///< 1 while freeze is on
        std::atomic<float> tempoBpm{120.0f}; ///< the tempo the last block used
        std::atomic<float> shortModeA{0.0f}; ///< 1 while engine A runs in short-delay mode
        std::atomic<float> shortModeB{0.0f}; ///< 1 while engine B runs in short-delay mode
    };

    Meters meters;

    /** Sizes the scratch buffers for chunks of blockSize (at least 16) samples,
        prepares both engines and resets everything. Returns false when memory
        could not be had; the router then stays unprepared and process() leaves
        the samples as they are. */
    bool prepare (double sampleRate, int blockSize);

    /** Clears every state without changing any size; the next update() places
        every smoothed value directly at its target. */
    void reset();

    /** Takes this block's settings. Call once per block before process(). */
    void update (const EngineSettings& a, const EngineSettings& b, const GlobalSettings& global);

    /** Processes count samples of both channels in place, in chunks of at most
        the prepared block size, then publishes the meters. */
    void process (float* left, float* right, int count);

    /** True after a successful prepare(). */
    bool isPrepared() const noexcept { return blockSize > 0; }

    /** The longest chunk processed at once. */
    int getBlockSize() const noexcept { return blockSize; }

    double getSampleRate() const noexcept { return sampleRate; }

    /** Runs both engines sample by sample, every stage in turn, instead of in
        sub-blocks. The output is the same bit for bit; the tests compare the two. */
    void setPerSampleReference (bool force) noexcept
    {
        engineA.setPerSampleReference (force);
        engineB.setPerSampleReference (force);
    }

    const DelayEngine& getEngineA() const noexcept { return engineA; }
    const DelayEngine& getEngineB() const noexcept { return engineB; }

private:
    /** Two channels of one chunk each. */
    struct StereoScratch
    {
        std::vector<float> samples;
        float* left() noexcept { return samples.data(); }
        float* right() noexcept { return samples.data() + samples.size() / 2; }
    };

    /** Feeds the engines from the cleaned input according to the routing mode;
        the wet result lands in engine A's output buffer. */
    void routeChunk (const float* left, const float* right, int count);

    void publishMeters (float inputPeak) noexcept;
    /** The ducker's envelope and gain one sample on; notes the input's peak. */
    float duckStep (float inL, float inR, float& inputPeak) noexcept;
    /** The smoothed gains of the output mix as they stand. */
    struct MixGains
    {
        float wet, dry, width, output, bypass;
    };
    MixGains mixGains() const noexcept;
    /** The dry/wet mix, width, output trim and bypass of one sample. */
    static void outputSample (const MixGains& gains, float inL, float inR, float wetL, float wetR, float duck,
                              float& outL, float& outR) noexcept;

    DelayEngine engineA;
    DelayEngine engineB;

    EnvelopeCoefficients duckEnvelope;
    float duckAmount = 0.0f;
    float envelope = 0.0f;
    float duckGain = 1.0f;
    float duckGainCoefficient = 1.0f;

    int32_t routingMode = modeIndex (RoutingMode::dual);
    bool pingPong = false;

    dspmath::SmoothedFloat dry{1.0f, 1.0f};
    /** The wet gain of the default mix, both gains are at unity at half mix. */
    static constexpr float defaultWet = 2.0f * GlobalSettings{}.mix < 1.0f ? 2.0f * GlobalSettings{}.mix : 1.0f;
    dspmath::SmoothedFloat wet{defaultWet, defaultWet};
    dspmath::SmoothedFloat outputGain{1.0f, 1.0f};
    dspmath::SmoothedFloat width{1.0f, 1.0f};
    dspmath::SmoothedFloat bypass{0.0f, 0.0f};
    dspmath::SmoothedFloat sideWidth{1.0f, 1.0f};

    float sideWidthStep = 1.0f;
    float smoothingCoefficient = 1.0f;
    bool snapNext = true;

    StereoScratch engineAOut, engineBOut, cleanedInput, midSide;
    std::vector<float> duckScratch; ///< the ducker's gain per sample of a chunk

    int blockSize = 0;
    double sampleRate = 48000.0;
};
