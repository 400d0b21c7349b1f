// The standalone program's own settings file, read by our rules and handed
// to the framework's window: what the shell parses again is checked, a
// refused file is kept aside, and a good file still brings back the device
// set-up, the window position and the last state.

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"
#include "toolkit/ui/StandaloneSettingsFile.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>

using tovik2::ui::StandaloneSettingsFile;
using tovik2::ui::detail::SettingsFileRead;
using Keys = StandaloneSettingsFile::Keys;

namespace
{
/** The framework's properties file writing these values: the file exactly
    as the framework's own shell leaves it. */
void writeAsTheFrameworkDoes (const juce::File& file, const juce::StringPairArray& values)
{
    ASSERT_TRUE (file.deleteFile());
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile properties (file, options);

    for (int i = 0; i < values.size(); ++i)
        properties.setValue (values.getAllKeys()[i], values.getAllValues()[i]);

    ASSERT_TRUE (properties.save());
}

juce::RangedAudioParameter& parameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
            return *ranged;

    throw std::runtime_error ("no parameter " + id.toStdString());
}

float valueOf (juce::AudioProcessor& processor, const juce::String& id)
{
    auto& p = parameter (processor, id);
    return p.convertFrom0to1 (p.getValue());
}

/** The state of a processor whose engine A feedback is `feedback`, as the shell stores it. */
juce::String storedStateWithFeedback (float feedback)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& p = parameter (*processor, "a_feedback");
    p.setValueNotifyingHost (p.convertTo0to1 (feedback));
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return state.toBase64Encoding();
}

class StandaloneSettings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    SettingsFileRead read (const juce::StringPairArray& values)
    {
        writeAsTheFrameworkDoes (file, values);
        std::map<juce::String, juce::String> loaded;
        return tovik2::ui::readStandaloneSettings (file, loaded);
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("pendrel-standalone-settings-" + juce::String (::getpid()));
    juce::File file = folder.getChildFile ("Pendrel Delay.settings");
    juce::File bad = folder.getChildFile ("Pendrel Delay.settings.bad");
};
} // namespace

TEST_F (StandaloneSettings, TheValuesTheShellParsesAgainAreChecked)
{
    struct Case
    {
        const char* key;
        juce::String value;
        bool accepted;
    };

    const auto deep = [] (int levels)
    {
        juce::String text;

        for (int i = 0; i < levels; ++i)
            text << "<a>";

        return text;
    };

    const Case cases[] = {
        // The device set-up: nothing, or one element the guard accepts.
        {Keys::audioSetup, "", true},
        {Keys::audioSetup, "<DEVICESETUP deviceType=\"ALSA\"/>", true},
        {Keys::audioSetup, "not a set-up", false},
        {Keys::audioSetup, deep (100), false},
        // The state: the framework's count, a dot and exactly the characters that count needs.
        {Keys::filterState, "", true},
        {Keys::filterState, "0.", true},
        {Keys::filterState, "3.AAAA", true},
        {Keys::filterState, "3.AAA", false},
        {Keys::filterState, "3.AAAAA", false},
        {Keys::filterState, "3.AA=A", false},
        {Keys::filterState, "3AAAA", false},
        {Keys::filterState, "+3.AAAA", false},
        {Keys::filterState, "4294967295.AAAA", false},
        {Keys::filterState, "99999999999999999999.AAAA", false},
        {Keys::filterState, "-1.AAAA", false},
        // Window positions: whole numbers an int holds.
        {Keys::windowX, "120", true},
        {Keys::windowY, "-2147483648", true},
        {Keys::windowX, "2147483648", false},
        {Keys::windowY, "1e3", false},
        {Keys::windowX, "nan", false},
        {Keys::windowX, "", false},
        {Keys::windowY, "12 ", false},
        // Read as the framework reads them, whatever they hold.
        {Keys::shouldMuteInput, "yes", true},
        {Keys::lastStateFile, "relative/path", true},
    };

    for (const auto& c : cases)
    {
        juce::StringPairArray values;
        values.set (c.key, c.value);
        EXPECT_EQ (read (values), c.accepted ? SettingsFileRead::loaded : SettingsFileRead::unparsable)
            << c.key << " = " << c.value.substring (0, 40);
    }

    EXPECT_EQ (read ({}), SettingsFileRead::loaded);
}

