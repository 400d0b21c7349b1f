/*
 * Turns one set of user and global settings into the targets that the delay engine moves towards.
 * The main update makes the numbers finite, works out the echo period from tempo or milliseconds,
 * and limits it by the latency the signal path needs. The resulting loop delay, two periods long
 * and in samples, goes first to the taps, then to the character units, filters, diffusers and
 * pitch shifters of both channels. Values normally become targets and are not applied at once; the
 * first update after preparation snaps them into place instead.
 */
#include "processor/dsp/DelayEngine.h"

#include "processor/dsp/NoteDivisions.h"

#include <algorithm>
#include <cmath>
#include <utility>

using dspmath::clampSafe;

namespace
{
using P = EngineParam::Index;

constexpr int32_t fadeMode = modeIndex (TimeChangeMode::fade);

/** The outer ends of a row's range in the engine's units. */
constexpr double lowest (P k)
{
    return params::lowest (EngineParam::row (k));
}
constexpr double highest (P k)
{
    return params::highest (EngineParam::row (k));
}

constexpr double pitchThreshold = 0.01; ///< semitones below this count as no shift
constexpr double shortOnMs = 41.0;      ///< short-delay mode turns on below this first echo
constexpr double shortOffMs = 41.5;     ///< and off only above this one
constexpr double readMargin = 3.0;      ///< the cubic read's distance from the write head
// Samples that a tap's loop delay must keep above its loop latency.
constexpr double latencyMargin = 5.0;
// Seconds. The loop spans two periods, so an active pitch shift keeps it at 0.14 s or longer.
constexpr double pitchedShortestPeriod = 0.07;
constexpr double shortestPeriod = 0.001;
constexpr double longestPeriod = 8.0;
constexpr double latencyTolerance = 0.5; ///< samples
constexpr double voiceTolerance = 0.5;   ///< samples
constexpr double maximumDiffusion = 0.68;
constexpr double diffusionCurve = 0.7;
constexpr double ghostDiffusion = 0.35;
constexpr double farDelayMs = 22.0;

/** Every float the engine reads, made finite: a bad value plays as the record's default. */
EngineSettings finiteSettings (const EngineSettings& in) noexcept
{
    const EngineSettings defaults;
    EngineSettings s = in;
    const auto fix = [] (float& value, float fallback)
    {
        if (!std::isfinite (value))
            value = fallback;
    };

    fix (s.timeMs, defaults.timeMs);
    fix (s.feedback, defaults.feedback);
    fix (s.age, defaults.age);
    fix (s.filterFreqHz, defaults.filterFreqHz);
    fix (s.resonance, defaults.resonance);
    fix (s.drive, defaults.drive);
    fix (s.diffuse, defaults.diffuse);
    fix (s.pitchSemitones, defaults.pitchSemitones);
    fix (s.depth, defaults.depth);
    fix (s.pan, defaults.pan);
    fix (s.width, defaults.width);
    fix (s.levelDb, defaults.levelDb);
    return s;
}

double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** Glide time constants of a growing and a shrinking delay, by character. */
std::pair<double, double> glideSeconds (int32_t character) noexcept
{
    // The first value is used while the delay grows, the second while it shrinks. An unknown
    // character glides like studio.
    switch ((CharacterMode) character)
    {
        case CharacterMode::tape:
            return {1.89, 1.07};
        case CharacterMode::bucket:
            return {0.35, 0.35};
        case CharacterMode::ghost:
            return {0.6, 0.6};
        case CharacterMode::studio:
        default:
            return {0.25, 0.25};
    }
}

double glideCoefficient (double seconds, double sr) noexcept
{
    constexpr double shortestGlide = 0.01;
    // One-pole step per sample that covers about 63% of the remaining distance in the given time.
    // At 48 kHz, 0.25 s gives 1 - exp(-1/12000), about 0.000083. The 10 ms floor keeps the divisor
    // above zero.
    return 1.0 - std::exp (-1.0 / (sr * std::max (seconds, shortestGlide)));
}
} // namespace

