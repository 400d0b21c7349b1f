#include "family/art/Store.h"
#include "tests/family/art_fixtures.h"
#include "tests/family/art_images.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <mutex>
#include <random>
#include <thread>

using namespace ostrel::family::art;
using namespace pendrel::test;
using namespace pendrel::test::art;

namespace
{
constexpr int masterCount = 24;

/** A set on the process-wide store with small masters m0 .. m23 and one undecodable master "bad". */
const Store::ArtSet& scheduledSet()
{
    static const Store::ArtSet* set = []
    {
        auto& fake = FakeSet::make ("sched");
        for (int i = 0; i < masterCount; ++i)
            fake.add ("m" + std::to_string (i) + "_x2.png",
                      makeImage (juce::Image::ARGB, 6, 5,
                                 [i] (int x, int y, int c)
                                 { return (uint8_t) (c == 3 ? 255 : (i * 10 + x + y) & 0xff); }));
        fake.add ("bad_x2.png", std::string ("\x89PNG this is not an image"));
        auto& store = Store::getInstance();
        fake.registerWith (store, "sched");
        return store.findSet ("sched");
    }();
    return *set;
}

juce::String masterName (int i)
{
    return "m" + juce::String (i);
}

/** A clock the test moves by hand. It starts at the real time, or at the latest time an earlier
    fake clock reached, so activity stamped before the test is always in its past. Tests move it by
    small steps only: whatever it runs ahead of the real clock stays in the store's activity stamp. */
struct FakeClock
{
    FakeClock()
        : ms (std::max (juce::Time::getMillisecondCounterHiRes(), latest().load()))
    {
    }

    void advance (double by)
    {
        ms = ms.load() + by;
        latest() = std::max (latest().load(), ms.load());
    }

    std::function<double()> seam()
    {
        return [this] { return ms.load(); };
    }

    static std::atomic<double>& latest()
    {
        static std::atomic<double> t{0.0};
        return t;
    }

    std::atomic<double> ms;
};

class ArtScheduling : public ::testing::Test
{
protected:
    Store& store = Store::getInstance();
    std::mutex repaintMutex;
    std::map<juce::Component*, int> repaintCounts;

    void SetUp() override
    {
        scheduledSet();
        settle();
        store.seams.onScreen = [] (const juce::Component&) { return true; };
        store.seams.repaint = [this] (juce::Component& c, juce::Rectangle<int>)
        {
            const std::lock_guard<std::mutex> guard (repaintMutex);
            ++repaintCounts[&c];
        };
    }

    void TearDown() override
    {
        settle();
        store.seams = {};
    }

    /** Pumps until every queue is empty (deferred work aside, unless asked) and the posted repaints
        are delivered. */
    void settle (bool includingDeferred = true)
    {
        pumpUntil (
            [this, includingDeferred]
            {
                const auto s = store.snapshot();
                const size_t waiting = includingDeferred ? 0 : s.deferredJobs;
                return s.knownKeys == waiting && s.busy == 0 && s.parked == 0 && s.needs == 0 &&
                       s.deferredJobs == waiting;
            },
            eventLimitMs);
        store.waitForPoolIdle (eventLimitMs);
        pumpPostedMessages();
    }

    int repaintsOf (juce::Component& c)
    {
        const std::lock_guard<std::mutex> guard (repaintMutex);
        return repaintCounts[&c];
    }

    /** The key under which this test's masters are cached, so tests can start from undecoded ones. */
    juce::String masterKey (int i) const { return "sched|" + masterName (i) + "_x2"; }

    /** Clears the caches (as closing the last editor and processor would) so masters decode again. */
    void forgetCaches()
    {
        Store::holdersChanged (0, +1);
        const int editors = Store::liveEditors(), instances = Store::liveInstances();
        Store::holdersChanged (-editors, -instances); // both zero now: caches trimmed
        Store::holdersChanged (editors, instances - 1);
    }
};
} // namespace

