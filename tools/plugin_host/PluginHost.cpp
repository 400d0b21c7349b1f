// pendrel_host: loads a VST3 module headless and reports what a host sees.
//
//   pendrel_host info <module.vst3>                report name, buses, tail, programs, parameters
//   pendrel_host roundtrip <module.vst3>           randomise every parameter, save, restore into a
//                                                  second instance and compare; exit 1 on a mismatch
//   pendrel_host save <module.vst3> <blob>         write the plug-in's own state blob to a file
//   pendrel_host load <module.vst3> <blob>         restore a blob, then report the parameters
//   pendrel_host bench <module.vst3>... [--rate 48000] [--block 512] [--seconds 10] [--repeat 10]
//                                                  time processBlock at the default parameters over
//                                                  fixed-seed pink noise; several modules are measured
//                                                  in turn within each repeat
//
// The host-side state of a VST3 instance is JUCE's wrapper XML whose
// "IComponent" child holds the plug-in's own blob in base64; save and load
// unwrap and wrap it so that blobs can be compared with the processor's own.

#include "tools/harness/PinkNoise.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <vector>

namespace
{
// Defaults for load, and the settings processOneBlock prepares with, so an instance loaded without
// explicit arguments is created and prepared at the same rate and block size. The bench command
// passes its own values instead.
constexpr double hostSampleRate = 48000.0;
constexpr int hostBlockSize = 512;

// Tests the prefix only and is case-sensitive. Whatever does not match is treated as a file path.
bool isLv2Uri (const juce::String& path)
{
    return path.startsWith ("http://") || path.startsWith ("https://") || path.startsWith ("urn:");
}

// Returns an instance the caller owns, or null after printing the reason to stderr. The commands
// turn null into exit code 2, so they need no message of their own.
std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& path, double sampleRate = hostSampleRate,
                                                 int blockSize = hostBlockSize)
{
    // LV2 plug-ins are named by their URI, everything else is a VST3 module on disk.
    std::unique_ptr<juce::AudioPluginFormat> format;
    if (isLv2Uri (path))
        format = std::make_unique<juce::LV2PluginFormat>();
    else
        format = std::make_unique<juce::VST3PluginFormat>();

    juce::OwnedArray<juce::PluginDescription> types;
    // A URI must go through unchanged, because juce::File would treat it as a path. A module path
    // is made absolute, so a relative one is resolved against the working directory.
    format->findAllTypesForFile (types, isLv2Uri (path) ? path : juce::File (path).getFullPathName());

    if (types.isEmpty())
    {
        std::cerr << "no plug-in found in " << path << "\n";
        return {};
    }

    juce::String error;
    // Only the first description is used; further plug-ins in the same module are ignored.
    auto instance = format->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        std::cerr << "could not create the plug-in: " << error << "\n";

    return instance;
}

// Runs one block of silence. VST3 hands parameter changes to the processor along with the process
// call, so values set by the host have to pass through a block before the component's state can
// reflect them.
void processOneBlock (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (hostSampleRate, hostBlockSize);
    // processBlock works in place, so the buffer needs the larger of the two channel counts: 1 in
    // and 2 out gives 2 channels.
    juce::AudioBuffer<float> buffer (
        juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), hostBlockSize);
    // A new AudioBuffer holds uninitialised samples, so the silence has to be written explicitly.
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

juce::String describeLayout (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription();
}

// Prints one line per parameter. The default is the normalised value between 0 and 1, whereas the
// current value is the plug-in's own text, so the two columns are not on the same scale.
void reportParameters (juce::AudioPluginInstance& instance)
{
    const auto& params = instance.getParameters();
    std::cout << "parameters: " << params.size() << "\n";

    for (auto* p : params)
    {
        // Only hosted parameters carry an ID; for the others the index stands in for it.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        const juce::String id = hosted != nullptr ? hosted->getParameterID() : juce::String (p->getParameterIndex());
        std::cout << "  " << p->getParameterIndex() << " | " << id << " | " << p->getName (128) << " | default "
                  << juce::String (p->getDefaultValue(), 6) << " | " << p->getCurrentValueAsText() << "\n";
    }
}

