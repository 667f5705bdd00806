// The worker thread of the local-model services with a job that the test holds at a gate: queue
// order, the pending count, completions on the game thread in job order, shut-down with jobs
// running and queued, and a weights wait without a downloader.

#include "InferenceWorker.h"
#include "TestLogCapture.h"

#include "HAL/Runnable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Drives a TInferenceWorker subclass on a real thread while the test body plays the game thread.
// Jobs go in through Queue, RunJob holds them on the worker until bGateOpen is set or a stop is
// requested, and their completions go out through PostCompletion. The callbacks run when PumpUntil
// processes the game-thread tasks, and FAnswers records them. The gate starts closed, so a test
// can look at a running job and the queue behind it without a race.
DEFINE_LOG_CATEGORY_STATIC(LogWorkerTest, Log, All);

namespace
{
struct FTestJob
{
    int32 Id = 0;
    bool bNeedsWeights = false;
    TUniqueFunction<void(int32 Id, bool bSuccess)> OnComplete;
};

/** Holds each job until the gate opens or the worker stops. */
class FTestWorker : public TInferenceWorker<FTestJob>
{
public:
    FTestWorker() : TInferenceWorker<FTestJob>(LogWorkerTest, nullptr) {}

    std::atomic<bool> bGateOpen{false};
    std::atomic<int32> Started{0};
    std::atomic<bool> bFreed{false};

protected:
    void RunJob(FTestJob& Job) override
    {
        ++Started;
        bool bSuccess = true;
        if (Job.bNeedsWeights)
            bSuccess = WaitForWeights({{"http://127.0.0.1:9/weights.bin", "weights.bin"}});
        while (!bGateOpen && !IsStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Comes before the completion is posted, because the first test expects a pending count of
        // 0 as soon as the last answer has arrived.
        FinishJob();
        // A stop request turns the answer into false even when the job itself succeeded.
        PostCompletion(std::move(Job.OnComplete), Job.Id, bSuccess && !IsStopRequested());
    }
    void FreeNativeState() override { bFreed = true; }
};

// The callbacks capture this object's address, so it must stay in place until the last one has
// run. Nothing here is locked: the callbacks are expected on the pumping thread, which also reads
// the results.
struct FAnswers
{
    std::vector<std::pair<int32, bool>> Received;
    bool bAllOnGameThread = true;
    TUniqueFunction<void(int32, bool)> Callback()
    {
        return [this](int32 Id, bool bSuccess) {
            Received.push_back({Id, bSuccess});
            bAllOnGameThread = bAllOnGameThread && IsInGameThread();
        };
    }
};

// Without this pumping no completion would arrive, nor would a weights request posted to the game
// thread be handled. Done is tested before the deadline, and false means that Seconds ran out.
template <typename F>
bool PumpUntil(F&& Done, double Seconds = 5.0)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (!Done())
    {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        FGameThreadTasks::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class InferenceWorker : public ::testing::Test
{
protected:
    void SetUp() override { Thread.reset(FRunnableThread::Create(&Worker, "Test.Worker", 0, TPri_BelowNormal)); }
    // Drops the thread while Worker and Answers still exist; by member order alone Answers would
    // be destroyed before Thread.
    void TearDown() override { Thread.reset(); }

    void Queue(int32 Id, bool bNeedsWeights = false) { Worker.Enqueue(FTestJob{Id, bNeedsWeights, Answers.Callback()}); }

    FTestWorker Worker;
    std::unique_ptr<FRunnableThread> Thread;
    FAnswers Answers;
    FTestLogCapture Log;
};
} // namespace

TEST_F(InferenceWorker, RunsJobsInOrderAndAnswersOnTheGameThread)
{
    for (int32 Id = 0; Id < 3; ++Id)
        Queue(Id);
    ASSERT_TRUE(PumpUntil([&] { return Worker.Started == 1; }));
    EXPECT_EQ(Worker.GetPendingJobs(), 3) << "the running job and the queued ones";
    EXPECT_EQ(Worker.Started, 1) << "one job at a time";

    Worker.bGateOpen = true;
    ASSERT_TRUE(PumpUntil([&] { return Answers.Received.size() == 3; }));
    EXPECT_EQ(Answers.Received, (std::vector<std::pair<int32, bool>>{{0, true}, {1, true}, {2, true}}));
    EXPECT_TRUE(Answers.bAllOnGameThread);
    EXPECT_EQ(Worker.GetPendingJobs(), 0);
}

TEST_F(InferenceWorker, StoppingEndsTheRunningJobAndHandsBackTheQueuedOnes)
{
    for (int32 Id = 0; Id < 3; ++Id)
        Queue(Id);
    ASSERT_TRUE(PumpUntil([&] { return Worker.Started == 1; }));

    // The gate is still closed, so the stop request is what lets job 0 out of its loop. Jobs 1 and
    // 2 have not started and stay in the queue.
    Thread->Kill(true);
    EXPECT_TRUE(Worker.bFreed) << "native state is freed before the thread ends";
    std::deque<FTestJob> Left = Worker.TakeQueuedJobs();
    ASSERT_EQ(Left.size(), 2u);
    EXPECT_EQ(Left.front().Id, 1);
    EXPECT_EQ(Worker.GetPendingJobs(), 0);
    PumpUntil([&] { return !Answers.Received.empty(); }, 1.0);
    EXPECT_EQ(Answers.Received, (std::vector<std::pair<int32, bool>>{{0, false}})) << "the running job reports that it stopped";
}

TEST_F(InferenceWorker, WeightsWaitWithoutDownloaderFails)
{
    EXPECT_FALSE(Worker.CancelWeightsDownload()) << "no wait is active";
    // Opened beforehand so that the weights wait is the one thing that can hold this job.
    Worker.bGateOpen = true;
    Queue(7, true);
    ASSERT_TRUE(PumpUntil([&] { return !Answers.Received.empty(); }));
    EXPECT_EQ(Answers.Received.front(), std::make_pair(7, false));
    EXPECT_EQ(Log.Count("LogWorkerTest: MLWeightsDownloader subsystem unavailable"), 1);
}
