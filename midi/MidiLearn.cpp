/*
 * Turns the "Controller" child of the parameter state into live bindings and manages the engine's
 * lifetime around them. readMappings and writeMappings convert between tree and records,
 * replaceControllerTree swaps a new tree into the state, and syncFromState rebuilds the live list
 * from the tree it finds there. A swapped tree is noticed by node identity, a loaded state by
 * loadEpoch, which stateReplaced raises. A rebuild ends with a new stamp, so messages queued under
 * an earlier one can be told apart. The tree helpers take no lock themselves: their callers must
 * hold processorLock.
 */
#include "midi/MidiLearn.h"

#include "midi/MidiLearnTexts.h"
#include "processor/dsp/SavedNames.h"

#include <algorithm>
#include <cmath>

namespace ostrel::midi
{
namespace
{
// Reader and writer share these identifiers, so a changed name makes existing saved states lose
// that value.
const juce::Identifier controllerType{savednames::controllerType};
const juce::Identifier mappingType{savednames::mappingType};
const juce::Identifier versionProperty{savednames::mapVersionProperty};
const juce::Identifier deviceProperty{savednames::mapDeviceProperty};
const juce::Identifier parameterProperty{savednames::mapParameterProperty};
const juce::Identifier ccProperty{savednames::mapCcProperty};
const juce::Identifier channelProperty{savednames::mapChannelProperty};
const juce::Identifier minProperty{savednames::mapMinProperty};
const juce::Identifier maxProperty{savednames::mapMaxProperty};
const juce::Identifier highResolutionProperty{savednames::mapHighResolutionProperty};
const juce::Identifier toggleProperty{savednames::mapToggleProperty};

// Compared for equality in isControllerTree: raising it makes trees saved with the earlier number
// read as empty.
constexpr int formatVersion = 1;
constexpr juce::uint32 highestController = 119;
constexpr juce::uint32 highestChannel = 16;
constexpr juce::int32 firstLsbController = 32;
constexpr int firstChannelModeController = 120;

bool isUnitValue (float v) noexcept
{
    return std::isfinite (v) && v >= 0.0f && v <= 1.0f;
}

// A missing property gets the default of its Mapping field. For the controller that is -1, which
// isWellFormed rejects, so a record without one is dropped later instead of binding to controller
// 0.
MidiLearn::Mapping parseMapping (const juce::ValueTree& child)
{
    MidiLearn::Mapping m;
    m.parameter = child.getProperty (parameterProperty, juce::String()).toString();
    m.cc = (int) child.getProperty (ccProperty, -1);
    m.channel = (int) child.getProperty (channelProperty, 0);
    m.min = (float) (double) child.getProperty (minProperty, 0.0);
    m.max = (float) (double) child.getProperty (maxProperty, 1.0);
    m.highResolution = (bool) child.getProperty (highResolutionProperty, false);
    m.toggle = (bool) child.getProperty (toggleProperty, false);
    return m;
}
} // namespace

//==============================================================================
bool MidiLearn::Mapping::isWellFormed() const noexcept
{
    if (parameter.isEmpty())
        return false;

    // The unsigned cast covers both ends in one comparison: -1 becomes 4294967295, which is above
    // 119.
    if ((juce::uint32) cc > highestController || isReservedController (cc))
        return false;

    if ((juce::uint32) channel > highestChannel)
        return false;

    if (!isUnitValue (min) || !isUnitValue (max))
        return false;

    // The LSB controller is cc + 32, so a 14-bit binding needs cc 0..31: cc 1 pairs with 33, while
    // cc 40 is refused. A toggle cannot be 14-bit.
    return !highResolution || (cc < firstLsbController && !toggle);
}

bool MidiLearn::isReservedController (int controller) noexcept
{
    // Data entry (6, 38) and the RPN/NRPN selectors (96..101) set up
    // multi-message parameter changes rather than positions; 120 and above
    // are channel-mode messages.
    return controller == 6 || controller == 38 || (controller >= 96 && controller <= 101) ||
           controller >= firstChannelModeController;
}

// syncFromState relies on this to recognise an unchanged binding. The floats compare exactly,
// which holds because float to double and back loses nothing in the tree.
bool MidiLearn::Mapping::operator== (const Mapping& other) const noexcept
{
    return parameter == other.parameter && cc == other.cc && channel == other.channel && min == other.min &&
           max == other.max && highResolution == other.highResolution && toggle == other.toggle;
}

// Leaves toggleHigh alone; a caller that changes the device clears that array itself.
void MidiLearn::LiveMapping::resetHalfValues() noexcept
{
    std::fill (std::begin (msb), std::end (msb), 0);
    std::fill (std::begin (lsb), std::end (lsb), 0);
    std::fill (std::begin (have), std::end (have), 0);
    pending = false;
}

//==============================================================================
MidiLearn::Gesture::Gesture (MidiLearn& ownerIn, juce::RangedAudioParameter& paramIn)
    : owner (&ownerIn)
    , param (&paramIn)
{
}

// The parameter must still exist here, so shutdown has to run before the processor destroys its
// parameters.
MidiLearn::Gesture::~Gesture()
{
    param->removeListener (this);
}

void MidiLearn::Gesture::parameterGestureChanged (int, bool gestureIsStarting)
{
    // The engine's own begin/end around an applied value is not the user's.
    if (applyingThread.load() == juce::Thread::getCurrentThreadId())
        return;

    // held rises before the count is renewed and falls after it. A reader that sees held drop at
    // the end of a gesture therefore also sees that gesture's final count.
    if (gestureIsStarting)
        held.store (true);

    // fetch_add returns the old value, hence the + 1. The counter is shared by all gestures of the
    // engine, so counts of different parameters lie on one scale.
    lastGesture.store (owner->gestureCounter.fetch_add (1) + 1);

    if (!gestureIsStarting)
        held.store (false);
}

//==============================================================================
MidiLearn::MidiLearn (juce::AudioProcessorValueTreeState& stateIn, juce::CriticalSection& lockIn, juce::String scopeIn)
    : state (stateIn)
    , processorLock (lockIn)
    , scope (std::move (scopeIn))
    , status (texts::nothingReceived)
    , backend (detail::MidiBackend::current())
    , deviceInput (*this)
{
    // Owned through a raw pointer because shutdown may have to hand it to the message thread for
    // deletion. The timer is not started here.
    deviceInput.pump = new Pump (*this);
}

MidiLearn::MidiLearn (juce::AudioProcessorValueTreeState& stateIn, juce::CriticalSection& lockIn, int,
                      juce::String scopeIn)
    : MidiLearn (stateIn, lockIn, std::move (scopeIn))
{
}

MidiLearn::~MidiLearn()
{
    shutdown();
}

void MidiLearn::attachGestures()
{
    // After shutdown the list is empty again, so the flag is needed as well to keep listeners from
    // being attached a second time.
    if (shutDown.load() || !gestures.empty())
        return;

    for (auto* p : state.processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            auto* gesture = new Gesture (*this, *ranged);
            ranged->addListener (gesture);
            gestures.push_back (gesture);
        }
    }
}

