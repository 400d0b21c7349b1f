#pragma once

#include "platform/FileSystem.h"
#include "presets/PresetText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::presets
{
/** A temporary file beside a target: closed and removed when the guard goes,
    unless it was handed over (its path cleared after it was moved away). */
struct TempFileGuard
{
    NativePath path;
    platform::FileHandle handle = platform::invalidFileHandle;

    TempFileGuard() = default;
    TempFileGuard (NativePath p, platform::FileHandle h)
        : path (std::move (p))
        , handle (h)
    {
    }
    TempFileGuard (TempFileGuard&& other) noexcept;
    TempFileGuard& operator= (TempFileGuard&& other) noexcept;
    ~TempFileGuard();

    /** Closes the handle; false when the system reports an error. */
    bool close();

    /** Keeps the file: the guard no longer removes it. */
    void handOver() noexcept { path.clear(); }

    TempFileGuard (const TempFileGuard&) = delete;
    TempFileGuard& operator= (const TempFileGuard&) = delete;
};

/** Creates a new file beside the target named "<target name><suffix>-<process
    id>-<counter>", exclusively, so that no other writer (thread or process)
    can have chosen it. The counter is process-wide and starts at a random
    value, so a process whose id repeats (containers) does not meet the
    leftovers of an earlier crash first. Up to 64 names are tried; the guard's
    path is empty when no file could be made. */
TempFileGuard makeTempFileBeside (const NativePath& target, std::string_view suffix);

/** How a write that must not replace anything ended. */
enum class AtomicWriteResult
{
    written,
    targetExists,
    failed
};

/** Writes the bytes to the file so that the file is never seen half written,
    not even after a crash or a power cut: a temporary file beside it is
    written, flushed to disk, and renamed over the target, and the folder is
    flushed. True when the target now holds exactly the bytes; on false the
    target is untouched and no temporary file is left. A target that is a
    folder is refused. Missing folders above the target are created. */
bool writeFileAtomically (std::string_view path, const std::string& bytes);

/** Like writeFileAtomically, but the file is published only when no entry of
    that name exists at that moment, decided atomically (targetExists then,
    with nothing changed). */
AtomicWriteResult writeNewFileAtomically (std::string_view path, const std::string& bytes);

namespace detail
{
/** Sets the next counter value of temporary file names (tests). */
void setTempNameCounter (std::uint64_t next);

/** Called after the temporary file is complete and before it is moved over
    the target; null by default. Lets tests stop a writer exactly there. */
void setBeforePublishHook (void (*hook)());
} // namespace detail
} // namespace ostrel::presets
