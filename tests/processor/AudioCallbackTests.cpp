/*
 * Drives the whole delay processor through processBlock as a host would and judges the samples
 * that come out. Most cases build a signal, set up a processor, run both through the process
 * helper and compare the result with a reference run or a limit. Layouts and starting values are
 * set before prepareToPlay, while changes during a run go through the hook that process calls
 * ahead of each block. The cases cover bus layouts, odd block sizes, bad numbers, the
 * floating-point mode, memory allocation, host tempo and clicks when a setting is switched.
 */
#include "tests/support/AllocationCounter.h"
#include "processor/PluginProcessor.h"
#include "tools/harness/WhiteNoise.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>
#include <xmmintrin.h>

using pendrel::test::AllocationCounter;

namespace
{
using Channels = std::vector<std::vector<float>>;

/** A host play head that reports a tempo and transport the test sets. */
struct FakePlayHead : juce::AudioPlayHead
{
    // Plain fields are enough, because the tests change them on the same thread that calls
    // processBlock, between blocks.
    double bpm = 120.0;
    bool playing = true;

    // Builds a new answer on each call, so a changed tempo is seen the next time the processor
    // asks.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        return info;
    }
};

using pendrel::test::noise;

/** Stereo test material: impulses, a noise burst and a low sine. */
Channels testSignal (size_t length, double sampleRate = 48000.0)
{
    Channels in (2, std::vector<float> (length, 0.0f));
    // Two seeds give the sides different noise, and the right side also has half the sine and no
    // impulses. Swapped or mixed channels therefore change the result.
    const auto l = noise (length, 0.2f, 3u);
    const auto r = noise (length, 0.2f, 4u);
    for (size_t i = 0; i < length; ++i)
    {
        const float sine =
            0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / sampleRate);
        const bool burst = i > 1000 && i < 6000;
        // An impulse falls on sample 0 and then on each multiple of 7919, on the left side alone.
        in[0][i] = sine + (burst ? l[i] : 0.0f) + (i % 7919 == 0 ? 0.6f : 0.0f);
        in[1][i] = 0.5f * sine + (burst ? r[i] : 0.0f);
    }
    return in;
}

void setParameter (TolvaneDelayAudioProcessor& p, const juce::String& id, float value)
{
    // Stores into the atomic that the processor reads, in plain units and without range limits or
    // listeners. That is how NaN can get in. A wrong id fails the test, but the ASSERT returns
    // from this helper only and the caller goes on.
    auto* raw = p.parameters.getRawParameterValue (id);
    ASSERT_NE (raw, nullptr) << id;
    raw->store (value);
}

// Call this before prepareToPlay, as the cases below do, so that preparation sees the final
// layout.
void setLayout (TolvaneDelayAudioProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    ASSERT_TRUE (p.setBusesLayout (layout));
}

/** Runs the channels through processBlock in blocks of blockSize samples; the
    buffer has as many channels as given. before, when set, runs before each
    block with the block's first sample index. */
Channels process (TolvaneDelayAudioProcessor& p, Channels audio, int blockSize,
                  const std::function<void (int)>& before = {})
{
    // The length comes from the first channel, so there must be at least one channel and the
    // others must be at least as long.
    const int length = (int) audio[0].size();
    const int numChannels = (int) audio.size();
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        // Runs before the input is copied, so the hook may change parameters or even call
        // processBlock itself without touching this block's audio.
        if (before)
            before (start);

        // The final flag keeps the memory when the size shrinks. With 24,000 samples in blocks of
        // 512, the last block has 448.
        buffer.setSize (numChannels, n, false, false, true);
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, audio[(size_t) ch].data() + start, n);

        p.processBlock (buffer, midi);

        // The output replaces the input in audio, which is this function's own copy, so the
        // caller's signal stays usable as a reference.
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, audio[(size_t) ch].data() + start);
    }
    return audio;
}

// Gives the default layout and parameters. Cases that need others build the processor themselves,
// since both have to be set before the prepareToPlay call made here.
std::unique_ptr<TolvaneDelayAudioProcessor> preparedProcessor (double sampleRate = 48000.0, int blockSize = 512)
{
    auto p = std::make_unique<TolvaneDelayAudioProcessor>();
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}

float maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // The first vector sets the length, so b must not be shorter than a.
    float worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

/** The largest sample-to-sample step within [from, to). */
float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float worst = 0.0f;
    // Starts at 1 at the earliest because each step looks back one sample. The step into from
    // counts, so a jump exactly at the switch is caught.
    for (size_t i = std::max<size_t> (from, 1); i < to && i < x.size(); ++i)
        worst = std::max (worst, std::abs (x[i] - x[i - 1]));
    return worst;
}
} // namespace

//==============================================================================
TEST (AudioCallback, BusLayoutsAdaptToTheStereoPath)
{
    const size_t length = 24000;
    const auto signal = testSignal (length);
    const Channels dualMono{signal[0], signal[0]};

    auto stereo = preparedProcessor();
    // Each run gets a new processor, so no delay tail from an earlier one can reach the
    // comparison. That makes exact equality a fair demand.
    const auto reference = process (*stereo, signal, 512);
    const auto referenceMono = process (*preparedProcessor(), dualMono, 512);

    // Mono in, stereo out: the mono signal feeds both sides; channel 1 holds
    // whatever the host left there.
    {
        auto p = std::make_unique<TolvaneDelayAudioProcessor>();
        setLayout (*p, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
        p->prepareToPlay (48000.0, 512);
        // The second channel is loud noise. If the processor read it as input, the output would no
        // longer match the dual-mono reference.
        Channels in{signal[0], noise (length, 1.0f, 99u)};
        const auto out = process (*p, in, 512);
        EXPECT_EQ (out[0], referenceMono[0]);
        EXPECT_EQ (out[1], referenceMono[1]);
    }

    // Mono in, mono out: the average of the stereo path's outputs.
    {
        auto p = std::make_unique<TolvaneDelayAudioProcessor>();
        setLayout (*p, juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono());
        p->prepareToPlay (48000.0, 512);
        const auto out = process (*p, Channels{signal[0]}, 512);
        // Averaging may round differently from the processor, so this check allows 1e-7 where the
        // other layouts must match exactly.
        for (size_t i = 0; i < length; ++i)
            ASSERT_NEAR (out[0][i], 0.5f * (referenceMono[0][i] + referenceMono[1][i]), 1e-7f) << i;
    }

    // Stereo in, mono out: the host keeps channel 0, the left output.
    {
        auto p = std::make_unique<TolvaneDelayAudioProcessor>();
        setLayout (*p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono());
        p->prepareToPlay (48000.0, 512);
        // The buffer still has two channels although the output bus is mono: JUCE passes one
        // buffer with room for the larger of input and output.
        const auto out = process (*p, signal, 512);
        EXPECT_EQ (out[0], reference[0]);
    }

    // Extra buffer channels come out silent and leave the first two alone.
    {
        auto p = preparedProcessor();
        // The layout stays stereo and only the buffer is wider. The noise in channels 2 and 3
        // would show up in the output if it were not cleared.
        Channels in{signal[0], signal[1], noise (length, 1.0f, 5u), noise (length, 1.0f, 6u)};
        const auto out = process (*p, in, 512);
        EXPECT_EQ (out[0], reference[0]);
        EXPECT_EQ (out[1], reference[1]);
        EXPECT_EQ (maxDifference (out[2], std::vector<float> (length, 0.0f)), 0.0f);
        EXPECT_EQ (maxDifference (out[3], std::vector<float> (length, 0.0f)), 0.0f);
    }
}

TEST (AudioCallback, EmptyBlocksAndLongBlocks)
{
    const auto signal = testSignal (12000);
    // The same block size is sent in all the runs here, so what differs is the size announced to
    // prepareToPlay or the empty blocks in between.
    const auto reference = process (*preparedProcessor (48000.0, 1000), signal, 1000);

    // A host that prepares for 8 samples and then sends 1,000 gets the same
    // output as one that prepared for 1,000.
    const auto small = process (*preparedProcessor (48000.0, 8), signal, 1000);
    EXPECT_EQ (small[0], reference[0]);
    EXPECT_EQ (small[1], reference[1]);

    // Empty blocks between the real ones change nothing.
    auto p = preparedProcessor (48000.0, 1000);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // The hook sends an empty block to the same processor ahead of each of the twelve real ones.
    const auto withEmpty = process (*p, signal, 1000, [&] (int) { p->processBlock (empty, midi); });
    EXPECT_EQ (withEmpty[0], reference[0]);
    EXPECT_EQ (withEmpty[1], reference[1]);
}

TEST (AudioCallback, NonFiniteParametersRenderLikeTheDefaults)
{
    const auto signal = testSignal (24000);
    const auto reference = process (*preparedProcessor(), signal, 512);

    auto p = preparedProcessor();
    // Each ranged parameter is set to NaN, and the output must still equal the default run bit for
    // bit. So a NaN has to be replaced by that parameter's default, not by zero or a range limit.
    for (auto* parameter : p->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            setParameter (*p, ranged->getParameterID(), std::numeric_limits<float>::quiet_NaN());

    const auto out = process (*p, signal, 512);
    EXPECT_EQ (out[0], reference[0]);
    EXPECT_EQ (out[1], reference[1]);
}

/** A play head that, when the processor asks it for the position from inside processBlock, works
    out whether denormals are flushed there: half of a denormal is zero only when they are. */
struct DenormalProbe : FakePlayHead
{
    // Both fields are mutable because getPosition is const and still has to record what it saw.
    mutable int calls = 0;
    mutable bool flushed = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        // volatile stops the compiler from working out the product in advance, where the
        // processor's mode would play no part. The value is 2^-128 and its half 2^-129, which a
        // float can still hold as a denormal, so zero can only come from flushing.
        volatile float denormal = std::numeric_limits<float>::min() / 4.0f;
        const float half = denormal * 0.5f;
        // Collected over all calls, so one call without flushing is enough to fail the test.
        flushed = flushed && half == 0.0f;
        ++calls;
        return FakePlayHead::getPosition();
    }
};

TEST (AudioCallback, FloatingPointModeIsRestoredOnEveryExit)
{
    auto p = preparedProcessor();
    DenormalProbe probe;
    p->setPlayHead (&probe);
    juce::MidiBuffer midi;

    // The host runs without flushing, so inside the callback only its own guard can flush.
    constexpr unsigned int flushBits = 0x8040; // flush-to-zero and denormals-are-zero
    // The mode belongs to the thread and would carry over into later tests, so it is kept here and
    // put back at the end.
    const unsigned int savedMode = _mm_getcsr();
    const unsigned int hostMode = savedMode & ~flushBits;
    _mm_setcsr (hostMode);

    // An empty block, a single sample, the prepared size and a block well beyond it may leave
    // processBlock by different paths; each must hand back the host's mode.
    for (const int n : {0, 1, 512, 3000})
    {
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        p->processBlock (buffer, midi);
        EXPECT_EQ (_mm_getcsr(), hostMode) << n << " samples";
    }

    // A denormal input must not come out as a denormal either.
    Channels tiny (2, std::vector<float> (1024, std::numeric_limits<float>::min() / 4.0f));
    const auto out = process (*p, tiny, 256);
    EXPECT_EQ (_mm_getcsr(), hostMode);

    // Also when the host itself runs with flushing on.
    _mm_setcsr (hostMode | flushBits);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    p->processBlock (buffer, midi);
    // The flags must still be set, so the guard has to restore what it found and not simply clear
    // them.
    EXPECT_EQ (_mm_getcsr(), hostMode | flushBits);
    _mm_setcsr (savedMode);
    // The probe is destroyed before the processor, so the pointer to it is taken back first.
    p->setPlayHead (nullptr);

    // The blocks of 1, 512 and 3000 samples, the four of 256 and the one of 64 make eight that are
    // not empty, so one question per block is enough.
    EXPECT_GE (probe.calls, 7) << "every block that is not empty asks for the position";
    EXPECT_TRUE (probe.flushed) << "denormals are not flushed inside processBlock";
    // Checked after the saved mode is back, on samples that were stored during the run.
    for (const auto& channel : out)
        for (float v : channel)
            ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL) << v;
}

