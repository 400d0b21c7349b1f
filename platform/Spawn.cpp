#include "platform/Spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ostrel::platform
{
namespace
{
/** The search path when the environment gives none, as the C library's exec functions use. */
constexpr const char* defaultSearchPath = "/bin:/usr/bin";

/** The exit status of an intermediate child that could not start the program. */
constexpr int notStarted = 127;

bool isExecutableFile (const std::string& path)
{
    struct stat s
    {
    };
    return ::stat (path.c_str(), &s) == 0 && S_ISREG (s.st_mode) && ::access (path.c_str(), X_OK) == 0;
}

/** The file of a program: a name with a slash as it stands, else the first executable file of
    that name in a folder of PATH (an empty entry being the current folder); empty when none. */
std::string findProgram (const std::string& program)
{
    if (program.empty())
        return {};

    if (program.find ('/') != std::string::npos)
        return program;

    const char* path = std::getenv ("PATH");
    std::string_view folders = path != nullptr ? path : defaultSearchPath;

    for (;;)
    {
        const auto colon = folders.find (':');
        const auto folder = folders.substr (0, colon);
        const auto candidate = (folder.empty() ? std::string (".") : std::string (folder)) + "/" + program;

        if (isExecutableFile (candidate))
            return candidate;

        if (colon == std::string_view::npos)
            return {};

        folders.remove_prefix (colon + 1);
    }
}
} // namespace

bool launchDetached (const std::string& program, const std::vector<std::string>& arguments)
{
    const auto file = findProgram (program);

    if (file.empty())
        return false;

    std::vector<std::string> storage;
    storage.reserve (arguments.size() + 1);
    storage.push_back (program);
    storage.insert (storage.end(), arguments.begin(), arguments.end());

    std::vector<char*> argv;

    for (auto& a : storage)
        argv.push_back (a.data());

    argv.push_back (nullptr);

    // The program gets a clean signal state whatever the calling thread had blocked or caught.
    posix_spawnattr_t attributes;

    if (::posix_spawnattr_init (&attributes) != 0)
        return false;

    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    ::posix_spawnattr_setsigmask (&attributes, &none);
    ::posix_spawnattr_setsigdefault (&attributes, &all);
    ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Everything the intermediate child needs is prepared above: in a copy of a process with
    // other threads it may only make system calls, and it calls just posix_spawn (which the C
    // library implements without allocating) and _exit. A program reaped by a thread of ours
    // instead would leave that thread waiting in a module the host may unload.
    const pid_t intermediate = ::fork();

    if (intermediate == 0)
    {
        pid_t launched = 0;
        const int failed = ::posix_spawn (&launched, file.c_str(), nullptr, &attributes, argv.data(), environ);
        ::_exit (failed == 0 ? 0 : notStarted);
    }

    ::posix_spawnattr_destroy (&attributes);

    if (intermediate < 0)
        return false;

    int status = 0;
    pid_t reaped = 0;

    while ((reaped = ::waitpid (intermediate, &status, 0)) < 0 && errno == EINTR)
    {
    }

    // A host that ignores SIGCHLD has its children reaped by the system, and their status is
    // gone: the program was found and handed over, which is all that can be known.
    if (reaped < 0)
        return errno == ECHILD;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace ostrel::platform
