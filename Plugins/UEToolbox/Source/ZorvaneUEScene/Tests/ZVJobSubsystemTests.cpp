// Work and callback jobs for engine objects, run at the next ticks while their objects live.

#include "ZorvaneUESceneTestEngine.h"
#include "Tasks/Task.h"
#include "ZVJobSubsystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace ZorvaneUESceneTest;

namespace
{
// Fixture that hands each test a running job subsystem, its default manager and two live objects
// to queue jobs for. Both objects are held raw for queueing and weakly for cleanup, because a test
// may destroy either one before the end.
class ZVJobSubsystemTest : public FEngineTest
{
protected:
    void SetUp() override
    {
        FEngineTest::SetUp();
        Jobs = Subsystem<UZVJobSubsystem>();
        ASSERT_NE(Jobs, nullptr);
        Manager = Jobs->DefaultJobManager;
        A = NewObject<UObject>();
        B = NewObject<UObject>();
        WeakA = A;
        WeakB = B;
    }
    void TearDown() override
    {
        // Some tests destroy A or B themselves: only the ones still alive are marked here.
        for (const TWeakObjectPtr<UObject>& Object : {WeakA, WeakB})
        {
            // Get() gives null for an object that was already marked as garbage, so a raw A or B
            // is not touched after a test destroyed it. This runs before the engine goes down.
            if (UObject* Alive = Object.Get())
            {
                Alive->MarkAsGarbage();
            }
        }
        FEngineTest::TearDown();
    }

