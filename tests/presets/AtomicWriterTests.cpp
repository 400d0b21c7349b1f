/*
 * Checks writing preset files by way of a temporary sibling that is published in one step, against
 * real folders, descriptors and child processes. Each test makes its own PresetTestFolder, calls
 * the writer and then compares both the target's bytes and the folder's listing, since a leftover
 * temporary file counts as a fault as much as wrong content does. Failures that would harm the
 * test process, such as a file-size limit or a sudden exit, are set up in a forked child, and the
 * parent waits for that child before it looks at the folder.
 */
#include "PresetTestFolder.h"

#include "presets/AtomicWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel::presets;
using pendrel::test::PresetTestFolder;

namespace
{
// Adding i >> 12 shifts the pattern by one every 4096 bytes, so swapped or repeated blocks show up
// in a comparison. With seed 1, byte 0 is 7 and byte 4096 is 8, although i * 131 is 0 modulo 256
// at both.
std::string patterned (size_t size, unsigned seed)
{
    std::string s (size, '\0');

    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char> ((i * 131 + seed * 7 + (i >> 12)) & 0xFF);

    return s;
}

// Looks for the marker anywhere in the name, because the process id and a counter follow it.
bool hasTempFiles (const PresetTestFolder& t)
{
    for (const auto& f : t.files())
        if (f.find (".tmp-") != std::string::npos)
            return true;

    return false;
}

/** Runs the function in a child process and returns its exit code. */
int inChild (const std::function<int()>& body)
{
    const pid_t pid = ::fork();

    // _exit skips destructors and exit handlers, so the child does not run the cleanup of test
    // objects it shares by copy with the parent.
    if (pid == 0)
        ::_exit (body());

    int status = 0;
    ::waitpid (pid, &status, 0);
    // A child ended by a signal gives -1, which no exit code can equal.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace

TEST (AtomicWriter, WritesExactBytesAndMakesTheFolders)
{
    PresetTestFolder t;

    const auto nested = t.path ("a/b/c/x.ospreset");
    EXPECT_TRUE (writeFileAtomically (nested, "hello"));
    EXPECT_EQ (PresetTestFolder::contents (nested), "hello");

    const auto empty = t.path ("empty.ospreset");
    EXPECT_TRUE (writeFileAtomically (empty, ""));
    EXPECT_TRUE (juce::File (empty).existsAsFile());
    EXPECT_EQ (juce::File (empty).getSize(), 0);

    // Larger than one write chunk, so the chunk loop and short writes count.
    const auto big = patterned ((5u << 20) / 2, 1);
    EXPECT_TRUE (writeFileAtomically (t.path ("big.ospreset"), big));
    EXPECT_EQ (PresetTestFolder::contents (t.path ("big.ospreset")), big);

    // Permissions follow the umask, like any file the user makes.
    struct stat s
    {
    };
    ::stat (empty.c_str(), &s);
    // The umask can be read only by setting it, so it is set to 0 and put back at once. With a
    // mask of 022 the expected mode is 0666 & ~022 = 0644.
    const auto mask = ::umask (0);
    ::umask (mask);
    EXPECT_EQ (s.st_mode & 0777, 0666 & ~mask);
    EXPECT_FALSE (hasTempFiles (t));
}

TEST (AtomicWriter, RefusesWhereItCannotWriteAndLeavesNothingBehind)
{
    PresetTestFolder t;
    juce::File (t.path ("dir.ospreset")).createDirectory();
    // The target name is taken by a folder, which a file must not replace.
    EXPECT_FALSE (writeFileAtomically (t.path ("dir.ospreset"), "x"));

    t.write ("plain", "keep");
    // A parent in the path is a regular file, so the missing folders cannot be made and that file
    // must keep its bytes.
    EXPECT_FALSE (writeFileAtomically (t.path ("plain/x.ospreset"), "x"));
    EXPECT_EQ (PresetTestFolder::contents (t.path ("plain")), "keep");

    // The byte FF cannot occur in UTF-8, so this path is refused before a file appears under it.
    EXPECT_FALSE (writeFileAtomically (std::string (t.path ("\xFF.ospreset")), "x"));
    EXPECT_FALSE (writeFileAtomically ("", "x"));
    EXPECT_EQ (t.files(), (std::set<std::string>{"dir.ospreset", "plain"}));
}

TEST (AtomicWriter, AReaderOfTheOldFileKeepsTheWholeOldContent)
{
    PresetTestFolder t;
    const auto target = t.path ("x.ospreset");
    const auto oldBytes = patterned (100000, 1), newBytes = patterned (90000, 2);
    ASSERT_TRUE (writeFileAtomically (target, oldBytes));

    // An open descriptor stays with the old file's data even after the name points to a new file.
    // Writing in place would show new bytes here.
    const int reader = ::open (target.c_str(), O_RDONLY);
    ASSERT_GE (reader, 0);
    ASSERT_TRUE (writeFileAtomically (target, newBytes));

    // Ten spare bytes let a file that is longer than expected show up as a mismatch.
    std::string seen (oldBytes.size() + 10, '\0');
    const auto got = ::read (reader, seen.data(), seen.size());
    ::close (reader);
    // A failed read gives -1, which would turn into a huge size without the clamp to 0.
    seen.resize (static_cast<size_t> (std::max<ssize_t> (got, 0)));
    EXPECT_EQ (seen, oldBytes);
    EXPECT_EQ (PresetTestFolder::contents (target), newBytes);
}

TEST (AtomicWriter, AFailedWriteKeepsTheOldFile)
{
    PresetTestFolder t;
    const auto target = t.path ("x.ospreset");
    ASSERT_TRUE (writeFileAtomically (target, "old"));

    // The file-size limit makes the write fail part way (EFBIG).
    const auto code = inChild (
        [&]
        {
            ::signal (SIGXFSZ, SIG_IGN);
            // The limit of 100 bytes is below the 1024 being written. With SIGXFSZ ignored, write
            // reports an error instead of the signal ending the process. The limit stays in the
            // child.
            const rlimit limit{100, 100};
            ::setrlimit (RLIMIT_FSIZE, &limit);
            return writeFileAtomically (target, std::string (1024, 'n')) ? 1 : 0;
        });

    // The child returns 0 when the writer reported failure, 1 when it claimed success.
    EXPECT_EQ (code, 0);
    EXPECT_EQ (PresetTestFolder::contents (target), "old");
    EXPECT_FALSE (hasTempFiles (t));
}

TEST (AtomicWriter, ACrashBeforePublishingLeavesOnlyAnIgnoredTempFile)
{
    PresetTestFolder t;
    const auto target = t.writePreset ("x.ospreset", "x");
    const auto oldBytes = PresetTestFolder::contents (target);

    const pid_t child = ::fork();

    if (child == 0)
    {
        // The hook is set in the child's memory alone. Exit code 0 can come only from the hook,
        // because the line after the write exits with 1, so the status check below proves that the
        // writer got as far as publishing.
        detail::setBeforePublishHook ([] { ::_exit (0); });
        writeFileAtomically (target, PresetTestFolder::presetText ("new"));
        ::_exit (1);
    }

    int status = 0;
    ::waitpid (child, &status, 0);
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    EXPECT_EQ (PresetTestFolder::contents (target), oldBytes);
    // The temporary name carries the id of the process that wrote it, here the child, and then a
    // counter.
    const std::regex leftover ("^x\\.ospreset\\.tmp-" + std::to_string (child) + "-\\d+$");
    int leftovers = 0;

    for (const auto& f : t.files())
        leftovers += std::regex_match (f, leftover) ? 1 : 0;

    EXPECT_EQ (leftovers, 1);
    EXPECT_EQ (t.files().size(), 2u);
    // The leftover does not end in the preset suffix, so the listing shows just the old preset.
    ASSERT_EQ (t.library.list().size(), 1u);
    EXPECT_EQ (t.library.list()[0].name, "x");
}

TEST (AtomicWriter, TakenTemporaryNamesAreSkippedUpTo64)
{
    PresetTestFolder t;
    const auto target = t.path ("x.ospreset");
    const auto prefix = target + ".tmp-" + std::to_string (::getpid()) + "-";

    for (int i = 0; i < 64; ++i)
        t.write ("x.ospreset.tmp-" + std::to_string (::getpid()) + "-" + std::to_string (1000 + i), "");

    // Attempts start at 1000 and cover 1000 to 1063, which are all taken, so the writer gives up
    // after 64.
    detail::setTempNameCounter (1000);
    EXPECT_FALSE (writeFileAtomically (target, "x"));
    EXPECT_FALSE (juce::File (target).exists());

    detail::setTempNameCounter (1000 + 63); // one taken name, then a free one
    EXPECT_TRUE (writeFileAtomically (target, "x"));
    // The 64 blockers stay and the target makes 65. The writer's own temporary file, number 1064,
    // has become the target.
    EXPECT_EQ (t.files().size(), 65u);
}

TEST (AtomicWriter, NewFileModeNeverReplaces)
{
    PresetTestFolder t;
    const auto target = t.path ("x.ospreset");

    EXPECT_EQ (writeNewFileAtomically (target, "first"), AtomicWriteResult::written);
    EXPECT_EQ (writeNewFileAtomically (target, "second"), AtomicWriteResult::targetExists);
    EXPECT_EQ (PresetTestFolder::contents (target), "first");

    // Dangling into the test's own folder: a fixed path such as /nonexistent may exist.
    ASSERT_EQ (::symlink (t.path ("never-written").c_str(), t.path ("dangling.ospreset").c_str()), 0);
    // A check that follows links would find nothing behind this one and call the name free. The
    // link itself has to count as an existing target.
    EXPECT_EQ (writeNewFileAtomically (t.path ("dangling.ospreset"), "x"), AtomicWriteResult::targetExists);
    EXPECT_EQ (t.files().count ("never-written"), 0u) << "the write went through the link";
    EXPECT_FALSE (hasTempFiles (t));
}

TEST (AtomicWriter, ConcurrentWritersNeverShowAPartialFile)
{
    PresetTestFolder t;
    const auto target = t.path ("same.ospreset");
    constexpr int processes = 2, threads = 3, writes = 40;
    // Length and seed both depend on the writer, so a mix of two writes matches no expected
    // content. For p 1, th 2, w 39 the sum is 52, which gives 3000 + 2 * 100 = 3200 bytes with
    // seed 1239.
    const auto contentFor = [] (int p, int th, int w)
    {
        return patterned (3000 + static_cast<size_t> ((p * 7 + th * 3 + w) % 50) * 100,
                          static_cast<unsigned> (p * 1000 + th * 100 + w));
    };

    std::set<std::string> all;

    for (int p = 0; p < processes; ++p)
        for (int th = 0; th < threads; ++th)
            for (int w = 0; w < writes; ++w)
                all.insert (contentFor (p, th, w));

    // The target has to exist before the parent starts reading, or its first reads would count as
    // bad.
    ASSERT_TRUE (writeFileAtomically (target, contentFor (0, 0, 0)));
    std::vector<pid_t> children;

    for (int p = 0; p < processes; ++p)
    {
        const pid_t pid = ::fork();

        if (pid == 0)
        {
            std::vector<std::thread> workers;
            std::atomic<int> failures{0};

            for (int th = 0; th < threads; ++th)
                workers.emplace_back (
                    [&, th]
                    {
                        // th is captured by value because the loop goes on changing it while the
                        // threads run.
                        for (int w = 0; w < writes; ++w)
                            if (!writeFileAtomically (target, contentFor (p, th, w)))
                                ++failures;
                    });

            for (auto& w : workers)
                w.join();

            ::_exit (failures == 0 ? 0 : 1);
        }

        children.push_back (pid);
    }

    int badReads = 0, running = processes;

    while (running > 0)
    {
        // Whatever moment the read hits, it must see one complete content from the set.
        if (all.count (PresetTestFolder::contents (target)) == 0)
            ++badReads;

        for (auto& pid : children)
        {
            int status = 0;

            if (pid > 0 && ::waitpid (pid, &status, WNOHANG) == pid)
            {
                EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
                // A reaped child is marked with -1 and skipped from then on, since waitpid with -1
                // would wait for any child.
                pid = -1;
                --running;
            }
        }
    }

    EXPECT_EQ (badReads, 0);
    EXPECT_FALSE (hasTempFiles (t));
}
