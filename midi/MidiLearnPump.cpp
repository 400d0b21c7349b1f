/*
 * Carries controller messages from the MIDI device thread to plugin parameters. The device
 * callback stamps accepted messages and queues them in a ring; a timer tick empties the ring under
 * the processor lock, feeding either the learn step or the live mappings. The stamp ties the two
 * sides together: its lowest bit says whether events are taken, and an event whose stamp is no
 * longer current is dropped. High-resolution values wait as pending until the drain is over, and a
 * changed device is opened only after the lock is released.
 */
#include "midi/MidiLearn.h"

#include "midi/MidiLearnTexts.h"

#include <algorithm>

namespace ostrel::midi
{
namespace
{
constexpr juce::int32 acceptingBit = 1;
constexpr int lsbOffset = 32;
constexpr int toggleThreshold = 64;
constexpr float sevenBitMax = 127.0f;
constexpr float fourteenBitMax = 16383.0f;
constexpr int msbShift = 128;
constexpr juce::uint8 msbSeen = 1, lsbSeen = 2, bothSeen = 3;
constexpr juce::uint8 dataByteMask = 0x7f;
} // namespace

//==============================================================================
void MidiLearn::DeviceInput::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // The device thread: no locks, no allocation.
    auto& engine = *owner;
    const auto currentStamp = engine.stamp.load (std::memory_order_acquire);

    if ((currentStamp & acceptingBit) == 0)
        return;

    if (!message.isController() || message.getRawDataSize() < 3)
        return;

    const auto* data = message.getRawData();
    CcEvent event;
    event.stamp = currentStamp;
    event.channel = (juce::uint8) ((data[0] & 0x0f) + 1);
    event.controller = (juce::uint8) (data[1] & dataByteMask);
    event.value = (juce::uint8) (data[2] & dataByteMask);
    event.gestureCount = engine.gestureCounter.load (std::memory_order_acquire);

    const auto w = engine.writeIndex.load (std::memory_order_relaxed);

    // The pump publishes readIndex only after it has copied the entry out,
    // so a slot is never overwritten while it is being read.
    if (w - engine.readIndex.load (std::memory_order_acquire) == ringSize)
        return;

    engine.ring[w % ringSize] = event;
    // The release store follows the copy, so the pump cannot see the index before the data. When
    // the ring is full, the new event is the one dropped.
    engine.writeIndex.store (w + 1, std::memory_order_release);
}

//==============================================================================
MidiLearn::Pump::~Pump()
{
    stopTimer();
    deviceListConnection.reset();
}

void MidiLearn::Pump::timerCallback()
{
    const std::lock_guard<std::mutex> tickGuard (mutex);

    if (owner == nullptr)
    {
        stopTimer();
        return;
    }

    owner->tick (*this);
}

void MidiLearn::Pump::watchDevices()
{
    if (watching || owner == nullptr)
        return;

    watching = true;
    deviceListConnection = owner->backend.watch ([this] { deviceListChanged.store (true); });
}

void MidiLearn::tick (Pump& pump)
{
    // Cleared before the rescan, so a change that arrives during it is kept for the next tick.
    if (pump.deviceListChanged.exchange (false))
        rescanDevices();

    juce::String device;

    {
        // Whoever holds the state lock is busy with the state; the queue
        // waits for the next tick rather than this thread for the lock.
        const juce::ScopedTryLock held (processorLock);

        if (!held.isLocked())
            return;

        loadDefaultIfEmpty();
        syncFromState();

        // Until the device named in the state is the one asked for, what is
        // queued came from elsewhere.
        if (readDevice (cachedTree) == requestedDevice)
            drain();

        applyPending();
        device = readDevice (controllerChild());
    }

    // Outside the lock, so opening a device does not hold up whoever needs the state; a tick that
    // missed the lock does not get here.
    if (device != requestedDevice)
        openMidiDevice (device);
}

void MidiLearn::drain()
{
    // At most one ring's worth per tick, so a device that keeps sending cannot hold the tick
    // forever.
    for (juce::uint32 taken = 0; taken < ringSize; ++taken)
    {
        const auto r = readIndex.load (std::memory_order_relaxed);

        if (r == writeIndex.load (std::memory_order_acquire))
            break;

        const CcEvent event = ring[r % ringSize];
        readIndex.store (r + 1, std::memory_order_release);

        // An edit made while handling one event changes the stamp, so events queued before it fall
        // out here.
        if (event.stamp != stamp.load (std::memory_order_acquire))
            continue;

        if (isReservedController (event.controller))
        {
            if (learnTarget.isNotEmpty())
                status = texts::unsupportedController;

            continue;
        }

        if (learnTarget.isNotEmpty())
        {
            learnStep (event);
            continue;
        }

        if (!live.empty())
            processEvent (event);
    }
}