// The order inside matters: latencies and short mode decide the shortest period, the period
// decides the loop delay, and the character switch must come before the channel blocks are
// updated. Before preparation it returns at once and leaves needsInit set for a later call.
void DelayEngine::updateBlock (const EngineSettings& settings, const GlobalSettings& globals) noexcept
{
    if (!prepared)
        return;

    const EngineSettings s = finiteSettings (settings);
    const bool initialise = needsInit;

    // A tempo the host failed to give keeps the last good one.
    if (std::isfinite (globals.tempoBpm))
        lastTempoBpm = globals.tempoBpm;

    pitchActive = std::abs ((double) s.pitchSemitones) > pitchThreshold;
    revisionAtLeast1 = globals.revisionAtLeast1;
    revisionAtLeast2 = globals.revisionAtLeast2;
    monoInput = globals.monoInput;

    const GlobalSettings globalDefaults;
    const double swingPercent = finiteOr (globals.swing, globalDefaults.swing);
    const double nudgeMs = finiteOr (globals.nudgeMs, globalDefaults.nudgeMs);
    // Swing is read in percent; 50 is straight.
    const auto& swingRow = GlobalParam::row (GlobalParam::swing);
    // Without sync the swing is held at straight, 0.5, which puts the swung echo at 2 * 0.5 *
    // period, exactly one period.
    const double straight = params::lowest (swingRow) / 100.0;
    const double swing =
        s.sync ? clampSafe (swingPercent / 100.0, straight, params::highest (swingRow) / 100.0) : straight;

    // Depth: positive pushes the echoes back (quieter, darker, narrower, later).
    const double depth = clampSafe ((double) s.depth, lowest (P::depth), highest (P::depth));
    // At most one of the two is above zero, so each formula below can add both terms. A far of 1
    // gives -9 dB, a near of 1 gives +2.5 dB.
    const double far = std::max (depth, 0.0);
    const double near = std::max (-depth, 0.0);
    depthGain.target = (float) std::pow (10.0, (2.5 * near - 9.0 * far) / 20.0);
    // The cutoff falls from 16 kHz at far 0 to 3.8 kHz at far 1. The 0.45 * sr ceiling keeps it
    // below half the sample rate.
    depthLp.target =
        (float) dspmath::onePoleForFrequency (clampSafe (16000.0 * std::pow (0.2375, far), 200.0, 0.45 * sr), sr);
    darkening.target = (float) std::min (6.0 * far, 1.0);
    brightening.target = (float) (0.35 * near);
    outputDiffusionAmount = (float) (0.55 * far);
    widthFactor = (float) (1.0 + 0.15 * near - 0.45 * far);
    const double extraMs = farDelayMs * far;

    // In samples, and negative when an early nudge outweighs the extra delay from depth.
    const double offset = (nudgeMs + extraMs) * 0.001 * sr;

    // Channel 0 speaks for both channels. The shifter's latency counts only while pitch is active.
    Latencies latencies{loopDiffusers[0].totalLatency + (pitchActive ? shifters[0].latency() : 0.0),
                        outputDiffusers[0].totalLatency};

    double period;
    if (s.sync)
    {
        const auto& divisions = divisionTable();
        const auto index = (size_t) clampSafe (s.division, 0, (int32_t) divisions.size() - 1);
        // 240 / tempo is the length of a whole note in seconds: at 120 BPM that is 2 s, so a
        // division of 0.25 gives 0.5 s. The floor of 1 BPM prevents a division by zero, and the
        // clamped index keeps a bad division inside the table.
        period = 240.0 / std::max (lastTempoBpm, 1.0) * divisions[index].wholeNotes;
    }
    else
    {
        period = s.timeMs * 0.001;
    }

    // Takes a period in seconds and returns the earlier of the swung, offset echo and the plain
    // period. A 40 ms period at straight swing with a -5 ms nudge gives 35 ms.
    const auto firstEchoMs = [&] (double t)
    { return std::min (2.0 * swing * t * 1000.0 + nudgeMs + extraMs, t * 1000.0); };
    const double targetFirstMs = firstEchoMs (period);
    // A gliding tap may still be far from its target, so its present delay is judged too. That
    // delay spans two periods, hence the half. Fade mode and the first update have no glide to
    // wait for.
    const double currentFirstMs =
        (!initialise && s.timeMode != fadeMode) ? firstEchoMs (taps[0].currentDelay * 0.5 / sr) : targetFirstMs;

    // Short delays skip the diffusers' latency; the hysteresis keeps the mode
    // from flapping around the boundary.
    if (pitchActive)
    {
        shortMode = false;
        reserveOnly = false;
    }
    else
    {
        if (!shortMode)
        {
            // Both must be short, otherwise the mode would switch while the glide is still at a
            // long delay.
            if (targetFirstMs < shortOnMs && currentFirstMs < shortOnMs)
                shortMode = true;
        }
        else if (targetFirstMs >= shortOffMs)
        {
            // Leaving short mode brings the latencies back, so the gliding echo must first be long
            // enough to hold them. Arrival within one sample also ends the wait, since the delay
            // will grow no further.
            const double reserveMs = (latencies.loop + readMargin + latencies.output) / sr * 1000.0;
            const bool arrived = std::abs (taps[0].currentDelay - 2.0 * period * sr) <= 1.0;
            if (currentFirstMs >= reserveMs || arrived || initialise || s.timeMode == fadeMode)
                shortMode = false;
        }

        // The target is short but the glide is not there yet. The small reserve lets the period
        // limit drop already, so the glide can get below the turn-on point.
        reserveOnly = !shortMode && targetFirstMs < shortOnMs;
    }

    shortTarget = shortMode ? 1.0f : 0.0f;
    if (shortMode)
        latencies = {0.0, 0.0};

    // Smallest distance in samples between the write head and the first echo's read.
    const double reserve = (shortMode || reserveOnly) ? readMargin : latencies.loop + readMargin + latencies.output;

    double shortest = std::max ({pitchActive ? pitchedShortestPeriod : 0.0, reserve / sr, shortestPeriod});
    // Solves 2 * swing * period * sr + offset >= reserve for the period, so an early nudge cannot
    // push the read past the reserve. At 48 kHz, straight swing, a -20 ms nudge and a reserve of
    // 3, it gives 963 / 48000, about 20.1 ms.
    if (offset < 0.0)
        shortest = std::max (shortest, (reserve - offset) / (2.0 * swing * sr));
    const double limitedPeriod = period >= shortest ? std::min (period, longestPeriod) : shortest;
    const double loopDelay = 2.0 * limitedPeriod * sr;

    updateTaps (loopDelay, swing, offset, latencies, s, initialise);

    if (s.character != currentCharacter)
    {
        for (int j = 0; j < 2; ++j)
        {
            // The units in use move to the second pair with the parameters they last had, as only
            // the first pair is updated from now on. The pair that comes forward is reset so it
            // carries no old state.
            std::swap (units[j], units[j + 2]);
            units[j].reset();
        }
        currentCharacter = s.character;
        characterPosition = 0.0f;
    }

    const double fb = clampSafe ((double) s.feedback, lowest (P::feedback), highest (P::feedback));
    // Zero up to a feedback of 0.95 and one from 1.2. At 1.075 the boost is 0.5, which makes the
    // noise gain 1 + 6 * 0.25 = 2.5.
    const double boost = clampSafe ((fb - 0.95) * 4.0, 0.0, 1.0);
    updateChannelBlocks (s, limitedPeriod, loopDelay, (float) (1.0 + 6.0 * boost * boost), initialise);

    feedback.target = (float) fb;
    on.target = s.on ? 1.0f : 0.0f;
    freeze.target = globals.freeze ? 1.0f : 0.0f;
    pitchMix.target = pitchActive ? 1.0f : 0.0f;

    const double drive = clampSafe ((double) s.drive, lowest (P::drive), highest (P::drive));
    driveGain.target = (float) (1.0 + 5.0 * drive);
    // The mix is zero only without drive and starts at 0.25 just above it. A drive of 0.2 gives a
    // gain of 2 and a mix of 0.4.
    driveMix.target = drive <= 0.0 ? 0.0f : (float) std::min (0.25 + 0.75 * drive, 1.0);
    // The bottom of the level range is silence, not -60 dB.
    level.target = (double) s.levelDb <= lowest (P::level)
                       ? 0.0f
                       : (float) std::pow (10.0, std::min ((double) s.levelDb, highest (P::level)) / 20.0);
    width.target = (float) (clampSafe ((double) s.width, lowest (P::width), highest (P::width)) *
                            clampSafe ((double) widthFactor, 0.25, 1.3));

    // Equal-power pan scaled to unity at the centre: pan 0 gives both sides 1, while pan -1 gives
    // left about 1.41 and right 0.
    const double panAngle = (clampSafe ((double) s.pan, lowest (P::pan), highest (P::pan)) + 1.0) * dspmath::pi / 4.0;
    panL.target = (float) (std::cos (panAngle) * std::sqrt (2.0));
    panR.target = (float) (std::sin (panAngle) * std::sqrt (2.0));

    const double outputDiffusion =
        maximumDiffusion * std::pow (clampSafe ((double) outputDiffusionAmount, 0.0, 1.0), diffusionCurve);
    for (auto& diffuser : outputDiffusers)
    {
        diffuser.setTarget (outputDiffusion);
        if (initialise)
            diffuser.snap();
    }

    // Snapping comes after the targets are set, so the smoothers start on the new values without a
    // ramp from stale ones.
    if (initialise)
    {
        for (Smoothed* v : {&feedback, &on, &freeze, &pitchMix, &driveGain, &driveMix, &level, &width, &panL, &panR,
                            &depthGain, &depthLp, &darkening, &brightening})
            v->snap();
        shortCurrent = shortTarget;
        snapPingPong = true;
        needsInit = false;
    }
}

