// pendrel_host: loads a VST3 module headless and reports what a host sees.
//
//   pendrel_host info <module.vst3>                report name, buses, tail, programs, parameters
//   pendrel_host roundtrip <module.vst3>           randomise every parameter, save, restore into a
//                                                  second instance and compare; exit 1 on a mismatch
//   pendrel_host save <module.vst3> <blob>         write the plug-in's own state blob to a file
//   pendrel_host load <module.vst3> <blob>         restore a blob, then report the parameters
//
// The host-side state of a VST3 instance is JUCE's wrapper XML whose
// "IComponent" child holds the plug-in's own blob in base64; save and load
// unwrap and wrap it so that blobs can be compared with the processor's own.

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
constexpr double hostSampleRate = 48000.0;
constexpr int hostBlockSize = 512;

std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& path)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, juce::File (path).getFullPathName());

    if (types.isEmpty())
    {
        std::cerr << "no plug-in found in " << path << "\n";
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], hostSampleRate, hostBlockSize, error);

    if (instance == nullptr)
        std::cerr << "could not create the plug-in: " << error << "\n";

    return instance;
}

void processOneBlock (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (hostSampleRate, hostBlockSize);
    juce::AudioBuffer<float> buffer (juce::jmax (instance.getTotalNumInputChannels(),
                                                 instance.getTotalNumOutputChannels()),
                                     hostBlockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

juce::String describeLayout (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription();
}

void reportParameters (juce::AudioPluginInstance& instance)
{
    const auto& params = instance.getParameters();
    std::cout << "parameters: " << params.size() << "\n";

    for (auto* p : params)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        const juce::String id = hosted != nullptr ? hosted->getParameterID() : juce::String (p->getParameterIndex());
        std::cout << "  " << p->getParameterIndex() << " | " << id << " | " << p->getName (128) << " | default "
                  << juce::String (p->getDefaultValue(), 6) << " | " << p->getCurrentValueAsText() << "\n";
    }
}

int info (const juce::String& path)
{
    auto instance = load (path);
    if (instance == nullptr)
        return 2;

    std::cout << "name: " << instance->getName() << "\n";
    std::cout << "inputs: " << instance->getTotalNumInputChannels()
              << " outputs: " << instance->getTotalNumOutputChannels() << "\n";
    std::cout << "tail seconds: " << instance->getTailLengthSeconds() << "\n";
    std::cout << "latency samples: " << instance->getLatencySamples() << "\n";
    std::cout << "accepts midi: " << (instance->acceptsMidi() ? "yes" : "no")
              << " produces midi: " << (instance->producesMidi() ? "yes" : "no") << "\n";

    using Set = juce::AudioChannelSet;
    const Set sets[] = { Set::mono(), Set::stereo(), Set::disabled(), Set::create5point1() };

    for (const auto& in : sets)
        for (const auto& out : sets)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (in);
            layout.outputBuses.add (out);
            std::cout << "layout " << describeLayout (in) << " -> " << describeLayout (out) << ": "
                      << (instance->checkBusesLayoutSupported (layout) ? "accepted" : "refused") << "\n";
        }

    std::cout << "programs: " << instance->getNumPrograms() << "\n";
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        std::cout << "  " << i << " | " << instance->getProgramName (i) << "\n";

    reportParameters (*instance);
    return 0;
}

std::unique_ptr<juce::XmlElement> hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

int save (const juce::String& path, const juce::String& blobFile)
{
    auto instance = load (path);
    if (instance == nullptr)
        return 2;

    processOneBlock (*instance);
    auto xml = hostState (*instance);
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
    {
        std::cerr << "the host state has no component state\n";
        return 1;
    }

    juce::MemoryBlock blob;
    blob.fromBase64Encoding (component->getAllSubText());
    return juce::File (blobFile).replaceWithData (blob.getData(), blob.getSize()) ? 0 : 1;
}

int loadBlob (const juce::String& path, const juce::String& blobFile)
{
    auto instance = load (path);
    if (instance == nullptr)
        return 2;

    juce::MemoryBlock blob;
    if (! juce::File (blobFile).loadFileAsData (blob))
    {
        std::cerr << "cannot read " << blobFile << "\n";
        return 2;
    }

    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    reportParameters (*instance);
    return 0;
}

int roundTrip (const juce::String& path)
{
    auto first = load (path);
    auto second = load (path);
    if (first == nullptr || second == nullptr)
        return 2;

    juce::Random random (20261221);

    // The program selector is left alone: choosing a program would reset the
    // very values this check sets.
    for (auto* p : first->getParameters())
        if (p->getName (64) != "Program")
            p->setValueNotifyingHost (random.nextFloat());

    processOneBlock (*first);

    juce::MemoryBlock block;
    first->getStateInformation (block);
    second->setStateInformation (block.getData(), (int) block.getSize());
    processOneBlock (*second);

    int mismatches = 0;
    const auto& a = first->getParameters();
    const auto& b = second->getParameters();

    if (a.size() != b.size())
    {
        std::cout << "parameter counts differ: " << a.size() << " and " << b.size() << "\n";
        return 1;
    }

    // The texts are compared: they come from the plug-in, so switches and
    // choices read as the plug-in snapped them, not as the host last wrote them.
    for (int i = 0; i < a.size(); ++i)
    {
        const auto before = a[i]->getCurrentValueAsText();
        const auto after = b[i]->getCurrentValueAsText();

        if (before != after)
        {
            ++mismatches;
            std::cout << "mismatch " << a[i]->getName (64) << ": " << before << " vs " << after << "\n";
        }
    }

    std::cout << "round trip of " << a.size() << " parameters: " << (mismatches == 0 ? "equal" : "different")
              << "\n";
    return mismatches == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() == 2 && args[0] == "info")
        return info (args[1]);
    if (args.size() == 2 && args[0] == "roundtrip")
        return roundTrip (args[1]);
    if (args.size() == 3 && args[0] == "save")
        return save (args[1], args[2]);
    if (args.size() == 3 && args[0] == "load")
        return loadBlob (args[1], args[2]);

    std::cerr << "usage: pendrel_host info|roundtrip <module.vst3> | save|load <module.vst3> <blob>\n";
    return 2;
}