TEST (AudioCallback, UnpreparedProcessorPassesTheInputThrough)
{
    // An unprepared processor has zero-length scratch buffers, and a chunk loop over them would
    // never end. The call runs on a thread of its own so that such a hang fails here, with a
    // message, instead of stalling the whole program; the stuck thread keeps what it uses.
    struct Call
    {
        TolvaneDelayAudioProcessor processor;
        Channels signal = testSignal (4096);
        std::promise<Channels> out;
    };
    // The thread's lambda copies this pointer, so the processor and signal outlive the test
    // function if the thread has to be left running.
    auto call = std::make_shared<Call>();
    auto result = call->out.get_future();
    std::thread worker ([call] { call->out.set_value (process (call->processor, call->signal, 4096)); });

    // Generous for a sanitizer build on a busy machine; the call itself takes well under a millisecond.
    if (result.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        // Joining would wait for the hang, and destroying a thread that can still be joined ends
        // the program, so it is let go before the test fails.
        worker.detach();
        FAIL() << "processBlock before preparation did not return";
    }
    worker.join();

    const auto out = result.get();
    // process worked on a copy of the signal, so call->signal still holds the input to compare
    // with.
    EXPECT_EQ (out[0], call->signal[0]);
    EXPECT_EQ (out[1], call->signal[1]);
}

