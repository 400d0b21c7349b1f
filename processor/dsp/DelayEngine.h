#pragma once

#include "processor/dsp/AllpassDiffuser.h"
#include "processor/dsp/BlockSettings.h"
#include "processor/dsp/CharacterUnit.h"
#include "processor/dsp/DelayLine.h"
#include "processor/dsp/DelayLineReads.h"
#include "processor/dsp/DspMath.h"
#include "processor/dsp/GrainShifter.h"
#include "processor/dsp/QuadStages.h"
#include "processor/dsp/ToneFilter.h"

#include <cstdint>

/** One complete stereo delay voice: two delay lines whose read positions set
    the echo rhythm, a feedback loop that colours every repeat (machine
    character, tone filter, drive, diffusion, pitch shift, limiting) and an
    output stage that places the echoes in depth and in the stereo field.

    Prepare it once per sample rate, call updateBlock() once per block before
    any sample, then process() over the block in chunks of any length. Nothing
    is allocated after preparation. The output is the wet signal only. */
class DelayEngine
{
public:
    DelayEngine() = default;

    /** Sizes every buffer and computes the rate-dependent coefficients, then
        resets. A non-finite or non-positive rate counts as 48 kHz. When memory
        cannot be had the engine stays unprepared and outputs silence. */
    void prepare (double sampleRate, int32_t seed);

    /** Silences every buffer and filter without changing sizes; the next update
        places everything directly at its target. */
    void reset() noexcept;

    /** Turns one block's settings into targets for the per-sample processing. */
    void updateBlock (const EngineSettings& settings, const GlobalSettings& globals) noexcept;

    /** Runs the engine over count samples. The inputs may be the same array;
        the outputs receive the wet signal. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int count, bool pingPong) noexcept;

    /** Forces the per-sample path, the reference the sub-block path must match
        bit for bit. */
    void setPerSampleReference (bool force) noexcept { perSampleReference = force; }

    /** False before a successful preparation. */
    bool isPrepared() const noexcept { return prepared; }

    /** The echo period the left channel plays now, in milliseconds. */
    float getDelayMs() const noexcept;

    /** The output level follower (attack 0.4, release 0.008 per sample). */
    float getLevelFollower() const noexcept { return follower; }

    /** process() for two engines over the same count, each on its own input:
        the same output bit for bit, with the stages the two share run side by
        side as four lanes, engine a's channels then engine b's. */
    static void processBoth (DelayEngine& a, DelayEngine& b, const float* const (&in)[4], float* const (&out)[4],
                             int count, bool pingPong) noexcept;

    /** True while the engine runs its short-delay mode. */
    bool isShortMode() const noexcept { return shortMode; }

    double getSampleRate() const noexcept { return sr; }
    const DelayLine& getDelayLine (int channel) const noexcept { return lines[channel]; }
    const TapState& getTapState (int channel) const noexcept { return taps[channel]; }

private:
    using Smoothed = dspmath::SmoothedFloat;

    static constexpr float followerAttack = 0.4f;
    static constexpr float followerRelease = 0.008f;

    struct Latencies
    {
        double loop;
        double output;
    };

    void updateTaps (double loopDelay, double swing, double offset, Latencies latencies, const EngineSettings& settings,
                     bool initialise) noexcept;
    void updateChannelBlocks (const EngineSettings& settings, double period, double loopDelay, float noiseGain,
                              bool initialise) noexcept;
    void resetLoopStates (int channel) noexcept;
    void advanceTap (TapState& tap) noexcept;
    /** Whether advanceTap() leaves the tap as it is, so that it can be left out for a sub-block. */
    bool tapRests (const TapState& tap) noexcept;

    /** One channel's reads of one sample, before the reverse grains and the taps are mixed. */
    struct TapReads
    {
        float loop, swing, full;
        double grains;
    };