    // Ticks until no work job is in flight or the time runs out.
    void TickUntilSettled()
    {
        // Up to 1000 rounds of one tick and a sleep of at least 1 ms. With nothing in flight it
        // returns without ticking at all, and on a timeout it returns silently, so a test that
        // depends on the outcome has to check it afterwards.
        for (int Attempt = 0; Attempt < 1000 && Manager->GetNumWorkJobsInFlight() > 0; ++Attempt)
        {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void Record(const FString& Entry)
    {
        // The lock keeps each append whole, whichever thread the recording job happens to run on.
        std::lock_guard Lock(EventsLock);
        Events.push_back(Entry);
    }

    UZVJobSubsystem* Jobs = nullptr;
    UBaseZVJobManager* Manager = nullptr;
    UObject* A = nullptr;
    UObject* B = nullptr;
    TWeakObjectPtr<UObject> WeakA;
    TWeakObjectPtr<UObject> WeakB;
    std::mutex EventsLock;
    std::vector<FString> Events;
};

TEST_F(ZVJobSubsystemTest, DefaultManagerIsAStandardManagerListedUnderTheEmptyName)
{
    ASSERT_NE(Manager, nullptr);
    EXPECT_EQ(Manager->GetClass(), UStandardZVJobManager::StaticClass());
    EXPECT_EQ(Manager->GetOuter(), Jobs);
    EXPECT_TRUE(Manager->HasAnyFlags(RF_Transient));
    // The default manager is the only entry after start-up, keyed by NAME_None, so a lookup
    // without a name reaches the same object as DefaultJobManager.
    ASSERT_EQ(Jobs->JobManagers.size(), 1u);
    EXPECT_EQ(Jobs->JobManagers.at(NAME_None), Manager);
}

TEST_F(ZVJobSubsystemTest, GameThreadJobsRunAtTheNextTickInQueueOrder)
{
    for (const char* Name : {"1", "2", "3"})
    {
        // Name is captured by value: the lambdas run in a later Tick, when the loop variable is
        // gone.
        Manager->QueueWorkJob(
            A, A, [this, Name] { Record(FString("work ") + Name); return true; }, [this, Name] { Record(FString("done ") + Name); }, false);
    }
    // Queueing alone runs neither work nor completion, even for jobs meant for the game thread.
    EXPECT_TRUE(Events.empty());
    Tick();
    // The order is by phase and not by job: all three works run first, then the three completions,
    // both in queue order and within a single tick.
    EXPECT_EQ(Events, (std::vector<FString>{"work 1", "work 2", "work 3", "done 1", "done 2", "done 3"}));
}

TEST_F(ZVJobSubsystemTest, WorkThatFailsHasNoCompletion)
{
    bool bCompleted = false;
    // Both jobs share one flag, so a completion on either the game thread path or the task path
    // fails the test. The flag is captured by reference and must outlive the jobs.
    Manager->QueueWorkJob(A, A, [] { return false; }, [&] { bCompleted = true; }, false);
    Manager->QueueWorkJob(A, A, [] { return false; }, [&] { bCompleted = true; }, true);
    TickUntilSettled();
    EXPECT_FALSE(bCompleted);
    // Tells a settled manager from a loop that merely ran out of attempts.
    EXPECT_EQ(Manager->GetNumWorkJobsInFlight(), 0);
}

TEST_F(ZVJobSubsystemTest, WorkThatThrowsFailsAloneOnBothPaths)
{
    // The first pass runs the three jobs on the game thread, the second runs them as tasks; Events
    // is cleared in between so that the passes don't mix.
    for (const bool bAsync : {false, true})
    {
        SCOPED_TRACE(bAsync ? "task" : "game thread");
        Events.clear();
        Manager->QueueWorkJob(
            A, A, []() -> bool { throw std::runtime_error("broken"); }, [this] { Record("thrower done"); }, bAsync);
        // Shares its target with the throwing job, so it completes only if the failure releases
        // that target. The job for B after it shows that other targets go on as well.
        Manager->QueueWorkJob(A, A, [] { return true; }, [this] { Record("next done"); }, bAsync);
        Manager->QueueWorkJob(B, B, [] { return true; }, [this] { Record("other done"); }, bAsync);
        // TickUntilSettled leaves at once when nothing is in flight, so this tick guarantees at
        // least one pass.
        Tick();
        TickUntilSettled();
        EXPECT_EQ(Manager->GetNumWorkJobsInFlight(), 0) << "the failed job no longer blocks its target";
        // Completions of A and B have no fixed order between them when the work runs as tasks, so
        // the entries are compared sorted.
        std::sort(Events.begin(), Events.end());
        EXPECT_EQ(Events, (std::vector<FString>{"next done", "other done"}));
    }
}

// Pins down the task behaviour without any engine: Wait returns normally after the work has
// thrown, and the exception surfaces only when a result is asked for.
TEST(EngineTasks, ATaskWhoseWorkThrowsCompletesAndItsResultRethrows)
{
    UE::Tasks::FTask Plain = UE::Tasks::Launch("throws", [] { throw std::runtime_error("broken"); });
    Plain.Wait();
    EXPECT_TRUE(Plain.IsCompleted());

    auto WithResult = UE::Tasks::Launch("throws with result", []() -> int { throw std::runtime_error("broken"); });
    EXPECT_THROW(WithResult.GetResult(), std::runtime_error);
}

TEST_F(ZVJobSubsystemTest, AnOlderResultNeverCompletesAfterANewerOneOfTheSameTarget)
{
    std::promise<void> ReleaseOld;
    // A shared_future can be copied, so the work lambda holds its own handle to the gate and
    // blocks until the test opens it.
    std::shared_future<void> OldMayFinish = ReleaseOld.get_future().share();
    // Written by a task and polled by the test thread, hence atomic.
    std::atomic<bool> bNewWorkDone{false};
    Manager->QueueWorkJob(A, A, [OldMayFinish] { OldMayFinish.wait(); return true; }, [this] { Record("old"); }, true);
    Manager->QueueWorkJob(A, A, [&] { bNewWorkDone = true; return true; }, [this] { Record("new"); }, true);
    Manager->QueueWorkJob(A, A, [] { return true; }, [this] { Record("game thread"); }, false);

    Tick();
    // No ticks here: the tick above has launched the work, which must finish on its own while the
    // older job is still blocked.
    for (int Attempt = 0; Attempt < 1000 && !bNewWorkDone; ++Attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(bNewWorkDone.load());
    // Several ticks give the finished newer job, and the game thread job behind it, every chance
    // to complete too early.
    for (int Frame = 0; Frame < 5; ++Frame)
    {
        Tick();
    }
    EXPECT_TRUE(Events.empty()) << "a newer completion ran while an older job was still working";

    ReleaseOld.set_value();
    TickUntilSettled();
    // The game thread job was queued last and therefore waits as well, although it needs no task.
    EXPECT_EQ(Events, (std::vector<FString>{"old", "new", "game thread"}));
}

TEST_F(ZVJobSubsystemTest, ASlowJobDoesNotHoldBackOtherTargets)
{
    std::promise<void> ReleaseSlow;
    std::shared_future<void> SlowMayFinish = ReleaseSlow.get_future().share();
    Manager->QueueWorkJob(A, A, [SlowMayFinish] { SlowMayFinish.wait(); return true; }, [this] { Record("A"); }, true);
    Manager->QueueWorkJob(B, B, [] { return true; }, [this] { Record("B"); }, true);
    // Stops at the first recorded completion. A is still gated at this point, so that can only be
    // B.
    for (int Attempt = 0; Attempt < 1000 && Events.empty(); ++Attempt)
    {
        Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Events, (std::vector<FString>{"B"}));
    ReleaseSlow.set_value();
    TickUntilSettled();
    EXPECT_EQ(Events, (std::vector<FString>{"B", "A"}));
}

TEST_F(ZVJobSubsystemTest, JobsOfDestroyedObjectsAreDropped)
{
    bool bWorkRan = false, bCompleted = false;
    // A stays alive and only the second object dies, before any tick: one dead object of the two
    // is enough to keep the work from starting.
    Manager->QueueWorkJob(A, B, [&] { bWorkRan = true; return true; }, [&] { bCompleted = true; }, false);
    B->MarkAsGarbage();
    Tick();
    EXPECT_FALSE(bWorkRan);

    UObject* Doomed = NewObject<UObject>();
    std::promise<void> Release;
    std::shared_future<void> MayFinish = Release.get_future().share();
    Manager->QueueWorkJob(A, Doomed, [MayFinish] { MayFinish.wait(); return true; }, [&] { bCompleted = true; }, true);
    // Starts the work, which then blocks on the gate, so the object dies between work and
    // completion.
    Tick();
    Doomed->MarkAsGarbage();  // while its work runs
    // Opened only after the object is marked, otherwise the completion could win the race and the
    // test would prove nothing.
    Release.set_value();
    TickUntilSettled();
    EXPECT_FALSE(bCompleted);

    // A null object counts like a dead one: the job is dropped and its work never starts.
    Manager->QueueWorkJob(nullptr, A, [&] { bWorkRan = true; return true; }, nullptr, false);
    Tick();
    EXPECT_FALSE(bWorkRan);
}

TEST_F(ZVJobSubsystemTest, CallbacksRunOnceAtTheNextTickOnlyForLiveObjects)
{
    UObject* Doomed = NewObject<UObject>();
    UZVJobSubsystem::QueueJob(A, A, [this] { Record("kept"); });
    UZVJobSubsystem::QueueJob(Doomed, A, [this] { Record("dropped"); });
    Doomed->MarkAsGarbage();
    Tick();
    // The second tick would record "kept" again if a callback stayed queued after it had run.
    Tick();
    EXPECT_EQ(Events, (std::vector<FString>{"kept"}));
}

TEST_F(ZVJobSubsystemTest, CallbacksFromTwoThreadsRunInTheOrderTheyWereQueued)
{
    std::vector<FString> Queued;
    std::mutex QueuedLock;
    // The two threads interleave differently on each run, so the expected order is recorded while
    // queueing instead of being written down in advance.
    const auto QueueFrom = [&](const char* Name) {
        for (int Index = 0; Index < 50; ++Index)
        {
            const FString Entry = FString::Printf("%s%d", Name, Index);
            std::lock_guard Lock(QueuedLock);  // makes the queue order observable
            Queued.push_back(Entry);
            // Queued while the lock is still held. Outside it, the other thread could slip in
            // between: Queued would say x0, y0 while the subsystem received y0, x0.
            UZVJobSubsystem::QueueJob(A, A, [this, Entry] { Record(Entry); });
        }
    };
    std::thread First(QueueFrom, "x"), Second(QueueFrom, "y");
    First.join();
    Second.join();
    EXPECT_TRUE(Events.empty());
    Tick();
    EXPECT_EQ(Events, Queued);
}

// Uses plain TEST and not the fixture, so no engine exists. It relies on the other tests setting
// GEngine back to null when they finish.
TEST(ZVJobSubsystemWithoutEngine, StaticQueueDoesNothing)
{
    ASSERT_EQ(GEngine, nullptr);
    UObject* Object = NewObject<UObject>();
    bool bRan = false;
    UZVJobSubsystem::QueueJob(Object, Object, [&] { bRan = true; });
    FTickableGameObject::TickObjects(0.0f);
    EXPECT_FALSE(bRan);
    Object->MarkAsGarbage();
}
}