TEST_F (ArtScheduling, MissesOnScreenBecomeOneBackgroundJobAndRepaintEveryAsker)
{
    forgetCaches();
    const auto& set = scheduledSet();
    juce::Component a, b;
    a.setBounds (0, 0, 10, 10);
    b.setBounds (0, 0, 10, 10);
    std::atomic<int> runs{0};
    std::atomic<bool> ranOffMessageThread{false};
    char threadName[32] = {};

    auto render = [&set, &runs, &ranOffMessageThread, &threadName] (Store& s)
    {
        ++runs;
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            ranOffMessageThread = true;
            pthread_getname_np (pthread_self(), threadName, sizeof (threadName));
        }
        auto image = s.master (set, "m0", 0);
        return Store::masterMissing() ? juce::Image() : image;
    };

    const int decodesBefore = store.decodeCount();
    bool pendingA = false, pendingB = false;
    EXPECT_FALSE (store.ask (a, {}, render, &pendingA).isValid());
    EXPECT_FALSE (store.ask (b, {1, 1, 2, 2}, render, &pendingB).isValid());
    EXPECT_TRUE (pendingA);
    EXPECT_TRUE (pendingB);
    EXPECT_EQ (store.snapshot().knownKeys, 1u) << "both misses share one job";

    settle();
    EXPECT_EQ (store.decodeCount() - decodesBefore, 1);
    EXPECT_TRUE (ranOffMessageThread.load());
    EXPECT_STREQ (threadName, "Ostrel family a");
    EXPECT_EQ (repaintsOf (a), 1);
    EXPECT_EQ (repaintsOf (b), 1);
    EXPECT_TRUE (store.isCached (masterKey (0)));

    // With the master decoded, the next paint renders at once on the message thread.
    const int runsBefore = runs.load();
    bool pending = false;
    EXPECT_TRUE (store.ask (a, {}, render, &pending).isValid());
    EXPECT_FALSE (pending);
    EXPECT_EQ (runs.load(), runsBefore + 1);
    EXPECT_EQ (store.snapshot().knownKeys, 0u);
}

TEST_F (ArtScheduling, ComponentOffScreenDecodesSynchronously)
{
    forgetCaches();
    store.seams.onScreen = [] (const juce::Component&) { return false; };
    juce::Component c;
    bool pending = false;
    const auto& set = scheduledSet();
    const auto image = store.ask (
        c, {}, [&set] (Store& s) { return s.master (set, "m1", 0); }, &pending);
    EXPECT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 6);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    EXPECT_FALSE (pending);
    EXPECT_EQ (store.snapshot().knownKeys, 0u);
}

TEST_F (ArtScheduling, JobMissingThreeMastersParksOnceAndResumes)
{
    forgetCaches();
    const auto& set = scheduledSet();
    std::atomic<int> runs{0};
    std::atomic<bool> complete{false};
    const int decodesBefore = store.decodeCount();
    store.submit (
        "three",
        [&] (Store& s)
        {
            ++runs;
            bool all = true;
            for (int i = 2; i < 5; ++i)
                all = s.master (set, masterName (i), 0).isValid() && all;
            complete = all;
        },
        false);
    settle();
    EXPECT_EQ (runs.load(), 2);
    EXPECT_TRUE (complete.load());
    EXPECT_EQ (store.decodeCount() - decodesBefore, 3);
    EXPECT_EQ (store.snapshot().knownKeys, 0u);
}

TEST_F (ArtScheduling, DrainStopsAfterItsTimeSlice)
{
    forgetCaches();
    const auto& set = scheduledSet();
    store.submit (
        "slice",
        [&set] (Store& s)
        {
            for (int i = 5; i < 10; ++i)
                s.master (set, masterName (i), 0);
        },
        false);
    // Without pumping, the job queues five needs and parks.
    for (int i = 0; i < 5000 && store.snapshot().parked == 0; ++i)
        juce::Thread::sleep (1);
    ASSERT_EQ (store.snapshot().parked, 1u);
    ASSERT_EQ (store.snapshot().needs, 5u);

    // Every clock reading moves time on by 3 ms: the pass starts at t0 and checks after each decode.
    std::atomic<double> t{0.0};
    store.seams.clock = [&t]
    {
        const double next = t.load() + 3.0;
        t.store (next);
        return next;
    };
    const int decodesBefore = store.decodeCount();
    EXPECT_TRUE (store.drain());
    EXPECT_EQ (store.decodeCount() - decodesBefore, 3) << "3, 6 and 9 ms: the third decode ends the pass";
    EXPECT_EQ (store.snapshot().needs, 2u);
    EXPECT_EQ (store.snapshot().parked, 1u);
    store.seams.clock = {};
    settle();
}

