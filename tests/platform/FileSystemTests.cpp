/*
 * Runs the file layer on real files, links, pipes and folders in a temporary home, and compares
 * each returned status with what is then on disk. Scratch supplies the folder and writes the
 * fixtures; slurp reads results back without the layer under test, so a fault in its reader cannot
 * hide one in its writer. The last test starts a real child process: it puts a script first in
 * PATH, polls for the script's log and then for the child to be reaped. PATH belongs to the whole
 * process, so that test puts the old value back at its end.
 */
#include "platform/FileSystem.h"
#include "tests/platform/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel::platform;

namespace
{
struct Scratch
{
    // Must stay above dir: members are initialised in declaration order, and dir asks home for its
    // path.
    pendrel::test::TempHome home;
    std::string dir = home.home().getFullPathName().toStdString();

    std::string path (const std::string& name) const { return dir + "/" + name; }

    std::string write (const std::string& name, const std::string& bytes) const
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the caller gets its path.
        std::ofstream (path (name), std::ios::binary) << bytes;
        return path (name);
    }
};

std::string slurp (const std::string& p)
{
    std::ifstream in (p, std::ios::binary);
    return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()};
}

/** Child processes of this process that have exited but were not reaped. */
int zombieChildren()
{
    return pendrel::test::childProcesses (true);
}
} // namespace

TEST (FileLayer, ReadsOnlyRegularFilesAndNeverBlocks)
{
    Scratch s;
    const auto file = s.write ("f", "0123456789");
    // A plain open of a pipe for reading waits for a writer, and there is none here, so a reader
    // that opened it that way would hang the test.
    ASSERT_EQ (::mkfifo (s.path ("fifo").c_str(), 0644), 0);
    ::symlink (file.c_str(), s.path ("link").c_str());
    ::mkdir (s.path ("dir").c_str(), 0755);

    std::string bytes;
    // A limit equal to the size still passes. The flag decides what happens beyond it: with true,
    // ten bytes against a limit of 9 are tooLarge and the output is emptied; with false, a limit
    // of 4 yields the first four bytes.
    EXPECT_EQ (readRegularFile (file, 10, true, bytes), ReadStatus::ok);
    EXPECT_EQ (bytes, "0123456789");
    EXPECT_EQ (readRegularFile (file, 4, false, bytes), ReadStatus::ok);
    EXPECT_EQ (bytes, "0123");
    EXPECT_EQ (readRegularFile (file, 9, true, bytes), ReadStatus::tooLarge);
    EXPECT_TRUE (bytes.empty());

    for (const auto& other : {s.path ("fifo"), s.path ("link"), s.path ("dir"), s.path ("missing"), std::string()})
    {
        // Refilled on each pass, so that an empty string afterwards proves this call cleared it.
        bytes = "sentinel";
        EXPECT_EQ (readRegularFile (other, 100, true, bytes), ReadStatus::notRegular) << other;
        EXPECT_TRUE (bytes.empty());
    }

    // A sparse file far beyond the limit is refused from its size alone.
    s.write ("sparse", "x");
    // The ll suffix matters: 10 << 30 is 10 GiB, which does not fit a 32-bit int.
    ASSERT_EQ (::truncate (s.path ("sparse").c_str(), 10ll << 30), 0);
    EXPECT_EQ (readRegularFile (s.path ("sparse"), 1 << 20, true, bytes), ReadStatus::tooLarge);
    EXPECT_EQ (readRegularFile (s.path ("sparse"), 4096, false, bytes), ReadStatus::ok);
    EXPECT_EQ (bytes.size(), 4096u);
}

TEST (FileLayer, StatusTellsLinksFromTheirTargets)
{
    Scratch s;
    const auto file = s.write ("f", "abc");
    ::symlink (file.c_str(), s.path ("link").c_str());

    EXPECT_EQ (linkStatus (s.path ("link")).type, EntryType::symlink);
    EXPECT_EQ (fileStatus (s.path ("link")).type, EntryType::regular);
    EXPECT_EQ (fileStatus (s.path ("link")).identity, linkStatus (file).identity);
    EXPECT_EQ (linkStatus (file).size, 3u);
    EXPECT_EQ (linkStatus (s.dir).type, EntryType::directory);
    EXPECT_EQ (linkStatus (s.path ("none")).type, EntryType::missing);

    ::link (file.c_str(), s.path ("hard").c_str());
    // A hard link is a second name for the same file and shares its identity, while g has equal
    // bytes but is another file. Identity therefore says nothing about content.
    EXPECT_EQ (linkStatus (s.path ("hard")).identity, linkStatus (file).identity);
    EXPECT_NE (linkStatus (s.write ("g", "abc")).identity, linkStatus (file).identity);
}

TEST (FileLayer, ListsSortedAndBounded)
{
    Scratch s;

    for (const char* n : {"b", "a", "C", "\xFF", ".hidden"})
        s.write (n, "");

    std::vector<std::string> names;
    ASSERT_TRUE (listFolder (s.dir, names, 100));
    // Order is by unsigned byte value: '.' is 0x2E, 'C' 0x43, 'a' 0x61, and 0xFF comes last, where
    // a signed comparison would put it first. The .config entry is not written above; the
    // temporary home already holds it.
    EXPECT_EQ (names, (std::vector<std::string>{".config", ".hidden", "C", "a", "b", "\xFF"}));

    // Too many entries is no failure: six names are cut to two. The count also shows that the list
    // is replaced, not appended to.
    ASSERT_TRUE (listFolder (s.dir, names, 2));
    EXPECT_EQ (names.size(), 2u);

    EXPECT_FALSE (listFolder (s.path ("missing"), names, 100));
    EXPECT_FALSE (listFolder (s.path ("b"), names, 100));
}

