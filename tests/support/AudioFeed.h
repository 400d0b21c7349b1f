#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace pendrel::test
{
/**
    Plays noise through a prepared processor in real time on a thread of its own, as a host's
    audio thread does: a block every blockMs. By default the peak changes between loud and soft
    every tenth block, so the meters keep moving; `silent` stops the sound (the blocks go on).
*/
class AudioFeed
{
public:
    explicit AudioFeed (juce::AudioProcessor& p, int blockSamples = 480, int blockMs = 10)
        : processor (p)
        , samples (blockSamples)
        , period (blockMs)
        , thread ([this] { run(); })
    {
    }

    ~AudioFeed()
    {
        running = false;
        thread.join();
    }

    /** Blocks played so far. */
    int blocks() const noexcept { return played.load(); }

    std::atomic<bool> silent{false};

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, samples);
        juce::MidiBuffer midi;
        std::minstd_rand random{12345};
        auto next = std::chrono::steady_clock::now();
        for (int block = 0; running; ++block)
        {
            const float peak = silent ? 0.0f : (block / 10) % 2 == 0 ? 0.5f : 0.05f;
            std::uniform_real_distribution<float> noise (-peak, peak);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < samples; ++i)
                    buffer.setSample (c, i, peak > 0.0f ? noise (random) : 0.0f);
            processor.processBlock (buffer, midi);
            ++played;
            next += std::chrono::milliseconds (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    const int samples, period;
    std::atomic<bool> running{true};
    std::atomic<int> played{0};
    std::thread thread;
};
} // namespace pendrel::test
