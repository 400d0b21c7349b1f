/*
 * Lets several lock objects compete for one lock file inside a single process, and looks at the
 * file and folder that locking creates. The fixture makes a new base folder for each test and
 * deletes it afterwards, but only names the folder inside it, so entering a lock has to create the
 * missing folders too. Zero passed to enter asks for an immediate answer; a larger value is a
 * waiting time in milliseconds.
 */
#include "platform/ProcessLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class ProcessLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cases run in parallel processes (and checkouts side by side): the
        // base folder is claimed atomically, and the folder under test, which
        // must not exist yet, lives inside it.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("pendrel-lock-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        // mkdtemp replaces the X characters in the string it is given, so the buffer must be
        // writable and base can be set only after the call.
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        base = juce::File (pattern);
        folder = base.getChildFile ("lock");
    }

    void TearDown() override { base.deleteRecursively(); }

    static mode_t modeOf (const juce::File& f)
    {
        struct stat info
        {
        };
        // lstat reports on a link itself rather than its target. The mask drops the file type
        // bits, and 0 on failure matches neither mode expected below, so a missing file fails the
        // comparison.
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 0777) : 0;
    }

    juce::File base, folder;
};
} // namespace

TEST_F (ProcessLockTest, TwoObjectsOnOneFileExcludeEachOther)
{
    const auto file = folder.getChildFile ("Maker").getChildFile (".lock");
    ostrel::platform::ProcessLock first (file), second (file);

    ASSERT_TRUE (first.enter (0));
    EXPECT_FALSE (second.enter (0)) << "exclusion also holds inside one process";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (second.enter (50));
    // The bound leaves 5 ms of tolerance below the 50 asked for. There is no upper bound, so a
    // slow machine cannot fail the test.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 45.0) << "waited for the holder";

    first.exit();
    EXPECT_TRUE (second.enter (0));
    EXPECT_FALSE (first.enter (0));
    second.exit();
}

TEST_F (ProcessLockTest, NestedEntersNeedMatchingExits)
{
    const auto file = folder.getChildFile (".lock");
    ostrel::platform::ProcessLock lock (file), other (file);

    ASSERT_TRUE (lock.enter (0));
    ASSERT_TRUE (lock.enter (0));
    // Two enters less one exit leaves one hold, so the file must stay locked for other objects.
    lock.exit();
    EXPECT_TRUE (lock.isLocked());
    EXPECT_FALSE (other.enter (0)) << "still held after the inner exit";

    lock.exit();
    EXPECT_FALSE (lock.isLocked());
    EXPECT_TRUE (other.enter (0));
    other.exit();
}

TEST_F (ProcessLockTest, DestroyingAHolderReleasesTheLock)
{
    const auto file = folder.getChildFile (".lock");
    ostrel::platform::ProcessLock waiting (file);

    {
        // Never calls exit: the end of this block destroys it while it holds the lock, and that
        // alone must let the waiting object in.
        ostrel::platform::ProcessLock holder (file);
        ASSERT_TRUE (holder.enter (0));
        EXPECT_FALSE (waiting.enter (0));
    }

    EXPECT_TRUE (waiting.enter (0));
    waiting.exit();
}

TEST_F (ProcessLockTest, CreatesAnOwnerOnlyFileInAnOwnerOnlyFolder)
{
    const auto file = folder.getChildFile ("Maker").getChildFile (".lock");
    ostrel::platform::ProcessLock lock (file);
    ASSERT_TRUE (lock.enter (0));

    EXPECT_EQ (modeOf (file), (mode_t) 0600);
    EXPECT_EQ (modeOf (file.getParentDirectory()), (mode_t) 0700);
    lock.exit();
}

TEST_F (ProcessLockTest, FailsWhenTheFileCannotBeUsed)
{
    ASSERT_TRUE (folder.createDirectory());

    // A plain file where the folder should be, and a symbolic link planted
    // under the lock's name: neither may count as holding the lock.
    const auto notAFolder = folder.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    ostrel::platform::ProcessLock underAFile (notAFolder.getChildFile (".lock"));
    EXPECT_FALSE (underAFile.enter (0));
    EXPECT_FALSE (underAFile.isLocked());

    const auto target = folder.getChildFile ("elsewhere");
    // The target exists and can be written, so opening it through the link would work; a refusal
    // can only be about the link.
    ASSERT_TRUE (target.replaceWithText (""));
    const auto link = folder.getChildFile (".lock");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ostrel::platform::ProcessLock throughALink (link);
    EXPECT_FALSE (throughALink.enter (0));

    // Braces are needed here, since round brackets would declare a function. A default File has an
    // empty path.
    ostrel::platform::ProcessLock nowhere{juce::File()};
    EXPECT_FALSE (nowhere.enter (0));
}
