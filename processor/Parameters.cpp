/*
 * Turns the rows of the shared parameter tables into framework parameters. buildParameterLayout()
 * walks the engine rows once per engine and then the global rows, and makeParameter() picks the
 * parameter class by row kind. Engine ids and names get a prefix so that both engines can share
 * one set of rows; global ids stay as they are.
 */
#include "processor/Parameters.h"

namespace
{
constexpr int parameterVersionHint = 1;

juce::StringArray choiceWords (const params::Row& row)
{
    juce::StringArray words;

    for (int i = 0; i < row.numWords; ++i)
        words.add (row.words[i]);

    return words;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const params::Row& row, const juce::ParameterID& id,
                                                           const juce::String& name, float defaultValue)
{
    switch (row.kind)
    {
        case params::Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, name, defaultValue > 0.5f);
        case params::Kind::choice:
            // For a choice the default is the word's index held as a float, so 2.0 selects the
            // third word.
            return std::make_unique<juce::AudioParameterChoice> (id, name, choiceWords (row), (int) defaultValue);
        case params::Kind::number:
            break;
    }

    // Number rows break out of the switch and land here; the last range argument, false, turns off
    // symmetric skew.
    return std::make_unique<juce::AudioParameterFloat> (
        id, name, juce::NormalisableRange<float> (row.start, row.end, row.interval, row.skew, false), defaultValue);
}
} // namespace

const std::array<juce::String, numGlobalParameters>& globalParameterIds()
{
    // Built once, on the first call; the language makes that initialisation thread-safe.
    static const std::array<juce::String, numGlobalParameters> table = []
    {
        std::array<juce::String, numGlobalParameters> ids;
        for (size_t k = 0; k < ids.size(); ++k)
            ids[k] = params::globalRows[k].id;
        return ids;
    }();
    return table;
}

juce::ParameterID engineParameterId (int engine, const juce::String& suffix)
{
    // Any engine other than 0 gets the second prefix.
    return {(engine == 0 ? "a_" : "b_") + suffix, parameterVersionHint};
}

juce::String engineParameterName (int engine, const juce::String& name)
{
    return (engine == 0 ? "A " : "B ") + name;
}

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int engine = 0; engine < 2; ++engine)
        for (const auto& row : params::engineRows)
            layout.add (makeParameter (row, engineParameterId (engine, row.id), engineParameterName (engine, row.name),
                                       engine == 0 ? row.defaultA : row.defaultB));

    // Globals take their default from defaultA; defaultB is not read for them.
    for (const auto& row : params::globalRows)
        layout.add (makeParameter (row, {row.id, parameterVersionHint}, row.name, row.defaultA));

    return layout;
}