MidiLearn::Gesture* MidiLearn::gestureFor (const juce::RangedAudioParameter* param) const noexcept
{
    if (param == nullptr)
        return nullptr;

    // Gestures follow the processor's parameter order, so the index is
    // nearly always a direct hit.
    const auto index = (size_t) param->getParameterIndex();

    // Parameters that are not ranged get no gesture and shift the later ones: if parameter 3 is
    // skipped, parameter 5 sits at position 4. The pointer check catches this, and the search
    // below finds the entry. An index of -1 becomes huge in the cast and fails the size test.
    if (index < gestures.size() && gestures[index]->param == param)
        return gestures[index];

    for (auto* g : gestures)
        if (g->param == param)
            return g;

    return nullptr;
}

// The signed difference decides: event count 5 against gesture count 7 gives -2, so the event is
// older; equal counts give 0 and are not. This also works across the wrap, where -1 against 1
// gives -2.
bool MidiLearn::isOlder (const CcEvent& event, const Gesture& gesture) noexcept
{
    // Wrap-safe: the counters may run through 2^32.
    return (juce::int32) ((juce::uint32) event.gestureCount - (juce::uint32) gesture.lastGesture.load()) < 0;
}

void MidiLearn::stateReplaced()
{
    const juce::ScopedLock held (processorLock);
    // A loaded state counts as the host's choice even without a "Controller" child, so the stored
    // default must not be filled in afterwards.
    defaultSettled = true;
    // Makes syncFromState rebuild even if it finds the same tree node as before.
    ++loadEpoch;
    // Nothing is accepted until the next sync has rebuilt the bindings and published a stamp of
    // its own.
    bumpStamp (false);
}

