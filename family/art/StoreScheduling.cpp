/*
 * Runs art work on a small thread pool and keeps image decoding on the message thread. A submitted
 * job that asks for an undecoded master gets an empty image; the master is queued as a need and
 * the job is parked. drain decodes queued needs in short slices, restarts the jobs whose needs
 * have left the queue, and lets deferred work in when the store is idle. Finished jobs trigger
 * deliverRepaints. The queues, caches, known keys and pool are guarded by one lock, while the
 * current scopes and the missing flag belong to each thread.
 */
#include "family/art/Store.h"
#include "family/art/StoreThreadState.h"
#include "platform/PngCheck.h"

#include <algorithm>

namespace ostrel::family::art
{

namespace detail
{
// While set, this thread is painting: look-ups note what they lack instead of decoding it.
thread_local ArtRenderScope* renderScope = nullptr;
// The pool job running on this thread; master adds the keys it has to wait for.
thread_local ArtJobScope* jobScope = nullptr;
// Raised when a look-up on this thread had to leave a master undecoded; runJob reads it to decide
// on a retry.
thread_local bool missing = false;
} // namespace detail

using detail::jobScope;
using detail::missing;
using detail::renderScope;

namespace
{
// Kept outside the Store, so holders can be counted before one exists.
std::atomic<int> editorCount{0};
std::atomic<int> instanceCount{0};

thread_local int jobDepth = 0;
thread_local bool poolThreadNamed = false;

constexpr int poolThreads = 2;
/** Linux keeps at most 15 bytes of a thread name. */
constexpr int threadNameLimit = 15;
/** A job that misses masters parks at most this many times before it gives up. */
constexpr int maxAttempts = 8;
/** Quiet time before work that only prepares art may start. */
constexpr double idleMs = 100.0;
/** Longest stretch of urgent decoding in one drain pass. */
constexpr double drainSliceMs = 8.0;
// Timer steps between drain passes: short while urgent needs remain, longer while just deferred
// work waits.
constexpr int urgentDrainIntervalMs = 1;
constexpr int idleDrainIntervalMs = 16;

bool onMessageThreadOrNoManager() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager there is no thread to hand decoding to, so the calling thread
    // counts as the right one.
    return mm == nullptr || mm->isThisTheMessageThread();
}

void namePoolThread()
{
    if (poolThreadNamed)
        return;
    poolThreadNamed = true;
    juce::Thread::setCurrentThreadName (juce::String ("Ostrel family art").substring (0, threadNameLimit));
}
} // namespace

//==============================================================================
bool Store::shutDownScheduling (int waitMs)
{
    {
        const juce::ScopedLock sl (lock);
        // Set under the lock, so that submit and run queue nothing afterwards. Deferred jobs never
        // start, so their keys are released here.
        shuttingDown = true;
        for (const auto& job : deferredJobs)
            knownKeys.erase (job.key);
        deferredJobs.clear();
    }
    drainTimer.stopTimer();

    // Running jobs need the lock to finish, so the wait happens without it. Nothing creates or
    // replaces the pool once shutting down has begun.
    juce::ThreadPool* running = nullptr;
    {
        const juce::ScopedLock sl (lock);
        running = pool.get();
    }
    // Jobs are not interrupted. On a timeout the pool stays in place and false is returned, so the
    // call can be repeated.
    if (running != nullptr && !running->removeAllJobs (false, waitMs))
        return false;

    std::unique_ptr<juce::ThreadPool> finished;
    {
        const juce::ScopedLock sl (lock);
        // Taken out under the lock but destroyed without it, since the pool's destructor waits for
        // its threads.
        finished = std::move (pool);
    }
    finished.reset();
    return true;
}

//==============================================================================
bool Store::isOnScreen (const juce::Component& component) const
{
    if (seams.onScreen)
        return seams.onScreen (component);
    return component.getPeer() != nullptr;
}

double Store::now() const
{
    return seams.clock ? seams.clock() : juce::Time::getMillisecondCounterHiRes();
}

void Store::installRenderScope (ArtRenderScope& scope) noexcept
{
    // Scopes nest through previous, so they must be removed in the reverse order of installation.
    scope.previous = renderScope;
    renderScope = &scope;
}

