/*
 * Groups wheel and key steps into one change gesture for the host. A step works out the new value,
 * runs the begin hook and opens a gesture if none is open, restarts the idle time and then sends
 * the value; the idle timer, a flush or a change of target closes the gesture. Calls into the hook
 * and the host run with depth raised, so an end asked for meanwhile is only marked and is carried
 * out once the call returns. Such a call may change the state, so a step checks it again before
 * going on.
 */
#include "toolkit/ui/GestureCoalescer.h"

#include <cmath>
#include <cstdlib>

namespace tovik2::ui
{
namespace
{
/** Counts one call into other code for as long as it runs. */
struct Nested
{
    explicit Nested (int& d)
        : depth (d)
    {
        ++depth;
    }

    ~Nested() { --depth; }

    int& depth;
};
} // namespace

juce::uint32 GestureCoalescer::State::now() const
{
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounter();
}

void GestureCoalescer::State::endGesture()
{
    // The end notification may destroy the owner, and with it the last other
    // reference to this state.
    const auto self = shared_from_this();

    stopTimer();
    // Counted even when no gesture is open, so that step() notices an end asked for by its own
    // hook, before begun is set.
    ++generation;
    endPending = true;

    if (depth > 0)
        return;

    endPending = false;

    if (!begun)
        return;

    // Cleared before the host is told, so the gesture cannot be ended twice. The end goes to the
    // parameter that was begun, as target may already be another.
    begun = false;
    auto* parameter = gestureParameter;
    gestureParameter = nullptr;

    // While the host is being told, a nested step is dropped and a nested end only sets
    // endPending, which is cleared below.
    depth = 1;

    if (parameter != nullptr)
        parameter->endChangeGesture();

    depth = 0;
    endPending = false;
}

void GestureCoalescer::State::finishPendingEnd()
{
    if (!endPending || depth != 0)
        return;

    endPending = false;

    if (begun)
        endGesture();
}

void GestureCoalescer::State::timerCallback()
{
    const auto self = shared_from_this();

    // The unsigned difference stays right when the counter wraps. With a check every 60 ms and a
    // limit of 400, a lone step at 0 ends at about 420.
    if (now() - lastStepTime >= (juce::uint32) idleMs)
        endGesture();
}

void GestureCoalescer::State::touch()
{
    if (!enabled || !begun || endPending)
        return;

    lastStepTime = now();

    if (!isTimerRunning())
        startTimer (idleCheckIntervalMs);
}

void GestureCoalescer::State::step (int steps, const FeelSpec& spec, bool fine)
{
    const auto self = shared_from_this();

    if (target == nullptr || steps == 0 || !enabled || depth > 0)
        return;

    auto* const stepped = target;
    const int direction = steps > 0 ? 1 : -1;
    const auto& range = stepped->getNormalisableRange();
    const auto legal = [&range] (double value) { return (double) range.snapToLegalValue ((float) value); };
    const auto positionOf = [&range, &legal] (double value)
    { return (double) range.convertTo0to1 ((float) legal (value)); };

    double v = legal (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, stepped->getValue())));

    // Widened first, because the magnitude of the lowest int does not fit an int.
    for (long long remaining = std::llabs ((long long) steps); remaining > 0; --remaining)
    {
        const double before = v;

        if (spec.mode == FeelSpec::fixed || spec.mode == FeelSpec::ratio)
        {
            v = snapToGrid (v, direction, spec, fine, range.start, range.end);
        }
        else
        {
            const double s = fine ? spec.fineStep : spec.step;

            // Written as a negation so that NaN stops the loop too.
            if (!(s > 0.0))
                break;

            v = legal (range.convertFrom0to1 ((float) nextLinearPosition (positionOf (v), direction, s)));
        }

        // A step that does not move the value has reached an end of the
        // range; the steps left would only repeat it.
        if (v == before)
            break;
    }

    if (target == nullptr || !std::isfinite ((float) v))
        return;

    const auto norm = (float) positionOf (v);

    if (!enabled || target != stepped || depth > 0 || endPending)
        return;

    if (!begun)
    {
        const auto generationBefore = generation;

        if (onBegin != nullptr)
        {
            // A copy, because the hook may replace or clear onBegin while it runs.
            const auto hook = onBegin;

            {
                const Nested nested (depth);
                hook();
            }

            finishPendingEnd();

            if (!enabled || target != stepped || endPending || generation != generationBefore)
                return;
        }

        gestureParameter = stepped;
        // Set before the call, so that finishPendingEnd() closes the gesture if the host asks for
        // an end inside it.
        begun = true;

        {
            const Nested nested (depth);
            stepped->beginChangeGesture();
        }

        finishPendingEnd();

        if (!enabled || !begun || target != stepped || gestureParameter != stepped)
            return;
    }

    if (enabled && begun && !endPending)
    {
        lastStepTime = now();

        if (!isTimerRunning())
            startTimer (idleCheckIntervalMs);
    }

    if (gestureParameter == stepped && target == stepped)
    {
        {
            const Nested nested (depth);
            stepped->setValueNotifyingHost (norm);
        }

        finishPendingEnd();
    }
}

//==============================================================================
GestureCoalescer::GestureCoalescer()
    : state (std::make_shared<State>())
{
}

GestureCoalescer::~GestureCoalescer()
{
    detach();
}

void GestureCoalescer::detach()
{
    state->enabled = false;
    state->onBegin = nullptr;
    state->endGesture();
}

void GestureCoalescer::setParameter (juce::RangedAudioParameter* parameter)
{
    if (parameter == state->target)
        return;

    // Stored before the end, so that listeners told of the end already find the new target.
    state->target = parameter;
    state->endGesture();
}

void GestureCoalescer::setOnBegin (std::function<void()> hook)
{
    state->onBegin = std::move (hook);
}

void GestureCoalescer::step (int steps, const FeelSpec& spec, bool fine)
{
    state->step (steps, spec, fine);
}

void GestureCoalescer::touch()
{
    state->touch();
}

void GestureCoalescer::flush()
{
    state->endGesture();
}
} // namespace tovik2::ui
