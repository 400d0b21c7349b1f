// The standalone program heard end to end: a JACK server of the test's own
// (the dummy driver, no sound card needed), the built program on the case's
// display with a settings file that picks the JACK device, and a client of
// ours that plays an impulse into it and records what comes back.

#include "processor/dsp/NoteDivisions.h"
#include "tests/standalone/JackProbe.h"
#include "tests/standalone/StandaloneProgram.h"
#include "toolkit/ui/StandaloneSettingsFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

using pendrel::test::ChildProgram;
using pendrel::test::JackProbe;
using pendrel::test::Recording;
using pendrel::test::StandaloneProgram;
using Keys = tovik2::ui::StandaloneSettingsFile::Keys;

namespace
{
constexpr int sampleRate = 48000;
constexpr int blockSize = 512;
/** Generous limits: each of these takes well under a second. */
constexpr int serverLimitMs = 60000;
constexpr int windowLimitMs = 60000;
constexpr int portsLimitMs = 60000;
constexpr int recordingLimitMs = 30000;
constexpr int exitLimitMs = 30000;
constexpr int clientTimeoutMs = 10000;

/** The factory default's tempo (the program has no host to give another),
    and its two echo periods there: engine B a dotted eighth, engine A a quarter. */
constexpr double defaultBpm = 120.0;
constexpr double defaultEchoMsB = 375.0, defaultEchoMsA = 500.0;

double periodMs (int division)
{
    constexpr double msPerMinute = 60000.0, beatsPerWholeNote = 4.0;
    return notedivisions::table[(size_t) division].wholeNotes * beatsPerWholeNote * msPerMinute / defaultBpm;
}

int samplesOf (double ms)
{
    return (int) std::lround (ms * sampleRate / 1000.0);
}

/** The program's JACK ports: the framework names them after the program. */
const std::array<std::string, 2> programInputs{"Pendrel Delay:in_1", "Pendrel Delay:in_2"};
const std::array<std::string, 2> programOutputs{"Pendrel Delay:out_1", "Pendrel Delay:out_2"};

constexpr int pollMs = 50;

/** What is recorded after an impulse: the longest echo looked for, a block
    of the loop's own latency and the echo's diffusion after it. */
constexpr double recordedMs = 800.0;
/** Echoes are looked for from this long after the dry impulse until the
    last one of interest has passed; engine B's second echo (750 ms) is later. */
constexpr double firstEchoFromMs = 50.0, lastEchoBeforeMs = 720.0;
/** Two echoes are apart by at least this much (their diffusion spreads them over less). */
constexpr double echoSeparationMs = 50.0;
/** The dry impulse comes back at full level (the default mix keeps it), an
    echo far above the hiss (about 0.0002). */
constexpr float minimumDryLevel = 0.5f, minimumEchoLevel = 0.005f;
/** The defaults' feedback tails fall below the hiss in this time. */
constexpr int tailMs = 3000;
/** Long after the drag's readout has faded and the head has eased to the
    period the audio thread publishes. */
constexpr int settleMs = 2500;
/** A head that moved two divisions changes far more of the stage than this. */
constexpr int movedHeadPixels = 1000;

float levelAt (const Recording& r, std::size_t i)
{
    return std::max (std::abs (r.left[i]), std::abs (r.right[i]));
}

/** The loudest sample in [from, to), if the range holds any. */
std::optional<std::size_t> loudestIn (const Recording& r, std::size_t from, std::size_t to)
{
    to = std::min (to, r.left.size());

    if (from >= to)
        return std::nullopt;

    auto best = from;

    for (auto i = from; i < to; ++i)
        if (levelAt (r, i) > levelAt (r, best))
            best = i;

    return best;
}

bool allFinite (const Recording& r)
{
    for (size_t i = 0; i < r.left.size(); ++i)
        if (!std::isfinite (r.left[i]) || !std::isfinite (r.right[i]))
            return false;

    return true;
}

/** The level of 10 ms windows, as a picture of a recording for failure messages. */
std::string describe (const Recording& r, std::size_t from)
{
    constexpr int windowMs = 10;
    constexpr float quiet = 0.001f;
    const auto window = (size_t) samplesOf (windowMs);
    std::string text;

    for (auto start = from; start + window <= r.left.size(); start += window)
    {
        float peak = 0.0f;

        for (auto i = start; i < start + window; ++i)
            peak = std::max (peak, levelAt (r, i));

        if (peak > quiet)
            text += std::to_string ((start - from) * 1000 / sampleRate) + " ms: " + std::to_string (peak) + "\n";
    }

    return text;
}

std::optional<Recording> hearImpulse (JackProbe& probe)
{
    Recording heard;

    if (!probe.recordImpulse (1.0f, (size_t) samplesOf (recordedMs), recordingLimitMs, heard))
        return std::nullopt;

    return heard;
}

/** The two echoes of one impulse come back these many milliseconds after the
    dry impulse (in this order), each within a block: an echo is where its
    largest sample is, the diffusion spreading the rest around it. */
void expectEchoesAt (const Recording& heard, std::array<double, 2> expectedMs)
{
    EXPECT_TRUE (allFinite (heard));

    const auto dry = *loudestIn (heard, 0, (size_t) samplesOf (firstEchoFromMs));
    ASSERT_GE (levelAt (heard, dry), minimumDryLevel) << describe (heard, 0);

    // The loudest sample, then the loudest one at least a separation away from it.
    const auto from = dry + (size_t) samplesOf (firstEchoFromMs), to = dry + (size_t) samplesOf (lastEchoBeforeMs);
    const auto gap = (size_t) samplesOf (echoSeparationMs);
    const auto picture = describe (heard, dry);
    const auto first = loudestIn (heard, from, to);
    ASSERT_TRUE (first.has_value()) << picture;
    auto second = loudestIn (heard, *first + gap, to);

    if (const auto before = loudestIn (heard, from, *first >= from + gap ? *first - gap : from);
        before && (!second || levelAt (heard, *before) > levelAt (heard, *second)))
        second = before;

    ASSERT_TRUE (second.has_value()) << picture;
    const auto earlier = std::min (*first, *second) - dry, later = std::max (*first, *second) - dry;

    EXPECT_GE (levelAt (heard, *first), minimumEchoLevel) << picture;
    EXPECT_GE (levelAt (heard, *second), minimumEchoLevel) << picture;
    EXPECT_NEAR ((double) earlier, samplesOf (expectedMs[0]), blockSize) << picture;
    EXPECT_NEAR ((double) later, samplesOf (expectedMs[1]), blockSize) << picture;
}

void waitForTheTailToDie()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (tailMs));
}

