/*
 * Drives a settings file shared by several instances and processes, and checks each result against
 * the disk through a separate reader. The fixture points the file into a temporary home, which
 * child processes inherit, so every side works on the same path. For the cross-process cases the
 * program starts itself again with a mode in the environment; the child prints a ready line, waits
 * for a flag file and reports its result through its exit code. The parent must see every ready
 * line before it creates the flag, or the processes would not overlap. Writes are expected to
 * merge with what is on disk under a lock, and to fail without side effects when that lock is
 * held.
 */
#include "toolkit/ui/SharedSettingsFile.h"

#include "platform/ProcessLock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

using tovik2::ui::detail::SharedSettingsFile;

namespace
{
/** Set in the environment of a child process of these tests: what it does. */
constexpr const char* childModeVariable = "PENDREL_SETTINGS_CHILD";
// The parent searches the child's whole output for this text, so it must not occur in anything the
// test framework prints before the child is ready.
constexpr const char* childReadyLine = "SETTINGS-CHILD-READY";

/** Long enough for any child to start, short enough to end a hung test. */
constexpr int childTimeoutMs = 60000;

/** A copy of this test program that plays another process on the same
    settings file (it inherits the temporary home). */
class ChildProcess
{
public:
    // The child copies the environment when it starts, so the mode must be set before that. It is
    // removed right after, because the variable belongs to the whole process and would otherwise
    // reach later children and this program's own run of the child test.
    explicit ChildProcess (const juce::String& mode)
    {
        ::setenv (childModeVariable, mode.toRawUTF8(), 1);
        // The filter limits the child to the one test that reads the mode; without it the child
        // would run the whole suite and start children of its own.
        started = process.start (
            juce::StringArray{juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                              "--gtest_filter=SharedSettingsChild.Run"},
            juce::ChildProcess::wantStdOut);
        ::unsetenv (childModeVariable);
    }

    /** Reads the child's output until it says it is ready. */
    bool waitUntilReady()
    {
        // One byte at a time: the framework's read waits until the whole
        // request is filled, and the child says little before it waits.
        char c = 0;

        while (started && !output.contains (childReadyLine))
        {
            // Zero or less means that the output has ended, so a child that dies early gives false
            // here instead of an endless loop.
            if (process.readProcessOutput (&c, 1) <= 0)
                return false;

            output += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
        }

        // A child that never started skips the loop and is reported as not ready.
        return started;
    }

    /** Waits for the child to end; true when its own checks passed. */
    bool succeeded()
    {
        if (!started)
            return false;

        // The output is drained before the wait, since a child blocked on a full pipe could never
        // finish. The timeout therefore counts only from the moment the output has ended.
        output += process.readAllProcessOutput();
        // A skipped test also exits with 0, so this result means something only after
        // waitUntilReady() has shown that the child took up its mode.
        return process.waitForProcessToFinish (childTimeoutMs) && process.getExitCode() == 0;
    }

    // Everything read so far. The tests print it when a child fails, as the child's own messages
    // are not shown otherwise.
    juce::String output;

private:
    juce::ChildProcess process;
    bool started = false;
};

void announceReady()
{
    // Standard output is a pipe here and so is buffered in blocks. Without the flush the line
    // would stay in the child while the parent waits for it.
    std::printf ("%s\n", childReadyLine);
    std::fflush (stdout);
}

void waitForFile (const juce::File& flag)
{
    while (!flag.exists())
        juce::Thread::sleep (1);
}

/** Identity and modification time of a file, to tell whether it was rewritten. */
struct FileStamp
{
    // A file that is replaced by a new one gets another inode, and one written in place gets a
    // later time, so the two together catch both ways of rewriting.
    ino_t inode = 0;
    long long seconds = 0, nanoseconds = 0;

    static FileStamp of (const juce::File& f)
    {
        struct stat info
        {
        };
        // A missing file gives the all-zero stamp. Two missing files therefore compare equal, and
        // a test that relies on equality must first check that the inode is not 0.
        if (::stat (f.getFullPathName().toRawUTF8(), &info) != 0)
            return {};
        return {info.st_ino, (long long) info.st_mtim.tv_sec, (long long) info.st_mtim.tv_nsec};
    }

