/*
 * Wraps POSIX and Linux file calls in functions that report failure through return values. Reading
 * opens first and judges type and size on the open descriptor. Writing is split into steps a
 * caller can chain: create exclusively, write, flush, close, then move into place and flush the
 * folder. createFileExclusively hands over a descriptor that the caller must pass to closeFile,
 * while handles used only inside a function are closed there.
 */
#include "platform/FileSystem.h"

#include "platform/Spawn.h"

#include <algorithm>
#include <limits>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::platform
{
namespace
{
// O_NOFOLLOW refuses a link as the last path part, and O_NONBLOCK keeps the open from waiting on a
// FIFO without a writer.
constexpr int readFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
constexpr mode_t newFileMode = 0666;
constexpr mode_t newFolderMode = 0777;

FileStatus toStatus (const struct stat& s)
{
    FileStatus status;

    if (S_ISREG (s.st_mode))
        status.type = EntryType::regular;
    else if (S_ISDIR (s.st_mode))
        status.type = EntryType::directory;
    else if (S_ISLNK (s.st_mode))
        status.type = EntryType::symlink;
    else
        status.type = EntryType::other;

    status.size = s.st_size > 0 ? static_cast<std::uint64_t> (s.st_size) : 0;
    status.identity = {static_cast<std::uint64_t> (s.st_dev), static_cast<std::uint64_t> (s.st_ino)};
    return status;
}

/** Closes a descriptor when it goes out of scope. */
struct ScopedHandle
{
    FileHandle handle = invalidFileHandle;

    ~ScopedHandle()
    {
        if (handle >= 0)
            ::close (handle);
    }
};
} // namespace

// Describes a link itself, not its target. Any lstat failure, not just a missing entry, gives a
// default status.
FileStatus linkStatus (const std::string& path)
{
    struct stat s
    {
    };

    if (path.empty() || ::lstat (path.c_str(), &s) != 0)
        return {};

    return toStatus (s);
}

FileStatus fileStatus (const std::string& path)
{
    struct stat s
    {
    };

    if (path.empty() || ::stat (path.c_str(), &s) != 0)
        return {};

    return toStatus (s);
}

// With wholeFile, more than limit bytes is an error and leaves bytes empty; without it, up to
// limit bytes from the start are returned as ok.
ReadStatus readRegularFile (const std::string& path, std::size_t limit, bool wholeFile, std::string& bytes)
{
    bytes.clear();

    if (path.empty())
        return ReadStatus::notRegular;

    ScopedHandle file;

    do
        file.handle = ::open (path.c_str(), readFlags);
    while (file.handle < 0 && errno == EINTR);

    if (file.handle < 0)
        return (errno == ENOENT || errno == ELOOP || errno == ENOTDIR || errno == ENXIO) ? ReadStatus::notRegular
                                                                                         : ReadStatus::failed;

    struct stat s
    {
    };

    // Asked of the open descriptor, so the answer holds for the file being read even if the path
    // is replaced meanwhile.
    if (::fstat (file.handle, &s) != 0)
        return ReadStatus::failed;

    if (!S_ISREG (s.st_mode))
        return ReadStatus::notRegular;

    const auto size = s.st_size > 0 ? static_cast<std::uint64_t> (s.st_size) : 0;

    if (wholeFile && size > limit)
        return ReadStatus::tooLarge;

    // One byte more than allowed tells a file that grew meanwhile from one
    // that is exactly at the limit.
    const std::size_t wanted = wholeFile ? limit + 1 : limit;
    // The size is only a first guess. With wholeFile, limit 100 and size 40 the buffer gets 41
    // bytes: one read fills 40, the next finds the end without growing it.
    bytes.resize (std::min<std::uint64_t> (wanted, wholeFile ? size + 1 : size));
    std::size_t filled = 0;

    while (filled < wanted)
    {
        // Also keeps the read length above zero, since a read of 0 bytes would look like the end.
        // Without wholeFile, a file reported as empty starts with no buffer and gets 64 bytes, or
        // limit if that is smaller.
        if (filled == bytes.size())
            bytes.resize (std::min (wanted, bytes.size() * 2 + 64));

        const auto got = ::read (file.handle, bytes.data() + filled, bytes.size() - filled);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            bytes.clear();
            return ReadStatus::failed;
        }

        if (got == 0)
            break;

        filled += static_cast<std::size_t> (got);
    }

    bytes.resize (filled);

    if (wholeFile && filled > limit)
    {
        bytes.clear();
        return ReadStatus::tooLarge;
    }

    return ReadStatus::ok;
}

bool listFolder (const std::string& folder, std::vector<std::string>& names, std::size_t maxNames)
{
    return listFolder (folder, names, maxNames, nullptr, std::numeric_limits<std::size_t>::max());
}

// Entries read, including "." and "..", count towards maxNamesRead, kept ones towards maxNames.
// Sorting comes after the cut, so a cut list holds whichever names the folder gave first, not the
// first in sorted order.
bool listFolder (const std::string& folder, std::vector<std::string>& names, std::size_t maxNames,
                 const std::function<bool (const std::string&)>& keep, std::size_t maxNamesRead)
{
    names.clear();

    if (folder.empty())
        return false;

    const int handle = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);

    if (handle < 0)
        return false;

    // On success dir owns the descriptor and closedir closes it; only on failure must it be closed
    // by hand.
    DIR* dir = ::fdopendir (handle);

    if (dir == nullptr)
    {
        ::close (handle);
        return false;
    }

    for (std::size_t read = 0; names.size() < maxNames && read < maxNamesRead; ++read)
    {
        errno = 0;
        const dirent* entry = ::readdir (dir);

        if (entry == nullptr)
            break; // the end, or an error: keep what was found

        std::string name (entry->d_name);

        if (name != "." && name != ".." && (keep == nullptr || keep (name)))
            names.push_back (std::move (name));
    }

    ::closedir (dir);
    std::sort (names.begin(), names.end());
    return true;
}

