#include "toolkit/ui/FeelSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace tovik2::ui
{
namespace
{
/** A position this close to a whole step counts as lying on it, so rounding
    noise in a stored value does not swallow a step. */
constexpr double onStepTolerance = 0.001;

/** Mode 2 takes the logarithm of the value, so values at or below 0 are
    treated as this small positive value. */
constexpr double smallestRatioValue = 0.000001;

/** One step of a smooth (high-resolution) wheel, and one notch of a notched
    wheel, in the framework's wheel units. */
constexpr float smoothWheelStep = 0.06f;
constexpr float wheelNotch = 0.42f;

/** After a pause this long a smooth scroll starts afresh. */
constexpr juce::int64 wheelPauseMs = 500;
} // namespace

std::pair<int, int> modifiersFor (bool proTools) noexcept
{
    using Keys = juce::ModifierKeys;

    if (proTools)
        return {Keys::ctrlModifier, Keys::altModifier};

    return {Keys::shiftModifier, Keys::ctrlModifier};
}

std::pair<int, int> gestureModifiers()
{
    static const std::pair<int, int> masks = modifiersFor (juce::PluginHostType().isProTools());
    return masks;
}

double nextStepIndex (double position, int direction) noexcept
{
    const double nearest = std::round (position);

    if (std::abs (position - nearest) < onStepTolerance)
        return nearest + direction;

    return direction > 0 ? std::ceil (position) : std::floor (position);
}

double snapToGrid (double value, int direction, const FeelSpec& spec, bool fine, double rangeA, double rangeB) noexcept
{
    const double s = fine ? spec.fineStep : spec.step;
    const double lo = juce::jmin (rangeA, rangeB);
    const double hi = juce::jmax (rangeA, rangeB);

    if (spec.mode == FeelSpec::fixed && s > 0.0)
    {
        value = spec.origin + s * nextStepIndex ((value - spec.origin) / s, direction);
    }
    else if (spec.mode == FeelSpec::ratio && s > 1.0)
    {
        const double ref = spec.origin > 0.0 ? spec.origin : 1.0;
        const double k =
            nextStepIndex (std::log (juce::jmax (value, smallestRatioValue) / ref) / std::log (s), direction);
        value = ref * std::pow (s, k);
    }

    return juce::jlimit (lo, hi, value);
}

double nextLinearPosition (double position, int direction, double stepSize) noexcept
{
    if (!(stepSize > 0.0))
        return position;

    return juce::jlimit (0.0, 1.0, nextStepIndex (position / stepSize, direction) * stepSize);
}

int wheelSteps (WheelAccumulator& accumulator, const juce::MouseWheelDetails& wheel, juce::int64 timeMs) noexcept
{
    float d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;

    if (wheel.isReversed)
        d = -d;

    if (d == 0.0f)
        return 0;

    if (timeMs - accumulator.lastTime > wheelPauseMs)
        accumulator.remainder = 0.0f;

    accumulator.lastTime = timeMs;

    if (wheel.isSmooth)
    {
        float r = accumulator.remainder;

        if (r != 0.0f && (r < 0.0f) != (d < 0.0f))
            r = 0.0f;

        const float total = d + r;
        const int steps = (int) (total / smoothWheelStep);
        accumulator.remainder = total - (float) steps * smoothWheelStep;
        return steps;
    }

    accumulator.remainder = 0.0f;
    const int notches = juce::jmax (1, (int) std::round (std::abs (d) / wheelNotch));
    return d < 0.0f ? -notches : notches;
}

int wheelChoice (WheelAccumulator& accumulator, const juce::MouseWheelDetails& wheel, juce::int64 timeMs, int current,
                 int count) noexcept
{
    const int steps = wheelSteps (accumulator, wheel, timeMs);

    if (steps == 0 || count <= 0)
        return current;

    return juce::jlimit (0, count - 1, current - steps);
}
} // namespace tovik2::ui