// Returns 2 if the plug-in cannot be loaded and 0 otherwise. A refused layout is only reported and
// does not affect the exit code.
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
    // Each set is tried as input against each as output, which gives 16 combinations, including
    // disabled on both sides.
    const Set sets[] = {Set::mono(), Set::stereo(), Set::disabled(), Set::create5point1()};

    for (const auto& in : sets)
        for (const auto& out : sets)
        {
            // The layout describes exactly one input and one output bus. JUCE refuses a layout
            // whose bus counts differ from the plug-in's, so a plug-in with an extra sidechain bus
            // shows as refused in every row.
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

// Returns null when the saved bytes are not JUCE's binary XML, so callers must check before
// looking for children.
std::unique_ptr<juce::XmlElement> hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Returns 2 if the plug-in cannot be loaded, and 1 if the state has no component part or the file
// cannot be written.
int save (const juce::String& path, const juce::String& blobFile)
{
    auto instance = load (path);
    if (instance == nullptr)
        return 2;

    processOneBlock (*instance);
    auto xml = hostState (*instance);
    // The child belongs to xml, which therefore has to stay alive until the text has been decoded.
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
    {
        std::cerr << "the host state has no component state\n";
        return 1;
    }

    juce::MemoryBlock blob;
    // MemoryBlock uses its own text form, with the byte count in front of the data, and not
    // standard base64. loadBlob encodes with the matching toBase64Encoding.
    blob.fromBase64Encoding (component->getAllSubText());
    return juce::File (blobFile).replaceWithData (blob.getData(), blob.getSize()) ? 0 : 1;
}

// The reverse of save. An unreadable blob file gives 2, like a plug-in that fails to load. The
// parameters are reported straight after the restore, with no block processed in between.
int loadBlob (const juce::String& path, const juce::String& blobFile)
{
    auto instance = load (path);
    if (instance == nullptr)
        return 2;

    juce::MemoryBlock blob;
    if (!juce::File (blobFile).loadFileAsData (blob))
    {
        std::cerr << "cannot read " << blobFile << "\n";
        return 2;
    }

    // Only the component's state is supplied. A state saved by JUCE can also hold a separate child
    // for the edit controller, which a bare blob does not have.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock wrapped;
    // Adds the binary header that JUCE looks for when it turns state data back into XML; plain XML
    // text would not be recognised.
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    reportParameters (*instance);
    return 0;
}

// Uses two instances because the first already holds the values: restoring into it would hide a
// parameter that the state leaves out. Returns 2 on a load failure, 1 on a difference and 0 when
// all texts match.
int roundTrip (const juce::String& path)
{
    auto first = load (path);
    auto second = load (path);
    if (first == nullptr || second == nullptr)
        return 2;

    // The fixed seed makes a mismatch repeatable. A number is drawn only for parameters that are
    // actually set, so adding or removing one shifts the values of those after it.
    juce::Random random (20261221);

    // The program selector is left alone: choosing a program would reset the
    // very values this check sets.
    for (auto* p : first->getParameters())
        if (p->getName (64) != "Program")
            p->setValueNotifyingHost (random.nextFloat());

    // Must come before the state is read, so that the processor has received the new values.
    processOneBlock (*first);

    juce::MemoryBlock block;
    first->getStateInformation (block);
    // The complete host state is passed on here, wrapper included, unlike the bare blob of save
    // and loadBlob.
    second->setStateInformation (block.getData(), (int) block.getSize());
    // Gives the second instance the same treatment as the first before their texts are compared.
    processOneBlock (*second);

    int mismatches = 0;
    const auto& a = first->getParameters();
    const auto& b = second->getParameters();

    // The comparison pairs parameters by index, so it needs lists of equal length.
    if (a.size() != b.size())
    {
        std::cout << "parameter counts differ: " << a.size() << " and " << b.size() << "\n";
        return 1;
    }

    // The texts are compared: they come from the plug-in, so switches and
    // choices read as the plug-in snapped them, not as the host last wrote them.
    for (int i = 0; i < a.size(); ++i)
    {
        // A difference too small to show in the displayed text counts as equal.
        const auto before = a[i]->getCurrentValueAsText();
        const auto after = b[i]->getCurrentValueAsText();

        if (before != after)
        {
            ++mismatches;
            std::cout << "mismatch " << a[i]->getName (64) << ": " << before << " vs " << after << "\n";
        }
    }

    std::cout << "round trip of " << a.size() << " parameters: " << (mismatches == 0 ? "equal" : "different") << "\n";
    return mismatches == 0 ? 0 : 1;
}

// The bench command. Its input is the in-process benchmarks' own: the same
// pink noise generator (PinkNoise.h, which bench/BenchSupport.cpp uses too),
// seeds and loop length, so that figures from both line up.
constexpr double benchWarmUpSeconds = 2.0;
// Length of the noise loop that runBlocks repeats: 192000 frames at 48 kHz.
constexpr double benchInputSeconds = 4.0;
// Seeds the left channel; the right channel's seed is derived from it.
constexpr uint32_t benchInputSeed = 13u;
constexpr float benchInputPeak = 0.25f; // -12 dBFS
constexpr int benchMaxBlockSize = 65536;
constexpr double nanosPerSecond = 1.0e9;

/** The bench command's settings, from its command line. */
struct BenchOptions
{
    // Paths or LV2 URIs in command-line order, which is also the order of the subjects.
    juce::StringArray modules;
    double sampleRate = 48000.0;
    int blockSize = 512;
    // Seconds of audio processed per run, not elapsed time.
    double seconds = 10.0;
    int repeats = 10;
};

/** A plug-in under measurement. A mono effect runs as two instances, one per
    channel, the way a host puts it on a stereo track, so every figure is per
    stereo frame. */
struct BenchSubject
{
    juce::String label;
    // Holds one instance, or two for a mono effect, left then right. Entry i of buffers and
    // fedChannels belongs to instance i.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<juce::AudioBuffer<float>> buffers;
    std::vector<int> fedChannels; ///< input channels of each buffer that receive the noise
    juce::MidiBuffer midi;
    // Read position in the noise, in frames. It carries on from the warm-up through all runs, and
    // each subject has its own, so all of them get the same sequence of blocks.
    size_t inputPosition = 0;
    // One entry per timed run, in run order; the warm-up adds none.
    std::vector<double> cpuNsPerFrame, wallNsPerFrame;
};

// Counts only the calling thread. Time during which it is not scheduled is left out, and so is
// work a plug-in does on threads of its own. Only the difference between two readings is
// meaningful.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec / nanosPerSecond;
}