    bool operator== (const FileStamp& o) const
    {
        return inode == o.inode && seconds == o.seconds && nanoseconds == o.nanoseconds;
    }
};

/** The text stored on disk under a key, read with the framework's own reader. */
juce::String onDisk (const juce::File& file, const juce::String& key, const juce::String& missing = "<missing>")
{
    // A new reader for every call means that the value comes from the disk and never from the
    // memory of an instance under test.
    juce::PropertiesFile reader (file, SharedSettingsFile::defaultOptions());
    return reader.getValue (key, missing);
}

/** Runs a function on a thread of its own and waits for it. */
template <typename Function>
void onWorkerThread (Function&& function)
{
    // Joining before the return lets the function capture the caller's locals by reference, and
    // lets the caller read the results without a lock.
    std::thread worker (std::forward<Function> (function));
    worker.join();
}

class SharedSettings : public ::testing::Test
{
protected:
    // The home must be declared before the file: members are initialised in this order, and the
    // default path has to be worked out inside the temporary home.
    pendrel::test::TempHome home;
    juce::File file = SharedSettingsFile::defaultFile();
};
} // namespace

//==============================================================================
/** The other side of the cross-process tests; skipped in a normal run. */
TEST (SharedSettingsChild, Run)
{
    const char* mode = std::getenv (childModeVariable);

    if (mode == nullptr)
        GTEST_SKIP() << "runs only as a child process of the shared settings tests";

    // There are no quote characters, so only the bar splits the text and a path with spaces stays
    // in one piece. A path that holds a bar would be cut.
    const auto parts = juce::StringArray::fromTokens (juce::String::fromUTF8 (mode), "|", "");
    const auto file = SharedSettingsFile::defaultFile();

    // hold|<release>: holds the file's lock, as a writer in progress does, until <release> exists
    if (parts[0] == "hold")
    {
        ostrel::platform::ProcessLock lock (SharedSettingsFile::lockFileFor (file));
        ASSERT_TRUE (lock.enter (childTimeoutMs));
        announceReady();
        const juce::File release (parts[1]);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // The time limit ends the child even if the parent fails before it creates the release
        // file, so the lock is not held for good.
        while (!release.exists() && juce::Time::getMillisecondCounterHiRes() - start < childTimeoutMs)
            juce::Thread::sleep (1);
        lock.exit();
    }
    else if (parts[0] == "write" || parts[0] == "count") // write|<prefix>|<n>|<go> or count|<key>|<n>|<go>
    {
        // The instance exists before the ready line is printed, so all the writers are set up when
        // the flag file lets them go together.
        SharedSettingsFile settings;
        announceReady();
        waitForFile (juce::File (parts[3]));

        for (int i = 0; i < parts[2].getIntValue(); ++i)
        {
            // The other process may hold the lock for a moment; a writer that
            // cares retries, as the editor-size keeper does on its timer.
            bool written = false;

            // One entry gets up to 100 attempts and stops at the first success, so a value is
            // never counted twice.
            for (int attempt = 0; attempt < 100 && !written; ++attempt)
            {
                if (parts[0] == "write")
                {
                    // With prefix "a" the third round stores the key "a.2" with the value 2, which
                    // lets the parent work out every expected pair.
                    written = settings.setValue (parts[1] + "." + juce::String (i), i);
                }
                else
                {
                    // The new count comes from the stored values handed to the function, not from
                    // this instance's memory, which may lag behind the other counter. A missing
                    // key reads as 0, so the first increment stores 1.
                    written = settings.update (
                        [&] (const juce::StringPairArray& stored)
                        {
                            juce::NamedValueSet values;
                            values.set (juce::Identifier (parts[1]), stored[parts[1]].getIntValue() + 1);
                            return values;
                        });
                }
            }

            // A failed assertion ends the test at once and makes the child exit with a code other
            // than 0, which is how the parent learns of it.
            ASSERT_TRUE (written) << "entry " << i;
        }
    }
    else
    {
        FAIL() << "unknown child mode " << mode;
    }
}