TEST_F (ArtScheduling, RetriesEndAfterTheEighthAttempt)
{
    forgetCaches();
    const auto& set = scheduledSet();
    std::atomic<int> runs{0};
    auto work = [&] (Store& s) { s.master (set, masterName (10 + runs++), 0); }; // a fresh master every run
    store.submit ("restless", work, false);
    settle();
    EXPECT_EQ (runs.load(), 9);
    EXPECT_EQ (store.snapshot().knownKeys, 0u);

    // The key is forgotten, so it can be submitted again.
    std::atomic<bool> again{false};
    store.submit (
        "restless", [&again] (Store&) { again = true; }, false);
    settle();
    EXPECT_TRUE (again.load());
}

TEST_F (ArtScheduling, UndecodableMasterNeverLoops)
{
    const auto& set = scheduledSet();
    juce::Component c;
    std::atomic<int> runs{0};
    auto render = [&set, &runs] (Store& s)
    {
        ++runs;
        return s.master (set, "bad", 0);
    };
    const int decodesBefore = store.decodeCount();
    for (int paint = 0; paint < 100; ++paint)
    {
        bool pending = false;
        EXPECT_FALSE (store.ask (c, {}, render, &pending).isValid());
        pumpMessages (2);
    }
    settle();
    EXPECT_LE (store.decodeCount() - decodesBefore, 1);
    // One paint inline, at most two background runs, then every later paint inline without a job.
    EXPECT_LE (runs.load(), 100 + 2);
    EXPECT_LE (repaintsOf (c), 1);
    EXPECT_GE (store.snapshot().failedKeys, 1u);
}

TEST_F (ArtScheduling, DeferredWorkWaitsForQuiet)
{
    FakeClock clock;
    store.seams.clock = clock.seam();
    std::atomic<bool> started{false};

    // Urgent activity now: the deferred job must wait.
    store.submit (
        "urgent", [] (Store&) {}, false);
    settle();
    store.submit (
        "deferred", [&started] (Store&) { started = true; }, true);
    pumpMessages (40);
    EXPECT_FALSE (started.load());
    EXPECT_EQ (store.snapshot().deferredJobs, 1u);

    clock.advance (99.0);
    store.drain();
    EXPECT_EQ (store.snapshot().deferredJobs, 1u) << "99 ms of quiet are not enough";

    // A repaint still waiting to be delivered also counts as activity.
    juce::Component c;
    clock.advance (500.0);
    store.requestRepaint (c, {});
    store.drain();
    EXPECT_EQ (store.snapshot().deferredJobs, 1u);
    store.submit (
        "flush", [] (Store&) {}, false); // its end delivers the repaint
    pumpUntil ([&] { return repaintsOf (c) == 1; });
    settle (false);
    EXPECT_FALSE (started.load());

    clock.advance (100.0);
    store.drain();
    EXPECT_EQ (store.snapshot().deferredJobs, 0u);
    settle();
    EXPECT_TRUE (started.load());
}

