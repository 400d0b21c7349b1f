// The shared settings file is read by every new instance in every process:
// whatever stands at its path must neither crash, hang nor stall one, and
// nothing the user had there is lost.

#include "platform/FileSystem.h"
#include "tests/support/HostileXml.h"
#include "tests/support/TestSupport.h"
#include "toolkit/ui/SharedSettingsFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using tovik2::ui::detail::SharedSettingsFile;

namespace
{
namespace fs = ostrel::platform;

// The POSIX calls and linkStatus below take a path string, not a juce::File.
std::string pathOf (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

// Passes the length explicitly, so the bytes reach the disk as they are, with no text conversion
// and no stop at an embedded NUL.
bool writeBytes (const juce::File& f, const std::string& bytes)
{
    return f.replaceWithData (bytes.data(), bytes.size());
}

class HostileSettings : public ::testing::Test
{
protected:
    // The FIFO and link cases create their entries with mkfifo and symlink, which fail when the
    // parent directory is missing.
    void SetUp() override { ASSERT_TRUE (file.getParentDirectory().createDirectory()); }

    /** A new instance on whatever stands at the path: it starts with the
        defaults, reloading fails, and the next write moves the thing aside
        (unchanged, as `check` confirms) and writes a good file. */
    void expectSetAsideByTheNextWrite (const std::string& name, const std::function<void (const juce::File&)>& check)
    {
        {
            // Built while the hostile entry already stands at the path, and destroyed at the end
            // of the block, so the checks after it see what the instance left behind.
            SharedSettingsFile settings;
            // The fallback is true while good.settings, the target of one link case, stores 0 for
            // this key; reading true therefore also shows that the link was not followed.
            EXPECT_TRUE (settings.getBool (SharedSettingsFile::Keys::showTooltips, true)) << name;
            EXPECT_FALSE (settings.reload()) << name;

            // A failing ASSERT leaves this helper only. The calling loop goes on to its next case,
            // and the cleanup at the end is then skipped.
            ASSERT_TRUE (settings.setValue (SharedSettingsFile::Keys::reduceVisualEffects, true)) << name;
            EXPECT_TRUE (settings.reload()) << name;
            // The fallback is the opposite of the value just written, so a pass means the value
            // was really found after the reload.
            EXPECT_TRUE (settings.getBool (SharedSettingsFile::Keys::reduceVisualEffects, false)) << name;
        }

        // For the link cases, a regular entry here shows that the link was replaced and not
        // written through.
        EXPECT_EQ (fs::linkStatus (pathOf (file)).type, fs::EntryType::regular) << name;
        // Must run before the cleanup, because it inspects the moved entry itself.
        check (bad);

        // Left for the next case to fill.
        ::unlink (pathOf (bad).c_str());
        // The unlink above removes a link or FIFO itself, so the targets the link cases share stay
        // in place for later cases.
        file.deleteFile();
    }

    // Member order matters: the home is constructed before defaultFile() is called for the path,
    // and destroyed after both file members.
    pendrel::test::TempHome home;
    juce::File file = SharedSettingsFile::defaultFile();
    // The suffix goes after the whole name, extension included, so "a.settings" would give
    // "a.settings.bad".
    juce::File bad = file.getSiblingFile (file.getFileName() + ".bad");
};
} // namespace

TEST_F (HostileSettings, HostileTextsAreSetAsideAndNeverParsed)
{
    for (const auto& hostile : pendrel::test::hostileXmlTexts ("PROPERTIES"))
    {
        ASSERT_TRUE (writeBytes (file, hostile.text)) << hostile.name;
        expectSetAsideByTheNextWrite (hostile.name,
                                      [&] (const juce::File& moved)
                                      {
                                          juce::MemoryBlock kept;
                                          // The ASSERT returns from this lambda only, so the
                                          // helper still cleans up afterwards.
                                          ASSERT_TRUE (moved.loadFileAsData (kept)) << hostile.name;
                                          EXPECT_EQ (kept.toString().toStdString(), hostile.text) << hostile.name;
                                      });
    }
}

TEST_F (HostileSettings, HostileValuesAreNeverStored)
{
    for (const auto& hostile : pendrel::test::hostileXmlTexts ("Controller"))
    {
        SharedSettingsFile settings;
        ASSERT_TRUE (settings.setValue (SharedSettingsFile::Keys::showTooltips, false));
        // Taken after a good write, so the comparison below has real content to hold against and
        // would reveal a rewritten, emptied or removed file.
        const auto before = file.loadFileAsString();

        // The refusal must come from setValue itself: the value is rejected before it reaches the
        // file or the instance's memory, which the next two checks look at separately.
        EXPECT_FALSE (settings.setValue ("controller.Test.default",
                                         juce::String::fromUTF8 (hostile.text.data(), (int) hostile.text.size())))
            << hostile.name;
        EXPECT_EQ (file.loadFileAsString(), before) << hostile.name;
        EXPECT_TRUE (settings.getString ("controller.Test.default").isEmpty()) << hostile.name;
    }
}

TEST_F (HostileSettings, WhatIsNoPlainSmallFileIsNeverOpened)
{
    // Serves as the target of a link case. Nothing here ever opens its other end, so a blocking
    // open for reading would not return.
    const auto fifo = file.getSiblingFile ("a.fifo");
    ASSERT_EQ (::mkfifo (pathOf (fifo).c_str(), 0600), 0);

    const auto good = file.getSiblingFile ("good.settings");
    ASSERT_TRUE (good.replaceWithText ("<PROPERTIES><VALUE name=\"showTooltips\" val=\"0\"/></PROPERTIES>"));

    std::string manyKeys = "<PROPERTIES>";

    // An entry takes 26 to 30 bytes, so the finished text is 2,988,915 bytes long.
    for (int i = 0; i < 100000; ++i)
        manyKeys += "<VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>";

    manyKeys += "</PROPERTIES>";

    // Within the file's size but holding a value nested deeper than its
    // readers allow; the file itself is shallow.
    std::string deepValue;

    // One piece is 9 bytes, so the value takes 72,000 bytes in the file. Unescaped it becomes 8000
    // nested opening tags, while the file's own parser sees a plain attribute.
    for (int i = 0; i < 8000; ++i)
        deepValue += "&lt;a&gt;";

    // The inner lambda captures the type by value, because it is called long after expectType has
    // returned.
    const auto expectType = [] (fs::EntryType type)
    { return [type] (const juce::File& moved) { EXPECT_EQ (fs::linkStatus (pathOf (moved)).type, type); }; };

    // Pairs a way to create the entry with the check on what was moved aside. The lambdas capture
    // the locals above by reference, so those must outlive the array.
    struct Case
    {
        const char* name;
        std::function<void()> make;
        std::function<void (const juce::File&)> check;
    };

    const Case cases[] = {
        // A FIFO would block the message thread in open() for ever.
        {"a FIFO", [&] { ASSERT_EQ (::mkfifo (pathOf (file).c_str(), 0600), 0); }, expectType (fs::EntryType::other)},
        {"a link to a FIFO", [&] { ASSERT_EQ (::symlink (pathOf (fifo).c_str(), pathOf (file).c_str()), 0); },
         expectType (fs::EntryType::symlink)},
        {"a link to a good file", [&] { ASSERT_EQ (::symlink (pathOf (good).c_str(), pathOf (file).c_str()), 0); },
         [&] (const juce::File& moved)
         {
             // The link itself was renamed; had its target been copied, the type would be regular.
             EXPECT_EQ (fs::linkStatus (pathOf (moved)).type, fs::EntryType::symlink);
             EXPECT_TRUE (good.loadFileAsString().contains ("showTooltips")) << "what it pointed at is untouched";
         }},
        {"a hundred thousand keys", [&] { ASSERT_TRUE (writeBytes (file, manyKeys)); },
         expectType (fs::EntryType::regular)},
        {"over a mebibyte",
         [&] { ASSERT_TRUE (writeBytes (file, "<PROPERTIES>" + std::string (1 << 20, ' ') + "</PROPERTIES>")); },
         expectType (fs::EntryType::regular)},
        {"a value nested too deep",
         [&]
         { ASSERT_TRUE (writeBytes (file, "<PROPERTIES><VALUE name=\"x\" val=\"" + deepValue + "\"/></PROPERTIES>")); },
         expectType (fs::EntryType::regular)},
    };

    for (const auto& c : cases)
    {
        // Run just before its own check, since all cases share one path and the helper clears it
        // between them.
        c.make();
        expectSetAsideByTheNextWrite (c.name, c.check);
    }
}