TEST_F (StandaloneSettings, AGoodFileRestoresTheDeviceSetUpTheWindowAndTheState)
{
    // The device named here exists nowhere (a JACK server of a name nobody
    // runs), so the test opens no device the machine holds; the shell keeps
    // the user's choice all the same and saves it again.
    const pendrel::test::ScopedEnvironment noServer ("JACK_DEFAULT_SERVER",
                                                     "pendrel-none-" + std::to_string (::getpid()));
    const juce::String setUp = "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                               "audioInputDeviceName=\"system\" audioDeviceRate=\"48000.0\" "
                               "audioDeviceBufferSize=\"512\"/>";
    juce::StringPairArray values;
    values.set (Keys::audioSetup, setUp);
    values.set (Keys::shouldMuteInput, "0");
    values.set (Keys::filterState, storedStateWithFeedback (61.0f));
    values.set (Keys::windowX, "100");
    values.set (Keys::windowY, "80");
    values.set (Keys::lastStateFile, "/somewhere/state.bin");
    values.set ("aKeyOfALaterVersion", "kept");
    writeAsTheFrameworkDoes (file, values);

    {
        StandaloneSettingsFile settings (file);
        ASSERT_EQ (settings.getOpening(), StandaloneSettingsFile::Opening::loaded);
        EXPECT_TRUE (settings.describeOpening().isEmpty());

        {
            juce::StandaloneFilterWindow window ("Pendrel Delay", juce::Colours::black, &settings, false);
            window.setVisible (true);

            EXPECT_EQ (window.getX(), 100);
            EXPECT_EQ (window.getY(), 80);
            EXPECT_FLOAT_EQ (valueOf (*window.getAudioProcessor(), "a_feedback"), 61.0f);
            EXPECT_FALSE ((bool) window.pluginHolder->getMuteInputValue().getValue());

            const auto kept = window.getDeviceManager().createStateXml();
            ASSERT_NE (kept, nullptr);
            EXPECT_TRUE (kept->isEquivalentTo (juce::parseXML (setUp).get(), false)) << kept->toString();

            window.setTopLeftPosition (140, 90);
            window.pluginHolder->savePluginState();
        }

        EXPECT_TRUE (settings.saveIfNeeded());
    }

    // Saved again in the framework's format, which the framework reads too.
    juce::PropertiesFile::Options options;
    juce::PropertiesFile framework (file, options);
    EXPECT_EQ (framework.getValue (Keys::windowX), "140");
    EXPECT_EQ (framework.getValue (Keys::windowY), "90");
    EXPECT_EQ (framework.getValue (Keys::shouldMuteInput), "0");
    EXPECT_EQ (framework.getValue (Keys::lastStateFile), "/somewhere/state.bin");
    EXPECT_EQ (framework.getValue ("aKeyOfALaterVersion"), "kept");
    EXPECT_TRUE (framework.getXmlValue (Keys::audioSetup)->isEquivalentTo (juce::parseXML (setUp).get(), false));

    StandaloneSettingsFile again (file);
    ASSERT_EQ (again.getOpening(), StandaloneSettingsFile::Opening::loaded);
    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (again.getValue (Keys::filterState)));
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (valueOf (*processor, "a_feedback"), 61.0f);
}

