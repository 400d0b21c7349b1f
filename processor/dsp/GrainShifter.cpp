/*
 * Each processed sample goes into a ring buffer first and is then read back at two delays that
 * change by 1 - ratio per sample, so reading runs at ratio times the writing speed. A grain's
 * phase sets both its delay and its sine gain, and a grain that leaves its window re-enters about
 * half a cycle from the other. prepare() has to run first, because every buffer access relies on
 * its size and mask. After a mode change, a second pair of phases reads the same buffer at the
 * same ratio until the fade ends.
 */
#include "processor/dsp/GrainShifter.h"

#include "processor/dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr double bufferSeconds = 0.2;
constexpr double glideSeconds = 0.08;
constexpr double quartzGrainSeconds = 0.06;
constexpr double slideGrainSeconds = 0.045;
constexpr double centreDelaySeconds = 0.03;
constexpr double centreDelayExtra = 4.0;
constexpr double modeFadeSeconds = 0.03;
constexpr int32_t reseedInterval = 4096;
// No real increment reaches this value, so storing it in lastIncrement makes the next processed
// sample reseed the windows and recompute their rotation step.
constexpr double forceSeed = 1e9;
constexpr double jitterSpan = 0.16; ///< Quartz restarts land within +-0.08 of a cycle
constexpr uint32_t jitterBits = 0xffffffu;
constexpr double jitterScale = 16777216.0; // 2^24

/** True while a grain's phase lies within its window; beyond it the grain restarts. */
bool inWindow (double phase) noexcept
{
    return phase >= 0.0 && phase <= 1.0;
}

double grainLengthFor (bool quartz, double sr) noexcept
{
    return (quartz ? quartzGrainSeconds : slideGrainSeconds) * sr;
}

// Puts the middle of the sweep at one delay for both modes, which keeps latency() unchanged by a
// switch. At 48 kHz that is 1444 samples: Quartz grains of 2880 start at 4, Slide grains of 2160
// at 364.
double baseDelayFor (double grainLength, double sr) noexcept
{
    return centreDelaySeconds * sr + centreDelayExtra - grainLength / 2.0;
}
} // namespace

void GrainShifter::prepare (double sr, int32_t engineSeed, int channel)
{
    // An xorshift state of zero would stay zero, so the lowest bit is forced on.
    noiseState = ((uint32_t) channel * 43u + (uint32_t) engineSeed + 11u) | 1u;
    sampleRate = sr;

    // Wrapping by mask needs a power of two: 0.2 s at 48 kHz is 9600 samples, rounded up to 16384.
    const int32_t size = dspmath::nextPowerOfTwo ((int64_t) (bufferSeconds * sr));
    buffer.resize ((size_t) size);
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    mask = size - 1;
    writeIndex = 0;

    ratioGlide = dspmath::onePoleForTime (glideSeconds, sr);
    quartz = true;
    grainLength = grainLengthFor (quartz, sr);
    modeStep = 1.0 / (modeFadeSeconds * sr);
    baseDelay = baseDelayFor (grainLength, sr);
    reset();
}

// Ends a running mode fade but keeps the mode, the write position and the jitter sequence. At
// phases 0.25 and 0.75 both windows have equal gain.
void GrainShifter::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    oscillatorCounter = 0;
    ratioCurrent = ratioTarget = 1.0;
    phaseA = 0.25;
    phaseB = 0.75;
    lastIncrement = forceSeed;
    modePosition = 1.0;
}

void GrainShifter::setQuartz (bool shouldBeQuartz) noexcept
{
    if (shouldBeQuartz == quartz)
        return;

    // The new grains carry on from the current phases, so the window oscillators stay valid and
    // only their step changes.
    if (modePosition >= 1.0 || oldQuartz != shouldBeQuartz)
    {
        oldGrainLength = grainLength;
        oldBaseDelay = baseDelay;
        oldPhaseA = phaseA;
        oldPhaseB = phaseB;
        oldQuartz = quartz;
        quartz = shouldBeQuartz;
        grainLength = grainLengthFor (quartz, sampleRate);
        baseDelay = baseDelayFor (grainLength, sampleRate);
        modePosition = 0.0;
    }
    else
    {
        // Back to the mode that is still fading out: run the crossfade back.
        std::swap (grainLength, oldGrainLength);
        std::swap (baseDelay, oldBaseDelay);
        std::swap (phaseA, oldPhaseA);
        std::swap (phaseB, oldPhaseB);
        std::swap (quartz, oldQuartz);
        // The swapped phases no longer match the running sines and cosines.
        lastIncrement = forceSeed;
        // Mirroring the position keeps both gains continuous: a fade at 0.25 resumes at 0.75,
        // where the swapped pairs get the gains they had.
        modePosition = 1.0 - modePosition;
    }
}

void GrainShifter::setRatioTarget (double ratio) noexcept
{
    ratioTarget = ratio;
    if (quartz)
        ratioCurrent = ratio;
}

void GrainShifter::restartGrains (double& a, double& b, bool jitter, bool& restarted) noexcept
{
    const auto restart = [&] (double& phase, double other)
    {
        if (inWindow (phase))
            return;

        double j = 0.0;
        if (jitter)
        {
            dspmath::nextRandom (noiseState);
            j = ((double) (noiseState & jitterBits) / jitterScale - 0.5) * jitterSpan;
        }

        // Without jitter, a phase of 1.01 beside one of 0.51 restarts at 0.01; with a jitter of
        // -0.08 it restarts at 0.93.
        const double c = other + 0.5 + j;
        phase = c - std::floor (c);
        restarted = true;
    };

    restart (a, b);
    restart (b, a);
}