void MidiLearn::processEvent (const CcEvent& event)
{
    const int c = event.channel;
    const int n = event.controller;
    const int v = event.value;
    const auto ch = (size_t) (c - 1);

    // Indexing, not iterators: applying a value notifies listeners, and a
    // listener may edit the mappings (which also changes the stamp and ends
    // this loop).
    for (size_t i = 0; i < live.size(); ++i)
    {
        auto& m = live[i];

        if (m.channel != 0 && m.channel != c)
            continue;

        const bool isMsb = n == m.cc;
        const bool isLsb = m.highResolution && n == m.cc + lsbOffset;

        if (!isMsb && !isLsb)
            continue;

        auto* g = gestureFor (m.param);

        if (g == nullptr)
            continue;

        const auto touched = g->lastGesture.load();

        // A gesture on the parameter since the last event voids the halves collected so far, so
        // old and new bytes are not joined.
        if (touched != m.gestureStamp)
        {
            m.resetHalfValues();
            m.gestureStamp = touched;
        }

        // The value is ignored while the parameter is held, but the toggle level is still tracked;
        // otherwise a button pressed meanwhile would look like a fresh press later.
        if (g->held.load() || isOlder (event, *g))
        {
            if (m.toggle)
                m.toggleHigh[ch] = v >= toggleThreshold;

            continue;
        }

        float x = 0.0f;

        if (m.highResolution)
        {
            if (isMsb)
            {
                m.msb[ch] = (juce::uint8) v;
                m.have[ch] |= msbSeen;
            }
            else
            {
                m.lsb[ch] = (juce::uint8) v;
                m.have[ch] |= lsbSeen;
            }

            // The first half alone gives no value. Once both were seen, either half updates the
            // value: MSB 64 with LSB 0 gives 8192 / 16383, about 0.5.
            if (m.have[ch] != bothSeen)
                continue;

            x = (float) (m.msb[ch] * msbShift + m.lsb[ch]) / fourteenBitMax;
        }
        else
        {
            x = (float) v / sevenBitMax;
        }

        float target = 0.0f;

        if (m.toggle)
        {
            // Flips on a rising edge only: the values 0, 127, 100, 10, 90 flip at 127 and at 90,
            // as 10 re-arms it.
            if (v < toggleThreshold || m.toggleHigh[ch])
            {
                m.toggleHigh[ch] = v >= toggleThreshold;
                continue;
            }

            m.toggleHigh[ch] = true;
            target = m.param->getValue() < 0.5f ? 1.0f : 0.0f;
        }
        else
        {
            // With min 0.8 and max 0.2 the direction is reversed: value 127 gives 0.2.
            target = m.min + (m.max - m.min) * x;
        }

        if (m.highResolution)
        {
            // Coalesced: applied once after the drain, last value wins.
            m.pending = true;
            m.pendingValue = target;
            m.pendingEvent = event;
        }
        else if (!applyValue (m.param, target, event))
        {
            return;
        }
    }
}

void MidiLearn::applyPending()
{
    for (size_t i = 0; i < live.size(); ++i)
    {
        auto& m = live[i];

        if (!m.pending)
            continue;

        // Cleared and copied before applying, because listeners may replace the entry m refers to.
        m.pending = false;
        const CcEvent event = m.pendingEvent;

        if (!applyValue (m.param, m.pendingValue, event))
            return;
    }
}

// Returns false only when the stamp has moved, which tells the callers to stop walking live. A
// value skipped because the parameter is held or the event is older still returns true.
bool MidiLearn::applyValue (juce::RangedAudioParameter* param, float value, const CcEvent& eventIn)
{
    // Listeners run inside; keep a copy in case they edit the mappings.
    const CcEvent event = eventIn;
    auto* g = gestureFor (param);

    if (g == nullptr || g->held.load() || isOlder (event, *g))
        return true;

    const auto s = stamp.load (std::memory_order_acquire);

    if (event.stamp != s)
        return false;

    g->applyingThread.store (juce::Thread::getCurrentThreadId());
    param->beginChangeGesture();

    // Tested again because listeners of beginChangeGesture may have edited the mappings or taken
    // hold of the parameter; the gesture is ended either way.
    if (stamp.load (std::memory_order_acquire) == s && !g->held.load() && !isOlder (event, *g))
    {
        const auto& range = param->getNormalisableRange();
        // Snaps in plain units: with a linear range of 0 to 10 in steps of 1, 0.52 becomes 5.2,
        // then 5, and 0.5 is sent.
        const float plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value)));
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    param->endChangeGesture();
    g->applyingThread.store (nullptr);

    if (stamp.load (std::memory_order_acquire) != s)
        return false;

    status = texts::receiving (event.controller);
    return true;
}
} // namespace ostrel::midi
