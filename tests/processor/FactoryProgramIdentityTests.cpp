#include "presets/FactoryBank.h"
#include "processor/PluginProcessor.h"
#include "processor/dsp/NoteDivisions.h"
#include "tests/support/PathIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Every factory program through the whole processor, rendered once with the
// engines forced sample by sample and once in their sub-block order, with the
// same input and the same automation: the two must give the same bits.

namespace
{
using pendrel::test::identity::callSizes;
using pendrel::test::identity::firstDifference;

constexpr double rates[] = {44100.0, 48000.0, 96000.0};

/** Each program renders once, at a rate and a call size of its own. The rates
    (indices into rates) take turns in fives, mostly 48 kHz, and the call sizes
    (indices into callSizes) in eights, single samples, the dearest, once in
    eight; five and eight share no factor, so within any 40 programs in a row
    every rate meets every call size. */
constexpr int rateTurns[] = {1, 0, 1, 2, 1};
constexpr int callSizeTurns[] = {0, 1, 2, 3, 1, 2, 3, 2};

// ThreadSanitizer looks for races and these renders run on one thread, at over
// ten times the normal build's cost: there only every seventh program renders,
// which still meets every category, every rate and every call size.
#if defined(__SANITIZE_THREAD__)
#define PENDREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PENDREL_THREAD_SANITIZER 1
#endif
#endif
#ifdef PENDREL_THREAD_SANITIZER
constexpr int programStride = 7;
#else
constexpr int programStride = 1;
#endif

/** 0 before from, rising to 1 at peak, back to 0 at to. */
float hump (double t, double from, double peak, double to)
{
    if (t <= from || t >= to)
        return 0.0f;
    return (float) (t < peak ? (t - from) / (peak - from) : (to - t) / (to - peak));
}

/** Host automation over the program's own settings: engine A's feedback
    (inside the loop) and depth (in the output stage) move a little every
    block, reverse flips for a while and the pitch switches between the
    program's own and a fifth, or none. */
class Automation
{
public:
    explicit Automation (TolvaneDelayAudioProcessor& p)
        : feedback (p.parameters.getRawParameterValue ("a_feedback"))
        , depth (p.parameters.getRawParameterValue ("a_depth"))
        , pitch (p.parameters.getRawParameterValue ("a_pitch"))
        , reverse (p.parameters.getRawParameterValue ("a_reverse"))
        , programFeedback (feedback->load())
        , programDepth (depth->load())
        , programPitch (pitch->load())
        , programReverse (reverse->load() > 0.5f)
    {
    }

    /** Sets the values for the block that starts at t seconds. */
    void at (double t)
    {
        const float feedbackMove = programFeedback > 60.0f ? -25.0f : 25.0f;
        const float depthMove = programDepth > 0.0f ? -60.0f : 60.0f;
        feedback->store (programFeedback + feedbackMove * hump (t, 0.05, 0.35, 0.65));
        depth->store (programDepth + depthMove * hump (t, 0.1, 0.45, 0.8));

        const bool reverseFlipped = t >= 0.3 && t < 0.6;
        reverse->store (reverseFlipped != programReverse ? 1.0f : 0.0f);

        const bool pitchSwitched = t >= 0.45 && t < 0.85;
        pitch->store (!pitchSwitched ? programPitch : programPitch != 0.0f ? 0.0f : 7.0f);
    }

private:
    std::atomic<float>*feedback, *depth, *pitch, *reverse;
    float programFeedback, programDepth, programPitch;
    bool programReverse;
};

/** Long enough for every running engine's second echo, the first that went
    round the feedback, to come back at the program's own times, and never
    under a second. */
double renderSeconds (TolvaneDelayAudioProcessor& p)
{
    const auto global = p.readGlobalSettings();
    double longest = 0.0;
    for (int engine = 0; engine < 2; ++engine)
    {
        const auto s = p.readEngineSettings (engine);
        if (s.on)
            longest =
                std::max (longest, s.sync ? divisionTable()[(size_t) s.division].wholeNotes * 240.0 / global.tempoBpm
                                          : s.timeMs / 1000.0);
    }
    return std::max (1.0, 2.0 * longest + 0.25);
}

struct Output
{
    std::vector<float> left, right;
};

Output render (int program, double sampleRate, int callSize, bool reference)
{
    auto p = std::make_unique<TolvaneDelayAudioProcessor>();
    p->setCurrentProgram (program);
    p->prepareToPlay (sampleRate, callSize);
    p->router.setPerSampleReference (reference);

    Automation automation (*p);
    const auto length = (int) (renderSeconds (*p) * sampleRate);
    Output out;
    pendrel::test::identity::pinkInput ((size_t) length, out.left, out.right);

    juce::AudioBuffer<float> buffer (2, callSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += callSize)
    {
        const int n = std::min (callSize, length - start);
        automation.at (start / sampleRate);

        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, out.left.data() + start, n);
        buffer.copyFrom (1, 0, out.right.data() + start, n);
        p->processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, out.left.data() + start);
        std::copy_n (buffer.getReadPointer (1), n, out.right.data() + start);
    }
    return out;
}

/** One test per category, so the programs spread over parallel runs. */
struct Category
{
    std::string name;
    int firstProgram, endProgram; ///< host program numbers, end exclusive
};

void PrintTo (const Category& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Category> categories()
{
    const auto& bank = ostrel::presets::factoryPresetBank();
    std::vector<Category> all;
    for (int i = 0; i < (int) bank.size(); ++i)
    {
        if (all.empty() || all.back().name != bank[(size_t) i].category)
            all.push_back ({bank[(size_t) i].category, i + 1, i + 1});
        ++all.back().endProgram;
    }
    return all;
}

std::string testName (std::string category)
{
    category.erase (
        std::remove_if (category.begin(), category.end(), [] (char c) { return !std::isalnum ((unsigned char) c); }),
        category.end());
    return category;
}
} // namespace

class FactoryProgramIdentity : public ::testing::TestWithParam<Category>
{
};

TEST_P (FactoryProgramIdentity, MatchesThePerSampleReference)
{
    const auto& bank = ostrel::presets::factoryPresetBank();
    for (int program = GetParam().firstProgram; program < GetParam().endProgram; ++program)
    {
        const int turn = program - 1;
        if (turn % programStride != 0)
            continue;

        const double rate = rates[rateTurns[turn % (int) std::size (rateTurns)]];
        const int callSize = callSizes[callSizeTurns[turn % (int) std::size (callSizeTurns)]];
        const auto reference = render (program, rate, callSize, true);
        const auto fast = render (program, rate, callSize, false);

        const auto where = std::string (bank[(size_t) program - 1].name) + " at " + std::to_string ((int) rate) +
                           " Hz, calls of " + std::to_string (callSize);
        EXPECT_EQ (firstDifference (reference.left, fast.left), -1) << where << ", left";
        EXPECT_EQ (firstDifference (reference.right, fast.right), -1) << where << ", right";
    }
}

INSTANTIATE_TEST_SUITE_P (Bank, FactoryProgramIdentity, ::testing::ValuesIn (categories()),
                          [] (const auto& entry) { return testName (entry.param.name); });