//==============================================================================
namespace
{
struct ScanCase
{
    double sampleRate;
    // The size announced to prepareToPlay; the blocks sent later have hostBlock samples, which may
    // be fewer or more.
    int preparedBlock;
    int hostBlock;
};

class OutputScan : public testing::TestWithParam<ScanCase>
{
};

/** Input with NaN, infinities, huge and denormal values sprinkled in. */
Channels hostileSignal (size_t length, double sampleRate)
{
    auto in = testSignal (length, sampleRate);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1.0e-40f,
                              -3.0e-39f,
                              8.0f};
    // 997 is odd, so the marked samples alternate between the channels while the list goes round.
    // Sample 0 puts NaN on the left, sample 997 infinity on the right, sample 1994 minus infinity
    // on the left.
    for (size_t i = 0; i < length; i += 997)
        in[i % 2][i] = specials[(i / 997) % 6];
    // Runs after the loop above and overwrites the second half, so the special values remain in
    // the first half. The input then carries nothing but zeros and denormals while the delays die
    // away.
    for (size_t i = length / 2; i < length; ++i)
        in[0][i] = in[1][i] = (i % 3 == 0 ? 1.0e-39f : 0.0f); // a denormal tail
    return in;
}

// Turns the feedback of both engines up to 120 together with high age, drive and depth, so a bad
// value that gets into the loop has little chance to fade. The values go in raw, before
// preparation.
void setSustainedWorst (TolvaneDelayAudioProcessor& p)
{
    const std::pair<const char*, float> values[] = {
        {"a_character", 2},  {"a_age", 100},       {"a_reverse", 1},       {"a_pitch", 7},   {"a_pitchMode", 0},
        {"a_filterType", 3}, {"a_filterRes", 100}, {"a_filterFreq", 1000}, {"a_drive", 100}, {"a_diffuse", 100},
        {"a_feedback", 120}, {"a_depth", 100},     {"b_character", 3},     {"b_age", 100},   {"b_pitchMode", 1},
        {"b_pitch", -5},     {"b_depth", -100},    {"b_feedback", 120},    {"routing", 3},   {"mix", 50},
    };
    for (const auto& [id, value] : values)
        setParameter (p, id, value);
}
} // namespace