//==============================================================================
TEST_F (SharedSettings, MissingFileGivesDefaultsAndFirstWriteCreatesIt)
{
    SharedSettingsFile settings;

    EXPECT_TRUE (settings.getBool (SharedSettingsFile::Keys::showTooltips, true));
    EXPECT_FALSE (settings.getBool (SharedSettingsFile::Keys::reduceVisualEffects, false));
    EXPECT_EQ (settings.getTooltipsOffHintShown(), 0);
    EXPECT_EQ (settings.getEditorSize ("TolvaneDelay", 1240, 840), std::make_pair (1240, 840));
    EXPECT_EQ (settings.getString ("updates.TVD1.latest", "none"), "none");
    EXPECT_TRUE (settings.reload()) << "a missing file is not an error";
    EXPECT_FALSE (file.exists()) << "reads never create the file";

    // Four values of two kinds go into one call, so a single write has to create both the folder
    // and the file.
    juce::NamedValueSet values;
    values.set ("showTooltips", false);
    values.set ("editor.TolvaneDelay.width", 1550);
    values.set ("editor.TolvaneDelay.height", 1050);
    values.set ("updates.TVD1.latest", "1.2.0");
    ASSERT_TRUE (settings.setValues (values));

    EXPECT_EQ (file.getFullPathName(), home.configFolder().getFullPathName() + "/Ostrel Audio/OstrelUI.settings");
    EXPECT_EQ (onDisk (file, "showTooltips"), "0") << "booleans are stored as 1 or 0";
    EXPECT_EQ (onDisk (file, "editor.TolvaneDelay.width"), "1550");

    // This instance has none of the first one's memory, so the values below can come only from the
    // file.
    SharedSettingsFile later; // a later process start
    EXPECT_FALSE (later.getBool ("showTooltips", true));
    EXPECT_EQ (later.getEditorSize ("TolvaneDelay", 1240, 840), std::make_pair (1550, 1050));
    EXPECT_EQ (later.getString ("updates.TVD1.latest"), "1.2.0");
}

TEST_F (SharedSettings, StoredTextReadsAsBoolByItsIntegerValue)
{
    SharedSettingsFile settings;
    juce::NamedValueSet values;
    values.set ("a", "2");
    values.set ("b", "yes");
    values.set ("c", "0");
    ASSERT_TRUE (settings.setValues (values));

    // Any integer other than 0 counts as true, so "2" is true here and still reads as 2 through
    // getInt below.
    EXPECT_TRUE (settings.getBool ("a", false));
    EXPECT_FALSE (settings.getBool ("b", true)) << "text that is no number reads as 0";
    EXPECT_FALSE (settings.getBool ("c", true));
    EXPECT_EQ (settings.getInt ("a", 7), 2);
}

TEST_F (SharedSettings, WritingEqualValuesLeavesTheFileUntouched)
{
    SharedSettingsFile settings;
    ASSERT_TRUE (settings.setValue ("checkForUpdates", false));
    // A value that looks like XML comes back from the file re-serialised; it
    // must still compare equal to itself.
    ASSERT_TRUE (settings.setValue ("controller.TolvaneDelay.default", "<MAP>  <CC n=\"7\"/></MAP>"));
    const auto before = FileStamp::of (file);
    // Rules out the all-zero stamp of a missing file, with which the equality below would prove
    // nothing.
    ASSERT_NE (before.inode, 0u);

    juce::Thread::sleep (20); // a rewrite would show a later time stamp
    EXPECT_TRUE (settings.setValue ("checkForUpdates", false));
    EXPECT_TRUE (settings.setValue ("controller.TolvaneDelay.default", "<MAP>  <CC n=\"7\"/></MAP>"));
    EXPECT_EQ (FileStamp::of (file), before);

    SharedSettingsFile other;
    // One side was parsed from the disk and the other went through the writing instance, so both
    // must hold the same form of the XML text.
    EXPECT_EQ (other.getString ("controller.TolvaneDelay.default"),
               settings.getString ("controller.TolvaneDelay.default"));

    // The counter-check: a value that differs must change the stamp, which shows that the stamp
    // can detect a rewrite at all.
    EXPECT_TRUE (settings.setValue ("checkForUpdates", true));
    EXPECT_FALSE (FileStamp::of (file) == before);
}