TEST_F (StandaloneSettings, ARefusedFileIsKeptUnderTheFirstFreeNameAndNeverWrittenOver)
{
    const juce::String damaged = "<PROPERTIES><VALUE name=\"windowX\" val=\"left\"/></PROPERTIES>";

    // The first refused file.
    ASSERT_TRUE (file.replaceWithText (damaged));
    {
        StandaloneSettingsFile settings (file);
        EXPECT_EQ (settings.getOpening(), StandaloneSettingsFile::Opening::setAside);
        EXPECT_EQ (settings.getSetAsideFile(), bad);
        EXPECT_TRUE (settings.describeOpening().contains (bad.getFullPathName()));
        EXPECT_EQ (settings.getValue (Keys::windowX), "");
        settings.setValue (Keys::windowX, 5);
    }
    EXPECT_EQ (bad.loadFileAsString(), damaged);
    EXPECT_TRUE (file.loadFileAsString().contains ("windowX")) << "a new file of the program's own";

    // Another one while ".bad" is still there.
    ASSERT_TRUE (file.replaceWithText (damaged + " "));
    {
        StandaloneSettingsFile settings (file);
        EXPECT_EQ (settings.getSetAsideFile(), folder.getChildFile ("Pendrel Delay.settings.bad.2"));
    }

    // No free name left: the file stays as it is, whatever the shell changes.
    for (int copy = 3; copy <= 9; ++copy)
        ASSERT_TRUE (folder.getChildFile ("Pendrel Delay.settings.bad." + juce::String (copy)).replaceWithText ("x"));

    ASSERT_TRUE (file.replaceWithText (damaged));
    {
        StandaloneSettingsFile settings (file);
        EXPECT_EQ (settings.getOpening(), StandaloneSettingsFile::Opening::keptDamaged);
        EXPECT_TRUE (settings.describeOpening().isNotEmpty());
        settings.setValue (Keys::windowX, 5);
        EXPECT_FALSE (settings.save());
    }
    EXPECT_EQ (file.loadFileAsString(), damaged);
    EXPECT_EQ (bad.loadFileAsString(), damaged);
}

TEST_F (StandaloneSettings, WhatCannotBeOpenedIsNeverWritten)
{
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (file.getChildFile ("inside").replaceWithText ("x"));

    StandaloneSettingsFile settings (file);
    EXPECT_EQ (settings.getOpening(), StandaloneSettingsFile::Opening::unreadable);
    EXPECT_TRUE (settings.describeOpening().isNotEmpty());
    settings.setValue (Keys::windowX, 5);
    EXPECT_FALSE (settings.save());
    EXPECT_TRUE (file.getChildFile ("inside").existsAsFile());
    EXPECT_FALSE (bad.exists());
}

TEST_F (StandaloneSettings, AFirstStartSavesSoonAfterAChange)
{
    StandaloneSettingsFile settings (file);
    EXPECT_EQ (settings.getOpening(), StandaloneSettingsFile::Opening::missing);
    EXPECT_TRUE (settings.describeOpening().isEmpty());

    // As the framework's properties file does, a few seconds after the last change.
    settings.setValue (Keys::lastStateFile, "/a/state");
    EXPECT_TRUE (pendrel::test::pumpUntil ([&] { return file.existsAsFile(); }, 60000));
    EXPECT_FALSE (settings.needsToBeSaved());

    std::map<juce::String, juce::String> values;
    ASSERT_EQ (tovik2::ui::readStandaloneSettings (file, values), SettingsFileRead::loaded);
    EXPECT_EQ (values[Keys::lastStateFile], "/a/state");
}

TEST_F (StandaloneSettings, AStateTheProcessorRefusesLeavesItsDefaults)
{
    // Well-formed as the shell stores it, but not a state of ours: the
    // processor's own checks decide, and the rest of the file still counts.
    juce::MemoryBlock blob;
    std::string deep;

    for (int i = 0; i < 100000; ++i)
        deep += "<PARAMETERS>";

    {
        // The framework's binary XML form: its magic, the text's length, the text, a NUL.
        constexpr int blobMagic = 0x21324356;
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (blobMagic);
        out.writeInt ((int) deep.size() + 1);
        out.write (deep.data(), deep.size());
        out.writeByte (0);
    }

    juce::StringPairArray values;
    values.set (Keys::filterState, blob.toBase64Encoding());
    values.set (Keys::windowX, "100");
    values.set (Keys::windowY, "80");
    writeAsTheFrameworkDoes (file, values);

    StandaloneSettingsFile settings (file);
    ASSERT_EQ (settings.getOpening(), StandaloneSettingsFile::Opening::loaded);
    juce::StandaloneFilterWindow window ("Pendrel Delay", juce::Colours::black, &settings, false);
    EXPECT_FLOAT_EQ (valueOf (*window.getAudioProcessor(), "a_feedback"), 38.0f);
    EXPECT_EQ (window.getX(), 100);
}
