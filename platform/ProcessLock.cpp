#include "platform/ProcessLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::platform
{
namespace
{
/** How long to sleep between attempts while another holder has the lock. */
constexpr int pollIntervalMs = 5;

constexpr mode_t ownerOnlyFolder = 0700;
constexpr mode_t ownerOnlyFile = 0600;

/** Makes sure the lock file's folder exists; a folder created here is
    readable by its owner only. */
bool ensureFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    const auto parent = folder.getParentDirectory();

    if (parent != folder && !parent.isDirectory() && !parent.createDirectory())
        return false;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), ownerOnlyFolder) == 0 || errno == EEXIST;
}
} // namespace

ProcessLock::ProcessLock (const juce::File& lockFile)
    : file (lockFile)
{
}

ProcessLock::~ProcessLock()
{
    if (handle >= 0)
    {
        ::flock (handle, LOCK_UN);
        ::close (handle);
    }
}

bool ProcessLock::tryOnce()
{
    for (;;)
    {
        if (::flock (handle, LOCK_EX | LOCK_NB) == 0)
            return true;

        if (errno != EINTR)
            return false;
    }
}

bool ProcessLock::enter (int timeoutMs)
{
    if (depth > 0)
    {
        ++depth;
        return true;
    }

    if (file == juce::File() || !ensureFolder (file.getParentDirectory()))
        return false;

    // O_NOFOLLOW: a symbolic link planted under the lock's name is refused
    // rather than followed to some other file.
    handle = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, ownerOnlyFile);

    if (handle < 0)
        return false;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMs);

    for (;;)
    {
        if (tryOnce())
        {
            depth = 1;
            return true;
        }

        if (errno != EWOULDBLOCK || juce::Time::getMillisecondCounterHiRes() >= deadline)
            break;

        juce::Thread::sleep (pollIntervalMs);
    }

    ::close (handle);
    handle = -1;
    return false;
}

void ProcessLock::exit()
{
    jassert (depth > 0); // an exit() without a matching enter()

    if (depth <= 0 || --depth > 0)
        return;

    ::flock (handle, LOCK_UN);
    ::close (handle);
    handle = -1;
}
} // namespace ostrel::platform