TEST_F (SharedSettings, TwoInstancesOnOneFileKeepEachOthersKeys)
{
    // Both are open before either writes, as in two hosts started together.
    SharedSettingsFile first, second;
    // Asking for the properties makes each instance load now, while the file is still missing, so
    // both start from an empty memory.
    ASSERT_NE (first.properties(), nullptr);
    ASSERT_NE (second.properties(), nullptr);

    ASSERT_TRUE (first.setValue ("reduceVisualEffects", true));
    ASSERT_TRUE (second.setValue ("showTooltips", false));
    // The third write is the one that matters: the first instance has not yet seen the key written
    // by the second, and must merge it from the disk instead of saving over it.
    ASSERT_TRUE (first.setValue ("updates.TVD1.page", "https://127.0.0.1/p"));

    EXPECT_EQ (onDisk (file, "reduceVisualEffects"), "1");
    EXPECT_EQ (onDisk (file, "showTooltips"), "0");
    EXPECT_EQ (onDisk (file, "updates.TVD1.page"), "https://127.0.0.1/p");
    EXPECT_FALSE (first.getBool ("showTooltips", true)) << "a write brings in the other process's values";

    EXPECT_TRUE (second.getBool ("reduceVisualEffects", false));
    // The second instance last touched the disk before this key was written, so it gives the
    // default until it reloads.
    EXPECT_EQ (second.getString ("updates.TVD1.page"), "") << "reads use memory as last loaded";
    ASSERT_TRUE (second.reload());
    EXPECT_EQ (second.getString ("updates.TVD1.page"), "https://127.0.0.1/p");
}

TEST_F (SharedSettings, KeysDeletedOnDiskStayDeleted)
{
    SharedSettingsFile settings;
    ASSERT_TRUE (settings.setValue ("showTooltips", false));
    ASSERT_TRUE (settings.setValue ("tooltipsOffHintShown", 3));

    // The user deletes the file to reset everything.
    ASSERT_TRUE (file.deleteFile());
    // The write starts from what is on disk, here nothing. Had it started from memory, it would
    // have brought back the two keys that were deleted with the file.
    ASSERT_TRUE (settings.setValue ("reduceVisualEffects", true));

    EXPECT_EQ (onDisk (file, "showTooltips"), "<missing>");
    EXPECT_EQ (onDisk (file, "tooltipsOffHintShown"), "<missing>");
    EXPECT_TRUE (settings.getBool ("showTooltips", true));
    EXPECT_EQ (settings.getTooltipsOffHintShown(), 0);

    // The same through a reload, with another writer removing a key.
    {
        // The framework's own class stands in for a foreign program: it saves straight to the file
        // and the instance under test hears nothing of it.
        juce::PropertiesFile editor (file, SharedSettingsFile::defaultOptions());
        editor.removeValue ("reduceVisualEffects");
        editor.setValue ("checkForUpdates", false);
        ASSERT_TRUE (editor.save());
    }

    ASSERT_TRUE (settings.reload());
    EXPECT_FALSE (settings.getBool ("reduceVisualEffects", false));
    EXPECT_FALSE (settings.getBool ("checkForUpdates", true));
}

