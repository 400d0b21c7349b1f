#include "midi/MidiBackend.h"

#include "platform/AlsaMidi.h"

#include <atomic>

namespace ostrel::midi::detail
{
namespace
{
/** How often the device list is compared with the last one. JUCE 7 has no
    device-list notification, so the list is polled. */
constexpr int devicePollIntervalMs = 1000;

juce::Array<juce::MidiDeviceInfo> listSystemInputs()
{
    juce::Array<juce::MidiDeviceInfo> devices;

    for (const auto& port : platform::listMidiInputPorts())
        devices.add ({port.name, port.stableId});

    return devices;
}

class SystemInput final : public MidiBackend::Input
{
public:
    explicit SystemInput (std::unique_ptr<juce::MidiInput> in)
        : input (std::move (in))
    {
    }

    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

/** Compares the device list with the previous one on the message thread and
    reports a difference. */
class PollingWatch final : public MidiBackend::Watch, private juce::Timer
{
public:
    explicit PollingWatch (std::function<void()> callback)
        : onMayHaveChanged (std::move (callback))
        , last (listSystemInputs())
    {
        startTimer (devicePollIntervalMs);
    }

    ~PollingWatch() override { stopTimer(); }

private:
    void timerCallback() override
    {
        auto now = listSystemInputs();

        if (now != last)
        {
            last = std::move (now);
            onMayHaveChanged();
        }
    }

    std::function<void()> onMayHaveChanged;
    juce::Array<juce::MidiDeviceInfo> last;
};

class SystemBackend final : public MidiBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> listInputs() override { return listSystemInputs(); }

    std::unique_ptr<Input> open (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        // The stored identifier names the device; the port numbers it has
        // in this session are looked up at each opening.
        for (const auto& port : platform::listMidiInputPorts())
            if (port.stableId == identifier)
                if (auto input = juce::MidiInput::openDevice (port.systemId, callback))
                    return std::make_unique<SystemInput> (std::move (input));

        return nullptr;
    }

    std::unique_ptr<Watch> watch (std::function<void()> onMayHaveChanged) override
    {
        return std::make_unique<PollingWatch> (std::move (onMayHaveChanged));
    }
};

std::atomic<MidiBackend*> installed{nullptr};
} // namespace

MidiBackend& MidiBackend::current()
{
    if (auto* backend = installed.load (std::memory_order_acquire))
        return *backend;

    static SystemBackend system;
    return system;
}

void MidiBackend::setForTesting (MidiBackend* backend)
{
    installed.store (backend, std::memory_order_release);
}
} // namespace ostrel::midi::detail
