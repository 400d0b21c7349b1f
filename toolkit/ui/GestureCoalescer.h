#pragma once

#include "toolkit/ui/FeelSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tovik2::ui
{
/**
    Turns a burst of wheel notches or arrow-key presses on one control into one
    edit for the host: one change gesture carrying many values, and one undo
    step (owners open their undo transaction in the onBegin hook).

    The first step of a burst opens the parameter's change gesture; each step
    moves the value by whole steps of a FeelSpec; the gesture closes once no
    step has come for 400 ms. A gesture this object opened is always ended
    exactly once, even when the hook, the host or a listener ends it, changes
    the target or destroys the owner in the middle of a step.

    Message thread only.
*/
class GestureCoalescer
{
public:
    /** The coalescer's state. It lives behind a shared pointer that nobody else
        holds, so that a step or timer callback in progress can keep it alive
        while the owner is destroyed under it. */
    class State : public juce::Timer, public std::enable_shared_from_this<State>
    {
    public:
        /** The parameter the coalescer steps (not owned). */
        juce::RangedAudioParameter* target = nullptr;

        /** The parameter whose change gesture is open (not owned). */
        juce::RangedAudioParameter* gestureParameter = nullptr;

        /** Called once before each gesture opens. */
        std::function<void()> onBegin;

        /** A gesture ends when no step came for this long. */
        int idleMs = 400;

        /** How many calls into other code (the hook, the host's gesture and
            value notifications) are in progress. */
        int depth = 0;

        /** Cleared when the coalescer goes away. */
        bool enabled = true;

        /** A gesture is open. */
        bool begun = false;

        /** An end was asked for while depth was above 0. */
        bool endPending = false;

        /** Increased by every request to end. */
        juce::uint64 generation = 0;

        /** The millisecond counter at the last step. */
        juce::uint32 lastStepTime = 0;

        /** The millisecond clock; the framework's counter when empty. Tests
            move time by hand and call timerCallback() themselves. */
        std::function<juce::uint32()> clock;

        /** See GestureCoalescer::step. */
        void step (int steps, const FeelSpec& spec, bool fine);

        /** See GestureCoalescer::touch. */
        void touch();

        /** Ends the open gesture now, or as soon as the calls in progress return. */
        void endGesture();

        /** Ends a gesture whose end was asked for during a nested call, once
            the nesting has unwound. */
        void finishPendingEnd();

        /** Ends the gesture after idleMs without a step. */
        void timerCallback() override;

    private:
        juce::uint32 now() const;
    };

    /** How often an open gesture checks whether the burst is over. */
    static constexpr int idleCheckIntervalMs = 60;

    GestureCoalescer();

    /** Ends an open gesture (see detach). Safe while a step of this coalescer
        is in progress further up the stack. */
    ~GestureCoalescer();

    /** Turns the coalescer off for good: later steps and touches do nothing,
        the hook is dropped and an open gesture ends now. Owners call it when
        they stop using the coalescer before they are destroyed. */
    void detach();

    /** Chooses the parameter to step. A different parameter ends the gesture
        open on the previous one. */
    void setParameter (juce::RangedAudioParameter* parameter);

    /** Replaces the hook called once before each gesture opens. */
    void setOnBegin (std::function<void()> hook);

    /** Moves the target by whole steps (signed) of the FeelSpec, the fine step when
        `fine`, as one coalesced gesture. Dropped when there is no target, when
        called from inside one of the coalescer's own notifications, or when
        the result would not be a finite value. */
    void step (int steps, const FeelSpec& spec, bool fine);

    /** Keeps an open gesture open without moving the value, for wheel events
        too small to make a whole step. */
    void touch();

    /** Ends the open gesture now; owners call it before changing the feel,
        opening a text entry or closing. */
    void flush();

    /** Whether a gesture is open. */
    bool isGestureOpen() const noexcept { return state->begun; }

    /** The state, for tests that drive the clock and the timer by hand. */
    State& getState() noexcept { return *state; }

private:
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (GestureCoalescer)
};
} // namespace tovik2::ui
