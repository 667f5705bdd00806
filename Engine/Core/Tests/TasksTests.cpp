/*
 * Checks when and where deferred work runs: the game-thread queue, background tasks, parallel
 * loops, worker threads, tickers, tickable objects and render commands. The tests mostly append
 * numbers or names to a local list and compare the order. Callbacks capture locals by reference,
 * so the work has to finish before the test returns, and events, flags or flushes see to that. A
 * recurring question is what happens to work added or removed while other work is running, and the
 * answer differs: the game-thread queue and the ticker put it off to the next round, while a
 * render flush still runs it.
 */
#include "Async/Async.h"
#include "Async/ParallelFor.h"
#include "Containers/Ticker.h"
#include "HAL/Event.h"
#include "HAL/Runnable.h"
#include "Rendering/RenderCommands.h"
#include "Tasks/Task.h"
#include "Tickable.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace
{
TEST(GameThreadQueue, RunsQueuedWorkInOrderAndDefersWorkQueuedWhileRunning)
{
    // Drains what earlier tests may have left, since the counts checked below must be exact.
    FGameThreadTasks::ProcessPending();
    std::vector<int32> Order;
    AsyncTask(ENamedThreads::GameThread, [&] {
        Order.push_back(1);
        // Queued while the first batch is running, so it waits for the next call. Otherwise a task
        // that requeues itself would never let the queue finish.
        AsyncTask(ENamedThreads::GameThread, [&] { Order.push_back(3); });
    });
    auto MoveOnly = std::make_unique<int32>(2);
    // A unique_ptr capture makes the lambda impossible to copy, so the queue has to move its
    // callables.
    AsyncTask(ENamedThreads::GameThread, [&, Value = std::move(MoveOnly)] { Order.push_back(*Value); });

    EXPECT_EQ(FGameThreadTasks::ProcessPending(), 2);
    EXPECT_EQ(Order, (std::vector<int32>{1, 2}));
    EXPECT_EQ(FGameThreadTasks::ProcessPending(), 1);
    EXPECT_EQ(Order, (std::vector<int32>{1, 2, 3}));
}

TEST(GameThreadQueue, BackgroundWorkHandsResultsBackThroughTheQueue)
{
    FGameThreadTasks::ProcessPending();
    std::atomic<bool> bOnWorker{false};
    std::atomic<bool> bQueued{false};
    bool bRanOnGameThread = false;
    AsyncTask(ENamedThreads::AnyBackgroundThreadNormalTask, [&] {
        bOnWorker = !IsInGameThread();
        AsyncTask(ENamedThreads::GameThread, [&] { bRanOnGameThread = IsInGameThread(); });
        // Set last, so once the loop below sees it, the game-thread work is already queued and
        // bOnWorker is written.
        bQueued = true;
    });
    while (!bQueued)
    {
        std::this_thread::yield();
    }
    EXPECT_TRUE(bOnWorker);
    // The work is queued but must not run before the game thread processes the queue. The plain
    // bool is enough because that thread alone touches it.
    EXPECT_FALSE(bRanOnGameThread);
    FGameThreadTasks::ProcessPending();
    EXPECT_TRUE(bRanOnGameThread);
}

TEST(ParallelFor, VisitsEveryIndexOnceInEveryMode)
{
    constexpr int32 Count = 100'000;
    for (const EParallelForFlags Flags :
         {EParallelForFlags::None, EParallelForFlags::Unbalanced, EParallelForFlags::ForceSingleThread})
    {
        std::vector<std::atomic<int32>> Visits(Count);
        ParallelFor("Test", Count, 1, [&](int32 Index) { Visits[size_t(Index)]++; }, Flags);
        // Counting the bad indices gives one failure with a total instead of up to 100,000
        // messages.
        int32 Wrong = 0;
        for (const auto& Visit : Visits)
        {
            Wrong += Visit.load() == 1 ? 0 : 1;
        }
        EXPECT_EQ(Wrong, 0) << "flags " << uint32(Flags);
    }
    std::vector<int32> Order;
    // Pushing into a plain vector without a lock is possible because this mode stays on one
    // thread, which also makes the order predictable.
    ParallelFor(5, [&](int32 Index) { Order.push_back(Index); }, EParallelForFlags::ForceSingleThread);
    EXPECT_EQ(Order, (std::vector<int32>{0, 1, 2, 3, 4}));
    // With a count of 0 the body must not be called at all.
    ParallelFor(0, [&](int32) { ADD_FAILURE(); });
}

TEST(Tasks, LaunchedTasksRunOffTheCallerAndCanBeWaitedFor)
{
    // The task blocks on this event, so the check that it is unfinished does not depend on timing.
    FEvent Release(true);
    UE::Tasks::TTask<int32> Task = UE::Tasks::Launch("Answer", [&] {
        Release.Wait();
        return 42;
    });
    EXPECT_FALSE(Task.IsCompleted());
    Release.Trigger();
    EXPECT_EQ(Task.GetResult(), 42);
    EXPECT_TRUE(Task.IsCompleted());

    UE::Tasks::FTask Empty;
    Empty.Wait();  // returns at once
    EXPECT_TRUE(Empty.IsCompleted());
}

// Worker loop driven by two events: the test triggers Wake, the worker counts it and answers with
// Done. bStop and Handled are atomic because both threads use them.
class FCountingRunnable : public FRunnable
{
public:
    uint32 Run() override
    {
        while (!bStop)
        {
            // A wait that times out returns false and just leads back to the bStop check, so the
            // count covers real wake-ups.
            if (Wake.Wait(1000))
            {
                ++Handled;
                // Triggered after the count goes up, so whoever waits on Done sees the new value.
                Done.Trigger();
            }
        }
        return 0;
    }
    void Stop() override
    {
        // The flag is set before the wake-up. The other way round, the worker could wake, find
        // bStop still false and go back to waiting until the timeout.
        bStop = true;
        Wake.Trigger();
    }

    FEvent Wake;
    FEvent Done;
    std::atomic<bool> bStop{false};
    std::atomic<int32> Handled{0};
};

TEST(RunnableThread, WorkerWaitsOnEventsAndStopsWhenKilled)
{
    // Declared before the thread object, so it is destroyed after it and the worker does not lose
    // the runnable it uses.
    FCountingRunnable Work;
    std::unique_ptr<FRunnableThread> Thread(FRunnableThread::Create(&Work, "Test.Worker", 0, TPri_BelowNormal));
    ASSERT_NE(Thread, nullptr);
    Work.Wake.Trigger();
    ASSERT_TRUE(Work.Done.Wait(5000));
    // Read before the kill, because the wake-up in Stop can raise the count once more.
    EXPECT_EQ(Work.Handled.load(), 1);
    Thread->Kill(true);
    EXPECT_TRUE(Work.bStop);
}

TEST(Ticker, DelaysRemovalAndAdditionDuringATick)
{
    FTSTicker Ticker;
    std::vector<FString> Calls;
    // Declared ahead of the first ticker, whose callback captures it by reference; the handle is
    // filled in before the first tick.
    FTSTicker::FDelegateHandle Second;
    Ticker.AddTicker("Every", 0.0f, [&](float) {
        Calls.push_back("every");
        // Runs before \"second\" has its turn in the first tick, so that callback is never called.
        // Later calls remove a handle that is already gone.
        Ticker.RemoveTicker(Second);
        Ticker.AddTicker("Added", 0.0f, [&](float) {
            Calls.push_back("added");
            return false;  // once
        });
        return true;
    });
    Second = Ticker.AddTicker("Second", 0.0f, [&](float) {
        Calls.push_back("second");
        return true;
    });
    float Waited = 0.0f;
    // The callback receives the time gathered since it was added, 0.5 + 0.5 = 1.0, not the length
    // of the last tick.
    Ticker.AddTicker("Slow", 1.0f, [&](float Delta) {
        Waited = Delta;
        Calls.push_back("slow");
        return true;
    });

    Ticker.Tick(0.5f);
    EXPECT_EQ(Calls, (std::vector<FString>{"every"}));
    Calls.clear();
    Ticker.Tick(0.5f);
    // \"added\" comes from the first tick and sits at the end of the list, behind \"slow\". It
    // returns false and leaves, while this tick adds a fresh one.
    EXPECT_EQ(Calls, (std::vector<FString>{"every", "slow", "added"}));
    EXPECT_FLOAT_EQ(Waited, 1.0f);
    EXPECT_EQ(Ticker.Num(), 3);  // "every", "slow" and the "added" of the second tick
}

class FTestTickable : public FTickableGameObject
{
public:
    void Tick(float DeltaTime) override
    {
        Ticked += DeltaTime;
        // An empty std::function throws when called, and most objects here have no hook.
        if (OnTick)
        {
            OnTick();
        }
    }
    bool IsTickable() const override { return bTickable; }

    float Ticked = 0.0f;
    bool bTickable = true;
    std::function<void()> OnTick;
};

TEST(Tickable, ConditionalObjectsTickOnlyWhileTickableAndMayDestroyOthers)
{
    auto First = std::make_unique<FTestTickable>();
    auto Second = std::make_unique<FTestTickable>();
    // Destroys another registered object in the middle of the tick loop, so TickObjects must cope
    // with its list changing underneath it.
    First->OnTick = [&] { Second.reset(); };
    FTickableGameObject::TickObjects(0.25f);
    EXPECT_FLOAT_EQ(First->Ticked, 0.25f);
    EXPECT_EQ(Second, nullptr);
    // Switched off, the object stays registered but gains no time, so Ticked remains 0.25.
    First->bTickable = false;
    FTickableGameObject::TickObjects(0.25f);
    EXPECT_FLOAT_EQ(First->Ticked, 0.25f);
}

TEST(RenderCommands, RunInOrderOnFlushAndKnowTheyAreOnTheRenderingSide)
{
    std::vector<int32> Order;
    bool bInRendering = false;
    ENQUEUE_RENDER_COMMAND(First)([&](FRHICommandListImmediate&) {
        Order.push_back(1);
        bInRendering = IsInRenderingThread();
        // A command queued from inside another goes behind Second, which gives 1, 2, 3, and the
        // same flush still runs it.
        ENQUEUE_RENDER_COMMAND(Nested)([&](FRHICommandListImmediate&) { Order.push_back(3); });
    });
    ENQUEUE_RENDER_COMMAND(Second)([&](FRHICommandListImmediate&) { Order.push_back(2); });
    // Nothing has run yet; the captured locals are used by the flush that follows, while they are
    // still in scope.
    EXPECT_TRUE(Order.empty());
    FlushRenderingCommands();
    EXPECT_EQ(Order, (std::vector<int32>{1, 2, 3}));
    EXPECT_TRUE(bInRendering);
    EXPECT_FALSE(IsInRenderingThread());
}
}