// Loop delay, offset and latencies are in samples; swing is a fraction. In the glide modes a tap
// only gets a new target delay, while in fade mode a time change adds a read voice to crossfade
// to.
void DelayEngine::updateTaps (double loopDelay, double swing, double offset, Latencies latencies,
                              const EngineSettings& settings, bool initialise) noexcept
{
    const bool fade = settings.timeMode == fadeMode;
    const auto [riseSeconds, fallSeconds] = glideSeconds (settings.character);

    for (TapState& tap : taps)
    {
        if (initialise)
        {
            tap.loopLatencyCurrent = tap.loopLatencyPrevious = latencies.loop;
            tap.outputLatencyCurrent = tap.outputLatencyPrevious = latencies.output;
            tap.latencyPosition = 1.0;
            // -1 marks that nothing is pending, here and for the voice delay. A latency position
            // of 1 means no latency crossfade is running.
            tap.pendingLoopLatency = tap.pendingOutputLatency = -1.0;
            tap.targetDelay = tap.currentDelay = clampSafe (loopDelay, latencies.loop + latencyMargin, tap.maxRead);
            tap.swingTarget = tap.swingCurrent = swing;
            tap.offsetTarget = tap.offsetCurrent = offset;
            for (ReadVoice& voice : tap.voices)
                voice = ReadVoice();
            tap.voices[0] = {tap.currentDelay, tap.swingCurrent, 1.0, 0.0};
            tap.voiceCount = 1;
            tap.pendingVoiceDelay = -1.0;
            tap.reverseAmount = 0.0;
            tap.reversePhase = 0.0;
            // Stored here so that the mode-switch test below sees no change on the first update.
            tap.timeMode = settings.timeMode;
        }

        // Limited with the latency in force now, before any change below.
        const double limited = clampSafe (loopDelay, tap.loopLatencyCurrent + latencyMargin, tap.maxRead);
        tap.swingTarget = swing;
        tap.offsetTarget = offset;

        // A mode switch starts from where the echo is now.
        const bool wasFade = tap.timeMode == fadeMode;
        if (fade && !wasFade)
        {
            // The glide position becomes the only voice and also the target, so a remaining
            // distance to the requested delay counts as a move below and starts a crossfade.
            tap.voices[0] = {tap.currentDelay, tap.swingCurrent, 1.0, 0.0};
            tap.voiceCount = 1;
            tap.pendingVoiceDelay = -1.0;
            tap.targetDelay = tap.currentDelay;
        }
        else if (!fade && wasFade)
        {
            tap.currentDelay = tap.newestVoice().delay;
        }
        tap.timeMode = settings.timeMode;

        const bool latencyChanged = std::abs (latencies.loop - tap.loopLatencyCurrent) > latencyTolerance ||
                                    std::abs (latencies.output - tap.outputLatencyCurrent) > latencyTolerance;
        if (!latencyChanged)
        {
            tap.pendingLoopLatency = tap.pendingOutputLatency = -1.0;
        }
        else if (tap.latencyPosition < 1.0)
        {
            // Going back to the latency just being left needs no new crossfade. Swapping the two
            // ends and mirroring the position, say 0.3 to 0.7, keeps the blend where it is.
            const bool backToPrevious = std::abs (latencies.loop - tap.loopLatencyPrevious) <= latencyTolerance &&
                                        std::abs (latencies.output - tap.outputLatencyPrevious) <= latencyTolerance;
            if (backToPrevious)
            {
                std::swap (tap.loopLatencyCurrent, tap.loopLatencyPrevious);
                std::swap (tap.outputLatencyCurrent, tap.outputLatencyPrevious);
                tap.latencyPosition = 1.0 - tap.latencyPosition;
                tap.pendingLoopLatency = tap.pendingOutputLatency = -1.0;
            }
            else
            {
                // A third latency in the middle of a crossfade would make the blend jump, so it is
                // parked. A later request replaces it.
                tap.pendingLoopLatency = latencies.loop;
                tap.pendingOutputLatency = latencies.output;
            }
        }
        else
        {
            tap.loopLatencyPrevious = tap.loopLatencyCurrent;
            tap.outputLatencyPrevious = tap.outputLatencyCurrent;
            tap.loopLatencyCurrent = latencies.loop;
            tap.outputLatencyCurrent = latencies.output;
            tap.latencyPosition = 0.0;
        }

        tap.reverseTarget = settings.reverse ? 1.0 : 0.0;
        tap.glideRise = glideCoefficient (riseSeconds, sr);
        tap.glideFall = glideCoefficient (fallSeconds, sr);

        if (!fade)
        {
            tap.targetDelay = limited;
            tap.pendingVoiceDelay = -1.0;
            continue;
        }

        // A swing change moves the echo too, so it crossfades like a time change.
        const ReadVoice& newest = tap.newestVoice();
        // Time is compared with the last requested delay, so a request already waiting is not made
        // again. Swing is scaled to samples: a change of 0.01 on a 48000-sample loop moves the
        // echo by 480.
        const bool moved = std::abs (limited - tap.targetDelay) > voiceTolerance ||
                           std::abs (swing - newest.swing) * limited > voiceTolerance;
        if (!moved)
            continue;

        tap.targetDelay = limited;
        // A new voice starts only once the newest is at least half faded in. Until then just the
        // latest request is kept, so a fast sweep of the time control does not start a voice for
        // each step.
        if (newest.fade >= 0.5)
        {
            pushVoice (tap, limited, swing);
            tap.pendingVoiceDelay = -1.0;
        }
        else
        {
            tap.pendingVoiceDelay = limited;
            tap.pendingVoiceSwing = swing;
        }
    }
}