// The whole text has to be a finite number: "48k" fails because parsing stops at the k, and empty
// text, "inf" and "nan" fail too. value is written even on failure.
bool parseNumber (const juce::String& text, double& value)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    value = std::strtod (utf8.c_str(), &end);
    return !utf8.empty() && end == utf8.c_str() + utf8.size() && std::isfinite (value);
}

bool parseBenchOptions (const juce::StringArray& args, BenchOptions& options)
{
    // Starts at 1 because the first argument is the command word. Modules and options may be
    // mixed, and a repeated option overrides the earlier one.
    for (int i = 1; i < args.size(); ++i)
    {
        if (!args[i].startsWith ("--"))
        {
            options.modules.add (args[i]);
            continue;
        }

        double value = 0.0;
        if (i + 1 >= args.size() || !parseNumber (args[i + 1], value))
        {
            std::cerr << args[i] << " needs a number\n";
            return false;
        }

        // Moves i on to the value while name still refers to the option. With "--rate" at 1 and
        // "44100" at 2, i becomes 2 here, and the loop's own step goes on to 3.
        const auto& name = args[i++];
        // Each branch tests name and range together, so an unknown option and a value such as
        // 512.5 for --block both end in the final else.
        if (name == "--rate" && value >= 8000.0 && value <= 768000.0)
            options.sampleRate = value;
        else if (name == "--block" && value >= 1.0 && value <= benchMaxBlockSize && value == std::floor (value))
            options.blockSize = (int) value;
        else if (name == "--seconds" && value > 0.0 && value <= 3600.0)
            options.seconds = value;
        else if (name == "--repeat" && value >= 1.0 && value <= 1000.0 && value == std::floor (value))
            options.repeats = (int) value;
        else
        {
            std::cerr << "bad option or value: " << name << " " << args[i] << "\n";
            return false;
        }
    }

    if (options.modules.isEmpty())
        std::cerr << "bench needs at least one module\n";
    return !options.modules.isEmpty();
}

