/*
 * Starts programs with fork and exec, follows them by process id and reaps them, and gives tests a
 * temporary folder and whole-file reading. The constructor prepares everything in the parent, and
 * `pid` stays -1 when nothing was forked. `running` collects an exit into `status`; `waitForExit`,
 * `stop` and the destructor build on it. `runForOutput` joins the parts: the child writes into a
 * file in a TempFolder, which is read back only after exit code 0.
 */
#include "tests/standalone/ChildProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pendrel::test
{
namespace
{
constexpr int pollMs = 20;

std::optional<std::string> findProgram (const std::string& name)
{
    if (name.find ('/') != std::string::npos)
        return ::access (name.c_str(), X_OK) == 0 ? std::optional<std::string> (name) : std::nullopt;

    const char* path = std::getenv ("PATH");
    std::stringstream folders (path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;

    while (std::getline (folders, folder, ':'))
    {
        // An empty part of PATH means the current folder: "/a::/b" tries /a, then ".", then /b,
        // and the first executable match wins.
        const auto candidate = (folder.empty() ? std::string (".") : folder) + "/" + name;

        if (::access (candidate.c_str(), X_OK) == 0)
            return candidate;
    }

    return std::nullopt;
}

/** The test's environment with the given entries put in place of their names. */
std::vector<std::string> mergedEnvironment (const std::vector<std::string>& entries)
{
    std::vector<std::string> merged;
    const auto nameOf = [] (const std::string& entry) { return entry.substr (0, entry.find ('=')); };

    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        bool replaced = false;

        // Only the part before "=" is compared, so an own entry "LANG=C" displaces any inherited
        // LANG, whatever its value.
        for (const auto& own : entries)
            replaced = replaced || nameOf (own) == nameOf (entry);

        if (!replaced)
            merged.push_back (entry);
    }

    merged.insert (merged.end(), entries.begin(), entries.end());
    return merged;
}

// The pointers lead into the caller's strings, which must outlive them and stay unchanged. The
// closing null marks the end of the array for execve.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;

    for (auto& s : strings)
        pointers.push_back (s.data());

    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

ChildProgram::ChildProgram (const std::vector<std::string>& command, const std::vector<std::string>& environment,
                            const std::string& outputFile)
{
    if (command.empty())
        return;

    const auto program = findProgram (command.front());

    if (!program)
        return;

    // Everything the child needs is prepared here: between fork and exec it
    // may only make system calls.
    auto arguments = command;
    auto variables = mergedEnvironment (environment);
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (variables);
    // Close-on-exec applies to these two descriptors but not to the copies dup2 makes, so the
    // program keeps just its standard streams.
    const int output = ::open (outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int input = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();
    struct rlimit files
    {
    };
    // Worked out before the fork for the loop that steps in when close_range fails. The cap of 1
    // << 20 keeps a huge limit from making that loop endless in practice.
    const auto maxDescriptor = ::getrlimit (RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                                   ? (int) std::min<rlim_t> (files.rlim_cur, 1 << 20)
                                   : 1024;

    if (output >= 0 && input >= 0)
    {
        pid = ::fork();

        if (pid == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);

            // The parent may have died before prctl took effect, and then no death signal would
            // come. A changed parent id shows this, so the child leaves.
            if (::getppid() != parent)
                ::_exit (127);

            // A signal mask survives exec; with SIGTERM still blocked, `stop` would run through
            // its whole grace time.
            sigset_t none;
            sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);
            ::dup2 (input, STDIN_FILENO);
            ::dup2 (output, STDOUT_FILENO);
            ::dup2 (output, STDERR_FILENO);

            // Nothing of the test's own (its display connection, its pipes) goes with it.
            if (::close_range (3, ~0U, 0) != 0)
                for (int fd = 3; fd < maxDescriptor; ++fd)
                    ::close (fd);

            ::execve (program->c_str(), argv.data(), envp.data());
            ::_exit (127);
        }
    }

    if (output >= 0)
        ::close (output);

    if (input >= 0)
        ::close (input);
}

ChildProgram::~ChildProgram()
{
    stop (5000);
}

bool ChildProgram::running()
{
    // Once reaped, the process id may be given to another process, so it is not waited on again.
    if (pid <= 0 || status)
        return false;

    int s = 0;

    if (::waitpid (pid, &s, WNOHANG) == pid)
    {
        status = s;
        return false;
    }

    return true;
}

bool ChildProgram::waitForExit (int limitMs)
{
    // Time is counted in sleeps, not by a clock: a limit of 50 checks at 0, 20, 40 and 60 and then
    // gives up. A limit of 0 checks once.
    for (int waited = 0; running(); waited += pollMs)
    {
        if (waited >= limitMs)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));
    }

    return true;
}

std::string ChildProgram::describeExit() const
{
    if (!status)
        return pid > 0 ? "running" : "not started";

    if (WIFSIGNALED (*status))
        return "signal " + std::to_string (WTERMSIG (*status)) + " (" + ::strsignal (WTERMSIG (*status)) + ")";

    return "exit " + std::to_string (WEXITSTATUS (*status));
}

void ChildProgram::stop (int graceMs)
{
    // Also keeps kill from being called with -1, which would signal every process the test may
    // signal.
    if (!running())
        return;

    ::kill (pid, SIGTERM);

    if (!waitForExit (graceMs))
    {
        ::kill (pid, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait may block until the child is reaped.
        int s = 0;
        ::waitpid (pid, &s, 0);
        status = s;
    }
}

std::optional<std::string> runForOutput (const std::vector<std::string>& command, int limitMs)
{
    // Declared before the program, hence destroyed after it: the child is stopped before its
    // output folder is removed.
    const TempFolder folder ("pendrel-run-");
    const auto outputFile = folder.path() + "/output";
    ChildProgram program (command, {}, outputFile);

    if (!program.started() || !program.waitForExit (limitMs))
        return std::nullopt;

    const auto status = program.exitStatus();

    if (!status || !WIFEXITED (*status) || WEXITSTATUS (*status) != 0)
        return std::nullopt;

    return readWholeFile (outputFile);
}

//==============================================================================
TempFolder::TempFolder (const char* prefix)
{
    const char* temp = std::getenv ("TMPDIR");
    // mkdtemp writes the final name over the six X's, so the string must be writable. On failure
    // `folder` stays empty and the destructor removes nothing.
    std::string pattern = std::string (temp != nullptr && *temp != 0 ? temp : "/tmp") + "/" + prefix + "XXXXXX";

    if (::mkdtemp (pattern.data()) != nullptr)
        folder = pattern;
}

TempFolder::~TempFolder()
{
    if (folder.empty())
        return;

    // Depth first, never following links (a test may leave links and FIFOs here).
    ::nftw (
        folder.c_str(), [] (const char* path, const struct stat*, int, struct FTW*) { return ::remove (path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::optional<std::string> readWholeFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);

    if (!in)
        return std::nullopt;

    std::stringstream bytes;
    // An empty file gives an empty string, not nullopt, since only a failed opening is reported.
    bytes << in.rdbuf();
    return bytes.str();
}
} // namespace pendrel::test
