#pragma once

#include <string>
#include <vector>

namespace ostrel::platform
{
/** Starts a program with the given arguments, without a shell (no character of an argument is
    ever run as a command), and leaves it running on its own.

    `program` is found on PATH unless it holds a slash. The program is started by a short-lived
    intermediate child process that exits as soon as the program is under way, so the program is
    re-parented to the system, which reaps it: no thread is left waiting for it and no zombie
    stays behind, and the caller waits only for the intermediate child. The program starts with
    an empty signal mask and default signal actions. Returns whether it was started; a program
    that is not found is not started and gives false. */
bool launchDetached (const std::string& program, const std::vector<std::string>& arguments);
} // namespace ostrel::platform