// Steps of two keep the generation even, which leaves bit 0 free for the accepting flag:
// generation 4 is published as 5 when accepting and as 4 when not. The addition is unsigned
// because signed overflow would be undefined.
void MidiLearn::bumpStamp (bool accepting)
{
    generation = (juce::int32) ((juce::uint32) generation + 2u);

    // 0 is the stamp of an engine that is shut down, so a wrapped generation skips it.
    if (generation == 0)
        generation = 2;

    // Once shut down the engine stays off whatever is called afterwards.
    if (!shutDown.load())
        stamp.store (generation | (accepting ? 1 : 0), std::memory_order_release);
}

void MidiLearn::shutdown()
{
    auto* pump = deviceInput.pump;

    if (pump == nullptr)
        return;

    {
        // Held only for this block: the mutex is a member of the pump, which must not be deleted
        // while it is locked.
        const std::lock_guard<std::mutex> tickGuard (pump->mutex);
        // Set before the stamp is cleared, so that later bumpStamp calls leave the 0 in place.
        shutDown.store (true);
        pump->owner = nullptr;
        stamp.store (0, std::memory_order_release);
        // Once this returns the device callback no longer runs, so what follows can be torn down
        // without it.
        closeDevice();

        for (auto* g : gestures)
            delete g;

        gestures.clear();
    }

    deviceInput.pump = nullptr;

    // A timer belongs to the message thread, so it is deleted there.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager there is no message thread to pass the timer to, so it is stopped
    // and deleted here.
    if (mm == nullptr)
    {
        pump->stopTimer();
        delete pump;
    }
    else if (mm->isThisTheMessageThread())
    {
        delete pump;
    }
    else if (!juce::MessageManager::callAsync ([pump] { delete pump; }))
    {
        // Deleting it here could race the message thread's timer list;
        // a stopped timer left behind is harmless.
        pump->stopTimer();
    }
}

//==============================================================================
bool MidiLearn::isControllerTree (const juce::ValueTree& tree)
{
    return tree.hasType (controllerType) && (int) tree.getProperty (versionProperty, 0) == formatVersion;
}

juce::String MidiLearn::readDevice (const juce::ValueTree& tree)
{
    return isControllerTree (tree) ? tree.getProperty (deviceProperty).toString() : juce::String();
}

std::vector<MidiLearn::Mapping> MidiLearn::readMappings (const juce::ValueTree& tree)
{
    std::vector<Mapping> result;

    if (!isControllerTree (tree))
        return result;

    for (const auto& child : tree)
    {
        // Only accepted records count towards the limit; malformed ones and duplicates use up no
        // room.
        if (!child.hasType (mappingType) || result.size() >= (size_t) maxMappings)
            continue;

        auto m = parseMapping (child);

        if (!m.isWellFormed())
            continue;

        // The first well-formed record of a parameter wins. A malformed one before it does not
        // block it, because it was skipped earlier.
        const bool duplicate =
            std::any_of (result.begin(), result.end(), [&] (const Mapping& r) { return r.parameter == m.parameter; });

        if (!duplicate)
            result.push_back (std::move (m));
    }

    return result;
}

