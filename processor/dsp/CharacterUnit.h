#pragma once

#include "processor/dsp/DspMath.h"
#include "processor/dsp/Modes.h"

#include <array>
#include <cstdint>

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

    /** One sample through the unit; inline, so that Studio costs the engine
        nothing but the test. */
    float process (float x) noexcept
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

private:
    void updateBucketGains() noexcept;
    void updateNoiseAndClick() noexcept;
    float nextHiss() noexcept;
    void glideLowPass() noexcept;
    float processTape (float x) noexcept;
    float processBucket (float x) noexcept;
    float processGhost (float x) noexcept;
};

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

    /** Seeds the generator from the engine seed and the channel. */
    void prepare (double sampleRate, int32_t engineSeed, int channel) noexcept;

    void setTargets (const WowTargets& targets) noexcept { target = targets.values; }

    /** The modulation for the next sample, in samples. Inline, as the engine
        asks for it every sample; the slow parts run once a tick. */
    double next() noexcept
    {
        constexpr double scrapeHz = 1500.0;
        constexpr double scrapeActive = 1e-8;

        if (counter == 0)
            tick();

        value += step;
        counter -= 1;
        double w = value;

        const double scrape = current[WowTargets::scrape];
        if (scrape > scrapeActive)
        {
            const double n = dspmath::nextRandom (noiseState);
            lp3 += (n - lp3) * scrapeCoefficient1;
            lp4 += (lp3 - lp4) * scrapeCoefficient2;
            w += sampleRate / (dspmath::twoPi * scrapeHz) * scrape * (lp3 - lp4) * 3.0;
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
