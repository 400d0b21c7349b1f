#include "editor/stage/EchoStageDisplay.h"

#include "processor/dsp/NoteDivisions.h"
#include "processor/PluginProcessor.h"

#include <cmath>

// Pointer input. Any call into other code (the editor's hooks, a parameter change the host hears)
// may delete the stage, so each handler checks a weak reference to it after such a call and
// stops at once when it is gone.

namespace
{
using Safe = juce::Component::SafePointer<EchoStageDisplay>;

/** A press has to move this far (px, either axis) before it edits. */
constexpr float dragThreshold = 3.0f;
/** Shift scales pointer travel by this. */
constexpr float fineTravel = 0.25f;
/** Horizontal travel per division step of a synced drag. */
constexpr float pixelsPerDivision = 36.0f;
/** A free drag across the whole width multiplies the time by 2^3; narrow stages count as this wide. */
constexpr float octavesPerWidth = 3.0f, narrowestWidth = 120.0f;
constexpr float feedbackPerPixel = 0.22f;
constexpr float readoutHoldAfterWheelMs = 850.0f;

tovik2::ui::FeelSpec linearFeel (double step, double fineStep)
{
    tovik2::ui::FeelSpec feel;
    feel.mode = tovik2::ui::FeelSpec::fixed;
    feel.step = step;
    feel.fineStep = fineStep;
    feel.origin = 0.0;
    return feel;
}

/** Percent parameters: 5 % a notch, 1 % fine. */
const tovik2::ui::FeelSpec percentFeel = linearFeel (5.0, 1.0);
/** Synced time: one division a notch. */
const tovik2::ui::FeelSpec divisionFeel = linearFeel (1.0, 1.0);

/** Free time: a semitone's ratio a notch, a tenth of one fine. */
tovik2::ui::FeelSpec freeTimeFeel()
{
    tovik2::ui::FeelSpec feel;
    feel.mode = tovik2::ui::FeelSpec::ratio;
    feel.step = std::pow (2.0, 1.0 / 12.0);
    feel.fineStep = std::pow (2.0, 1.0 / 120.0);
    feel.origin = 1.0;
    return feel;
}

const juce::MouseCursor& cursorFor (int target)
{
    static const juce::MouseCursor normal, head (juce::MouseCursor::UpDownLeftRightResizeCursor),
        sideways (juce::MouseCursor::LeftRightResizeCursor);

    switch (target)
    {
        case EchoStageDisplay::Hit::head:
            return head;
        case EchoStageDisplay::Hit::line:
        case EchoStageDisplay::Hit::tail:
            return sideways;
        default:
            return normal;
    }
}
} // namespace

bool EchoStageDisplay::prepareLaneEdit (int laneIndex, bool flushWheel)
{
    Safe self (this);

    if (onBeforeLaneEdit)
    {
        onBeforeLaneEdit (laneIndex);

        if (self == nullptr)
            return false;
    }

    if (flushWheel)
        wheelGesture.flush();

    return self != nullptr;
}

void EchoStageDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = targetAt (e.position);

    if (hit != hover)
    {
        hover = hit;
        setMouseCursor (cursorFor (hit.target));
        repaint();
    }
}

void EchoStageDisplay::mouseExit (const juce::MouseEvent&)
{
    hover = {};
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void EchoStageDisplay::mouseDown (const juce::MouseEvent& e)
{
    const auto left = e.mods.isLeftButtonDown(), right = e.mods.isRightButtonDown();

    if (!isEnabled() || !(left || right))
        return;

    Safe self (this);
    closeEntry();

    if (self == nullptr)
        return;

    const auto hit = targetAt (e.position);
    press = hit;

    if (hit.lane < 0)
        return;

    if (!prepareLaneEdit (hit.lane, true))
        return;

    selectLane (hit.lane);

    if (onLaneSelected)
    {
        onLaneSelected (hit.lane);

        if (self == nullptr)
            return;
    }

    if (right && !left)
    {
        press = {};
        showLaneMenu (hit.lane);
        return;
    }

    // The hooks may have closed the stage's entry; the press is this one.
    press = hit;

    if (e.mods.isAltDown())
        press.target = Hit::tail;

    dragOrigin = e.position;
    dragTravelX = dragTravelY = 0.0f;
    dragLastX = dragLastY = 0.0f;
    dragActive = false;
    dragStartTime = rawValue (hit.lane, rawTime);
    dragStartFeedback = rawValue (hit.lane, rawFeedback);
    dragStartDepth = rawValue (hit.lane, rawDepth);
    dragStartDivision = juce::roundToInt (rawValue (hit.lane, rawDivision));
}

bool EchoStageDisplay::beginDrag()
{
    Safe self (this);
    const auto laneIndex = press.lane;

    dragActive = true;
    dragTime = press.target == Hit::head || press.target == Hit::line;
    dragDepth = press.target == Hit::head;
    dragFeedback = press.target == Hit::tail;

    // A drag is an undo step of its own, not part of whatever was edited before it.
    beginTransaction ("Stage drag");

    const auto& parameters = lanes[(size_t) laneIndex].parameters;
    const std::pair<int, int> order[] = {{timeParameter, timeGesture},
                                         {divisionParameter, divisionGesture},
                                         {depthParameter, depthGesture},
                                         {feedbackParameter, feedbackGesture}};

    for (const auto& [index, bit] : order)
    {
        const auto wanted = (bit == timeGesture || bit == divisionGesture) ? dragTime
                            : bit == depthGesture                          ? dragDepth
                                                                           : dragFeedback;
        auto* parameter = parameters[(size_t) index];

        if (!wanted || parameter == nullptr)
            continue;

        // The bit goes first, so that a closeEntry from inside the host's notification ends it.
        dragGestures |= bit;
        parameter->beginChangeGesture();

        if (self == nullptr || !dragActive)
            return false;
    }

    return true;
}

void EchoStageDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (press.lane < 0 || press.target == Hit::none)
        return;

    const auto dx = e.position.x - dragOrigin.x;
    const auto dy = e.position.y - dragOrigin.y;

    if (!dragActive)
    {
        if (std::abs (dx) <= dragThreshold && std::abs (dy) <= dragThreshold)
            return;

        if (!beginDrag())
            return;
    }

    // Travel accumulates, so holding or releasing Shift changes the rate from here on without a jump.
    const auto gain = e.mods.isShiftDown() ? fineTravel : 1.0f;
    dragTravelX += (dx - dragLastX) * gain;
    dragTravelY += (dy - dragLastY) * gain;
    dragLastX = dx;
    dragLastY = dy;

    applyDrag();
}