TEST (FileLayer, FoldersFilesAndNames)
{
    Scratch s;
    EXPECT_TRUE (createFolders (s.path ("a/b/c")));
    EXPECT_EQ (linkStatus (s.path ("a/b/c")).type, EntryType::directory);
    // Folders that already exist count as success, so callers need not check first.
    EXPECT_TRUE (createFolders (s.path ("a/b/c")));
    s.write ("file", "");
    EXPECT_FALSE (createFolders (s.path ("file/x")));

    // Removing a link removes only the link.
    const auto target = s.write ("target", "keep");
    ::symlink (target.c_str(), s.path ("link").c_str());
    EXPECT_TRUE (removeFile (s.path ("link")));
    EXPECT_EQ (slurp (target), "keep");
    EXPECT_FALSE (removeFile (s.path ("link")));

    EXPECT_EQ (parentFolder ("/a/b/c.x"), "/a/b");
    EXPECT_EQ (parentFolder ("/c.x"), "/");
    EXPECT_EQ (parentFolder ("c.x"), ".");
    EXPECT_EQ (fileNameOf ("/a/b/c.x"), "c.x");
    EXPECT_EQ (fileNameOf ("/a/b/"), "");
}

TEST (FileLayer, ExclusiveCreationAndMoves)
{
    Scratch s;
    FileHandle handle = invalidFileHandle;
    ASSERT_EQ (createFileExclusively (s.path ("new"), handle), CreateStatus::created);
    // The last argument, 4, is smaller than the six bytes given, and the file must still hold all
    // six once it is closed.
    ASSERT_TRUE (writeAll (handle, "abcdef", 6, 4));
    EXPECT_TRUE (flushToDisk (handle));
    EXPECT_TRUE (closeFile (handle));
    EXPECT_EQ (slurp (s.path ("new")), "abcdef");
    EXPECT_EQ (createFileExclusively (s.path ("new"), handle), CreateStatus::exists);
    EXPECT_EQ (createFileExclusively (s.path ("missing/new"), handle), CreateStatus::failed);

    // A dangling link counts as taken: creation never follows it.
    ::symlink (s.path ("elsewhere").c_str(), s.path ("dangling").c_str());
    EXPECT_EQ (createFileExclusively (s.path ("dangling"), handle), CreateStatus::exists);
    EXPECT_EQ (linkStatus (s.path ("elsewhere")).type, EntryType::missing);

    s.write ("one", "1");
    s.write ("two", "2");
    EXPECT_EQ (moveWithoutReplacing (s.path ("one"), s.path ("two")), MoveStatus::exists);
    EXPECT_EQ (slurp (s.path ("two")), "2");
    EXPECT_EQ (slurp (s.path ("one")), "1");

    EXPECT_EQ (moveWithoutReplacing (s.path ("one"), s.path ("three")), MoveStatus::moved);
    EXPECT_EQ (linkStatus (s.path ("one")).type, EntryType::missing);
    EXPECT_EQ (slurp (s.path ("three")), "1");

    EXPECT_EQ (moveReplacing (s.path ("three"), s.path ("two")), MoveStatus::moved);
    EXPECT_EQ (slurp (s.path ("two")), "1");
    // The move before took "three" away, so this one has no source.
    EXPECT_EQ (moveReplacing (s.path ("three"), s.path ("two")), MoveStatus::failed);
    EXPECT_TRUE (flushFolder (s.dir));
    EXPECT_FALSE (flushFolder (s.path ("two")));
}

TEST (FileLayer, RevealingAFolderNeverRunsItsPathAsACommand)
{
    Scratch s;
    const auto bin = s.path ("bin");
    ::mkdir (bin.c_str(), 0755);
    const auto log = s.path ("argv.log");

    // A stand-in browser that records its arguments, one per line.
    const auto fake = bin + "/xdg-open";
    // The stream must be closed before the script is run, because Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream (fake) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log << "'\n";
    ::chmod (fake.c_str(), 0755);

    const char* oldPath = std::getenv ("PATH");
    // Copied, because the pointer from getenv may no longer be valid after setenv.
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    ::setenv ("PATH", (bin + ":" + savedPath).c_str(), 1);

    // A shell that parsed this path, even inside double quotes, would run one of the touch
    // commands and leave PWNED or PWNED2 behind. Their absence is checked below.
    const auto folder = s.path ("a\"$(touch " + s.path ("PWNED") + ")\"`touch " + s.path ("PWNED2") + "`b");
    ::mkdir (folder.c_str(), 0755);
    EXPECT_TRUE (revealFolder (folder));

    std::string logged;

    // The browser runs as a process of its own, which a busy machine starts late.
    for (int waitedMs = 0; waitedMs < pendrel::test::eventLimitMs && logged.empty(); waitedMs += 10)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        logged = slurp (log);
    }

    // One line equal to the whole path means one argument; a path split at its spaces would be
    // logged as several lines.
    EXPECT_EQ (logged, folder + "\n");
    EXPECT_EQ (linkStatus (s.path ("PWNED")).type, EntryType::missing);
    EXPECT_EQ (linkStatus (s.path ("PWNED2")).type, EntryType::missing);

    // The child is reaped in the background.
    int zombies = 1;

    // The count starts at 1 so that the first pass is made, and each pass takes a new count after
    // its pause.
    for (int waitedMs = 0; waitedMs < pendrel::test::eventLimitMs && zombies > 0; waitedMs += 10)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        zombies = zombieChildren();
    }

    EXPECT_EQ (zombies, 0);

    // A missing browser is simply not started.
    ::setenv ("PATH", s.path ("nothing").c_str(), 1);
    EXPECT_FALSE (revealFolder (folder));
    EXPECT_FALSE (revealFolder (""));
    ::setenv ("PATH", savedPath.c_str(), 1);
}
