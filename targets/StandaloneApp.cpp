// The standalone program: the framework's standalone shell (its window with
// the Options menu, the audio and MIDI settings, the input-mute notice, the
// saving of the set-up and the state on exit), with one difference: the
// shell's settings file is read by our own reading rules before the shell
// sees any of it, so a damaged file cannot crash, hang or stall the start.

#include "processor/StateText.h"
#include "toolkit/ui/StandaloneSettingsFile.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>

namespace
{
using tovik2::ui::StandaloneSettingsFile;

// A state blob is a header of 8 bytes, the text and its terminating NUL.
static_assert (StandaloneSettingsFile::maxStateBytes >= 8 + (std::size_t) pendrel::StateTextLimits::maxBytes + 1,
               "every state the processor takes must fit the settings file");

class StandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        settings =
            std::make_unique<StandaloneSettingsFile> (StandaloneSettingsFile::defaultFile (getApplicationName()));

        // Said once, where a user starting the program from a terminal sees it.
        if (const auto report = settings->describeOpening(); report.isNotEmpty())
            std::fprintf (stderr, "%s: %s\n", getApplicationName().toRawUTF8(), report.toRawUTF8());

        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        mainWindow =
            std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, settings.get(), false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        // The window and the holder write the window position and the device
        // set-up as they go; the file is saved after them.
        mainWindow = nullptr;
        settings->saveIfNeeded();
        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A modal dialog (the audio settings, a file chooser) is closed first.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (modalCloseRetryMs,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    static constexpr int modalCloseRetryMs = 100;

    std::unique_ptr<StandaloneSettingsFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
