/*
 * Sets up and clears the state of a stereo delay voice. Preparation allocates both delay lines,
 * rebuilds the per-channel stages for the sample rate and ends in a full reset; the prepared flag
 * is raised only once all of that has succeeded. A narrower reset clears one channel's loop
 * filters and leaves the recorded audio in its line.
 */
#include "processor/dsp/DelayEngine.h"

#include <cmath>
#include <new>

namespace
{
/** The lines hold 17 s: enough for the longest 16 s loop plus the reads' margin. */
constexpr double lineSeconds = 17.0;
constexpr int64_t lineMargin = 8;
constexpr int64_t largestLine = int64_t{1} << 30;

constexpr double fallbackSampleRate = 48000.0;
constexpr double loopStageMs[4] = {2.39, 4.73, 7.91, 12.97};
constexpr double outputStageMs[2] = {5.23, 9.41};
constexpr double depthHighHz = 8000.0;
constexpr double shortRampSeconds = 0.03;
} // namespace

void DelayEngine::prepare (double sampleRate, int32_t seed)
{
    if (!dspmath::isUsableSampleRate (sampleRate))
        sampleRate = fallbackSampleRate;

    // Lowered first, so a failed allocation below leaves the engine marked unprepared.
    prepared = false;
    sr = sampleRate;

    try
    {
        // At 48 kHz this is 816,000 + 8 = 816,008 samples, which rounds up to a line of 1,048,576.
        const auto needed = (int64_t) std::ceil (lineSeconds * sr) + lineMargin;
        // Checked in 64 bits before the size narrows to int32_t; throwing here shares the cleanup
        // of a real allocation failure.
        if (needed > largestLine)
            throw std::bad_alloc();

        const int32_t lineSize = dspmath::nextPowerOfTwo (needed);

        for (int j = 0; j < 2; ++j)
        {
            lines[j].allocate (lineSize);

            taps[j] = TapState();
            taps[j].prepare (sr, lineSize);

            units[j] = CharacterUnit();
            units[j].prepare (sr, currentUnitSeed (seed, j));
            units[j + 2] = CharacterUnit();
            units[j + 2].prepare (sr, previousUnitSeed (seed, j));

            wow[j].prepare (sr, seed, j);

            tone[j] = ToneFilter();
            tone[j].prepare (sr);

            loopDiffusers[j].prepare (sr, loopStageMs, 4, true);
            shifters[j].prepare (sr, seed, j);
            dcBlockers[j].prepare (sr);
            outputDiffusers[j].prepare (sr, outputStageMs, 2, false);
        }
    }
    catch (const std::bad_alloc&)
    {
        // Stay silent rather than throw into the host.
        for (auto& line : lines)
            line = DelayLine();
        return;
    }

    coefficient20ms = (float) dspmath::onePoleForTime (0.02, sr);
    coefficient30ms = (float) dspmath::onePoleForTime (0.03, sr);
    coefficient8k = (float) dspmath::onePoleForFrequency (depthHighHz, sr);
    currentCharacter = 0;
    characterPosition = 1.0f;
    // The step per sample of a 0 to 1 ramp: 1/1440 at 48 kHz.
    shortStep = (float) (1.0 / (shortRampSeconds * sr));
    lastTempoBpm = 120.0;

    for (Smoothed* s : {&feedback, &on, &freeze, &pitchMix, &driveGain, &driveMix, &level, &width, &panL, &panR,
                        &depthGain, &depthLp, &darkening, &brightening})
        *s = Smoothed();

    // Must precede reset(), which returns at once while the flag is down.
    prepared = true;
    reset();
}

// The modulation in wow is not touched, so it runs on from where it was.
void DelayEngine::reset() noexcept
{
    if (!prepared)
        return;

    for (int j = 0; j < 2; ++j)
    {
        lines[j].clear();
        units[j].reset();
        units[j + 2].reset();
        tone[j].reset();
        loopDiffusers[j].reset();
        outputDiffusers[j].reset();
        shifters[j].reset();
        dcBlockers[j].reset();
        depthLp1[j] = depthLp2[j] = depthHigh[j] = 0.0f;
    }

    needsInit = true;
    shortMode = reserveOnly = false;
    shortTarget = shortCurrent = 0.0f;
    freeze.current = 0.0f;
    pitchMix.current = 0.0f;
    pingPongAmount = 0.0f;
    snapPingPong = false;
    follower = 0.0f;
}

float DelayEngine::getDelayMs() const noexcept
{
    // A currentDelay of 48,000 samples at 48 kHz gives 500 ms, half the tap's full delay.
    return (float) (taps[0].currentDelay * 0.5 / sr * 1000.0);
}

void DelayEngine::resetLoopStates (int channel) noexcept
{
    dcBlockers[channel].reset();
    units[channel].reset();
    units[channel + 2].reset();
    tone[channel].ic1 = tone[channel].ic2 = 0.0;
    loopDiffusers[channel].reset();

    // The pitch ratio and its target are carried across the reset, so clearing the shifter's state
    // does not disturb the pitch setting.
    GrainShifter& shifter = shifters[channel];
    const double ratioCurrent = shifter.ratioCurrent, ratioTarget = shifter.ratioTarget;
    shifter.reset();
    shifter.ratioCurrent = ratioCurrent;
    shifter.ratioTarget = ratioTarget;
}