TEST_P (OutputScan, OutputIsFiniteAndFreeOfDenormals)
{
    const auto c = GetParam();

    for (const bool worst : {false, true})
    {
        auto p = std::make_unique<TolvaneDelayAudioProcessor>();
        if (worst)
            setSustainedWorst (*p);
        p->prepareToPlay (c.sampleRate, c.preparedBlock);

        // Half a second of audio at each rate, for example 22,050 samples at 44.1 kHz.
        const auto out = process (*p, hostileSignal ((size_t) (c.sampleRate * 0.5), c.sampleRate), c.hostBlock);

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < out[ch].size(); ++i)
            {
                const float x = out[ch][i];
                ASSERT_TRUE (std::isfinite (x))
                    << (worst ? "worst" : "defaults") << " channel " << ch << " sample " << i;
                // Zero is allowed; a denormal is any other value below the smallest normal float.
                // The message gives the first bad sample because ASSERT stops there.
                ASSERT_FALSE (x != 0.0f && std::abs (x) < std::numeric_limits<float>::min())
                    << "denormal, channel " << ch << " sample " << i;
            }
    }
}

// Some rows break the announced size on purpose: 1031 is four times 256 plus 7, 7 is shorter than
// the prepared 32, and 4096 is 32 times the prepared 128.
INSTANTIATE_TEST_SUITE_P (SampleRatesAndBlocks, OutputScan,
                          testing::Values (ScanCase{44100.0, 512, 512}, ScanCase{48000.0, 64, 64},
                                           ScanCase{48000.0, 256, 1031}, ScanCase{96000.0, 32, 7},
                                           ScanCase{96000.0, 128, 4096}, ScanCase{192000.0, 2048, 2048},
                                           ScanCase{22050.0, 8, 333}));

//==============================================================================
TEST (AudioCallback, ProcessBlockDoesNotAllocate)
{
    auto p = preparedProcessor (48000.0, 512);
    FakePlayHead head;
    p->setPlayHead (&head);

    // Starts at the largest size used, so the setSize calls below can reuse its memory.
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;
    const auto signal = testSignal (2048);

    // Every routing and a few mode switches, with blocks shorter and longer
    // than prepared.
    size_t allocations = 0;
    // Sixteen rounds pass twice through the eight pairs of routing and a_timeMode. Freeze is on in
    // round 9 alone, so both switching it on and off are covered.
    for (int round = 0; round < 16; ++round)
    {
        setParameter (*p, "routing", (float) (round % 4));
        setParameter (*p, "a_timeMode", (float) ((round / 4) % 2));
        setParameter (*p, "a_time", 100.0f + 37.0f * (float) round);
        setParameter (*p, "a_sync", round % 3 == 0 ? 1.0f : 0.0f);
        setParameter (*p, "b_character", (float) (round % 4));
        setParameter (*p, "a_pitch", round % 2 == 0 ? 0.0f : 5.0f);
        setParameter (*p, "freeze", round == 9 ? 1.0f : 0.0f);
        head.bpm = 90.0 + round;

        // Even rounds send four times the prepared size, odd rounds only 100 samples.
        const int n = round % 2 == 0 ? 2048 : 100;
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal[(size_t) ch].data(), n);

        // Created after the setup of the round, because building parameter names and the like may
        // allocate and must not be counted.
        AllocationCounter counter;
        p->processBlock (buffer, midi);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    p->setPlayHead (nullptr);
}

TEST (AudioCallback, TempoFollowsTheHostAndSurvivesANaNTempo)
{
    auto p = preparedProcessor (48000.0, 512);
    FakePlayHead head;
    p->setPlayHead (&head);
    const auto& meters = p->router.meters;

    const auto signal = testSignal (48000);
    // The hook runs before its block, so the meter it reads was written by the block before.
    const auto out = process (*p, signal, 512,
                              [&] (int start)
                              {
                                  // Tempo changes take effect at block starts, which are multiples
                                  // of 512. The NaN therefore reaches just one block, the one at
                                  // 12288, since 12800 already gets 140.
                                  head.bpm = start < 12000   ? 100.0
                                             : start < 12800 ? std::numeric_limits<double>::quiet_NaN()
                                             : start < 24000 ? 140.0
                                                             : 5000.0;
                                  // 11776 is the last block start before 12000, so the meter still
                                  // shows the first tempo.
                                  if (start == 11776)
                                      EXPECT_EQ (meters.tempoBpm.load(), 100.0f);
                                  if (start == 12800)
                                      EXPECT_EQ (meters.tempoBpm.load(), 100.0f) << "a NaN tempo keeps the last one";
                                  // 23552 is the last block start below 24000. The next one, at
                                  // 24064, gets 5000.
                                  if (start == 23552)
                                      EXPECT_EQ (meters.tempoBpm.load(), 140.0f);
                              });
    // The host's 5000 is limited to 999.
    EXPECT_EQ (meters.tempoBpm.load(), 999.0f);
    EXPECT_TRUE (std::isfinite (meters.delayMsA.load()));

    for (const auto& channel : out)
        for (const float x : channel)
            ASSERT_TRUE (std::isfinite (x));

    p->setPlayHead (nullptr);
}