TEST_F (ArtScheduling, UrgentNeedOvertakesDeferredNeeds)
{
    forgetCaches();
    FakeClock clock;
    store.seams.clock = clock.seam();
    const auto& set = scheduledSet();
    auto waitFor = [this] (auto predicate)
    {
        for (int i = 0; i < 5000 && !predicate (store.snapshot()); ++i)
            juce::Thread::sleep (1);
        return predicate (store.snapshot());
    };

    // Work that only prepares art starts once the interface is idle and queues deferred needs.
    store.submit (
        "idle", [&set] (Store& s) { s.master (set, "m20", 0), s.master (set, "m21", 0); }, true);
    clock.advance (150.0);
    store.drain();
    ASSERT_TRUE (waitFor ([] (const Store::Snapshot& s) { return s.parked == 1 && s.needs == 2; }));

    // Urgent work needing m21 and m22: both go ahead of the deferred m20, and m21 is not queued twice.
    store.submit (
        "hurry", [&set] (Store& s) { s.master (set, "m21", 0), s.master (set, "m22", 0); }, false);
    ASSERT_TRUE (waitFor ([] (const Store::Snapshot& s) { return s.parked == 2; }));
    EXPECT_EQ (store.snapshot().needs, 3u);

    // One pass decodes the urgent needs and stops at the deferred one.
    store.drain();
    EXPECT_TRUE (store.isCached (masterKey (21)));
    EXPECT_TRUE (store.isCached (masterKey (22)));
    EXPECT_FALSE (store.isCached (masterKey (20)));

    // Quiet time passes on the fake clock until the background decode is done.
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            clock.advance (150.0);
            return store.isCached (masterKey (20));
        }));
}

TEST_F (ArtScheduling, HolderCountsTrimOnlyWhenBothReachZero)
{
    const int editors = Store::liveEditors(), instances = Store::liveInstances();
    Store::holdersChanged (-editors, -instances);
    const auto& set = scheduledSet();

    auto decodeOne = [&] { EXPECT_TRUE (store.master (set, "m23", 0).isValid()); };
    Store::holdersChanged (0, +1); // a processor
    Store::holdersChanged (+1, 0); // its editor
    decodeOne();
    ASSERT_TRUE (store.isCached (masterKey (23)));

    Store::holdersChanged (+1, 0);
    EXPECT_TRUE (store.isCached (masterKey (23))) << "a new holder never trims";
    Store::holdersChanged (-2, 0);
    EXPECT_TRUE (store.isCached (masterKey (23))) << "a processor is still alive";

    // The last processor goes on another thread: the trim runs on the message thread.
    std::thread ([] { Store::holdersChanged (0, -1); }).join();
    EXPECT_TRUE (store.isCached (masterKey (23)));
    EXPECT_TRUE (pumpUntil ([&] { return !store.isCached (masterKey (23)); }));
    EXPECT_EQ (store.snapshot().masters, 0u);

    Store::holdersChanged (editors, instances);
}

TEST_F (ArtScheduling, StressFromManyThreads)
{
    const auto& set = scheduledSet();
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&, t]
            {
                std::mt19937 random ((unsigned) t + 1);
                for (int i = 0; i < 500; ++i)
                {
                    const int m = (int) (random() % masterCount);
                    store.submit (
                        "stress" + juce::String ((int) (random() % 40)),
                        [&set, m] (Store& s) { s.master (set, masterName (m), 0); }, random() % 4 == 0);
                    store.master (set, masterName ((m + 7) % masterCount), 0);
                    if (i % 50 == 0)
                    {
                        Store::holdersChanged (+1, 0);
                        Store::holdersChanged (-1, 0);
                    }
                    if (i % 100 == 0)
                        store.addResource ("stress-overrides", "x" + juce::String (t * 1000 + i), "\x89PNG", 4);
                }
                ++done;
            });

    while (done.load() < 4)
        pumpMessages (2);
    for (auto& t : threads)
        t.join();

    pumpUntil (
        [&]
        {
            const auto s = store.snapshot();
            return s.knownKeys == 0 && s.busy == 0 && s.parked == 0 && s.needs == 0 && s.deferredJobs == 0;
        });
    const auto s = store.snapshot();
    EXPECT_EQ (s.busy, 0);
    EXPECT_EQ (s.parked, 0u);
    EXPECT_EQ (s.needs, 0u);
    EXPECT_EQ (s.knownKeys, 0u);
    EXPECT_EQ (s.flights, 0u);
}