void Store::removeRenderScope (ArtRenderScope& scope) noexcept
{
    renderScope = scope.previous;
}

bool Store::masterMissing() noexcept
{
    // The first half covers painting, the second covers pool jobs, so the render methods need a
    // single test.
    return (renderScope != nullptr && renderScope->needed.isNotEmpty()) || missing;
}

bool Store::canDecodeHere() noexcept
{
    return onMessageThreadOrNoManager() && renderScope == nullptr;
}

//==============================================================================
juce::Image Store::decodeImage (const void* data, int size)
{
    // Counted before the checks, so failed attempts are included.
    ++decodes;
    if (data == nullptr || size <= 0)
        return {};
    // Damaged PNG bytes (a broken override) must fail here, not inside the framework's loader.
    juce::PNGImageFormat png;
    juce::MemoryInputStream probe (data, (size_t) size, false);
    // The strict check applies to PNG data; other formats go straight to the loader.
    if (png.canUnderstand (probe) && !platform::pngDecodesCleanly (data, (size_t) size))
        return {};
    auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    if (!image.isValid())
        return {};
    // Software images keep their pixels in plain memory. Formats other than RGB and ARGB, such as
    // single-channel, become ARGB, so masters come in two formats.
    image = juce::SoftwareImageType().convert (image);
    if (image.getFormat() != juce::Image::RGB && image.getFormat() != juce::Image::ARGB)
        image = image.convertedToFormat (juce::Image::ARGB);
    return image;
}

juce::Image Store::master (const ArtSet& set, const juce::String& name, int density)
{
    int size = 0;
    const void* data = masterFile (set, name, density, size);
    if (data == nullptr)
        return {};

    const juce::String key = set.name + "|" + name + "_" + densityName (density);

    // A pool thread never decodes here: it queues a need, raises the missing flag and returns an
    // empty image.
    if (!onMessageThreadOrNoManager())
    {
        bool inserted = false;
        {
            const juce::ScopedLock sl (lock);
            if (auto hit = masters.get (key); hit.isValid())
                return hit;
            // A known failure returns without raising missing, so the job finishes instead of
            // parking again.
            if (failedKeys.count (key) != 0)
                return {};

            const bool deferred = jobScope != nullptr && jobScope->deferred;
            auto queued = std::find_if (needs.begin(), needs.end(), [&] (const Need& n) { return n.key == key; });
            // A queued need is kept if it is at least as urgent as this request. An urgent request
            // for a deferred need replaces it.
            const bool keepQueued = queued != needs.end() && (deferred || queued->deferred == deferred);
            if (!keepQueued)
            {
                if (queued != needs.end())
                    needs.erase (queued); // an urgent need overtakes the deferred one
                const Need need{key, data, size, deferred};
                if (deferred)
                {
                    needs.push_back (need);
                }
                else
                {
                    // Urgent needs stay ahead of deferred ones, so looking at the front tells
                    // whether urgent work exists. With U1, D1, D2 queued, U2 goes in after U1.
                    auto firstDeferred =
                        std::find_if (needs.begin(), needs.end(), [] (const Need& n) { return n.deferred; });
                    needs.insert (firstDeferred, need);
                    lastActivity = now();
                }
                inserted = true;
            }
            // Noted even if another job queued the need first, because this job has to wait for it
            // too.
            if (jobScope != nullptr)
                jobScope->needed.push_back (key);
        }
        missing = true;
        if (inserted)
            postDrain();
        return {};
    }

    {
        const juce::ScopedLock sl (lock);
        if (auto hit = masters.get (key); hit.isValid())
            return hit;
        // A master that cannot be decoded is not asked for again: no job, no repaint loop.
        if (failedKeys.count (key) != 0)
            return {};
        // During painting the first missing key is recorded and later ones are not.
        if (renderScope != nullptr)
        {
            if (renderScope->needed.isEmpty())
                renderScope->needed = key;
            return {};
        }
    }
    return decodeNeed ({key, data, size, false});
}

std::shared_ptr<Store::Flight> Store::joinFlight (const juce::String& key, bool& creator)
{
    const juce::ScopedLock sl (lock);
    // operator[] adds an empty slot for a new key, and the caller who fills it is the creator. The
    // creator must erase the entry and signal done, or the waiters would block for good.
    auto& slot = flights[key];
    creator = slot == nullptr;
    if (creator)
        slot = std::make_shared<Flight>();
    return slot;
}

