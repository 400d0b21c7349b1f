/*
 * Checks the record of which preset is on show and the helpers that work on a saved state tree.
 * The param and tree helpers build small trees shaped like the saved state; fingerprints are
 * compared between variants of one tree and against fixed hashes, and clearing is compared with a
 * copy taken beforehand.
 */
#include "presets/ShownPreset.h"

#include <gtest/gtest.h>

using namespace ostrel::presets;

namespace
{
juce::ValueTree param (const juce::String& id, float value)
{
    return juce::ValueTree ("PARAM", {}, {}).setProperty ("id", id, nullptr).setProperty ("value", value, nullptr);
}

juce::ValueTree tree (std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree t ("PARAMETERS");
    for (auto c : children)
        t.appendChild (c, nullptr);
    return t;
}
} // namespace

TEST (ShownPreset, RecordFollowsItsSetters)
{
    ShownPreset shown;
    // -1 means that no preset index is set.
    EXPECT_EQ (shown.snapshot().index, -1);
    EXPECT_TRUE (shown.snapshot().userPresetName.isEmpty());

    shown.store (3, {});
    shown.setUserPresetName ("Verse");
    EXPECT_EQ (shown.snapshot().index, 3);
    EXPECT_EQ (shown.snapshot().userPresetName, "Verse");

    // Clearing the name must leave the index alone.
    shown.clearUserPresetName();
    EXPECT_EQ (shown.snapshot().index, 3);
    EXPECT_TRUE (shown.snapshot().userPresetName.isEmpty());
}

TEST (ShownPreset, FingerprintCoversParamChildrenOnly)
{
    // With no PARAM child nothing is hashed, and zero is written without padding.
    EXPECT_EQ (stateFingerprint (juce::ValueTree ("PARAMETERS")), "0");

    // A plain assignment would share the same node, so the changes to b would reach a as well;
    // createCopy separates them.
    auto a = tree ({ param ("mix", 22.0f), param ("swing", 50.0f) });
    auto b = a.createCopy();
    b.appendChild (juce::ValueTree ("Controller").setProperty ("device", "x", nullptr), nullptr);
    b.setProperty ("program", 4, nullptr);
    EXPECT_EQ (stateFingerprint (a), stateFingerprint (b));

    // The values are hashed in the framework's text form, as they are stored.
    const juce::String text = "mix=" + juce::var (22.0f).toString() + ";swing=" + juce::var (50.0f).toString() + ";";
    // Pins the framework's number format first, so a change there is not mistaken for a change in
    // the hash.
    EXPECT_EQ (text, "mix=22.0;swing=50.0;");
    // h = h * 101 + c over the code points of that text, wrapping at 64 bits, worked out apart from
    // the code (in Python: h = (h * 101 + ord (c)) % 2**64), in lower-case hex.
    EXPECT_EQ (stateFingerprint (a), juce::String ("f19f2ba5bf9fa7eb"));
    EXPECT_EQ (stateFingerprint (tree ({param ("a_time", 375.5f)})), juce::String ("337e5cb9dc0e0461"));

    // Same values in another order: the fingerprint depends on the order of the children.
    auto swapped = tree ({ param ("swing", 50.0f), param ("mix", 22.0f) });
    EXPECT_NE (stateFingerprint (a), stateFingerprint (swapped));

    auto edited = tree ({ param ("mix", 23.0f), param ("swing", 50.0f) });
    EXPECT_NE (stateFingerprint (a), stateFingerprint (edited));
}

TEST (ShownPreset, ClearRemovesOnlyTheThreeAttributes)
{
    auto t = tree ({ param ("mix", 1.0f) });
    t.setProperty ("program", 2, nullptr);
    // The first clear meets a tree without the attributes and must change nothing; "program" has
    // to survive both clears.
    auto untouched = t.createCopy();
    clearShownPreset (t);
    EXPECT_TRUE (t.isEquivalentTo (untouched));

    t.setProperty (ShownPresetAttributes::index, 3, nullptr)
        .setProperty (ShownPresetAttributes::userPreset, "Verse", nullptr)
        .setProperty (ShownPresetAttributes::check, "abc", nullptr);
    clearShownPreset (t);
    EXPECT_TRUE (t.isEquivalentTo (untouched));
}