void EchoStageDisplay::applyDrag()
{
    Safe self (this);
    const auto laneIndex = press.lane;
    const auto& lane = lanes[(size_t) laneIndex];
    const auto parameters = lane.parameters;

    const auto setValue = [&] (juce::RangedAudioParameter* parameter, float value)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        return self != nullptr && dragActive;
    };

    if (dragTime)
    {
        if (lane.synced)
        {
            if (auto* division = parameters[divisionParameter])
            {
                const auto steps = (int) (dragTravelX / pixelsPerDivision);
                const auto index = juce::jlimit (0, numNoteDivisions - 1, dragStartDivision + steps);
                const auto v = (float) index / (float) (numNoteDivisions - 1);

                if (std::abs (division->getValue() - v) > 0.001f)
                {
                    division->setValueNotifyingHost (v);

                    if (self == nullptr || !dragActive)
                        return;
                }
            }
        }
        else if (auto* time = parameters[timeParameter])
        {
            const auto width = juce::jmax ((float) getWidth(), narrowestWidth);
            const auto t = std::pow (2.0f, octavesPerWidth * dragTravelX / width) * dragStartTime;

            if (!setValue (time, juce::jlimit (1.0f, 4000.0f, t)))
                return;
        }
    }

    if (dragDepth)
    {
        if (auto* depth = parameters[depthParameter])
        {
            // The node follows the pointer on screen: travel is added in pixels on the bent axis.
            const auto d = yToDepth (depthToY (dragStartDepth * 0.01f) + dragTravelY);

            if (!setValue (depth, juce::jlimit (-100.0f, 100.0f, 100.0f * d)))
                return;
        }
    }

    if (dragFeedback)
    {
        if (auto* feedback = parameters[feedbackParameter])
        {
            // Right and up raise it.
            const auto f = (dragTravelX - dragTravelY) * feedbackPerPixel + dragStartFeedback;

            if (!setValue (feedback, juce::jlimit (0.0f, 120.0f, f)))
                return;
        }
    }

    readoutDirty = true;
}

void EchoStageDisplay::mouseUp (const juce::MouseEvent&)
{
    Safe self (this);
    closeEntry();

    if (self != nullptr)
        hover = targetAt (getMouseXYRelative().toFloat());
}

void EchoStageDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto hit = targetAt (e.position);

    if (hit.lane < 0)
        return;

    Safe self (this);
    closeEntry();

    if (self == nullptr)
        return;

    if (!prepareLaneEdit (hit.lane, true))
        return;

    const auto onHead = hit.target == Hit::head;

    if (auto* parameter = lanes[(size_t) hit.lane].parameters[onHead ? depthParameter : feedbackParameter])
    {
        beginTransaction (onHead ? "Reset depth" : "Reset feedback");
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        parameter->endChangeGesture();

        if (self == nullptr)
            return;
    }

    press = {};
    dragActive = false;
}

void EchoStageDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Over empty space the wheel is ignored and not passed on, so the editor behind does not scroll.
    const auto hit = targetAt (e.position);

    if (hit.lane < 0)
        return;

    Safe self (this);

    if (dragActive)
    {
        closeEntry();

        if (self == nullptr)
            return;
    }

    if (!prepareLaneEdit (hit.lane, false))
        return;

    const auto cmd = e.mods.isCommandDown(), alt = e.mods.isAltDown();
    const auto& parameters = lanes[(size_t) hit.lane].parameters;
    const auto syncedTime = rawValue (hit.lane, rawSync) > 0.5f;

    juce::RangedAudioParameter* target = nullptr;
    static const auto timeFeel = freeTimeFeel();
    const tovik2::ui::FeelSpec* feel = &percentFeel;

    if (cmd)
    {
        target = parameters[syncedTime ? divisionParameter : timeParameter];
        feel = syncedTime ? &divisionFeel : &timeFeel;
    }
    else
    {
        target = parameters[alt ? depthParameter : feedbackParameter];
    }

    if (target == nullptr)
        return;

    wheelGesture.setParameter (target);

    if (self == nullptr)
        return;

    const auto steps = tovik2::ui::wheelSteps (wheelState, wheel, e.eventTime.toMilliseconds());

    if (steps == 0)
    {
        wheelGesture.touch();
        return;
    }

    wheelGesture.step (steps, *feel, e.mods.isShiftDown());

    if (self == nullptr)
        return;

    wheelLane = hit.lane;
    wheelKind = cmd ? 2 : (alt ? 1 : 3);
    wheelAlt = alt && !cmd;
    readoutDirty = true;
    readoutHoldMs = juce::jmax (readoutHoldAfterWheelMs, readoutHoldMs);
}