    /** Moves the channel's modulation and read positions one sample on; returns the modulation. */
    double advanceReads (int channel) noexcept;
    /** Every read of the sample at the positions reached, through the given head. */
    static TapReads gatherReads (const TapState& tap, linereads::ReadHead& head, double modulation) noexcept;
    /** The reverse grains' reads of the sample, while reverse plays. */
    static void addGrains (const TapState& tap, linereads::ReadHead& head, double modulation, TapReads& reads) noexcept;
    /** True where gatherReads() reads one position at full weight with the taps audible. */
    static bool readsOnePosition (const TapState& tap) noexcept;
    /** True where gatherBoth() serves the two channels: one tap state for
        both, or one read position each. */
    static bool readBothAtOnce (const TapState& tap0, const TapState& tap1) noexcept;
    /** gatherReads() for both channels at once where readBothAtOnce() holds:
        every cubic read of the sample batched across the two lines, seen from
        ahead samples past start, held of them still to be written. Returns the
        shortest whole delay read. */
    int32_t gatherBoth (const TapState& tap0, const TapState& tap1, const linereads::HeadPair& start, int32_t ahead,
                        int32_t held, const double (&modulation)[2], TapReads (&reads)[2]) noexcept;
    /** What follows the reads: finished voices go, the reverse grains mix in, the grains move on. */
    void finishReads (int channel, const TapReads& reads, float& loopRead, float& swingRead, float& fullRead) noexcept;
    static void finishTap (TapState& tap) noexcept;
    static void mixReverse (const TapState& tap, const TapReads& reads, float& loopRead, float& swingRead,
                            float& fullRead) noexcept;
    /** The reads of one sample; with track, the shortest one is noted in nearestRead. */
    template <bool track>
    void readTaps (int channel, float& loopRead, float& swingRead, float& fullRead) noexcept;
    template <bool track>
    void processLoops (const float (&input)[2], float (&swingTap)[2], float (&fullTap)[2]) noexcept;

    /** The per-call steps of one process() call. */
    struct SampleSteps
    {
        float character = 0.0f;
        float pingPong = 0.0f;
        float pingPongTarget = 0.0f;
        bool crossFullTaps = false;
    };

    /** The smoothed values the output stage reads at one sample. */
    struct OutputControls
    {
        float depthLp, brightening, darkening, shortMix, depthGain, width, gain, panL, panR;
    };

    /** The output stage runs over sub-blocks of this many samples. */
    static constexpr int subBlockLength = 64;

    /** A sub-block of the loop run stage by stage: each sample's reads and
        controls, then each stage over the samples whose reads are done, then
        their writes. The writes are held back while no read reaches them. */
    struct LoopBlock
    {
        float unitIn[2][subBlockLength];
        float toned[2][subBlockLength]; ///< after the tone filter and drive
        float diffused[2][subBlockLength];
        float written[2][subBlockLength]; ///< what the lines receive
        float out[2][subBlockLength];     ///< the taps, for the output stage
        float position[subBlockLength];   ///< the character crossfade
        float thaw[subBlockLength], freeze[subBlockLength], driveGain[subBlockLength], driveMix[subBlockLength],
            shortMix[subBlockLength], pitchMix[subBlockLength];
        int start = 0;                                             ///< the first sample whose writes are held back
        bool anyDrive = false, anyShort = false, anyPitch = false; ///< at any sample so far
        bool sharedTaps = false;                                   ///< both channels' read positions are the same
        bool tapsRest[2] = {false, false}; ///< a channel's read positions take no step in this sub-block
        bool pingPongRests = false;        ///< the ping-pong amount stays where it is in this sub-block
        linereads::HeadPair heads;         ///< the two lines as they stand at the sub-block's start
    };

    /** One sub-block of the engine between the phases of its processing. */
    struct SubBlock
    {
        LoopBlock block;
        OutputControls controls[subBlockLength]; ///< one set for the whole sub-block while resting
        int n = 0;
        bool staged = false;  ///< the loop's stages run over the sub-block
        bool resting = false; ///< every smoothed value rests
    };

