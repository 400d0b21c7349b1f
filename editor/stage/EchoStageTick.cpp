/*
 * Moves what the stage shows one frame forward and decides whether the frame is worth painting.
 * tick reads the tempo, lets tickLane ease both lanes, runs the input meter, and then settles the
 * axis span, duck, freeze, readout and accent fade. Steps that still see movement set
 * settledFrames to 0, and the stage repaints only while that count stays within settleLimit. With
 * catchingUp set, values that go through pace land on their targets in one tick; the flag is
 * cleared near the end of tick. notePainted records the shown values at each repaint, and
 * driftedFromPainted compares later frames with that record.
 */
#include "editor/stage/EchoStageDisplay.h"

#include "processor/dsp/NoteDivisions.h"
#include "processor/PluginProcessor.h"

#include <cmath>

// The per-frame step. Shown values ease towards their targets by fixed factors per tick, so the
// animation speed follows the editor's frame rate; nothing here takes a lock: parameters and
// meters are single floats that the audio side writes without one.

namespace
{
/** x moves the fraction r of the way towards t. */
void ease (float& x, float t, float r) noexcept
{
    // With r = 0.3 a value going from 0 to 1 reads 0.3, 0.51, 0.657 on successive ticks; the gap
    // shrinks but hardly ever closes, so callers test it against a small tolerance, not for
    // equality.
    x += (t - x) * r;
}

constexpr float silenceDb = -120.0f;
constexpr float meterFloorDb = -49.0f, meterCeilingDb = 0.5f;
constexpr float fallDbPerSecond = 24.0f;
constexpr float holdMs = 1500.0f;
/** Reduced effects move the meter only by steps larger than this. */
constexpr float reducedMeterStepDb = 6.0f;
constexpr float reducedLevel = 0.3f;
constexpr float minSpanMs = 400.0f, maxSpanMs = 16000.0f;
/** A synced head never runs off past this while its division is dragged. */
constexpr float maxDraggedTimeMs = 8000.0f;
constexpr float accentFadeMs = 280.0f;
} // namespace

float EchoStageDisplay::pace (float rate) const noexcept
{
    return catchingUp ? 1.0f : rate;
}

bool EchoStageDisplay::isDraggingHead (int laneIndex) const noexcept
{
    return dragActive && press.lane == laneIndex && press.target == Hit::head;
}

// Time changes when either the head or the line is dragged, whereas depth follows the hand for the
// head alone.
bool EchoStageDisplay::isDraggingTime (int laneIndex) const noexcept
{
    return dragActive && press.lane == laneIndex && (press.target == Hit::head || press.target == Hit::line);
}

float EchoStageDisplay::draggedTimeTarget (int laneIndex) const noexcept
{
    // A free time is returned unclamped; only the synced path below is capped.
    if (!lanes[(size_t) laneIndex].synced)
        return rawValue (laneIndex, rawTime);

    const auto index = juce::jlimit (0, numNoteDivisions - 1, juce::roundToInt (rawValue (laneIndex, rawDivision)));
    // At 120 BPM a whole note lasts 240 / 120 x 1000 = 2000 ms, so an entry with wholeNotes 0.25
    // gives 500 ms. The floor of 1 BPM keeps a tempo of zero from dividing by zero.
    const auto wholeNoteMs = 240.0 / juce::jmax (tempoBpm, 1.0) * 1000.0;
    return (float) juce::jmin (wholeNoteMs * divisionTable()[(size_t) index].wholeNotes, (double) maxDraggedTimeMs);
}

