/*
 * Carries out the user's operations: learning a controller, editing the mappings, and choosing and
 * opening the input device. An edit reads the stored list, builds a whole new tree, swaps it in
 * and syncs the live bindings, all under processorLock, which is re-entrant, so these methods can
 * call each other while holding it. Devices are listed and opened outside the locks taken here. A
 * change of device runs in a fixed order: close the old input, renew the stamp, then open and
 * start the new one.
 */
#include "midi/MidiLearn.h"

#include "midi/MidiLearnTexts.h"
#include "processor/dsp/SavedNames.h"

#include <algorithm>

namespace ostrel::midi
{
namespace
{
const juce::Identifier deviceProperty{savednames::mapDeviceProperty};
} // namespace

//==============================================================================
void MidiLearn::startListening (const juce::String& parameterId)
{
    const juce::ScopedLock held (processorLock);
    // The default comes first, so that the sync already includes it. The sync in turn must precede
    // setting learnTarget, because after a loaded state it clears the target.
    loadDefaultIfEmpty();
    syncFromState();

    auto* param = state.getParameter (parameterId);

    if (param == nullptr || !param->isAutomatable())
        return;

    learnTarget = parameterId;
    status = texts::listening;
    // Accepts messages even with no bindings yet; otherwise the first controller could not be
    // learned.
    bumpStamp (true);
}

void MidiLearn::stopListening()
{
    const juce::ScopedLock held (processorLock);
    learnTarget.clear();
    status = texts::nothingReceived;
    bumpStamp (!live.empty());
}

void MidiLearn::learnStep (const CcEvent& event)
{
    if (shutDown.load())
        return;

    // Range and modes keep their defaults, so a learned binding is 7-bit over 0..1 and tied to the
    // channel the message came in on.
    Mapping learned;
    learned.parameter = learnTarget;
    learned.cc = event.controller;
    learned.channel = event.channel;
    // Cleared before setMapping, whose sync decides from the bindings and this target whether to
    // keep accepting.
    learnTarget.clear();

    if (setMapping (learned))
        status = texts::bound (event.controller, event.channel);
}

//==============================================================================
std::vector<MidiLearn::Mapping> MidiLearn::getMappings()
{
    const juce::ScopedLock held (processorLock);
    auto mappings = readMappings (controllerChild());
    // setMapping and removeMapping write this filtered list back, so a stored record that is not
    // usable here disappears at the next such edit.
    mappings.erase (
        std::remove_if (mappings.begin(), mappings.end(), [this] (const Mapping& m) { return !isUsable (m); }),
        mappings.end());
    return mappings;
}

bool MidiLearn::tryGetMappings (std::vector<Mapping>& mappings)
{
    // On failure the caller's vector is left untouched. On success getMappings takes the same lock
    // again, which its re-entrancy allows.
    const juce::ScopedTryLock held (processorLock);

    if (!held.isLocked())
        return false;

    mappings = getMappings();
    return true;
}

bool MidiLearn::setMapping (const Mapping& mapping)
{
    if (shutDown.load())
        return false;

    const juce::ScopedLock held (processorLock);

    if (!isUsable (mapping))
        return false;

    attachGestures();

    // The parameter's old mapping is taken out before the limit is checked, so with 512 stored an
    // existing one can still be replaced: 511 remain.
    auto list = getMappings();
    list.erase (
        std::remove_if (list.begin(), list.end(), [&] (const Mapping& m) { return m.parameter == mapping.parameter; }),
        list.end());

    if (list.size() >= (size_t) maxMappings)
        return false;

    // An edited mapping moves to the end.
    list.push_back (mapping);

    const auto epochBefore = loadEpoch;
    auto written = writeMappings (list);
    replaceControllerTree (written, true);
    syncFromState();

    // True only if the node built here is the one that was synced and no state was loaded on this
    // thread in between, for instance during the host notification.
    return loadEpoch == epochBefore && cachedTree == written;
}

void MidiLearn::removeMapping (const juce::String& parameterId)
{
    const juce::ScopedLock held (processorLock);

    auto list = getMappings();
    list.erase (
        std::remove_if (list.begin(), list.end(), [&] (const Mapping& m) { return m.parameter == parameterId; }),
        list.end());
    replaceControllerTree (writeMappings (list), true);

    // Cleared before the sync, so that the new stamp no longer counts this target as a reason to
    // accept.
    if (learnTarget == parameterId)
        learnTarget.clear();

    syncFromState();

    const bool stillMapped =
        std::any_of (live.begin(), live.end(), [&] (const LiveMapping& m) { return m.parameter == parameterId; });

    // While another parameter is being learned its status text stays.
    if (learnTarget.isEmpty() && !stillMapped)
        status = texts::mappingRemoved;
}

//==============================================================================
void MidiLearn::rescanDevices()
{
    // Watching begins before the listing, so a device that appears between the two is still
    // reported.
    if (deviceInput.pump != nullptr)
        deviceInput.pump->watchDevices();

    devices = backend.listInputs();

    const auto chosen = getChosenDevice();

    // Three cases reopen: the state names another device, the open one has vanished from the list,
    // or the chosen one is listed but not open. The last also retries a failed opening at each
    // rescan.
    if (chosen != requestedDevice)
        openMidiDevice (chosen);
    else if (deviceInput.input != nullptr && !isDeviceListed (openedDevice))
        openMidiDevice (chosen);
    else if (deviceInput.input == nullptr && chosen.isNotEmpty() && isDeviceListed (chosen))
        openMidiDevice (chosen);
}

void MidiLearn::openMidiDevice (const juce::String& identifier)
{
    // After shutdown nothing may call back into this engine.
    if (shutDown.load())
        return;

    closeDevice();

    {
        const juce::ScopedLock held (processorLock);

        // Half values and edges from the old device mean nothing for the new one.
        for (auto& m : live)
        {
            m.resetHalfValues();
            std::fill (std::begin (m.toggleHigh), std::end (m.toggleHigh), false);
        }

        // The old input is closed and the new one not yet started, so this stamp separates the
        // messages of the two.
        bumpStamp (isAccepting());
    }

    // Recorded even if the opening fails, so that rescanDevices can tell an unavailable device
    // from a newly chosen one.
    requestedDevice = identifier;

    if (identifier.isEmpty())
        return;

    if (deviceInput.pump != nullptr)
        deviceInput.pump->watchDevices();

    devices = backend.listInputs();

    if (isDeviceListed (identifier))
        deviceInput.input = backend.open (identifier, &deviceInput);

    if (deviceInput.input != nullptr)
    {
        openedDevice = identifier;
        deviceInput.input->start();
        status = texts::nothingReceived;
    }
    else
    {
        status = texts::deviceUnavailable;
    }
}

void MidiLearn::closeDevice()
{
    if (deviceInput.input != nullptr)
    {
        // Resetting destroys the input, and after that its callback is guaranteed not to run.
        deviceInput.input->stop();
        deviceInput.input.reset();
    }

    openedDevice.clear();
}

// Looks at the last listing, so callers refresh devices first.
bool MidiLearn::isDeviceListed (const juce::String& identifier) const
{
    return std::any_of (devices.begin(), devices.end(),
                        [&] (const juce::MidiDeviceInfo& d) { return d.identifier == identifier; });
}

void MidiLearn::chooseDevice (const juce::String& identifier)
{
    {
        const juce::ScopedLock held (processorLock);
        // The copy is a new node, which syncFromState needs to notice the change. It keeps all
        // stored records, even those not usable here.
        auto copy = controllerChild().createCopy();

        // Also covers a state with no "Controller" child: the copy is then invalid and an empty
        // tree takes its place.
        if (!isControllerTree (copy))
            copy = writeMappings ({});

        copy.setProperty (deviceProperty, identifier, nullptr);
        replaceControllerTree (copy, false);
        syncFromState();
    }

    openMidiDevice (getChosenDevice());
}

juce::String MidiLearn::getChosenDevice()
{
    const juce::ScopedLock held (processorLock);
    return readDevice (controllerChild());
}

bool MidiLearn::tryGetDevice (juce::String& identifier)
{
    const juce::ScopedTryLock held (processorLock);

    if (!held.isLocked())
        return false;

    identifier = readDevice (controllerChild());
    return true;
}
} // namespace ostrel::midi