    /** The per-call steps, and a ping-pong amount that snaps when it should. */
    SampleSteps beginCall (bool pingPong) noexcept;
    /** True when the loop and the output stage may run in sub-blocks in this call. */
    bool runsSubBlocks() const noexcept;
    /** Each sample's reads and controls of one sub-block; the stages of a
        staged sub-block wait for finishLoop(). */
    void loopSubBlock (SubBlock& s, const float* inL, const float* inR, int n, const SampleSteps& steps) noexcept;
    template <bool smoothing>
    void loopSamples (SubBlock& s, const float* inL, const float* inR, const SampleSteps& steps) noexcept;
    /** loopSamples() in the build the processor runs best. */
    template <bool smoothing>
    void runSamples (SubBlock& s, const float* inL, const float* inR, const SampleSteps& steps) noexcept;
#if PENDREL_WIDE_BUILDS
    template <bool smoothing>
    PENDREL_WIDE void loopSamplesWide (SubBlock& s, const float* inL, const float* inR,
                                       const SampleSteps& steps) noexcept;
#endif
    /** The loop's stages and writes of the sub-block's held samples. */
    void finishLoop (SubBlock& s) noexcept;
    void outputSubBlock (SubBlock& s, float* outL, float* outR) noexcept;
    /** outputPair() for the two sub-blocks' controls, and its AVX2 twin. */
    static void outputBoth (DelayEngine& a, SubBlock& sa, DelayEngine& b, SubBlock& sb,
                            float* const (&out)[4]) noexcept;
#if PENDREL_WIDE_BUILDS
    PENDREL_WIDE static void outputBothWide (DelayEngine& a, SubBlock& sa, DelayEngine& b, SubBlock& sb,
                                             float* const (&out)[4]) noexcept;
#endif
    /** outputSubBlock() of two engines' sub-blocks of one length as four lanes. */
    template <bool constantA, bool constantB>
    static void outputPair (DelayEngine& a, SubBlock& sa, DelayEngine& b, SubBlock& sb,
                            float* const (&out)[4]) noexcept;

    /** The states of one channel's stages that a reset of the loop keeps. */
    struct StageSnapshot
    {
        CharacterUnit unit, previousUnit;
        ToneFilter tone;
        GrainShifterMotion shifter;
    };

    /** The read of one sample into the sub-block; with shared, the left channel's
        read positions serve both. */
    template <bool smoothing, bool shared>
    void stagedSample (LoopBlock& block, int j, float inL, float inR, const SampleSteps& steps) noexcept;
    /** The smoothed loop controls of now into the sub-block's samples begin .. end. */
    void storeControls (LoopBlock& block, int begin, int end) noexcept;
    void flushStages (LoopBlock& block, int end) noexcept;
    void runStages (LoopBlock& block, int channel, int begin, int end) noexcept;
    void frontStages (LoopBlock& block, int channel, int begin, int end) noexcept;
    void characterPair (LoopBlock& block, int begin, int end) noexcept;
#if PENDREL_WIDE_BUILDS
    PENDREL_WIDE void characterPairWide (LoopBlock& block, int begin, int end) noexcept;
#endif
    void toneStage (LoopBlock& block, int channel, int begin, int end) noexcept;
    bool tonePair (LoopBlock& block, int begin, int end) noexcept;
    void diffuseStage (LoopBlock& block, int channel, int begin, int end) noexcept;
    void mixStages (LoopBlock& block, int channel, int begin, int end) noexcept;
    void limitStage (LoopBlock& block, int channel, int begin, int end) noexcept;
    void backStages (LoopBlock& block, int channel, int begin, int end) noexcept;
    /** Both channels' DC blockers; true when an output is not finite. */
    void limitPair (LoopBlock& block, int begin, int end) noexcept;
    bool blockPair (LoopBlock& block, int begin, int end) noexcept;
    void settleChannel (LoopBlock& block, int channel, int begin, int end, StageSnapshot& snapshot) noexcept;
    StageSnapshot takeSnapshot (int channel) const noexcept;
    /** flushStages() in parts, so that two engines can run some stages side by
        side: the snapshots and the character units (false when no sample is
        held back), the tone filters where not done yet, diffusers, short-mode
        mix and shifter, then (after the limiter and DC blockers) the resets
        and the writes. */
    bool beginFlush (LoopBlock& block, int end, StageSnapshot (&snapshots)[2]) noexcept;
    void diffuseAndMix (LoopBlock& block, int end, bool tonesDone) noexcept;
    void diffuseAndMixHere (LoopBlock& block, int end, bool tonesDone) noexcept;
#if PENDREL_WIDE_BUILDS
    PENDREL_WIDE void diffuseAndMixWide (LoopBlock& block, int end, bool tonesDone) noexcept;
#endif
    void endFlush (LoopBlock& block, int end, bool nonFinite, StageSnapshot (&snapshots)[2]) noexcept;
    /** True when tonePair() would run: both filters settled on one output. */
    bool tonesSettled() const noexcept;
    /** finishLoop() of two engines' sub-blocks, the stages they share as four lanes. */
    static void finishBoth (DelayEngine& a, SubBlock& sa, DelayEngine& b, SubBlock& sb) noexcept;