bool createFolders (const std::string& path)
{
    if (path.empty())
        return false;

    // Starting at 1 skips a leading slash: "/a/b" tries "/a", then "/a/b".
    for (std::size_t slash = path.find ('/', 1);; slash = path.find ('/', slash + 1))
    {
        const auto prefix = path.substr (0, slash);

        if (!prefix.empty() && prefix.back() != '/')
            ::mkdir (prefix.c_str(), newFolderMode); // EEXIST and the rest show in the final test

        if (slash == std::string::npos)
            break;
    }

    return fileStatus (path).type == EntryType::directory;
}

bool removeFile (const std::string& path)
{
    return !path.empty() && ::unlink (path.c_str()) == 0;
}

// Gives "." for "a", "/" for "/a" and "/a" for "/a/b"; a trailing slash is not stripped first.
std::string parentFolder (const std::string& path)
{
    const auto slash = path.find_last_of ('/');

    if (slash == std::string::npos)
        return ".";

    if (slash == 0)
        return "/";

    return path.substr (0, slash);
}

std::string fileNameOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

// O_EXCL makes the test and the creation one step, so of two processes trying the same name only
// one gets created.
CreateStatus createFileExclusively (const std::string& path, FileHandle& handle)
{
    handle = invalidFileHandle;

    if (path.empty())
        return CreateStatus::failed;

    int fd = -1;

    do
        fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, newFileMode);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
        return errno == EEXIST ? CreateStatus::exists : CreateStatus::failed;

    handle = fd;
    return CreateStatus::created;
}

bool writeAll (FileHandle handle, const char* data, std::size_t size, std::size_t chunkBytes)
{
    if (handle < 0 || chunkBytes == 0)
        return false;

    std::size_t written = 0;

    while (written < size)
    {
        // With 10 bytes and chunks of 4 the calls ask for 4, 4 and 2; a short write just moves the
        // start of the next.
        const auto chunk = std::min (chunkBytes, size - written);
        const auto result = ::write (handle, data + written, chunk);

        if (result < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        if (result == 0)
            return false;

        written += static_cast<std::size_t> (result);
    }

    return true;
}

bool flushToDisk (FileHandle handle)
{
    int result = 0;

    do
        result = ::fsync (handle);
    while (result != 0 && errno == EINTR);

    return result == 0;
}

bool closeFile (FileHandle handle)
{
    // Linux releases the descriptor even when close reports EINTR, so it is
    // never retried (a retry could close a descriptor another thread just got).
    return handle >= 0 && ::close (handle) == 0;
}

// A new or renamed entry lives in the folder, so flushing the file alone does not secure its name.
bool flushFolder (const std::string& folder)
{
    ScopedHandle dir;
    dir.handle = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    return dir.handle >= 0 && flushToDisk (dir.handle);
}

MoveStatus moveReplacing (const std::string& from, const std::string& to)
{
    if (::rename (from.c_str(), to.c_str()) == 0)
        return MoveStatus::moved;

    return errno == EBUSY ? MoveStatus::busy : MoveStatus::failed;
}

MoveStatus moveWithoutReplacing (const std::string& from, const std::string& to)
{
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveStatus::moved;

    if (errno == EEXIST)
        return MoveStatus::exists;

    if (errno == EBUSY)
        return MoveStatus::busy;

    // EINVAL and ENOSYS mean that the flag or the call is not supported, so other means are tried;
    // the rest are real failures.
    if (errno != EINVAL && errno != ENOSYS)
        return MoveStatus::failed;

    // A file system without the flag: a hard link is just as exclusive.
    if (::link (from.c_str(), to.c_str()) == 0)
    {
        ::unlink (from.c_str());
        return MoveStatus::moved;
    }

    if (errno == EEXIST)
        return MoveStatus::exists;

    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return MoveStatus::failed;

    // Neither is supported (FAT, some network mounts): the check and the move
    // are two steps here, which is the best such a file system allows.
    if (linkStatus (to).type != EntryType::missing)
        return MoveStatus::exists;

    return moveReplacing (from, to);
}

std::uint64_t processId()
{
    return static_cast<std::uint64_t> (::getpid());
}

std::uint32_t randomBits()
{
    std::uint32_t value = 0;

    // GRND_NONBLOCK fails instead of waiting when the system has no randomness ready yet; the
    // clock and process id then stand in.
    if (::getrandom (&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t> (sizeof value))
        return value;

    const auto now = static_cast<std::uint64_t> (std::chrono::steady_clock::now().time_since_epoch().count());
    // The high half of the clock is folded in because the cast keeps only the low 32 bits.
    return static_cast<std::uint32_t> ((now ^ (now >> 32)) * 2654435761u ^ processId());
}

bool revealFolder (const std::string& path)
{
    if (path.empty())
        return false;

    // A relative path is written so that it can never be read as an option.
    const auto argument = path.front() == '/' ? path : "./" + path;
    return launchDetached ("xdg-open", {argument});
}
} // namespace ostrel::platform