TEST_F (SharedSettings, UnreadableFileIsMovedAsideByTheNextWrite)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The first name for a damaged file is already taken, so the next write has to move on to
    // ".bad.2".
    ASSERT_TRUE (file.getSiblingFile ("OstrelUI.settings.bad").replaceWithText ("an older damaged file"));
    // The element is cut off before its end, so the parser rejects the whole file, and even the
    // showTooltips value that can be seen in it is not used.
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"showTooltips\" val=\"0\""));

    SharedSettingsFile settings;
    EXPECT_TRUE (settings.getBool ("showTooltips", true));
    EXPECT_FALSE (settings.reload()) << "a file that cannot be parsed is a failed reload";
    EXPECT_TRUE (file.existsAsFile()) << "a reload alone moves nothing";

    // This one write has two jobs: it moves the damaged text aside unchanged and then stores the
    // new value in a new file.
    ASSERT_TRUE (settings.setValue ("reduceVisualEffects", true));
    EXPECT_EQ (file.getSiblingFile ("OstrelUI.settings.bad").loadFileAsString(), "an older damaged file")
        << "a file moved aside earlier is never replaced";
    EXPECT_EQ (file.getSiblingFile ("OstrelUI.settings.bad.2").loadFileAsString(),
               "<PROPERTIES><VALUE name=\"showTooltips\" val=\"0\"");
    EXPECT_EQ (onDisk (file, "reduceVisualEffects"), "1");

    ASSERT_TRUE (settings.setValue ("showTooltips", false)) << "writing works again from then on";
    EXPECT_TRUE (settings.reload());
    EXPECT_TRUE (settings.getBool ("reduceVisualEffects", false));
}

TEST_F (SharedSettings, FailedSaveLeavesMemoryAsOnDisk)
{
    SharedSettingsFile writer;
    ASSERT_TRUE (writer.setValue ("tooltipsOffHintShown", 1));

    auto options = SharedSettingsFile::defaultOptions();
    options.doNotSave = true; // every save fails, as on a full or read-only disk
    SharedSettingsFile failing (options, file);

    juce::NamedValueSet values;
    values.set ("tooltipsOffHintShown", 2);
    values.set ("showTooltips", false);
    EXPECT_FALSE (failing.setValues (values));

    // The value goes back to 1, as on disk, and not to the refused 2. Otherwise this process would
    // act on a setting that no other process can see.
    EXPECT_EQ (failing.getTooltipsOffHintShown(), 1);
    EXPECT_TRUE (failing.getBool ("showTooltips", true));
    EXPECT_EQ (onDisk (file, "tooltipsOffHintShown"), "1");
    EXPECT_EQ (failing.properties()->needsToBeSaved(), false) << "nothing left to be saved later";
}

TEST_F (SharedSettings, InterfaceKeysAreWrittenOnlyOnTheMessageThread)
{
    SharedSettingsFile settings;
    // Each flag starts as the opposite of the result expected for it, so a call that never ran
    // would fail its check.
    bool editorKey = true, controllerKey = true, mixed = true, reloaded = true, updatesKey = false, counted = true;

    onWorkerThread (
        [&]
        {
            editorKey = settings.setValue ("editor.TolvaneDelay.width", 1300);
            controllerKey = settings.setValue ("controller.TolvaneDelay.default", "cc");

            juce::NamedValueSet both;
            // On its own this key may be written from a worker thread. It is paired with an editor
            // key to show that one refused key stops the whole set.
            both.set ("updates.TVD1.latest", "9.9.9");
            both.set ("editor.TolvaneDelay.height", 900);
            mixed = settings.setValues (both);

            reloaded = settings.reload();
            // The keys of an update are known only from what its function returns, so the thread
            // rule has to hold for those returned keys too.
            counted = settings.update (
                [] (const juce::StringPairArray&)
                {
                    juce::NamedValueSet v;
                    v.set ("editor.TolvaneDelay.width", 1);
                    return v;
                });
        });

    EXPECT_FALSE (editorKey);
    EXPECT_FALSE (controllerKey);
    EXPECT_FALSE (mixed) << "a set with one interface key is refused as a whole";
    EXPECT_FALSE (reloaded);
    EXPECT_FALSE (counted);
    EXPECT_FALSE (file.exists()) << "nothing was written";

    onWorkerThread ([&] { updatesKey = settings.setValue ("updates.TVD1.checkedAt", "1700000000"); });
    EXPECT_TRUE (updatesKey) << "the update checker writes from its worker thread";
    EXPECT_EQ (onDisk (file, "updates.TVD1.checkedAt"), "1700000000");
    // The permitted half of the refused set must not have reached the file either.
    EXPECT_EQ (onDisk (file, "updates.TVD1.latest"), "<missing>");

    // The same key that was refused above is accepted on the test's own thread, so the thread was
    // the reason and not the key.
    EXPECT_TRUE (settings.setValue ("editor.TolvaneDelay.width", 1300));
}

