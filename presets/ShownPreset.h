#pragma once

#include "processor/dsp/SavedNames.h"

#include <juce_data_structures/juce_data_structures.h>

namespace ostrel::presets
{
/** Which preset the current settings came from: a host program by index, or a
    user preset by name. Shared between the host's threads and the message
    thread only through its spin lock, which is held just for the copy. */
struct ShownPreset
{
    /** A copy of both fields taken under the lock. */
    struct Snapshot
    {
        int index = -1;
        juce::String userPresetName;
    };

    juce::SpinLock lock;
    int index = -1;
    juce::String userPresetName;

    Snapshot snapshot() const;

    /** Replaces both fields in one step. */
    void store (int newIndex, const juce::String& newName);

    /** Sets the user preset name; the index stays. */
    void setUserPresetName (const juce::String& name);

    /** Empties the user preset name; the index stays. */
    void clearUserPresetName();
};

/** The saved attributes that carry the shown-preset record in a state tree. */
namespace ShownPresetAttributes
{
inline const juce::Identifier index{savednames::shownPresetProperty};
inline const juce::Identifier userPreset{savednames::shownUserPresetProperty};
inline const juce::Identifier check{savednames::shownPresetCheckProperty};
} // namespace ShownPresetAttributes

/** A fingerprint of a tree's PARAM children (id and value, in order), as
    lower-case hex of the framework's 64-bit text hash. Mappings, slots and
    attributes do not count. */
juce::String stateFingerprint (const juce::ValueTree& tree);

/** Removes the three shown-preset attributes from a tree, without undo. */
void clearShownPreset (juce::ValueTree& tree);
} // namespace ostrel::presets
