#include "processor/Parameters.h"

namespace
{
constexpr int parameterVersionHint = 1;

/** The values in which the two engines' defaults differ. */
struct EngineDefaults
{
    float time;
    int division;
    float feedback;
    int character;
    float age;
    float drive;
    float diffuse;
    float depth;
    float level;
};

constexpr EngineDefaults engineDefaults[2] = {
    { 500.0f, 13, 38.0f, 1, 30.0f, 12.0f, 8.0f, 25.0f, 0.0f },
    { 375.0f, 11, 25.0f, 2, 35.0f, 8.0f, 0.0f, -15.0f, -3.0f },
};

juce::NormalisableRange<float> range (float start, float end, float interval, float skew)
{
    return juce::NormalisableRange<float> (start, end, interval, skew, false);
}

juce::StringArray divisionLabels()
{
    juce::StringArray labels;

    for (const auto& d : divisionTable())
        labels.add (d.label);

    return labels;
}

void addEngine (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int engine)
{
    using Float = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    using Bool = juce::AudioParameterBool;

    const auto& d = engineDefaults[engine];
    auto id = [engine] (const char* suffix) { return engineParameterId (engine, suffix); };
    auto name = [engine] (const char* n) { return engineParameterName (engine, n); };

    layout.add (std::make_unique<Bool> (id ("on"), name ("Engine"), true),
                std::make_unique<Bool> (id ("sync"), name ("Sync"), true),
                std::make_unique<Float> (id ("time"), name ("Time"), range (1.0f, 4000.0f, 0.0f, 0.32f), d.time),
                std::make_unique<Choice> (id ("division"), name ("Division"), divisionLabels(), d.division),
                std::make_unique<Choice> (id ("timeMode"), name ("Time Change"), juce::StringArray { "Repitch", "Fade" },
                                          0),
                std::make_unique<Float> (id ("feedback"), name ("Feedback"), range (0.0f, 120.0f, 0.0f, 1.0f),
                                         d.feedback),
                std::make_unique<Choice> (id ("character"), name ("Character"),
                                          juce::StringArray { "Studio", "Tape", "Bucket", "Ghost" }, d.character),
                std::make_unique<Float> (id ("age"), name ("Age"), range (0.0f, 100.0f, 0.0f, 1.0f), d.age),
                std::make_unique<Bool> (id ("noise"), name ("Noise"), true),
                std::make_unique<Choice> (id ("filterType"), name ("Filter"),
                                          juce::StringArray { "Off", "LP", "HP", "BP" }, 0),
                std::make_unique<Float> (id ("filterFreq"), name ("Filter Freq"),
                                         range (20.0f, 20000.0f, 0.0f, 0.25f), 2000.0f),
                std::make_unique<Float> (id ("filterRes"), name ("Resonance"), range (0.0f, 100.0f, 0.0f, 1.0f),
                                         15.0f),
                std::make_unique<Float> (id ("drive"), name ("Drive"), range (0.0f, 100.0f, 0.0f, 1.0f), d.drive),
                std::make_unique<Float> (id ("diffuse"), name ("Diffuse"), range (0.0f, 100.0f, 0.0f, 1.0f),
                                         d.diffuse),
                std::make_unique<Float> (id ("pitch"), name ("Pitch"), range (-24.0f, 24.0f, 0.01f, 1.0f), 0.0f),
                std::make_unique<Choice> (id ("pitchMode"), name ("Pitch Mode"), juce::StringArray { "Quartz", "Slide" },
                                          0),
                std::make_unique<Float> (id ("depth"), name ("Depth"), range (-100.0f, 100.0f, 0.0f, 1.0f), d.depth),
                std::make_unique<Float> (id ("pan"), name ("Pan"), range (-100.0f, 100.0f, 0.0f, 1.0f), 0.0f),
                std::make_unique<Float> (id ("width"), name ("Width"), range (0.0f, 200.0f, 0.0f, 1.0f), 100.0f),
                std::make_unique<Float> (id ("level"), name ("Level"), range (-60.0f, 6.0f, 0.0f, 2.2f), d.level),
                std::make_unique<Bool> (id ("reverse"), name ("Reverse"), false));
}

void addGlobals (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    using Float = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    using Bool = juce::AudioParameterBool;
    namespace ids = ParameterIds;

    auto id = [] (const juce::String& s) { return juce::ParameterID { s, parameterVersionHint }; };

    layout.add (
        std::make_unique<Choice> (id (ids::routing), "Routing",
                                  juce::StringArray { "Dual", "Ping-Pong", "Serial", "Mid/Side" }, 0),
        std::make_unique<Float> (id (ids::swing), "Swing", range (50.0f, 75.0f, 0.0f, 1.0f), 50.0f),
        std::make_unique<Float> (id (ids::nudge), "Nudge", range (-30.0f, 30.0f, 0.0f, 1.0f), 0.0f),
        std::make_unique<Float> (id (ids::duckAmount), "Duck", range (0.0f, 100.0f, 0.0f, 1.0f), 0.0f),
        std::make_unique<Float> (id (ids::duckAttack), "Duck Attack", range (0.1f, 100.0f, 0.0f, 0.4f), 5.0f),
        std::make_unique<Float> (id (ids::duckRelease), "Duck Release", range (20.0f, 2000.0f, 0.0f, 0.4f), 250.0f),
        std::make_unique<Bool> (id (ids::freeze), "Freeze", false),
        std::make_unique<Float> (id (ids::mix), "Mix", range (0.0f, 100.0f, 0.0f, 1.0f), 22.0f),
        std::make_unique<Bool> (id (ids::mixLock), "Mix Lock", false),
        std::make_unique<Bool> (id (ids::killDry), "Kill Dry", false),
        std::make_unique<Float> (id (ids::outTrim), "Output", range (-24.0f, 24.0f, 0.0f, 1.0f), 0.0f),
        std::make_unique<Float> (id (ids::globalWidth), "Stereo Width", range (0.0f, 200.0f, 0.0f, 1.0f), 100.0f),
        std::make_unique<Bool> (id (ids::bypass), "Bypass", false));
}
} // namespace

const std::array<const char*, numEngineParameters> engineParameterSuffixes { {
    "on", "sync", "time", "division", "timeMode", "feedback", "character", "age", "noise", "filterType", "filterFreq",
    "filterRes", "drive", "diffuse", "pitch", "pitchMode", "depth", "pan", "width", "level", "reverse",
} };

const std::array<juce::String, numGlobalParameters>& globalParameterIds()
{
    namespace ids = ParameterIds;
    static const std::array<juce::String, numGlobalParameters> table { {
        ids::routing, ids::swing, ids::nudge, ids::duckAmount, ids::duckAttack, ids::duckRelease, ids::freeze,
        ids::mix, ids::mixLock, ids::killDry, ids::outTrim, ids::globalWidth, ids::bypass,
    } };
    return table;
}

juce::ParameterID engineParameterId (int engine, const juce::String& suffix)
{
    return { (engine == 0 ? "a_" : "b_") + suffix, parameterVersionHint };
}

juce::String engineParameterName (int engine, const juce::String& name)
{
    return (engine == 0 ? "A " : "B ") + name;
}

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addEngine (layout, 0);
    addEngine (layout, 1);
    addGlobals (layout);
    return layout;
}
