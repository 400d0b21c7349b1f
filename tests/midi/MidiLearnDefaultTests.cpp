// The default mapping that new instances start with, kept in the shared
// settings file.

#include "MidiTestSupport.h"

#include "tests/support/HostileXml.h"
#include "tests/support/TestSupport.h"
#include "toolkit/ui/SharedSettingsFile.h"

namespace pendrel::test
{
namespace
{
using tovik2::ui::detail::SharedSettingsFile;

// The tests put default mappings into the shared settings, through saveDefault, through the
// fixture's handle or by writing the file itself, and then look at what a new processor takes from
// them. A new instance does not load the default when it is built but on its first tick or its
// first startListening, so the tests tick a fresh instance before judging it. An instance with a
// restored state or an edited mapping leaves the default alone.
const juce::String defaultKey = "controller.Test.default";

class MidiDefault : public testing::Test
{
protected:
    juce::String stored() { return settings->getString (defaultKey); }
    bool store (const juce::String& text) { return settings->setValue (defaultKey, text); }

    // Declared before the settings handle because members are built in order: the home is in place
    // when getShared runs, and the handle is released before the home goes.
    TempHome home;
    // Held for the test's life: the values written are then the ones read
    // back, before the file's own storage format is involved.
    std::shared_ptr<SharedSettingsFile> settings = SharedSettingsFile::getShared();
};

TEST_F (MidiDefault, SavedAsXmlTextAndLoadedIntoNewInstances)
{
    // The first mapping carries a channel and a narrowed range, the second the toggle flag, so
    // losing one of these fields on the way through XML breaks the comparison.
    const std::vector<MidiLearn::Mapping> saved{mapping ("gain", 74, 2, 0.1f, 0.9f),
                                                mapping ("freeze", 64, 0, 0.0f, 1.0f, false, true)};

    {
        // Lives only in this block, so the default has to outlast the instance that saved it.
        MiniProcessor first;

        for (const auto& m : saved)
            ASSERT_TRUE (first.learn.setMapping (m));

        // Gives the save a device it could wrongly include; the checks on the text and on the
        // fresh instance's device depend on it.
        first.learn.chooseDevice ("alsa:Keys:Port 1");
        EXPECT_FALSE (first.learn.hasDefault());
        ASSERT_TRUE (first.learn.saveDefault());
        EXPECT_EQ (first.learn.getStatus(), "Default saved for new instances");
        EXPECT_TRUE (first.learn.hasDefault());
    }

    // Stored as XML text of the mappings alone, without the device.
    const auto text = stored();
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr) << text;
    EXPECT_EQ (MidiLearn::readMappings (juce::ValueTree::fromXml (*xml)), saved);
    EXPECT_FALSE (text.contains ("device"));

    MiniProcessor fresh;
    EXPECT_TRUE (fresh.learn.getMappings().empty());
    Access::tick (fresh.learn);
    EXPECT_EQ (fresh.learn.getMappings(), saved);
    EXPECT_TRUE (fresh.learn.getChosenDevice().isEmpty());

    // Loaded once only: after the user removes everything it stays empty.
    for (const auto& m : saved)
        fresh.learn.removeMapping (m.parameter);