    /** Steps 1 to 7 of one sample: the smoothers, the input, the loop and the output taps. */
    template <bool smoothing, bool track>
    void loopSample (float inL, float inR, const SampleSteps& steps, float (&x)[2]) noexcept;

    /** Steps 1 to 3 of one sample: the smoothers and the input; returns the ping-pong amount. */
    template <bool smoothing>
    float sampleInput (float inL, float inR, const SampleSteps& steps, float (&in)[2],
                       bool pingPongMoves = true) noexcept;
    /** The echoes for the output stage from the swing and full taps. */
    static void mixTaps (float pingPong, bool crossFullTaps, const float (&swingTaps)[2], const float (&fullTaps)[2],
                         float& x0, float& x1) noexcept;

    /** True when no smoothed value or ramp of the loop would move at the next sample. */
    bool smoothersRest() const noexcept;
    OutputControls outputControls() const noexcept;
    void outputSample (const float (&x)[2], const OutputControls& k, float& outL, float& outR) noexcept;
    void stereoSample (const float (&o)[2], const OutputControls& k, float& outL, float& outR) noexcept;
    template <bool constantControls>
    void outputBlock (float (&x)[2][subBlockLength], const OutputControls* controls, float* outL, float* outR,
                      int n) noexcept;

    double sr = 48000.0;
    DelayLine lines[2];
    TapState taps[2];
    CharacterUnit units[4]; ///< current left, current right, previous left, previous right
    WowFlutter wow[2];
    ToneFilter tone[2];
    AllpassDiffuser loopDiffusers[2];
    GrainShifter shifters[2];
    DcBlocker dcBlockers[2];
    AllpassDiffuser outputDiffusers[2];

    int32_t currentCharacter = 0;
    float characterPosition = 1.0f;
    bool needsInit = true;
    bool pitchActive = false;
    bool shortMode = false;
    bool reserveOnly = false;
    bool revisionAtLeast1 = false;
    bool monoInput = false;
    bool snapPingPong = false;
    bool revisionAtLeast2 = false;
    float pingPongAmount = 0.0f;
    float shortTarget = 0.0f;
    float shortCurrent = 0.0f;
    float shortStep = 0.0f;

    Smoothed feedback, on, freeze, pitchMix, driveGain, driveMix, level, width, panL, panR, depthGain, depthLp,
        darkening, brightening;

    float widthFactor = 1.0f;
    float outputDiffusionAmount = 0.0f;
    float depthLp1[2] = {0.0f, 0.0f};
    float depthLp2[2] = {0.0f, 0.0f};
    float depthHigh[2] = {0.0f, 0.0f};
    float coefficient8k = 0.0f;
    float coefficient20ms = 0.0f;
    float coefficient30ms = 0.0f;
    float follower = 0.0f;

    int32_t nearestRead = 0; ///< the shortest whole delay read since the last sub-block began

    bool prepared = false;
    bool perSampleReference = false;
    double lastTempoBpm = 120.0;
};
