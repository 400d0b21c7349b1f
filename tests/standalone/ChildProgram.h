#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace pendrel::test
{
/**
    A program a test starts and owns. Started without a shell (fork and exec,
    found on PATH unless the name holds a slash), with the test's environment
    plus `environment` ("NAME=value" entries, which replace variables of the
    same name), standard input from /dev/null and standard output and error
    into `outputFile`. It is stopped and reaped by its process id when the
    object goes, and the system kills it should the test process die first,
    so no test leaves a process behind.
*/
class ChildProgram
{
public:
    ChildProgram (const std::vector<std::string>& command, const std::vector<std::string>& environment,
                  const std::string& outputFile);
    ~ChildProgram();

    ChildProgram (const ChildProgram&) = delete;
    ChildProgram& operator= (const ChildProgram&) = delete;

    /** False when the program could not be found or started. */
    bool started() const noexcept { return pid > 0; }

    pid_t processId() const noexcept { return pid; }

    /** Whether it has not exited yet (an exited one is reaped here). */
    bool running();

    /** Waits up to the limit for it to exit; returns whether it has. */
    bool waitForExit (int limitMs);

    /** The wait status once it has exited (see waitpid). */
    std::optional<int> exitStatus() const noexcept { return status; }

    /** How it ended, in words ("exit 0", "signal 11"), or "running". */
    std::string describeExit() const;

    /** Asks it to end (SIGTERM), kills it after `graceMs`, and reaps it. */
    void stop (int graceMs);

private:
    pid_t pid = -1;
    std::optional<int> status;
};

/** Runs a program to its end (killing it after `limitMs`) and returns what it
    wrote to standard output; nothing when it could not run or failed. */
std::optional<std::string> runForOutput (const std::vector<std::string>& command, int limitMs);

/** A fresh temporary folder, removed with everything in it at the end. */
class TempFolder
{
public:
    explicit TempFolder (const char* prefix);
    ~TempFolder();

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const std::string& path() const noexcept { return folder; }

private:
    std::string folder;
};

/** The whole content of a file, or nothing when it cannot be read. */
std::optional<std::string> readWholeFile (const std::string& path);
} // namespace pendrel::test
