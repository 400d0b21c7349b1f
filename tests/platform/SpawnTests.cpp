#include "platform/Spawn.h"
#include "tests/platform/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using ostrel::platform::launchDetached;

namespace
{
int countEntries (const char* folder)
{
    int count = 0;
    DIR* dir = ::opendir (folder);

    while (const dirent* e = ::readdir (dir))
        count += e->d_name[0] != '.';

    ::closedir (dir);
    return count;
}

std::vector<std::string> linesOf (const std::string& path)
{
    std::ifstream in (path);
    std::vector<std::string> lines;

    for (std::string line; std::getline (in, line);)
        lines.push_back (line);

    return lines;
}
} // namespace

TEST (Spawn, TheProgramRunsOnWithNoThreadOrChildOfOursLeft)
{
    pendrel::test::TempHome home;
    const auto dir = home.home().getFullPathName().toStdString();
    const auto record = dir + "/record";

    // A program that outlives the call: it waits until the gate is open (for at most 30 s), then
    // writes the parent it has by then, the signals it has blocked and its arguments, one a line.
    const auto gate = dir + "/gate";
    const auto program = dir + "/launched";
    std::ofstream (program) << "#!/bin/sh\ni=0\n"
                            << "while [ ! -e '" << gate << "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                            << "{ cut -d' ' -f4 /proc/$$/stat\n"
                            // Read with built-ins only: a shell blocks every signal for a moment
                            // around each fork, and an external reader could catch that moment.
                            << "  while IFS= read -r l; do case \"$l\" in SigBlk*) printf '%s\\n' \"$l\";; esac; done"
                            << " < /proc/$$/status\n"
                            << "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << record << ".part'\n"
                            << "mv '" << record << ".part' '" << record << "'\n";
    ::chmod (program.c_str(), 0755);

    const int threadsBefore = countEntries ("/proc/self/task");

    // The caller's blocked signals are not the program's.
    sigset_t usr1, previous;
    sigemptyset (&usr1);
    sigaddset (&usr1, SIGUSR1);
    pthread_sigmask (SIG_BLOCK, &usr1, &previous);
    const bool started = launchDetached (program, {"two words", "$(touch pwned)", "-x"});
    pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE (started);

    // The program waits at its gate, yet nothing of ours waits for it.
    EXPECT_EQ (countEntries ("/proc/self/task"), threadsBefore) << "a thread was left behind";
    EXPECT_EQ (pendrel::test::childProcesses (false), 0) << "the program or the intermediate child is still ours";
    const std::ofstream openTheGate (gate);

    std::vector<std::string> lines;

    for (int waitedMs = 0; waitedMs < pendrel::test::eventLimitMs && lines.empty(); waitedMs += 10)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        lines = linesOf (record);
    }

    ASSERT_EQ (lines.size(), 5u) << "the program did not run to its end";
    EXPECT_NE (lines[0], std::to_string (::getpid()));
    EXPECT_EQ (lines[1], "SigBlk:\t0000000000000000");
    EXPECT_EQ (lines[2], "two words");
    EXPECT_EQ (lines[3], "$(touch pwned)");
    EXPECT_EQ (lines[4], "-x");
    EXPECT_NE (::access ((dir + "/pwned").c_str(), F_OK), 0);
    EXPECT_NE (::access ("pwned", F_OK), 0);
}

TEST (Spawn, AProgramThatCannotBeFoundIsNotStarted)
{
    pendrel::test::TempHome home;
    const auto dir = home.home().getFullPathName().toStdString();
    std::ofstream (dir + "/not-executable") << "#!/bin/sh\n";

    EXPECT_FALSE (launchDetached (dir + "/missing", {}));
    EXPECT_FALSE (launchDetached (dir + "/not-executable", {}));
    EXPECT_FALSE (launchDetached (dir, {})); // a folder
    EXPECT_FALSE (launchDetached ("", {}));
    EXPECT_FALSE (launchDetached ("pendrel-no-such-program", {}));
    EXPECT_EQ (pendrel::test::childProcesses (false), 0);
}