void EchoStageDisplay::tickLane (int i, float& spanCandidate)
{
    auto& lane = lanes[(size_t) i];
    const auto& meters = processor.router.meters;

    const auto character = juce::roundToInt (rawValue (i, rawCharacter));

    // Lamps are baked again on a new character, a missing image or a new size. Sizes below 192
    // count as 192, so going from 180 to 150 asks for no new bake.
    if (character != lane.bakedCharacter || !lane.lampImages[1].isValid() ||
        lane.bakedSize != juce::jmax (lampSize, 192))
    {
        lane.character = character;
        bakeLamps (i, character);
        settledFrames = 0;
    }

    const auto feedback = rawValue (i, rawFeedback) * 0.01f;
    const auto depth = rawValue (i, rawDepth) * 0.01f;
    const auto on = rawValue (i, rawOn) > 0.5f ? 1.0f : 0.0f;
    lane.reversed = rawValue (i, rawReverse) > 0.5f;
    lane.synced = rawValue (i, rawSync) > 0.5f;

    // The head follows the parameter while its time is dragged (the engine's measured delay lags
    // behind a time change); otherwise it shows what the engine really plays.
    float timeTarget, timeRate;

    if (isDraggingTime (i))
    {
        timeTarget = draggedTimeTarget (i);
        timeRate = 0.6f;
    }
    else
    {
        timeTarget = (i == 0 ? meters.delayMsA : meters.delayMsB).load (std::memory_order_relaxed);
        timeRate = 0.35f;
    }

    ease (lane.shownTimeMs, timeTarget, pace (timeRate));
    ease (lane.shownFeedback, feedback, pace (0.25f));

    // Easing would let the lamp trail behind the pointer, so a dragged head takes its depth at
    // once.
    if (isDraggingHead (i))
        lane.shownDepth = depth;
    else
        ease (lane.shownDepth, depth, pace (0.2f));

    ease (lane.shownOn, on, pace (0.2f));

    // The time gap is judged in pixels, because the same milliseconds cover less of a long axis:
    // at 0.1 pixels per ms a gap of 2 ms is 0.2 pixels and does not keep the stage awake.
    if (std::abs (pixelsPerMs() * (timeTarget - lane.shownTimeMs)) > 0.3f ||
        std::abs (feedback - lane.shownFeedback) > 0.0015f || std::abs (depth - lane.shownDepth) > 0.0015f ||
        std::abs (on - lane.shownOn) > 0.004f)
        settledFrames = 0;

    const auto headHot = isDraggingHead (i) || (hover.lane == i && hover.target == Hit::head);
    const auto hoverTarget = headHot ? 1.0f : 0.0f;
    const auto grabTarget = isDraggingHead (i) ? 1.0f : 0.0f;
    ease (lane.hoverGlow, hoverTarget, pace (headHot ? 0.45f : 0.28f));
    ease (lane.grabGlow, grabTarget, pace (isDraggingHead (i) ? 0.5f : 0.3f));

    if (std::abs (lane.hoverGlow - hoverTarget) > 0.006f || std::abs (lane.grabGlow - grabTarget) > 0.006f)
        settledFrames = 0;

    const auto peak = (i == 0 ? meters.peakA : meters.peakB).load (std::memory_order_relaxed);

    if (reduceVisualEffects)
    {
        // The lamp holds one fixed level here, so the signal cannot keep the stage repainting.
        // lastPeak is still updated, otherwise leaving this mode could take an old difference for
        // a new hit.
        lane.shownLevel = reducedLevel;
        lane.hitFlash = 0.0f;
        lane.lastPeak = peak;
    }
    else
    {
        // Fast up, slow down: a peak of 1 lifts the level from 0 to 0.55 in one tick, while
        // silence takes it from 1 only to 0.94.
        ease (lane.shownLevel, peak, pace (peak > lane.shownLevel ? 0.55f : 0.06f));

        if (peak > lane.lastPeak + 0.04f)
            lane.hitFlash = 1.0f;

        // The decay also applies on the tick of the hit, so a flash first shows as 0.9 and needs
        // 44 ticks to drop under the 0.01 tested below.
        lane.hitFlash = catchingUp ? 0.0f : lane.hitFlash * 0.9f;
        lane.lastPeak = peak;

        if (std::abs (peak - lane.shownLevel) > 0.003f || std::abs (lane.hitFlash) > 0.01f)
            settledFrames = 0;
    }

    // Without a plot area there is no geometry to map to, and the head keeps its last position.
    if (plotArea.getWidth() > 0.0f && plotArea.getHeight() > 0.0f)
    {
        const auto g = geometry();
        lane.headX = g.timeToX (lane.shownTimeMs);
        lane.headY = g.depthToY (lane.shownDepth);
        lane.headRadius = g.headRadiusAt (lane.shownDepth);
        lane.laidOut = lane.shownOn > 0.01f;
    }

    // A long feedback tail is worth more of the axis.
    spanCandidate = lane.shownTimeMs * (lane.shownFeedback > 0.65f ? 4.5f : 3.2f);
}