// Reads currentCharacter, so it must run after a character switch has been made. The period is in
// seconds and the loop delay in samples.
void DelayEngine::updateChannelBlocks (const EngineSettings& s, double period, double loopDelay, float noiseGain,
                                       bool initialise) noexcept
{
    constexpr double shortestLoop = 64.0;

    // The exponent below one lifts low settings: a diffuse of 0.5 gives 0.68 * 0.62, about 0.42.
    // Ghost never goes below its own floor, even at zero.
    double diffusion =
        maximumDiffusion *
        std::pow (clampSafe ((double) s.diffuse, lowest (P::diffuse), highest (P::diffuse)), diffusionCurve);
    if (currentCharacter == modeIndex (CharacterMode::ghost))
        diffusion = std::max (diffusion, ghostDiffusion);

    // Twelve semitones up give 2, twelve down give 0.5.
    const double ratio = std::pow (2.0, (double) s.pitchSemitones / 12.0);

    for (int j = 0; j < 2; ++j)
    {
        CharacterUnit& unit = units[j];
        // What the character unit returns from its new parameters becomes the wow's targets. The
        // limits keep very short echoes from handing it a period under 20 ms or a loop under 64
        // samples.
        wow[j].setTargets (unit.setParameters (
            currentCharacter, clampSafe (s.age, (float) lowest (P::age), (float) highest (P::age)),
            clampSafe (period, 0.02, 10.0), std::max (loopDelay, shortestLoop), s.noise, noiseGain));

        tone[j].setType (s.filterType);
        tone[j].setTargets (s.filterFreqHz, s.resonance);
        loopDiffusers[j].setTarget (diffusion);
        shifters[j].setQuartz (s.pitchMode == modeIndex (PitchMode::quartz));
        shifters[j].setRatioTarget (ratio);

        if (initialise)
        {
            unit.snapLowPass();
            tone[j].snapCoefficients();
            loopDiffusers[j].snap();
            shifters[j].snapRatio();
        }
    }
}
