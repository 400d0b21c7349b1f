#pragma once

#include "processor/dsp/DspMath.h"
#include "processor/dsp/Modes.h"
#include "processor/dsp/QuadStages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// The characters' sample paths go into the engine's loop whatever the
// compiler's size limits: a call there costs the spills of every value the
// loop keeps in registers.
#if defined(__GNUC__) || defined(__clang__)
#define PENDREL_SAMPLE_INLINE __attribute__ ((always_inline)) inline
#elif defined(_MSC_VER)
#define PENDREL_SAMPLE_INLINE __forceinline
#else
#define PENDREL_SAMPLE_INLINE inline
#endif

/** Targets of the delay-time modulation a character asks for, each a relative
    pitch deviation (wow rate in hertz). */
struct WowTargets
{
    enum Index
    {
        wowDepth = 0,
        wowRate,
        drift,
        flutter,
        scrape,
        jitter,
        count
    };

    std::array<float, count> values{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

/** The loop colouring of one machine character for one channel: "Studio"
    passes the signal, "Tape" saturates through a head bump and hisses and
    clicks, "Bucket" compands and filters like a bucket-brigade chip and whines,
    "Ghost" quantises and sample-holds and crackles. Its noise comes from its
    own xorshift32 generator, seeded in preparation. */
struct CharacterUnit
{
    // common
    double sampleRate = 48000.0;
    uint32_t noiseState = 1;
    int32_t mode = 0; ///< CharacterMode
    float age = 0.0f;
    double echoPeriod = 0.5;  ///< seconds
    double loopLength = 64.0; ///< samples
    bool noise = false;
    float noiseGain = 1.0f;

    // Tape
    float drive = 1.0f;
    float emphasis = 0.0f;
    float deEmphasis = 0.0f;
    float tapeLp1 = 0.0f;
    float tapeLp2 = 0.0f;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
    float clickAmount = 0.0f;
    float clickNoise = 0.0f;
    double clickPhase = 0.0;
    double emphasisCoefficient = 0.0;

    // Bucket
    double bucketG = 0.2;
    double svf1[2] = {0.0, 0.0};
    double svf2[2] = {0.0, 0.0};
    double k1 = 5.0 / 3.0;
    double k2 = 10.0 / 9.0;
    double h1 = 0.0; ///< the first filter's gain term, 1 / ((k1 + g) g + 1), kept with bucketG
    double h2 = 0.0;
    float envelopeIn = 0.001f;
    float envelopeOut = 0.001f;
    float whine = 0.0f;
    double whinePhase = 0.0;
    double whineIncrement = 0.0;

    // Ghost
    double levels = 1.0;
    double holdIncrement = 0.0;
    double holdSmoothing = 1.0;
    float ghostEnvelope = 0.01f;
    float hold1 = 0.0f;
    float hold2 = 0.0f;
    float held = 0.0f;
    float ghostLp1 = 0.0f;
    float ghostLp2 = 0.0f;
    double holdPhase = 0.0;
    double crackle = 0.0;
    float crackleState = 0.0f;

    // shared
    double lowPassTarget = 0.5;
    double lowPassCurrent = 0.5;
    double lowPassStep = 0.0;
    float hissLevel = 0.0f;
    float hissState = 0.0f;
    double hissCoefficient = 0.0;
    double crackleCoefficient = 0.0;
    double clickCoefficient = 0.0;
    double bucketEnvelopeCoefficient = 0.0;
    double ghostEnvelopeCoefficient = 0.0;

    // Worked out when a parameter changes, so that features at rest cost a
    // test per sample and nothing more.
    bool hissOn = false;                ///< noise on and a hiss level above 0
    bool clickOn = false;               ///< Tape's splice click
    bool whineOn = false;               ///< Bucket's clock whine
    bool crackleOn = false;             ///< Ghost's crackle
    bool lowPassResting = false;        ///< a glide step would leave lowPassCurrent as it is
    double clickIncrement = 1.0 / 64.0; ///< 1 / loopLength
    double clickWindow = 0.5;           ///< the click's share of a loop cycle
    double crackleThreshold = 0.0;      ///< 2 crackle: a crackle starts below it

    /** Rate-dependent coefficients and the noise seed, then a reset. */
    void prepare (double sampleRate, uint32_t seed) noexcept;

    /** Clears every filter and envelope state; the noise generator runs on. */
    void reset() noexcept;

    /** The block's parameters: the character, its age 0..1, the echo period in
        seconds, the loop length in samples, the noise switch and gain. Returns
        the character's modulation targets. */
    WowTargets setParameters (int32_t mode, float age, double echoPeriodSeconds, double loopLengthSamples, bool noiseOn,
                              float noiseGain) noexcept;

    /** Places the unit's low-pass at its target, for a fresh start. */
    void snapLowPass() noexcept
    {
        lowPassCurrent = lowPassTarget;
        lowPassResting = false;
    }

    /** One sample through the unit. Inline with the characters' paths, so
        that the engine's loop calls nothing for them and Studio costs it
        only the test. */
    PENDREL_SAMPLE_INLINE float process (float x) noexcept
    {
        switch (mode)
        {
            case modeIndex (CharacterMode::tape):
                return processTape (x);
            case modeIndex (CharacterMode::bucket):
                return processBucket (x);
            case modeIndex (CharacterMode::ghost):
                return processGhost (x);
            default:
                return x;
        }
    }

    /** The character's hiss for one sample; 0 with the noise off. */
    float hiss() noexcept;

    /** True where two units run the same sample path (the same character and
        switches), so that processPair can take them as one pair of lanes. */
    static bool pairable (const CharacterUnit& a, const CharacterUnit& b) noexcept;

    /** count samples through each of two units, with the same bits as
        process() on each: as one SSE2 pair where they are pairable and run
        Tape or Bucket, one unit after the other otherwise. */
    static void processPair (CharacterUnit& a, CharacterUnit& b, const float* xa, const float* xb, float* ya, float* yb,
                             int count) noexcept;

private:
    static constexpr float emphasisAmount = 0.9f;
    static constexpr float deEmphasisAmount = 0.4736842f; // 9/19
    static constexpr float bucketCubic = 0.055555556f;
    static constexpr double crackleBurst = 0.15;

    void updateBucketGains() noexcept;
    void updateNoiseAndClick() noexcept;
    float nextHiss() noexcept;
    void glideLowPass() noexcept;
    float processTape (float x) noexcept;
    float processBucket (float x) noexcept;
    float processGhost (float x) noexcept;
    /** processPair() as built here, and its AVX2 twin (QuadStages.h). */
    static void processPairHere (CharacterUnit& a, CharacterUnit& b, const float* xa, const float* xb, float* ya,
                                 float* yb, int count) noexcept;
#if PENDREL_WIDE_BUILDS
    PENDREL_WIDE static void processPairWide (CharacterUnit& a, CharacterUnit& b, const float* xa, const float* xb,
                                              float* ya, float* yb, int count) noexcept;
#endif
    static void processTapePair (CharacterUnit& a, CharacterUnit& b, const float* xa, const float* xb, float* ya,
                                 float* yb, int count) noexcept;
    static void processBucketPair (CharacterUnit& a, CharacterUnit& b, const float* xa, const float* xb, float* ya,
                                   float* yb, int count) noexcept;
};

inline float CharacterUnit::nextHiss() noexcept
{
    if (!hissOn)
        return 0.0f;

    hissState += (float) ((dspmath::nextRandom (noiseState) - hissState) * hissCoefficient);
    return hissState * hissLevel * noiseGain;
}

inline void CharacterUnit::glideLowPass() noexcept
{
    if (lowPassResting)
        return;

    // The target and the current value are positive and finite, so an equal
    // value is an equal bit pattern: every later step would leave it too.
    const double before = lowPassCurrent;
    lowPassCurrent += (lowPassTarget - lowPassCurrent) * lowPassStep;
    lowPassResting = lowPassCurrent == before;
}

PENDREL_SAMPLE_INLINE float CharacterUnit::processTape (float x) noexcept
{
    // Pre-emphasis pushes the highs harder into the saturation.
    emphasis += (float) ((x - emphasis) * emphasisCoefficient);
    float c = ((x - emphasis) * emphasisAmount + x) * drive;
    c = dspmath::tanhFloat (c) / drive;
    deEmphasis += (float) ((c - deEmphasis) * emphasisCoefficient);
    const double v = c - (c - deEmphasis) * deEmphasisAmount;

    // Head bump, transposed direct form II.
    const double f = v * b0 + z1;
    z1 = v * b1 - f * a1 + z2;
    z2 = v * b2 - f * a2;

    glideLowPass();
    tapeLp1 += (float) ((f - tapeLp1) * lowPassCurrent);
    tapeLp2 += (float) ((tapeLp1 - tapeLp2) * lowPassCurrent);

    float y = nextHiss() + tapeLp2;

    if (clickOn)
    {
        // A splice click at the start of every loop cycle.
        clickPhase += clickIncrement;
        if (clickPhase >= 1.0)
            clickPhase -= 1.0;

        if (clickPhase < clickWindow)
        {
            clickNoise += (float) ((dspmath::nextRandom (noiseState) - clickNoise) * clickCoefficient);
            y += clickNoise * clickAmount * noiseGain;
        }
    }

    return y;
}

PENDREL_SAMPLE_INLINE float CharacterUnit::processBucket (float x) noexcept
{
    constexpr double envelopeFloor = 0.0001;

    envelopeIn += (float) ((std::abs (x) - envelopeIn) * bucketEnvelopeCoefficient);
    const double compress =
        dspmath::clampSafe (std::sqrt (0.25 / std::max ((double) envelopeIn, envelopeFloor)), 0.25, 8.0);

    const double low1 = dspmath::svfTick (svf1[0], svf1[1], bucketG, h1, compress * x).low;
    const double low2 = dspmath::svfTick (svf2[0], svf2[1], bucketG, h2, low1).low;
    const auto t = (float) dspmath::clampSafe (low2, -1.0, 1.0);

    float n = nextHiss();
    if (whineOn)
    {
        whinePhase += whineIncrement;
        if (whinePhase >= 1.0)
            whinePhase -= 1.0;
        n += (float) (dspmath::sinFullTurn (whinePhase) * whine * noiseGain);
    }

    // An eighth by multiplication: the same bits as the division, a power of two.
    const float w = t - t * t * 0.125f - t * t * t * bucketCubic + n;

    envelopeOut += (float) ((std::abs (w) - envelopeOut) * bucketEnvelopeCoefficient);
    return w * dspmath::clampSafe (4.0f * envelopeOut, 0.03125f, 4.0f);
}

PENDREL_SAMPLE_INLINE float CharacterUnit::processGhost (float x) noexcept
{
    constexpr double stepFloor = 0.001;

    ghostEnvelope += (float) ((std::abs (x) - ghostEnvelope) * ghostEnvelopeCoefficient);
    const double m = std::max (2.5 * ghostEnvelope, stepFloor);

    // Stays in floating point: an integer conversion could overflow.
    const double q = dspmath::roundHalfAway ((double) x / m * levels) / levels * m;

    holdPhase += holdIncrement;
    hold1 += (float) ((q - hold1) * holdSmoothing);
    hold2 += (float) ((hold1 - hold2) * holdSmoothing);
    if (holdPhase >= 1.0)
    {
        held = hold2;
        // Below 2 the whole part is 1 (a step of at most one cycle, any rate from 24 kHz up).
        holdPhase -= holdPhase < 2.0 ? 1.0 : std::floor (holdPhase);
    }

    glideLowPass();
    ghostLp1 += (float) ((held - ghostLp1) * lowPassCurrent);
    ghostLp2 += (float) ((ghostLp1 - ghostLp2) * lowPassCurrent);

    float y = nextHiss() + ghostLp2;

    if (crackleOn)
    {
        const double r = dspmath::nextRandom (noiseState);
        double u = 0.0;
        if (r > 0.0 && r < crackleThreshold)
            u = dspmath::nextRandom (noiseState) * crackleBurst;

        crackleState += (float) ((u - crackleState) * crackleCoefficient);
        y += crackleState;
    }

    return y;
}

/** Delay-time modulation of one channel in samples: wow, drift, flutter,
    jitter and tape scrape. The slow parts are computed every 32 samples and
    interpolated linearly in between. */
struct WowFlutter
{
    static constexpr int32_t tickLength = 32;

    double sampleRate = 48000.0;
    uint32_t noiseState = 1;
    std::array<float, WowTargets::count> current{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, WowTargets::count> target{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float amountCoefficient = 0.0f;
    int32_t counter = 0;
    double previousTarget = 0.0;
    double newTarget = 0.0;
    double value = 0.0;
    double step = 0.0;
    double phases[3] = {0.0, 0.0, 0.0};
    double driftCoefficient = 0.0;   ///< 32 Hz
    double jitterCoefficient = 0.0;  ///< 4.8 Hz
    double scrapeCoefficient1 = 0.0; ///< 2,200 Hz
    double scrapeCoefficient2 = 0.0; ///< 900 Hz
    double lp1 = 0.0, lp2 = 0.0, lp3 = 0.0, lp4 = 0.0;
    bool scrapeOn = false;    ///< the scrape amount is above scrapeActive, set with the amounts each tick
    double scrapeScale = 0.0; ///< sr / (2 pi scrapeHz)

    static constexpr double scrapeHz = 1500.0;
    static constexpr double scrapeActive = 1e-8;

    /** Seeds the generator from the engine seed and the channel. */
    void prepare (double sampleRate, int32_t engineSeed, int channel) noexcept;

    void setTargets (const WowTargets& targets) noexcept { target = targets.values; }

    /** The modulation for the next sample, in samples. Inline, as the engine
        asks for it every sample; the slow parts run once a tick. */
    double next() noexcept
    {
        if (counter == 0)
            tick();

        value += step;
        counter -= 1;
        double w = value;

        if (scrapeOn)
        {
            const double n = dspmath::nextRandom (noiseState);
            lp3 += (n - lp3) * scrapeCoefficient1;
            lp4 += (lp3 - lp4) * scrapeCoefficient2;
            w += scrapeScale * current[WowTargets::scrape] * (lp3 - lp4) * 3.0;
        }

        return w;
    }

private:
    /** Starts a tick: moves the amounts, advances the slow oscillators and
        noises and sets the ramp towards the tick's new value. */
    void tick() noexcept;
};

/** The noise seeds of one channel's current and previous character units. */
uint32_t currentUnitSeed (int32_t engineSeed, int channel) noexcept;
uint32_t previousUnitSeed (int32_t engineSeed, int channel) noexcept;