    // The list is as empty as it was at the first tick, so this shows that emptiness alone does
    // not bring the default back.
    Access::tick (fresh.learn);
    EXPECT_TRUE (fresh.learn.getMappings().empty());
}

TEST_F (MidiDefault, NeverLoadedIntoRestoredOrEditedInstances)
{
    ASSERT_TRUE (store (MidiLearn::writeMappings ({mapping ("gain", 74)}).createXml()->toString()));

    MiniProcessor blank;
    // Taken without a tick, so the blob holds no mappings; restoring even an empty state must
    // count as restored.
    const auto blob = blank.saveState();

    MiniProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    Access::tick (restored.learn);
    EXPECT_TRUE (restored.learn.getMappings().empty());

    MiniProcessor edited;
    ASSERT_TRUE (edited.learn.setMapping (mapping ("steps", 20)));
    Access::tick (edited.learn);
    EXPECT_EQ (edited.learn.getMappings(), (std::vector<MidiLearn::Mapping>{mapping ("steps", 20)}));

    // Learning before the first tick looks for the default first.
    MiniProcessor learning;
    learning.learn.startListening ("steps");
    EXPECT_EQ (learning.learn.getMappings(), (std::vector<MidiLearn::Mapping>{mapping ("gain", 74)}));
}

TEST_F (MidiDefault, DamagedOrForeignDefaultsLoadOnlyUsableMappings)
{
    // In order: text that does not parse, a version other than 1, three mappings that each fail
    // (unknown parameter, one that cannot be automated, reserved CC 6), and a mixed text. In the
    // last one the unknown parameter and the min of nan drop out, while steps on CC 4 survives and
    // the device is ignored.
    const juce::String texts[] = {
        "not xml at all",
        "<Controller version=\"2\"><Mapping parameter=\"gain\" cc=\"1\"/></Controller>",
        "<Controller version=\"1\"><Mapping parameter=\"nothere\" cc=\"1\"/><Mapping parameter=\"hidden\" cc=\"2\"/>"
        "<Mapping parameter=\"gain\" cc=\"6\"/></Controller>",
        "<Controller version=\"1\" device=\"x\"><Mapping parameter=\"nothere\" cc=\"1\"/>"
        "<Mapping parameter=\"gain\" cc=\"3\" min=\"nan\"/><Mapping parameter=\"steps\" cc=\"4\"/></Controller>",
    };
    // Paired with the texts by index; the loop runs to the number of texts, so a new text needs an
    // entry here too.
    const std::vector<MidiLearn::Mapping> expected[] = {{}, {}, {}, {mapping ("steps", 4)}};

    for (size_t i = 0; i < std::size (texts); ++i)
    {
        ASSERT_TRUE (store (texts[i]));
        MiniProcessor fresh;
        Access::tick (fresh.learn);
        EXPECT_EQ (fresh.learn.getMappings(), expected[i]) << texts[i];
        EXPECT_TRUE (fresh.learn.getChosenDevice().isEmpty());
    }
}

TEST_F (MidiDefault, HostileDefaultTextsNeverReachTheParser)
{
    const auto file = SharedSettingsFile::defaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    for (const auto& hostile : hostileXmlTexts ("Controller"))
    {
        const auto text = juce::String::fromUTF8 (hostile.text.data(), (int) hostile.text.size());

        // As the file stores plain text, and as it stores text that is XML.
        juce::XmlElement escaped ("PROPERTIES");
        auto* value = escaped.createNewChildElement ("VALUE");
        value->setAttribute ("name", defaultKey);
        value->setAttribute ("val", text);
        // Joined as plain strings so that the markup lands in the file unescaped; building it with
        // XmlElement, as above, would escape it.
        const std::string nested =
            "<PROPERTIES><VALUE name=\"" + defaultKey.toStdString() + "\">" + hostile.text + "</VALUE></PROPERTIES>";

        for (const auto& fileText : {escaped.toString().toStdString(), nested})
        {
            ASSERT_TRUE (file.replaceWithData (fileText.data(), fileText.size()));
            MiniProcessor fresh;
            Access::tick (fresh.learn);
            EXPECT_TRUE (fresh.learn.getMappings().empty()) << hostile.name;
            EXPECT_FALSE (fresh.learn.hasDefault()) << hostile.name;
        }
    }
}

TEST_F (MidiDefault, EmptyListIsADefaultToo)
{
    MiniProcessor first;
    ASSERT_TRUE (first.learn.saveDefault());
    // No mapping was set, so it is the stored entry that counts and not the number of mappings in
    // it.
    EXPECT_TRUE (first.learn.hasDefault());

    MiniProcessor fresh;
    Access::tick (fresh.learn);
    EXPECT_TRUE (fresh.learn.getMappings().empty());

    ASSERT_TRUE (first.learn.clearDefault());
    EXPECT_EQ (first.learn.getStatus(), "Default cleared");
    EXPECT_FALSE (first.learn.hasDefault());
}

TEST_F (MidiDefault, SaveOffTheMessageThreadFailsAndKeepsThePreviousDefault)
{
    ASSERT_TRUE (store ("previous"));
    MiniProcessor p;
    ASSERT_TRUE (p.learn.setMapping (mapping ("gain", 74)));

    // Both start as true, so the checks for false cannot pass on the initial values.
    bool saved = true, cleared = true;
    juce::String savedStatus, clearedStatus;
    std::thread other (
        [&]
        {
            saved = p.learn.saveDefault();
            // Copied before clearDefault runs, which replaces the status with its own.
            savedStatus = p.learn.getStatus();
            cleared = p.learn.clearDefault();
            clearedStatus = p.learn.getStatus();
        });
    other.join();

    EXPECT_FALSE (saved);
    EXPECT_EQ (savedStatus, "Could not save default - please try again");
    EXPECT_FALSE (cleared);
    EXPECT_EQ (clearedStatus, "Could not clear default - please try again");
    // The text is no valid mapping list, just a marker: finding it unchanged shows that neither
    // the save nor the clear touched the entry.
    EXPECT_EQ (stored(), "previous");
}
} // namespace
} // namespace pendrel::test