TEST (ArtShutdown, StoreWithJobsInFlightShutsDownCleanly)
{
    auto& family = FakeSet::make ("shutdown-family");
    auto* store = new Store (family.table());
    std::atomic<int> finished{0};
    for (int i = 0; i < 20; ++i)
        store->submit (
            "slow" + juce::String (i),
            [&finished] (Store& s)
            {
                juce::Thread::sleep (15);
                // Running jobs take the lock; the destructor must not hold it while it waits.
                (void) s.isCached ("anything");
                s.submit (
                    "late", [] (Store&) {}, false); // dropped once shutting down
                ++finished;
            },
            false);
    // Deleted once a job has run, with the others still queued or running.
    pumpUntil ([&finished] { return finished.load() > 0; });
    delete store;
    const int atDelete = finished.load();
    pumpMessages (50); // posted repaint deliveries find nothing to do
    EXPECT_EQ (finished.load(), atDelete) << "no job ran after the store was gone";
    EXPECT_GE (atDelete, 1);
}

TEST (ArtShutdown, AStuckJobBoundsTheShutdownAndKeepsTheStoreAlive)
{
    // What the stuck job uses lives as long as the program: after a bounded shutdown the job
    // still runs, on a store that is left alive for it.
    static juce::WaitableEvent release;
    static std::atomic<bool> started{false}, finished{false};

    auto& family = FakeSet::make ("stuck-family");
    auto* store = new Store (family.table());
    store->submit (
        "stuck",
        [] (Store& s)
        {
            started = true;
            release.wait (-1);
            (void) s.isCached ("anything"); // the store and its lock must still be there
            s.submit (
                "late", [] (Store&) {}, false); // dropped: shutting down
            finished = true;
        },
        false);
    ASSERT_TRUE (pumpUntil ([] { return started.load(); }));

    // Should the shutdown wait for the job regardless, this lets the job go after a while, so that
    // the test fails instead of hanging.
    juce::WaitableEvent disposed;
    std::thread watchdog (
        [&disposed]
        {
            if (!disposed.wait (10000))
                release.signal();
        });
    const bool gaveUp = !Store::dispose (store, 50);
    disposed.signal();
    watchdog.join();
    EXPECT_TRUE (gaveUp) << "the shutdown waited for the stuck job";
    EXPECT_FALSE (finished.load());
    EXPECT_EQ (Store::instanceIfExists(), &Store::getInstance()) << "the process-wide store is another one";

    release.signal();
    EXPECT_TRUE (pumpUntil ([] { return finished.load(); }));

    // Without a stuck job the same call waits for the running one and deletes the store.
    auto* quick = new Store (family.table());
    std::atomic<bool> running{false}, ran{false};
    quick->submit (
        "quick",
        [&running, &ran] (Store&)
        {
            running = true;
            juce::Thread::sleep (50);
            ran = true;
        },
        false);
    ASSERT_TRUE (pumpUntil ([&running] { return running.load(); }));
    EXPECT_TRUE (Store::dispose (quick, 10000));
    EXPECT_TRUE (ran.load());
}

TEST (ArtDecode, DamagedPngsDecodeToNothing)
{
    // Valid signatures with damaged bodies: the framework's loader cannot recover from these.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (
        makeImage (juce::Image::ARGB, 32, 32, [] (int x, int y, int c) { return (uint8_t) (x * 7 + y * 3 + c); }), png);
    const std::string whole (static_cast<const char*> (png.getData()), png.getDataSize());
    std::string flipped = whole;
    flipped[flipped.size() / 2] = (char) ~flipped[flipped.size() / 2];

    auto& family = FakeSet::make ("damaged-family");
    Store store (family.table());
    FakeSet::make ("damaged")
        .add ("whole_x2.png", whole)
        .add ("truncated_x2.png", whole.substr (0, whole.size() / 2))
        .add ("flipped_x2.png", flipped)
        .add ("huge_x2.png",
              whole.substr (0, 16) + std::string ("\x00\x01\x00\x00\x00\x01\x00\x00", 8) + whole.substr (24))
        .registerWith (store, "damaged");
    const auto& set = *store.findSet ("damaged");

    EXPECT_TRUE (store.master (set, "whole", 0).isValid());
    for (const char* name : {"truncated", "flipped", "huge"})
        EXPECT_FALSE (store.master (set, name, 0).isValid()) << name;
    EXPECT_EQ (store.snapshot().failedKeys, 3u);
}