// Level and hold mark both rise at once and fall at fallDbPerSecond, about 0.38 dB in a 16 ms
// tick; the mark first waits for holdMs. Neither falls below the current level.
void EchoStageDisplay::tickInputMeter (float dtMs)
{
    const auto peak = processor.router.meters.inputPeak.load (std::memory_order_relaxed);
    // The threshold is exactly -120 dB, so the curve meets silenceDb without a jump and log10
    // never sees zero.
    const auto level = peak > 0.000001f ? 20.0f * std::log10 (peak) : silenceDb;
    const auto fall = juce::jmax (dtMs, 0.0f) * fallDbPerSecond / 1000.0f;

    inputLevelDb = level >= inputLevelDb ? level : juce::jmax (inputLevelDb - fall, level);

    if (catchingUp)
    {
        inputLevelDb = level;
        inputHoldDb = level;
        holdRemainingMs = holdMs;
    }
    else if (level >= inputHoldDb)
    {
        inputHoldDb = level;
        holdRemainingMs = holdMs;
    }
    else if (holdRemainingMs > 0.0f)
    {
        holdRemainingMs -= dtMs;
    }
    else
    {
        inputHoldDb = juce::jmax (inputHoldDb - fall, level);
    }
}

void EchoStageDisplay::tick (float dtMs)
{
    const auto& meters = processor.router.meters;

    if (artDirty && getWidth() > 0 && getHeight() > 0)
        prepareArt();

    // The tempo has to be read before the lanes, since draggedTimeTarget turns divisions into
    // milliseconds with it.
    tempoBpm = (double) meters.tempoBpm.load (std::memory_order_relaxed);

    float spanCandidates[2]{};

    for (int i = 0; i < 2; ++i)
        tickLane (i, spanCandidates[i]);

    tickInputMeter (dtMs);

    const auto duck = meters.duckGain.load (std::memory_order_relaxed);
    const auto freeze = meters.freeze.load (std::memory_order_relaxed);
    ease (shownDuck, duck, pace (0.3f));
    ease (shownFreeze, freeze, pace (0.15f));

    // The lane that needs more room sets the axis: a 500 ms head asks for 1600 ms, or 2250 ms once
    // its feedback passes 0.65. A 100 ms head asks for 320 and gets the minimum of 400.
    const auto spanTarget = juce::jlimit (minSpanMs, maxSpanMs, juce::jmax (spanCandidates[0], spanCandidates[1]));
    ease (spanMs, spanTarget, pace (0.1f));

    // Only these copies are clamped. The levels behind them may sink on towards silence, which
    // below the meter's floor causes no repaint.
    const auto m = juce::jlimit (meterFloorDb, meterCeilingDb, inputLevelDb);
    const auto h = juce::jlimit (meterFloorDb, meterCeilingDb, inputHoldDb);

    if (reduceVisualEffects)
    {
        // The comparison is with the shown values, so small changes add up until one exceeds the
        // step; then both move together.
        if (std::abs (m - shownLevelDb) > reducedMeterStepDb || std::abs (h - shownHoldDb) > reducedMeterStepDb)
        {
            shownLevelDb = m;
            shownHoldDb = h;
            settledFrames = 0;
        }
    }
    else
    {
        // This compares neighbouring ticks, so a fall of 0.17 dB per 7 ms tick passes unnoticed
        // here and is left to driftedFromPainted.
        if (std::abs (m - shownLevelDb) > 0.25f || std::abs (h - shownHoldDb) > 0.25f)
            settledFrames = 0;

        shownLevelDb = m;
        shownHoldDb = h;
    }

    if (std::abs (duck - shownDuck) > (reduceVisualEffects ? 0.05f : 0.002f) ||
        std::abs (freeze - shownFreeze) > 0.002f || std::abs (pixelsPerMs() * (spanTarget - spanMs)) > 0.5f ||
        std::abs (tempoBpm - lastTempoBpm) > 0.01)
        settledFrames = 0;

    lastTempoBpm = tempoBpm;

    // rebuildReadout reads wheelLane and wheelKind, so they are cleared after it; a wheel edit is
    // the subject of one rebuild only. Running after tickLane also gives it this frame's head
    // positions and sync states.
    if (readoutDirty)
    {
        readoutDirty = false;
        rebuildReadout();
        wheelLane = -1;
        wheelKind = 0;
    }

    // The hold time does not run down during a drag, so the readout still has all of it when the
    // drag ends.
    if (dragActive)
    {
        ease (readoutAlpha, 1.0f, 0.3f);
    }
    else
    {
        const auto wasHeld = readoutHoldMs > 0.0f;
        readoutHoldMs = juce::jmax (readoutHoldMs - dtMs, 0.0f);
        ease (readoutAlpha, wasHeld ? 1.0f : 0.0f, wasHeld ? 0.3f : 0.16f);
    }

    if (accentBlend < 1.0f)
        accentBlend = juce::jmin (1.0f, accentBlend + juce::jmax (dtMs, 0.0f) / accentFadeMs);

    if (accentBlend >= 1.0f && previousLight.isValid())
    {
        previousLight = {};
        previousLightLease.release();
    }

    // These keep the stage painting whatever the tests above found. catchingUp needs its own place
    // here because a value that has just jumped shows no gap to its target.
    if (dragActive || hover.lane >= 0 || readoutHoldMs > 0.0f || readoutAlpha > 0.004f || accentBlend < 1.0f ||
        catchingUp || driftedFromPainted())
        settledFrames = 0;
    catchingUp = false;

    // The cap stops the count from growing without end at rest. After a reset the stage paints
    // settleLimit ticks in all, then stops.
    settledFrames = juce::jmin (settledFrames, settleLimit) + 1;

    // At rest the stage paints nothing at all.
    if (settledFrames <= settleLimit)
    {
        ++tickRepaints;
        notePainted();
        repaint();
    }
}