//==============================================================================
namespace
{
struct SwitchCase
{
    // The raw values from and to are in the parameter's own units, as setParameter expects.
    const char* id;
    float from, to;
};

class SwitchClicks : public testing::TestWithParam<SwitchCase>
{
};
} // namespace

TEST_P (SwitchClicks, SwitchingIsSmooth)
{
    const auto c = GetParam();
    constexpr double sampleRate = 48000.0;
    // 24064 is 188 blocks of 128 samples. It must be a block start, or the comparison in the hook
    // would never be true and nothing would be switched.
    const size_t length = 48000, switchAt = 24064;

    // A low sine and clean engines, so any step comes from the switch.
    Channels in (2, std::vector<float> (length));
    for (size_t i = 0; i < length; ++i)
        in[0][i] = in[1][i] =
            0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * (double) i / sampleRate);

    auto p = std::make_unique<TolvaneDelayAudioProcessor>();
    // Noise, age and drive could add steps of their own to the sine, so they are set to zero in
    // both engines.
    for (const char* id : {"a_noise", "b_noise", "a_age", "b_age", "a_drive", "b_drive"})
        setParameter (*p, id, 0.0f);
    // The starting value is in place before preparation, so the one change during the run is the
    // switch itself.
    setParameter (*p, c.id, c.from);
    p->prepareToPlay (sampleRate, 512);

    const auto out = process (*p, in, 128,
                              [&] (int start)
                              {
                                  if ((size_t) start == switchAt)
                                      setParameter (*p, c.id, c.to);
                              });

    // Each window is 4800 samples, a tenth of a second, and together they meet exactly at the
    // switch.
    const float before = largestStep (out[0], switchAt - 4800, switchAt);
    const float after = largestStep (out[0], switchAt, switchAt + 4800);
    // The steepest step of the input sine, about 0.0072. It serves as a floor for rows where the
    // output was quieter before the switch, which puts the limit at about 0.0154 or higher. A hard
    // cut near the sine's peak would be many times that.
    const float sineStep = 0.5f * (float) (2.0 * juce::MathConstants<double>::pi * 110.0 / sampleRate);
    EXPECT_LT (after, std::max (before, sineStep) * 2.0f + 1e-3f) << c.id << " " << c.from << " -> " << c.to;
}

// Bypass is switched in both directions, since fading in and fading out may behave differently.
// Routing starts from 0 and goes to each of the other three values.
INSTANTIATE_TEST_SUITE_P (Switches, SwitchClicks,
                          testing::Values (SwitchCase{"bypass", 0, 1}, SwitchCase{"bypass", 1, 0},
                                           SwitchCase{"killDry", 0, 1}, SwitchCase{"mix", 22, 100},
                                           SwitchCase{"mix", 100, 0}, SwitchCase{"outTrim", 0, -24},
                                           SwitchCase{"globalWidth", 100, 0}, SwitchCase{"freeze", 0, 1},
                                           SwitchCase{"a_on", 1, 0}, SwitchCase{"b_on", 0, 1},
                                           SwitchCase{"duckAmount", 0, 100}, SwitchCase{"routing", 0, 1},
                                           SwitchCase{"routing", 0, 2}, SwitchCase{"routing", 0, 3},
                                           SwitchCase{"a_division", 13, 10}, SwitchCase{"b_character", 2, 0}));