// Loads and prepares one module and fills the subject in place. Returns false if either instance
// fails to load, and load has then already printed why.
bool prepareSubject (const juce::String& path, const BenchOptions& options, BenchSubject& subject)
{
    auto first = load (path, options.sampleRate, options.blockSize);
    if (first == nullptr)
        return false;

    // Read before all buses are enabled, so the label and the printed counts describe the plug-in
    // as it was loaded.
    const int ins = first->getTotalNumInputChannels();
    const int outs = first->getTotalNumOutputChannels();
    const bool mono = ins == 1 && outs == 1;
    subject.label =
        first->getName() + " " + first->getPluginDescription().pluginFormatName + (mono ? " (2 mono instances)" : "");
    // first is null after the move, so everything needed from it has to be read above.
    subject.instances.push_back (std::move (first));

    if (mono)
    {
        auto second = load (path, options.sampleRate, options.blockSize);
        if (second == nullptr)
            return false;
        subject.instances.push_back (std::move (second));
    }

    for (auto& instance : subject.instances)
    {
        // Enabling buses can add channels, so this comes before preparation and before the counts
        // that size the buffer.
        instance->enableAllBuses();
        // Tells the plug-in that it runs in real time, so that any separate offline rendering mode
        // is not what gets measured.
        instance->setNonRealtime (false);
        instance->prepareToPlay (options.sampleRate, options.blockSize);
        const int channels =
            juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
        subject.buffers.emplace_back (channels, options.blockSize);
        // At most two channels get noise, matching the two sources in runBlocks. With four inputs,
        // channels 0 and 1 are fed and 2 and 3 stay silent; a plug-in without inputs gets none.
        subject.fedChannels.push_back (mono ? 1 : juce::jmin (2, instance->getTotalNumInputChannels()));
    }

    std::cout << "# " << subject.label << ": " << path << ", " << ins << " in, " << outs << " out\n";
    return true;
}

/** Processes whole blocks covering at least the given number of frames and
    returns the frames processed. */
int64_t runBlocks (BenchSubject& subject, const std::vector<float>& left, const std::vector<float>& right, int block,
                   int64_t frames)
{
    // Counts whole blocks, so the result can exceed the request: 480000 frames in blocks of 512
    // take 938 blocks, or 480256 frames.
    int64_t done = 0;

    for (; done < frames; done += block)
    {
        // A block that would run past the end restarts the loop, and the remainder is skipped. At
        // 44.1 kHz the loop has 176400 frames, so 344 blocks of 512 fit and the last 272 frames go
        // unused. Both channels have the same length, so checking the left one is enough.
        if (subject.inputPosition + (size_t) block > left.size())
            subject.inputPosition = 0;

        const float* sources[] = {left.data() + subject.inputPosition, right.data() + subject.inputPosition};

        for (size_t i = 0; i < subject.instances.size(); ++i)
        {
            auto& buffer = subject.buffers[i];
            // With two instances, instance i takes source i on its single channel; with one,
            // channel c takes source c.
            const bool oneChannelEach = subject.instances.size() > 1;

            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                // Every channel is rewritten before each call, because processing in place has
                // replaced the input with the previous output.
                if (c < subject.fedChannels[i])
                    buffer.copyFrom (c, 0, sources[oneChannelEach ? i : (size_t) c], block);
                else
                    buffer.clear (c, 0, block);
            }

            subject.instances[i]->processBlock (buffer, subject.midi);
            // A plug-in may write MIDI into this buffer, and it must not reach the next instance
            // or block.
            subject.midi.clear();
        }

        subject.inputPosition += (size_t) block;
    }

    return done;
}

// Times one run and appends one figure to each of the subject's two lists. Filling the input
// buffers is part of the measured time.
void timeRun (BenchSubject& subject, const std::vector<float>& left, const std::vector<float>& right,
              const BenchOptions& options)
{
    const auto frames = (int64_t) std::ceil (options.seconds * options.sampleRate);
    // The wall clock is read first and last, so its span encloses the CPU measurement.
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    const auto processed = runBlocks (subject, left, right, options.blockSize, frames);
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();

    // Divides by the frames actually processed, not those requested, since the last block may
    // overshoot.
    subject.cpuNsPerFrame.push_back (cpu * nanosPerSecond / (double) processed);
    subject.wallNsPerFrame.push_back (wall * nanosPerSecond / (double) processed);
}

// Sorts its own copy, so the recorded runs keep their order. The list must not be empty, which the
// minimum of one repeat ensures. For 10, 12, 14 and 20 it averages the middle pair and returns 13.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void printResult (const BenchSubject& subject, const BenchOptions& options, const juce::String& run, double cpuNs,
                  double wallNs)
{
    // The duration of a frame divided by the time spent on it. At 48 kHz a frame lasts about 20833
    // ns, so 100 ns per frame is about 208 times real time.
    const double timesRealTime = nanosPerSecond / (cpuNs * options.sampleRate);
    // The columns must follow the header that bench prints. Ending the row with endl flushes it,
    // so each result appears as soon as its run is done.
    std::cout << "| " << subject.label << " | " << juce::String (options.sampleRate, 0) << " | " << options.blockSize
              << " | " << run << " | " << std::fixed << std::setprecision (1) << cpuNs << " | " << std::setprecision (2)
              << timesRealTime << " | " << std::setprecision (1) << wallNs << " |" << std::endl;
}