bool EchoStageDisplay::driftedFromPainted() const noexcept
{
    // The settle tests compare each value with where it is heading. A value that creeps (a slow
    // automation, a tempo ramp, a slowly fading input) can stay within them on every frame while
    // the picture falls ever further behind; this compares with the picture itself. A switch that
    // moves nothing else (reverse, sync) counts as a change too.
    const auto px = pixelsPerMs();
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const auto& lane = lanes[i];
        const auto& was = painted.lanes[i];
        if (std::abs (px * (lane.shownTimeMs - was.timeMs)) > 0.3f ||
            std::abs (lane.shownFeedback - was.feedback) > 0.0015f ||
            std::abs (lane.shownDepth - was.depth) > 0.0015f || std::abs (lane.shownOn - was.on) > 0.004f ||
            std::abs (lane.shownLevel - was.level) > 0.003f || lane.reversed != was.reversed ||
            lane.synced != was.synced)
            return true;
    }
    // lightLevel is compared nowhere else in the tick, so a change in it alone wakes the stage
    // through this test.
    return std::abs (px * (spanMs - painted.spanMs)) > 0.5f || std::abs (shownLevelDb - painted.levelDb) > 0.25f ||
           std::abs (shownHoldDb - painted.holdDb) > 0.25f ||
           std::abs (shownDuck - painted.duck) > (reduceVisualEffects ? 0.05f : 0.002f) ||
           std::abs (shownFreeze - painted.freeze) > 0.002f || std::abs (tempoBpm - painted.tempoBpm) > 0.01 ||
           std::abs (lightLevel - painted.lightLevel) > 0.002f;
}

// Whatever driftedFromPainted compares must be recorded here; a value left out would differ for
// good and keep the stage repainting. The lane values are given by position, so their order has to
// match the fields of the record.
void EchoStageDisplay::notePainted() noexcept
{
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const auto& lane = lanes[i];
        painted.lanes[i] = {lane.shownTimeMs, lane.shownFeedback, lane.shownDepth, lane.shownOn,
                            lane.shownLevel,  lane.reversed,      lane.synced};
    }
    painted.spanMs = spanMs;
    painted.levelDb = shownLevelDb;
    painted.holdDb = shownHoldDb;
    painted.duck = shownDuck;
    painted.freeze = shownFreeze;
    painted.tempoBpm = tempoBpm;
    painted.lightLevel = lightLevel;
}