juce::Image Store::decodeNeed (const Need& need)
{
    for (;;)
    {
        std::shared_ptr<Flight> flight;
        bool creator = false;
        {
            const juce::ScopedLock sl (lock);
            // The cache look-up and joinFlight stay under one lock, so a decode that ends in
            // between is not repeated. The lock is re-entrant, which lets joinFlight take it
            // again.
            if (auto hit = masters.get (need.key); hit.isValid())
                return hit;
            flight = joinFlight (need.key, creator);
        }

        if (!creator)
        {
            flight->done.wait();
            if (flight->missing)
                continue;
            return flight->image;
        }

        // The thread's flag is put back after decoding, so a need handled here does not mark the
        // surrounding work as incomplete.
        const bool savedMissing = missing;
        auto image = decodeImage (need.data, need.size);
        missing = savedMissing;
        {
            const juce::ScopedLock sl (lock);
            if (image.isValid())
                masters.put (need.key, image);
            else
                failedKeys.insert (need.key);
            flight->image = image;
            flights.erase (need.key);
        }
        // Signalled after the result is stored and the flight removed, so waiters read a finished
        // image.
        flight->done.signal();
        return image;
    }
}

//==============================================================================
void Store::submit (const juce::String& key, Work work, bool deferred)
{
    {
        const juce::ScopedLock sl (lock);
        // A key stays known until its job has finished, so repeated requests for the same work
        // collapse into one.
        if (shuttingDown || knownKeys.count (key) != 0)
            return;
        knownKeys.insert (key);
        // The pool is created with the first job.
        if (pool == nullptr)
            pool = std::make_unique<juce::ThreadPool> (poolThreads);

        if (deferred)
        {
            deferredJobs.push_back ({key, std::move (work)});
        }
        else
        {
            // Counts urgent jobs from submission until jobFinished, including time spent parked,
            // so that isIdle holds deferred work back.
            ++busy;
            lastActivity = now();
        }
    }

    if (deferred)
        postDrain();
    else
        run (key, std::move (work), 0, false);
}

void Store::run (const juce::String& key, Work work, int attempt, bool deferred)
{
    // Held across addJob, so shutDownScheduling cannot take the pool away between the test and the
    // use.
    const juce::ScopedLock sl (lock);
    if (shuttingDown || pool == nullptr)
    {
        jobFinished (key, deferred);
        return;
    }
    // The job keeps a plain this pointer, so the store must outlive it; shutDownScheduling waits
    // for that.
    pool->addJob ([this, key, work = std::move (work), attempt, deferred] { runJob (key, work, attempt, deferred); });
}

void Store::runJob (const juce::String& key, const Work& work, int attempt, bool deferred)
{
    namePoolThread();

    // Flag and scope are saved and cleared so that they describe this run alone, and restored
    // before the thread moves on.
    const bool savedMissing = missing;
    missing = false;
    ArtJobScope scope;
    scope.deferred = deferred;
    auto* const previousScope = jobScope;
    jobScope = &scope;
    ++jobDepth;

    work (*this);

    jobScope = previousScope;
    --jobDepth;
    // attempt starts at 0, so attempts 0 to 7 may park and the ninth run ends the job even if a
    // master is still lacking.
    const bool retry = missing && attempt < maxAttempts;
    missing = savedMissing;

    if (retry)
    {
        bool parkedNow = false;
        {
            const juce::ScopedLock sl (lock);
            if (shuttingDown)
            {
                // With shutdown begun no drain would restart the job, so its key is released
                // instead.
                jobFinished (key, deferred);
            }
            else
            {
                // Keeps the keys it waits for, which drain compares with the queue.
                parked.push_back ({key, work, attempt, deferred, scope.needed});
                parkedNow = true;
            }
        }
        if (parkedNow)
            postDrain();
        return;
    }

    {
        const juce::ScopedLock sl (lock);
        jobFinished (key, deferred);
    }
    // Repaints belong on the message thread. The store is looked up again there because it may be
    // gone by then.
    juce::MessageManager::callAsync (
        []
        {
            if (auto* store = instanceIfExists())
                store->deliverRepaints();
        });
}

