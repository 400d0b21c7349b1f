#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/* The file-system calls the presets need, on Linux. Paths are byte strings
   (the program keeps them UTF-8). Every descriptor is opened close-on-exec,
   files are never opened through a symbolic link or in a way that can block
   (a FIFO in the preset folder must not hang the message thread), and a
   file's type and size are taken from the open descriptor, so nothing can be
   swapped between the check and the read. Nothing here throws. */
namespace ostrel::platform
{
/** An open file descriptor; invalidFileHandle when none. */
using FileHandle = int;
inline constexpr FileHandle invalidFileHandle = -1;

/** What a path names. */
enum class EntryType
{
    missing,
    regular,
    directory,
    symlink,
    other
};

/** Which file a path names: equal identities are the same file, whatever the
    names (hard links, or case-insensitive file systems). */
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator== (const FileIdentity& other) const noexcept
    {
        return device == other.device && inode == other.inode;
    }

    bool operator!= (const FileIdentity& other) const noexcept { return !(*this == other); }
};

/** The type, size and identity of a path; `missing` covers every error. */
struct FileStatus
{
    EntryType type = EntryType::missing;
    std::uint64_t size = 0;
    FileIdentity identity;
};

/** The status of the path itself: a symbolic link is reported as one. */
FileStatus linkStatus (const std::string& path);

/** The status of what the path leads to, following symbolic links. */
FileStatus fileStatus (const std::string& path);

/** How readRegularFile ended. */
enum class ReadStatus
{
    ok,
    notRegular, ///< missing, a symbolic link, a folder, a FIFO, a device...
    tooLarge,   ///< larger than the limit (only when the whole file was asked for)
    failed      ///< opened but not readable (permissions, I/O error)
};

/** Reads a regular file without following links and without blocking.
    With `wholeFile`, a file whose size (from the open descriptor) exceeds
    `limit` is refused unread, and one that grows past it while being read is
    refused too; otherwise at most `limit` bytes from the start are read. */
ReadStatus readRegularFile (const std::string& path, std::size_t limit, bool wholeFile, std::string& bytes);

/** The names in a folder ("." and ".." left out), sorted by bytes, so that
    every later cap and "first one wins" rule is independent of the order the
    file system returns them in. At most `maxNames` names are collected.
    False when the folder cannot be opened. */
bool listFolder (const std::string& folder, std::vector<std::string>& names, std::size_t maxNames);

/** listFolder for the names that `keep` accepts: the others are read but
    neither collected nor counted, so clutter cannot push a wanted name out.
    Reading stops after `maxNamesRead` names, which keeps a scan of a huge
    folder finite. */
bool listFolder (const std::string& folder, std::vector<std::string>& names, std::size_t maxNames,
                 const std::function<bool (const std::string&)>& keep, std::size_t maxNamesRead);

/** Creates the folder and every missing folder above it (mode 0777 minus the
    umask). True when the path is a folder afterwards. */
bool createFolders (const std::string& path);

/** Removes a file or a symbolic link (never what a link points to). False when
    nothing was removed, a vanished file included. */
bool removeFile (const std::string& path);

/** The folder part of a path ("." for a bare name, "/" for a root entry). */
std::string parentFolder (const std::string& path);

/** The part after the last "/". */
std::string fileNameOf (const std::string& path);

/** How creating a file exclusively ended. */
enum class CreateStatus
{
    created,
    exists,
    failed
};

/** Creates a new file for writing only when no entry of that name exists
    (permissions 0666 minus the umask). */
CreateStatus createFileExclusively (const std::string& path, FileHandle& handle);

/** Writes all the bytes in calls of at most `chunkBytes`, continuing after
    short writes and interruptions. False on any error or a write of nothing. */
bool writeAll (FileHandle handle, const char* data, std::size_t size, std::size_t chunkBytes);

/** Flushes the file's data to the storage device. */
bool flushToDisk (FileHandle handle);

/** Closes the descriptor; false when the system reports an error. */
bool closeFile (FileHandle handle);

/** Flushes a folder's entries (a rename inside it) to the storage device. */
bool flushFolder (const std::string& folder);

/** How moving a file onto a name ended. */
enum class MoveStatus
{
    moved,
    busy,   ///< the target was in use; a later try may succeed
    exists, ///< only when replacing is not allowed
    failed
};

/** Moves a file onto a name in one atomic step, replacing what is there:
    readers see either the old file or the new one, never neither. */
MoveStatus moveReplacing (const std::string& from, const std::string& to);

/** Moves a file onto a name only when that name is free, atomically with
    respect to other writers (so two programs saving the same new name cannot
    both win). On success `from` no longer exists. */
MoveStatus moveWithoutReplacing (const std::string& from, const std::string& to);

/** The process id. */
std::uint64_t processId();

/** 32 random bits from the system, or a weaker mix when none are available. */
std::uint32_t randomBits();

/** Opens a folder in the desktop's file browser: `xdg-open` is started with
    the path as its only argument (no shell, so no character of the path is
    ever run as a command) and left running on its own (launchDetached).
    Returns whether the browser program could be started; a missing one is not
    an error. */
bool revealFolder (const std::string& path);
} // namespace ostrel::platform