/** The editor sits at the bottom centre of the window inside a 4 px border. */
juce::Point<int> editorOrigin (const pendrel::test::WindowGeometry& w)
{
    constexpr int border = 4, editorWidth = 1240, editorHeight = 840;
    return {w.x + (w.width - editorWidth) / 2, w.y + w.height - editorHeight - border};
}

/** The echo stage on the screen. */
juce::Rectangle<int> stageArea (const pendrel::test::WindowGeometry& w)
{
    return juce::Rectangle<int> (17, 57, 1206, 402) + editorOrigin (w);
}

/** Engine A's head at the defaults (a quarter at 120 BPM, depth 25), then
    72 px to the right: two divisions longer. Each step is a command of its
    own with a pause after it, as a hand would move; under Xvfb the program
    sometimes takes the last event of a burst only when the next one comes. */
void dragEngineAHeadRight (const pendrel::test::WindowGeometry& w)
{
    const auto head = editorOrigin (w) + juce::Point<int> (424, 225);
    const auto x = [] (int v) { return std::to_string (v); };
    static constexpr int stepMs = 150, twoDivisionsPx = 72;

    const auto step = [] (const std::vector<std::string>& arguments)
    {
        pendrel::test::xdotool (arguments);
        std::this_thread::sleep_for (std::chrono::milliseconds (stepMs));
    };

    step ({"mousemove", x (head.x), x (head.y)});
    step ({"mousedown", "1"});
    step ({"mousemove", x (head.x + twoDivisionsPx / 2), x (head.y)});
    step ({"mousemove", x (head.x + twoDivisionsPx), x (head.y)});
    step ({"mousemove_relative", "1", "0"});
    step ({"mouseup", "1"});
    step ({"mousemove_relative", "1", "0"});
}

/** What the program left in its settings file. */
std::optional<std::map<juce::String, juce::String>> savedSettings (const std::string& home)
{
    std::map<juce::String, juce::String> values;

    if (tovik2::ui::readStandaloneSettings (juce::File (StandaloneProgram::settingsFileIn (home)), values) !=
        tovik2::ui::detail::SettingsFileRead::loaded)
        return std::nullopt;

    return values;
}

/** Engine A's and engine B's divisions in the state stored in the settings. */
std::optional<std::pair<int, int>> savedDivisions (std::map<juce::String, juce::String>& values)
{
    juce::MemoryBlock state;

    if (!state.fromBase64Encoding (values[Keys::filterState]) || state.getSize() == 0)
        return std::nullopt;

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->setStateInformation (state.getData(), (int) state.getSize());
    std::optional<int> a, b;

    for (auto* p : processor->getParameters())
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
        {
            if (choice->paramID == "a_division")
                a = choice->getIndex();
            else if (choice->paramID == "b_division")
                b = choice->getIndex();
        }

    if (!a || !b)
        return std::nullopt;

    return std::pair<int, int>{*a, *b};
}

std::string uniqueServerName()
{
    std::random_device random;
    return "pendrel-test-" + std::to_string (::getpid()) + "-" + std::to_string (random() % 1000000);
}