void Store::jobFinished (const juce::String& key, bool deferred)
{
    const juce::ScopedLock sl (lock);
    knownKeys.erase (key);
    if (!deferred)
    {
        // Deferred jobs were never counted in busy, so they do not lower it or restart the quiet
        // period.
        busy = std::max (0, busy - 1);
        lastActivity = now();
    }
}

void Store::postDrain()
{
    // At most one drain callback is pending; further requests rely on it.
    if (drainPosted.exchange (true))
        return;
    const bool posted = juce::MessageManager::callAsync (
        []
        {
            if (auto* store = instanceIfExists())
            {
                // Cleared before draining, so a need queued during the pass can post another
                // callback.
                store->drainPosted = false;
                store->drain();
            }
        });
    // If the message could not be posted, the flag is released so that a later call can try again.
    if (!posted)
        drainPosted = false;
}

bool Store::isIdle() const
{
    const bool urgentNeed = !needs.empty() && !needs.front().deferred;
    // Idle means no urgent job, no repaint request waiting, no urgent need and 100 ms without
    // activity. The caller holds the lock, because needs and busy are shared.
    return busy == 0 && repaints.empty() && !urgentNeed && now() - lastActivity >= idleMs;
}

bool Store::drain()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || !mm->isThisTheMessageThread())
        return false;

    Need need;
    bool tookNeed = false;
    DeferredJob idleJob;
    bool tookJob = false;
    {
        const juce::ScopedLock sl (lock);
        if (!needs.empty() && !needs.front().deferred)
        {
            need = needs.front();
            needs.erase (needs.begin());
            tookNeed = true;
        }
        else if ((!needs.empty() || !deferredJobs.empty()) && isIdle())
        {
            // Deferred needs go before new deferred jobs, since parked jobs are waiting for them.
            if (!needs.empty())
            {
                need = needs.front();
                needs.erase (needs.begin());
                tookNeed = true;
            }
            else
            {
                idleJob = std::move (deferredJobs.front());
                deferredJobs.erase (deferredJobs.begin());
                tookJob = true;
            }
        }
    }

    if (tookNeed)
    {
        const double t0 = now();
        auto* const savedScope = renderScope;
        renderScope = nullptr;
        for (;;)
        {
            // Decodes outside the queue lock, so pool threads can go on adding needs.
            decodeNeed (need);
            // Time is tested after a decode, so one slow image can overrun the slice. At 5 ms per
            // image, two are decoded and the pass ends at 10 ms. A deferred need ends the pass at
            // once.
            if (need.deferred || now() - t0 >= drainSliceMs)
                break;
            const juce::ScopedLock sl (lock);
            if (needs.empty() || needs.front().deferred)
                break;
            need = needs.front();
            needs.erase (needs.begin());
        }
        renderScope = savedScope;
    }

    std::vector<ParkedJob> restart;
    bool urgentQueued = false, idleWaiting = false;
    {
        const juce::ScopedLock sl (lock);
        auto isQueued = [this] (const juce::String& key)
        { return std::any_of (needs.begin(), needs.end(), [&] (const Need& n) { return n.key == key; }); };
        for (auto it = parked.begin(); it != parked.end();)
        {
            // A need leaves the queue whether its decode worked or failed, so a broken master
            // cannot keep a job parked. A job with no recorded needs restarts straight away.
            if (std::none_of (it->needed.begin(), it->needed.end(), isQueued))
            {
                restart.push_back (std::move (*it));
                it = parked.erase (it);
            }
            else
            {
                ++it;
            }
        }
        urgentQueued = !needs.empty() && !needs.front().deferred;
        idleWaiting = !deferredJobs.empty() ||
                      std::any_of (needs.begin(), needs.end(), [] (const Need& n) { return n.deferred; });
    }

    // Started after the lock block, with the attempt raised so that maxAttempts is reached in the
    // end.
    for (auto& job : restart)
        run (job.key, std::move (job.work), job.attempt + 1, job.deferred);
    if (tookJob)
        run (idleJob.key, std::move (idleJob.work), 0, true);

    if (urgentQueued)
        drainTimer.startTimer (urgentDrainIntervalMs);
    else if (idleWaiting)
        drainTimer.startTimer (idleDrainIntervalMs);
    else
        drainTimer.stopTimer();

    return tookNeed;
}

