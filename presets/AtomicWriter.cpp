#include "presets/AtomicWriter.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace ostrel::presets
{
namespace
{
constexpr int maxTempNameAttempts = 64;
constexpr std::size_t writeChunkBytes = 0x100000;
constexpr int maxMoveAttempts = 6;
constexpr int firstRetryDelayMs = 15;

std::atomic<std::uint64_t>& tempNameCounter()
{
    static std::atomic<std::uint64_t> counter{platform::randomBits()};
    return counter;
}

std::atomic<void (*)()> beforePublishHook{nullptr};

enum class PublishMode
{
    replace,
    noReplace
};

AtomicWriteResult writeAtomically (std::string_view path, const std::string& bytes, PublishMode mode)
{
    NativePath target;

    if (!utf8ToPath (path, target) || platform::fileNameOf (target).empty())
        return AtomicWriteResult::failed;

    if (platform::fileStatus (target).type == platform::EntryType::directory)
        return AtomicWriteResult::failed;

    const auto folder = platform::parentFolder (target);
    platform::createFolders (folder); // a failure shows in the next step

    auto temp = makeTempFileBeside (target, ".tmp");

    if (temp.path.empty())
        return AtomicWriteResult::failed;

    if (!platform::writeAll (temp.handle, bytes.data(), bytes.size(), writeChunkBytes))
        return AtomicWriteResult::failed;

    // The data must be on disk before the rename can be: otherwise a power
    // cut may keep the new name with empty contents, losing the old preset
    // and the new one.
    if (!platform::flushToDisk (temp.handle) || !temp.close())
        return AtomicWriteResult::failed;

    if (auto* hook = beforePublishHook.load())
        hook();

    auto delayMs = firstRetryDelayMs;

    for (int attempt = 1;; ++attempt)
    {
        const auto moved = mode == PublishMode::replace ? platform::moveReplacing (temp.path, target)
                                                        : platform::moveWithoutReplacing (temp.path, target);

        if (moved == platform::MoveStatus::moved)
            break;

        if (moved == platform::MoveStatus::exists)
            return AtomicWriteResult::targetExists;

        // rename() replaces atomically and does not mind open readers; only
        // a busy target (a mount point, some network file systems) is worth
        // another try. There is no fallback that moves the old file aside:
        // it would leave a moment with no preset at all.
        if (moved != platform::MoveStatus::busy || attempt == maxMoveAttempts)
            return AtomicWriteResult::failed;

        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        delayMs *= 2;
    }

    temp.handOver();

    // The new content is in place; making the rename itself durable is best
    // effort, and a failure here does not undo the save.
    platform::flushFolder (folder);
    return AtomicWriteResult::written;
}
} // namespace

TempFileGuard::TempFileGuard (TempFileGuard&& other) noexcept
    : path (std::move (other.path))
    , handle (other.handle)
{
    other.path.clear();
    other.handle = platform::invalidFileHandle;
}

TempFileGuard& TempFileGuard::operator= (TempFileGuard&& other) noexcept
{
    if (this != &other)
    {
        close();

        if (!path.empty())
            platform::removeFile (path);

        path = std::move (other.path);
        handle = other.handle;
        other.path.clear();
        other.handle = platform::invalidFileHandle;
    }

    return *this;
}

TempFileGuard::~TempFileGuard()
{
    close();

    if (!path.empty())
        platform::removeFile (path);

    path.clear();
}

bool TempFileGuard::close()
{
    if (handle == platform::invalidFileHandle)
        return true;

    const auto closed = platform::closeFile (handle);
    handle = platform::invalidFileHandle;
    return closed;
}

TempFileGuard makeTempFileBeside (const NativePath& target, std::string_view suffix)
{
    const auto pid = std::to_string (platform::processId());
    const auto folder = platform::parentFolder (target);
    const auto stem = platform::fileNameOf (target) + std::string (suffix) + "-" + pid + "-";

    for (int attempt = 0; attempt < maxTempNameAttempts; ++attempt)
    {
        NativePath candidate;

        if (!appendFileName (folder, stem + std::to_string (tempNameCounter().fetch_add (1)), candidate))
            return {};

        platform::FileHandle handle = platform::invalidFileHandle;
        const auto created = platform::createFileExclusively (candidate, handle);

        if (created == platform::CreateStatus::created)
            return {std::move (candidate), handle};

        if (created != platform::CreateStatus::exists)
            return {};
    }

    return {};
}

bool writeFileAtomically (std::string_view path, const std::string& bytes)
{
    return writeAtomically (path, bytes, PublishMode::replace) == AtomicWriteResult::written;
}

AtomicWriteResult writeNewFileAtomically (std::string_view path, const std::string& bytes)
{
    return writeAtomically (path, bytes, PublishMode::noReplace);
}

namespace detail
{
void setTempNameCounter (std::uint64_t next)
{
    tempNameCounter().store (next);
}

void setBeforePublishHook (void (*hook)())
{
    beforePublishHook.store (hook);
}
} // namespace detail
} // namespace ostrel::presets