// The result carries no device, so a caller that wants to keep the stored one passes keepDevice to
// replaceControllerTree.
juce::ValueTree MidiLearn::writeMappings (const std::vector<Mapping>& mappings)
{
    juce::ValueTree tree (controllerType);
    tree.setProperty (versionProperty, formatVersion, nullptr);

    for (const auto& m : mappings)
    {
        juce::ValueTree child (mappingType);
        child.setProperty (parameterProperty, m.parameter, nullptr);
        child.setProperty (ccProperty, m.cc, nullptr);
        child.setProperty (channelProperty, m.channel, nullptr);
        child.setProperty (minProperty, (double) m.min, nullptr);
        child.setProperty (maxProperty, (double) m.max, nullptr);
        child.setProperty (highResolutionProperty, m.highResolution, nullptr);
        child.setProperty (toggleProperty, m.toggle, nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

// Adds what depends on this processor: the parameter must exist and be automatable, and a toggle
// needs a boolean one.
bool MidiLearn::isUsable (const Mapping& mapping) const
{
    if (!mapping.isWellFormed())
        return false;

    auto* param = state.getParameter (mapping.parameter);
    return param != nullptr && param->isAutomatable() && (!mapping.toggle || param->isBoolean());
}

juce::ValueTree MidiLearn::controllerChild() const
{
    return state.state.getChildWithName (controllerType);
}

// newTree is a handle to a shared node, so the device set here also shows in the caller's tree,
// and the node that ends up in the state is the caller's own.
void MidiLearn::replaceControllerTree (juce::ValueTree newTree, bool keepDevice)
{
    auto old = controllerChild();

    if (keepDevice && isControllerTree (old) && old.hasProperty (deviceProperty))
        newTree.setProperty (deviceProperty, old.getProperty (deviceProperty), nullptr);

    // A damaged state may carry several; leaving one behind would shadow the
    // new tree and make every later write fail.
    for (auto child = controllerChild(); child.isValid(); child = controllerChild())
        state.state.removeChild (child, nullptr);

    state.state.appendChild (newTree, nullptr);
    defaultSettled = true;
    state.processor.updateHostDisplay (
        juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void MidiLearn::syncFromState()
{
    const auto child = controllerChild();
    const bool epochMoved = loadEpoch != seenEpoch;

    // ValueTree equality compares the node, not its contents. A property edited in place would go
    // unnoticed here, so changes have to come in as a new tree.
    if (child == cachedTree && !epochMoved)
        return;

    // Must be worked out before cachedTree is overwritten. Latches describe controller positions
    // on one device, so they survive an edit of the mappings but neither a change of device nor a
    // loaded state.
    const bool keepLatches = child != cachedTree && !epochMoved && readDevice (cachedTree) == readDevice (child);

    cachedTree = child;

    if (epochMoved)
    {
        // A learn begun before the load is cancelled, so callers set learnTarget after syncing.
        learnTarget.clear();
        status = texts::nothingReceived;
        seenEpoch = loadEpoch;
    }

    auto old = std::move (live);
    live.clear();
    attachGestures();

    for (auto& record : readMappings (child))
    {
        if (!isUsable (record))
            continue;

        // All stored fields must match: a binding whose range or channel was edited starts with
        // fresh latches.
        auto kept = keepLatches ? std::find_if (old.begin(), old.end(),
                                                [&] (const LiveMapping& m) { return (const Mapping&) m == record; })
                                : old.end();

        if (kept != old.end())
        {
            // The halves seen so far stay, but a value still waiting is dropped.
            kept->pending = false;
            live.push_back (std::move (*kept));
            // Moved-from entries keep their fields; make sure a later equal
            // record cannot match this one again.
            kept->parameter.clear();
        }
        else
        {
            LiveMapping fresh;
            static_cast<Mapping&> (fresh) = record;
            fresh.param = state.getParameter (record.parameter);
            live.push_back (std::move (fresh));
        }
    }

    bumpStamp (isAccepting());
}
} // namespace ostrel::midi