// Returns 2 for bad options or if any module fails to load, before anything is timed; otherwise 0.
int bench (const juce::StringArray& args)
{
    BenchOptions options;
    if (!parseBenchOptions (args, options))
        return 2;

    std::cout << "# pendrel_host bench: " << juce::String (options.sampleRate, 0) << " Hz, block " << options.blockSize
              << ", " << options.seconds << " s of audio per run, " << options.repeats
              << " runs per module interleaved, " << benchWarmUpSeconds
              << " s warm-up; -12 dBFS pink noise, seeds as the in-process benchmarks; default parameters\n";

    // Created at full size so that prepareSubject can fill each element in place. All modules are
    // loaded before the first measurement.
    std::vector<BenchSubject> subjects ((size_t) options.modules.size());
    for (int i = 0; i < options.modules.size(); ++i)
        if (!prepareSubject (options.modules[i], options, subjects[(size_t) i]))
            return 2;

    // Both channels share this length but have different seeds, so a stereo plug-in does not
    // receive two identical channels.
    const auto inputLength = (size_t) (benchInputSeconds * options.sampleRate);
    const auto left = pendrel::noise::pink (inputLength, benchInputSeed, benchInputPeak);
    const auto right =
        pendrel::noise::pink (inputLength, pendrel::noise::rightChannelSeed (benchInputSeed), benchInputPeak);

    std::cout << "# ns per frame and x real time from the thread's CPU time; wall-clock ns per frame last\n"
              << "| module | rate | block | run | ns per frame | x real time | wall ns per frame |\n";

    {
        // Flushes denormals to zero for the warm-up and all timed runs, because slow arithmetic on
        // tiny values would distort the figures. The previous mode returns at the end of the
        // scope.
        juce::ScopedNoDenormals noDenormals;
        // At 48 kHz this is 96000 frames, or 188 blocks of 512. Their times are discarded, which
        // keeps first-call costs out of the runs.
        const auto warmUpFrames = (int64_t) std::ceil (benchWarmUpSeconds * options.sampleRate);

        for (auto& subject : subjects)
            runBlocks (subject, left, right, options.blockSize, warmUpFrames);

        // Interleaved, so that a change in the machine's load falls on every module alike.
        for (int run = 0; run < options.repeats; ++run)
            for (auto& subject : subjects)
            {
                // Has to precede the print, which reads the entry just appended.
                timeRun (subject, left, right, options);
                printResult (subject, options, juce::String (run + 1), subject.cpuNsPerFrame.back(),
                             subject.wallNsPerFrame.back());
            }
    }

    for (auto& subject : subjects)
    {
        printResult (subject, options, "median", median (subject.cpuNsPerFrame), median (subject.wallNsPerFrame));
        // The two minima are taken separately and may come from different runs.
        printResult (subject, options, "min",
                     *std::min_element (subject.cpuNsPerFrame.begin(), subject.cpuNsPerFrame.end()),
                     *std::min_element (subject.wallNsPerFrame.begin(), subject.wallNsPerFrame.end()));

        // Pairs with prepareToPlay in prepareSubject; the instances themselves are destroyed when
        // subjects goes out of scope.
        for (auto& instance : subject.instances)
            instance->releaseResources();
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // JUCE has to be initialised before any plug-in is created and must outlast it. The commands
    // hold their instances in locals, which are gone before this object is destroyed.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;

    // Skips the program name, so args[0] is the command. The UTF-8 conversion keeps non-ASCII
    // paths intact.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // The argument count must match exactly, so a surplus argument leads to the usage text. Only
    // bench accepts a variable number and parses the list itself.
    if (args.size() == 2 && args[0] == "info")
        return info (args[1]);
    if (args.size() == 2 && args[0] == "roundtrip")
        return roundTrip (args[1]);
    if (args.size() == 3 && args[0] == "save")
        return save (args[1], args[2]);
    if (args.size() == 3 && args[0] == "load")
        return loadBlob (args[1], args[2]);
    if (args.size() >= 2 && args[0] == "bench")
        return bench (args);

    std::cerr
        << "usage: pendrel_host info|roundtrip <module.vst3> | save|load <module.vst3> <blob>\n"
           "       pendrel_host bench <module.vst3>... [--rate 48000] [--block 512] [--seconds 10] [--repeat 10]\n";
    return 2;
}