/** The settings a user leaves after picking JACK in the audio settings. */
void writeSettingsPickingJack (const std::string& home)
{
    ASSERT_EQ (::mkdir ((home + "/.config").c_str(), 0755), 0);
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile settings (juce::File (StandaloneProgram::settingsFileIn (home)), options);
    settings.setValue (Keys::audioSetup,
                       "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                       "audioInputDeviceName=\"system\" audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"512\"/>");
    // The input is heard: the test is its only source.
    settings.setValue (Keys::shouldMuteInput, "0");
    ASSERT_TRUE (settings.save());
}
} // namespace

TEST (StandaloneJack, EchoesComeBackThroughAJackServerAndFollowADraggedHead)
{
    const pendrel::test::TempFolder work ("pendrel-jack-");
    const auto server = uniqueServerName();
    const auto serverLog = work.path() + "/jackd.log";
    // Synchronous, with a client timeout far beyond any load: every cycle
    // waits for every client, so a busy machine slows the test down but never
    // drops a block of it.
    ChildProgram jackd ({"jackd", "--no-realtime", "--sync", "--timeout", std::to_string (clientTimeoutMs), "-d",
                         "dummy", "-r", std::to_string (sampleRate), "-p", std::to_string (blockSize)},
                        {"JACK_DEFAULT_SERVER=" + server}, serverLog);

    if (!jackd.started())
        GTEST_SKIP() << "jackd cannot start here: it is not installed (tools/deps.sh installs jackd2)";

    std::unique_ptr<JackProbe> probe;
    std::string error;

    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (serverLimitMs);
         probe == nullptr && std::chrono::steady_clock::now() < deadline;)
    {
        if (!jackd.running())
            GTEST_SKIP() << "jackd cannot start here: " << jackd.describeExit() << "\n"
                         << pendrel::test::readWholeFile (serverLog).value_or ("");

        if ((probe = JackProbe::open (server, error)) == nullptr)
            std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));
    }

    ASSERT_NE (probe, nullptr) << "jackd runs but takes no client: " << error;
    ASSERT_EQ (probe->sampleRate(), sampleRate);
    ASSERT_EQ (probe->blockSize(), blockSize);

    const pendrel::test::TempFolder home ("pendrel-jack-home-");
    writeSettingsPickingJack (home.path());
    StandaloneProgram program (home.path(), {"JACK_DEFAULT_SERVER=" + server});
    ASSERT_TRUE (program.process().started());

    std::string failure;
    const auto window = program.waitForWindow (windowLimitMs, failure);
    ASSERT_TRUE (window.has_value()) << failure;

    // The program joins the server as a client with a stereo input and output.
    const std::vector<std::string> programPorts{programInputs[0], programInputs[1], programOutputs[0],
                                                programOutputs[1]};

    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (portsLimitMs);
         probe->portsMatching ("^Pendrel Delay:") != programPorts && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));

    ASSERT_EQ (probe->portsMatching ("^Pendrel Delay:"), programPorts) << program.output();
    ASSERT_TRUE (probe->connect (programInputs, programOutputs));

    // The factory default: the dry impulse, then engine B's echo and engine A's.
    const auto before = hearImpulse (*probe);
    ASSERT_TRUE (before.has_value());
    expectEchoesAt (*before, {defaultEchoMsB, defaultEchoMsA});

    // Engine A's head dragged two divisions longer, in silence.
    waitForTheTailToDie();
    const auto stage = stageArea (*window);
    const auto opening = pendrel::test::captureScreen (work.path());
    dragEngineAHeadRight (*window);
    std::this_thread::sleep_for (std::chrono::milliseconds (settleMs));
    const auto settled = pendrel::test::captureScreen (work.path());

    // The stage keeps the head where it was put: the audio thread now plays
    // and publishes the new period, which the stage follows.
    ASSERT_TRUE (opening.isValid() && settled.isValid());
    EXPECT_GT (pendrel::test::differingPixels (opening, settled, stage), movedHeadPixels)
        << "the stage is back where it started";

    const auto after = hearImpulse (*probe);
    ASSERT_TRUE (after.has_value());

    ASSERT_TRUE (program.closeFromTitleBar (*window, exitLimitMs));
    EXPECT_EQ (program.process().describeExit(), "exit 0") << program.output();

    // The state saved on closing holds the dragged division, and that is the
    // period heard after the drag.
    auto settings = savedSettings (home.path());
    ASSERT_TRUE (settings.has_value());
    EXPECT_TRUE ((*settings)[Keys::audioSetup].contains ("deviceType=\"JACK\"")) << (*settings)[Keys::audioSetup];
    const auto saved = savedDivisions (*settings);
    ASSERT_TRUE (saved.has_value()) << "no state was saved on closing";
    EXPECT_NE (periodMs (saved->first), defaultEchoMsA) << "the drag did not reach the head";
    EXPECT_EQ (periodMs (saved->second), defaultEchoMsB);
    expectEchoesAt (*after, {periodMs (saved->second), periodMs (saved->first)});

    // The probe leaves the server before the server goes, as every client should.
    probe.reset();
    jackd.stop (exitLimitMs);
    EXPECT_EQ (jackd.describeExit(), "exit 0") << pendrel::test::readWholeFile (serverLog).value_or ("");
}