//==============================================================================
void Store::requestRepaint (juce::Component& component, juce::Rectangle<int> area)
{
    for (auto& entry : repaints)
    {
        if (entry.component.getComponent() == &component)
        {
            // An empty area stands for the whole component and wins over a smaller one. Otherwise
            // the union is kept: (0, 0, 10, 10) with (20, 0, 10, 10) becomes (0, 0, 30, 10).
            entry.area = (entry.area.isEmpty() || area.isEmpty()) ? juce::Rectangle<int>() : entry.area.getUnion (area);
            return;
        }
    }
    // The safe pointer turns null if the component is deleted before delivery. The list is used
    // without the lock, so calls belong on the message thread.
    repaints.push_back ({juce::Component::SafePointer<juce::Component> (&component), area});
}

void Store::deliverRepaints()
{
    // Taken out first, so requests made while repainting go into a new list instead of the one
    // being walked.
    auto list = std::move (repaints);
    repaints.clear();
    if (list.empty())
        return;
    {
        const juce::ScopedLock sl (lock);
        // Repainting counts as activity and pushes deferred work back by another quiet period.
        lastActivity = now();
    }
    for (auto& entry : list)
    {
        auto* component = entry.component.getComponent();
        if (component == nullptr)
            continue;
        juce::Rectangle<int> area = entry.area.isEmpty() ? component->getLocalBounds()
                                                         : entry.area.getIntersection (component->getLocalBounds());
        // The requested area now lies outside the component, for instance after it shrank, so
        // there is nothing to repaint.
        if (!entry.area.isEmpty() && area.isEmpty())
            continue;
        if (seams.repaint)
            seams.repaint (*component, entry.area.isEmpty() ? juce::Rectangle<int>() : area);
        else if (entry.area.isEmpty())
            component->repaint();
        else
            component->repaint (area);
    }
}

void Store::prepareMaster (const juce::String& setName, const juce::String& name, double scale)
{
    auto load = [setName, name, scale] (Store& store)
    {
        if (const auto* set = store.findSet (setName))
            store.master (*set, name, store.useHighDensity (*set, name, scale));
    };

    // Decodes at once where that is allowed, otherwise through a job. Three decimals in the key
    // make 1.5 and 1.5001 the same request.
    if (!onMessageThreadOrNoManager() || renderScope != nullptr)
        submit ("prepare|" + setName + "|master|" + name + "|" + juce::String (scale, 3), load, false);
    else
        load (*this);
}

//==============================================================================
void Store::holdersChanged (int editorsDelta, int instancesDelta)
{
    editorCount += editorsDelta;
    instanceCount += instancesDelta;
    // The counts can only drop to zero through a negative delta, so a pure increase needs no trim.
    if (editorsDelta >= 0 && instancesDelta >= 0)
        return;

    if (onMessageThreadOrNoManager())
        trimIfUnheld();
    else
        juce::MessageManager::callAsync ([] { trimIfUnheld(); });
}

int Store::liveEditors() noexcept
{
    return editorCount.load();
}

int Store::liveInstances() noexcept
{
    return instanceCount.load();
}

void Store::trimIfUnheld()
{
    if (auto* store = instanceIfExists())
        if (editorCount.load() == 0 && instanceCount.load() == 0)
            store->trim();
}

void Store::trim()
{
    // Images still held by callers stay alive, since juce::Image is reference counted. Running and
    // parked jobs are left alone.
    const juce::ScopedLock sl (lock);
    parts.clear();
    decks.clear();
    masters.clear();
    copies.clear();
    copiesBytes = 0;
    deckKeys.clear();
    for (const auto& job : deferredJobs)
        knownKeys.erase (job.key);
    deferredJobs.clear();
}

bool Store::waitForPoolIdle (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        {
            // Released between polls because jobs need the lock to finish. Parked and deferred
            // jobs are not in the pool and do not count here.
            const juce::ScopedLock sl (lock);
            if (pool == nullptr || pool->getNumJobs() == 0)
                return true;
        }
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
}

} // namespace ostrel::family::art