// The sample path compiles in line into process() and into the block forms.
#if defined(__GNUC__)
#define PENDREL_SHIFTER_IN_LINE __attribute__ ((always_inline)) inline
#else
#define PENDREL_SHIFTER_IN_LINE inline
#endif

PENDREL_SHIFTER_IN_LINE double GrainShifter::readBack (double delay) const noexcept
{
    // writeIndex is the next slot to fill, so a delay of 1 is the newest sample. A delay of 4.25
    // blends three quarters of the sample 4 back with one quarter of the one 5 back.
    const double p = std::max (delay, 1.0);
    const auto whole = (int32_t) p;
    const double fraction = p - whole;
    const float* s = buffer.data();
    const double newer = s[(writeIndex - whole) & mask];
    const double older = s[(writeIndex - whole - 1) & mask];
    return newer + (older - newer) * fraction;
}

float GrainShifter::process (float x) noexcept
{
    return processHere (x);
}

void GrainShifter::mixBlock (float* samples, const float* mix, float audible, int n) noexcept
{
#if PENDREL_WIDE_BUILDS
    if (quadstages::usesWideKernels())
        return mixBlockWide (samples, mix, audible, n);
#endif
    mixBlockHere (samples, mix, audible, n);
}

#if PENDREL_WIDE_BUILDS
PENDREL_WIDE void GrainShifter::mixBlockWide (float* samples, const float* mix, float audible, int n) noexcept
{
    mixBlockHere (samples, mix, audible, n);
}
#endif

PENDREL_SHIFTER_IN_LINE void GrainShifter::mixBlockHere (float* samples, const float* mix, float audible,
                                                         int n) noexcept
{
    // At or below audible only the buffer advances; phases, ratio glide and mode fade stand still
    // until the mix rises again.
    for (int j = 0; j < n; ++j)
    {
        if (mix[j] > audible)
            samples[j] += (processHere (samples[j]) - samples[j]) * mix[j];
        else
            write (samples[j]);
    }
}

PENDREL_SHIFTER_IN_LINE float GrainShifter::processHere (float x) noexcept
{
    write (x);

    if (!quartz)
        ratioCurrent += (ratioTarget - ratioCurrent) * ratioGlide;

    // Over a whole grain the delay moves by grainLength, so this step changes it by 1 - ratio per
    // sample. At ratio 2 the phase falls and the delay shrinks by one sample each time.
    const double inc = (1.0 - ratioCurrent) / grainLength;
    phaseA += inc;
    phaseB += inc;

    bool restarted = false;
    if (!(inWindow (phaseA) && inWindow (phaseB)))
        restartGrains (phaseA, phaseB, quartz, restarted);

    // Reseeding after a restart follows the phase jump; the counter also limits the rounding error
    // the rotation accumulates.
    oscillatorCounter -= 1;
    if (oscillatorCounter <= 0 || restarted || lastIncrement == forceSeed)
    {
        // The phases lie within 0..1 here, so every angle is within 0..pi.
        sinA = dspmath::sinHalfTurn (phaseA);
        cosA = dspmath::cosQuarter (dspmath::pi * phaseA);
        sinB = dspmath::sinHalfTurn (phaseB);
        cosB = dspmath::cosQuarter (dspmath::pi * phaseB);
        oscillatorCounter = reseedInterval;
    }

    if (inc != lastIncrement)
    {
        // A gliding ratio only changes the step: the windows rotate on from
        // where they are, which is where the summed increments put them.
        sinInc = dspmath::sinQuarter (dspmath::pi * inc);
        cosInc = dspmath::cosQuarter (dspmath::pi * inc);
        lastIncrement = inc;
    }

    // Rotating by the angle-sum formulas avoids a sine call per grain and sample. nextSinA is held
    // back because the cosine line still needs the old sinA.
    const double nextSinA = sinInc * cosA + cosInc * sinA;
    cosA = cosA * cosInc - sinInc * sinA;
    sinA = nextSinA;
    const double nextSinB = sinInc * cosB + cosInc * sinB;
    cosB = cosB * cosInc - sinInc * sinB;
    sinB = nextSinB;

    double out =
        readBack (phaseA * grainLength + baseDelay) * sinA + readBack (phaseB * grainLength + baseDelay) * sinB;

    if (modePosition < 1.0)
    {
        // The previous mode's grains keep running until the crossfade ends.
        const double oldInc = (1.0 - ratioCurrent) / oldGrainLength;
        oldPhaseA += oldInc;
        oldPhaseB += oldInc;
        // The outgoing windows are computed straight from their phases, so a restart here has no
        // oscillator to reseed.
        bool ignored = false;
        if (!(inWindow (oldPhaseA) && inWindow (oldPhaseB)))
            restartGrains (oldPhaseA, oldPhaseB, oldQuartz, ignored);

        const double oldOut = readBack (oldPhaseA * oldGrainLength + oldBaseDelay) * dspmath::sinHalfTurn (oldPhaseA) +
                              readBack (oldPhaseB * oldGrainLength + oldBaseDelay) * dspmath::sinHalfTurn (oldPhaseB);

        modePosition = std::min (modePosition + modeStep, 1.0);
        // Equal-power gains: halfway through, both modes play at about 0.707.
        const double angle = modePosition * dspmath::halfPi;
        out = dspmath::cosQuarter (angle) * oldOut + dspmath::sinQuarter (angle) * out;
    }

    return (float) out;
}