TEST_F (SharedSettings, HeldLockMakesReloadAndWritesFail)
{
    SharedSettingsFile settings;
    ASSERT_TRUE (settings.setValue ("showTooltips", true));

    {
        // Another copy of the toolkit in this process, in the middle of a write.
        ostrel::platform::ProcessLock other (SharedSettingsFile::lockFileFor (file));
        // A wait of 0 is enough because nobody holds the lock yet. The temporary home gives this
        // test a lock file of its own.
        ASSERT_TRUE (other.enter (0));

        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (settings.setValue ("showTooltips", false));
        // A writer gives a short-lived holder time to finish before it fails. The bound is a
        // minimum only, so a slow machine cannot break the test.
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 140.0) << "waits for the holder first";
        EXPECT_FALSE (settings.reload());
        // The fallback is false, so true here can come only from the stored value, which the
        // failed write left alone.
        EXPECT_TRUE (settings.getBool ("showTooltips", false)) << "nothing was applied";
        // The lock is released before the next write, which then succeeds with the same instance:
        // a failure leaves it usable.
        other.exit();
    }

    EXPECT_TRUE (settings.setValue ("showTooltips", false));
    EXPECT_EQ (onDisk (file, "showTooltips"), "0");
}

TEST_F (SharedSettings, UpdateReadsAndWritesInOneTransaction)
{
    SharedSettingsFile first, second;
    // The second instance remembers an empty file. Counting from that memory it would store 1
    // again, but from the disk the three updates give 1, 2 and 3.
    ASSERT_NE (second.properties(), nullptr); // loaded before the first write

    const auto increment = [] (const juce::StringPairArray& stored)
    {
        juce::NamedValueSet values;
        values.set ("tooltipsOffHintShown", stored["tooltipsOffHintShown"].getIntValue() + 1);
        return values;
    };

    ASSERT_TRUE (first.update (increment));
    ASSERT_TRUE (second.update (increment)) << "counts from the disk, not from its stale memory";
    ASSERT_TRUE (first.update (increment));
    EXPECT_EQ (onDisk (file, "tooltipsOffHintShown"), "3");
    EXPECT_EQ (first.getTooltipsOffHintShown(), 3);

    const auto stamp = FileStamp::of (file);
    // A function that returns no values is a success without a write, so a caller can look at the
    // stored values and decide to change nothing.
    EXPECT_TRUE (first.update ([] (const juce::StringPairArray&) { return juce::NamedValueSet(); }));
    EXPECT_EQ (FileStamp::of (file), stamp);
}

TEST_F (SharedSettings, SharedInstanceLivesWhileHeldAndIsRebuiltAfterwards)
{
    // A weak pointer lets the test watch the instance without keeping it alive.
    std::weak_ptr<SharedSettingsFile> old;

    {
        auto editorA = SharedSettingsFile::getShared();
        auto editorB = SharedSettingsFile::getShared();
        EXPECT_EQ (editorA, editorB);

        struct Listener : SharedSettingsFile::TooltipsListener
        {
            void tooltipsChanged (bool enabled) override { heard.add (enabled); }
            juce::Array<bool> heard;
        } listenerOfB;

        editorB->tooltipsListeners.add (&listenerOfB);

        // Editor A's "Show tooltips" item: write first, then tell everyone.
        ASSERT_TRUE (editorA->setValue (SharedSettingsFile::Keys::showTooltips, false));
        // Storing the value tells no listener by itself: the single entry checked below comes from
        // this call, so whoever writes the setting must also announce it.
        editorA->tooltipsListeners.call ([] (auto& l) { l.tooltipsChanged (false); });

        EXPECT_EQ (listenerOfB.heard, juce::Array<bool> ({false}));
        EXPECT_FALSE (editorB->getBool (SharedSettingsFile::Keys::showTooltips, true));
        // The listener is declared after the two editors and so is destroyed before them. It must
        // leave the list first, or the list would keep a pointer to a dead object.
        editorB->tooltipsListeners.remove (&listenerOfB);
        old = editorA;
    }

    EXPECT_TRUE (old.expired()) << "the last holder's release ends the instance";

    // This write happens while no shared instance exists. The next getShared() can find true only
    // by reading the file, since the old instance last held false.
    SharedSettingsFile otherProcess;
    ASSERT_TRUE (otherProcess.setValue ("showTooltips", true));

    auto fresh = SharedSettingsFile::getShared();
    EXPECT_TRUE (fresh->getBool ("showTooltips", false)) << "a new instance reads the file again";
}

