/*
 * Guards the index and user preset name with one spin lock, and reduces a state tree to a short
 * text that can be compared. Readers copy both fields through snapshot(), so they never see a
 * half-finished store(). The two tree functions take no lock and work only on the tree they are
 * given.
 */
#include "presets/ShownPreset.h"

namespace ostrel::presets
{
ShownPreset::Snapshot ShownPreset::snapshot() const
{
    // The lock member is not mutable, so this const method has to cast to take it.
    const juce::SpinLock::ScopedLockType held (const_cast<juce::SpinLock&> (lock));
    return {index, userPresetName};
}

void ShownPreset::store (int newIndex, const juce::String& newName)
{
    const juce::SpinLock::ScopedLockType held (lock);
    index = newIndex;
    userPresetName = newName;
}

void ShownPreset::setUserPresetName (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType held (lock);
    userPresetName = name;
}

void ShownPreset::clearUserPresetName()
{
    const juce::SpinLock::ScopedLockType held (lock);
    userPresetName.clear();
}

juce::String stateFingerprint (const juce::ValueTree& tree)
{
    static const juce::Identifier paramType{"PARAM"};
    static const juce::Identifier idProperty{"id"};
    static const juce::Identifier valueProperty{"value"};

    juce::String text;

    for (const auto& child : tree)
    {
        if (child.getType() != paramType)
            continue;

        // PARAM children a = 1 and b = 0.5 give "a=1;b=0.5;"; swapping them changes the text being
        // hashed.
        text << child.getProperty (idProperty).toString() << "=" << child.getProperty (valueProperty).toString() << ";";
    }

    // toHexString of a 64-bit value is lower-case without leading zeros.
    return juce::String::toHexString (static_cast<juce::int64> (text.hashCode64()));
}

void clearShownPreset (juce::ValueTree& tree)
{
    tree.removeProperty (ShownPresetAttributes::index, nullptr);
    tree.removeProperty (ShownPresetAttributes::userPreset, nullptr);
    tree.removeProperty (ShownPresetAttributes::check, nullptr);
}
} // namespace ostrel::presets