TEST (SharedSettingsLockName, IsTheStringHashOfTheFullPath)
{
    // "/a": 47 x 101 + 97 = 4844 = 0x12ec
    EXPECT_EQ (SharedSettingsFile::lockNameFor (juce::File ("/a")), "OstrelUI-12ec");

    // The accented letters take two bytes each in UTF-8, so this path tells a hash over characters
    // from one over bytes.
    const juce::File longPath (
        juce::String::fromUTF8 ("/home/user/.config/Ostrel Audio/\xc3\xa9t\xc3\xa9/OstrelUI.settings"));
    EXPECT_EQ (SharedSettingsFile::lockNameFor (longPath),
               "OstrelUI-" + juce::String::toHexString ((juce::uint64) longPath.getFullPathName().hashCode64()));
    // The lock file lies in the same folder as the settings file, so processes that use the same
    // settings path also meet at the same lock.
    EXPECT_EQ (SharedSettingsFile::lockFileFor (longPath).getParentDirectory(), longPath.getParentDirectory());
}

//==============================================================================
TEST_F (SharedSettings, AnotherProcessHoldingTheLockMakesWritesFail)
{
    SharedSettingsFile settings;
    const auto release = home.home().getChildFile ("release-the-lock");
    // The mode names the file whose appearance ends the hold, so the parent decides how long the
    // lock is kept.
    ChildProcess holder ("hold|" + release.getFullPathName());
    ASSERT_TRUE (holder.waitUntilReady()) << holder.output;

    // The holder keeps the lock until it is told to let go, which comes only
    // after these calls: one that waited for the holder would not fail.
    EXPECT_FALSE (settings.setValue ("showTooltips", false)) << "waited for the holder";
    EXPECT_FALSE (settings.reload());

    ASSERT_TRUE (release.create());
    // Waiting for the child to end makes sure that the lock has been given up before the last
    // write is tried.
    ASSERT_TRUE (holder.succeeded()) << holder.output;
    EXPECT_TRUE (settings.setValue ("showTooltips", false));
}

TEST_F (SharedSettings, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int entriesEach = 40;
    const auto go = home.home().getChildFile ("go");

    // Two writers use separate prefixes and two counters share one key. The first pair would show
    // lost keys, the second lost increments.
    ChildProcess a ("write|a|" + juce::String (entriesEach) + "|" + go.getFullPathName());
    ChildProcess b ("write|b|" + juce::String (entriesEach) + "|" + go.getFullPathName());
    ChildProcess counterA ("count|tooltipsOffHintShown|" + juce::String (entriesEach) + "|" + go.getFullPathName());
    ChildProcess counterB ("count|tooltipsOffHintShown|" + juce::String (entriesEach) + "|" + go.getFullPathName());

    // All four must be ready before the flag is created, or an early child could finish its work
    // before another has begun.
    for (auto* child : {&a, &b, &counterA, &counterB})
        ASSERT_TRUE (child->waitUntilReady()) << child->output;

    ASSERT_TRUE (go.create());

    for (auto* child : {&a, &b, &counterA, &counterB})
        ASSERT_TRUE (child->succeeded()) << child->output;

    juce::PropertiesFile result (file, SharedSettingsFile::defaultOptions());

    for (int i = 0; i < entriesEach; ++i)
    {
        EXPECT_EQ (result.getValue ("a." + juce::String (i)), juce::String (i));
        EXPECT_EQ (result.getValue ("b." + juce::String (i)), juce::String (i));
    }

    // Each counter adds 1 forty times, so 80 is expected. A lower number would mean that two
    // processes read the same old count.
    EXPECT_EQ (result.getIntValue ("tooltipsOffHintShown"), 2 * entriesEach) << "no increment was lost";
}
