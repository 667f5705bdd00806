/*
 * Checks how a mesh preview with background computation starts operators, takes over their results
 * and abandons them. The factory makes numbered test operators that run on a worker and, unless
 * told to fail, produce a box as large as their number, so a result tells which operator made it.
 * Tests steer the operators through a shared control block, whose gate can hold one in mid-run,
 * and poll its counters. Results reach the preview on its tick, so a test either ticks it or waits
 * without ticking, depending on what it has to observe.
 */
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Materials/Material.h"
#include "ModelingTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using namespace ModelingTestUtil;

namespace
{
// What the operators of one test share with it. Operators may outlive the preview (a cancelled one
// finishes on its worker later), so they hold this by shared pointer.
struct FOpControl
{
    // Open by default, so an operator blocks only if a test closes the gate and asks for the
    // WaitOnGate kind.
    std::atomic<bool> bGateOpen{true};
    // The counters are atomic because workers raise them while the test thread polls.
    std::atomic<int> Started{0};
    std::atomic<int> Finished{0};
    std::atomic<int> SawCancel{0};
    std::mutex Mutex;
    // Guarded by Mutex, as it is written on the worker and read on the test thread.
    std::thread::id WorkerThread;
};

enum class EOpKind
{
    Box,        // a box whose size grows with the operator's number
    Fail,       // reports failure, leaves an empty mesh
    WaitOnGate, // waits for the gate (ignores cancellation), then makes a box
};

class FTestOp : public FDynamicMeshOperator
{
public:
    FTestOp(std::shared_ptr<FOpControl> InControl, EOpKind InKind, int InNumber)
        : Control(std::move(InControl)), Kind(InKind), Number(InNumber)
    {
    }
    void CalculateResult(FProgressCancel* Progress) override
    {
        ++Control->Started;
        {
            std::lock_guard<std::mutex> Lock(Control->Mutex);
            Control->WorkerThread = std::this_thread::get_id();
        }
        if (Kind == EOpKind::WaitOnGate)
        {
            while (!Control->bGateOpen)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // Asked after the gate, so an operator cancelled while it waited is counted. It still goes
        // on and makes its box: dropping that result is left to the preview.
        if (Progress && Progress->Cancelled())
        {
            ++Control->SawCancel;
        }
        if (Kind == EOpKind::Fail)
        {
            SetResultInfo(FGeometryResult(EGeometryResultType::Failure));
        }
        else
        {
            *ResultMesh = MakeBox(FVector3d(0, 0, 0), FVector3d(Number, Number, Number));
            SetResultInfo(FGeometryResult(EGeometryResultType::Success));
        }
        // Raised last, after the mesh and the result info are set, so a test that sees the count
        // knows the outcome is complete.
        ++Control->Finished;
    }
    std::shared_ptr<FOpControl> Control;
    EOpKind Kind;
    int Number;
};

class FTestFactory : public IDynamicMeshOperatorFactory
{
public:
    std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() override
    {
        // Numbers start at 1 and rise with each operator, so the second one makes a box with Max.X
        // of 2.0. NextKind is read here, so a test must set it before the call that leads to a new
        // operator.
        return std::make_unique<FTestOp>(Control, NextKind, ++MadeCount);
    }
    std::shared_ptr<FOpControl> Control = std::make_shared<FOpControl>();
    EOpKind NextKind = EOpKind::Box;
    int MadeCount = 0;
};

double ResultExtentX(const FDynamicMesh3* Mesh)
{
    // No test box has a negative extent, so -1 marks a missing mesh.
    return Mesh ? Mesh->GetBounds().Max.X : -1.0;
}

class BackgroundComputeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = MakeTestWorld();
        Preview = NewObject<UMeshOpPreviewWithBackgroundCompute>();
        Preview->Setup(World, &Factory);
        Preview->OnOpCompleted.AddLambda([this](const FDynamicMeshOperator* Op) {
            // The cast holds because Factory makes nothing but FTestOp.
            Completed.push_back(static_cast<const FTestOp*>(Op)->Number);
            CompletedExtents.push_back(ResultExtentX(Op->GetResultMesh()));
        });
        Preview->OnMeshUpdated.AddLambda([this](UMeshOpPreviewWithBackgroundCompute*) { ++MeshUpdates; });
    }
    void TearDown() override
    {
        // Let gated operators end before their control block may go.
        Factory.Control->bGateOpen = true;
        if (Preview)
        {
            Preview->Cancel();
        }
    }
    // For waits that need results delivered; PumpUntil with an empty step lets workers go on while
    // the preview stays unticked.
    bool TickUntil(const std::function<bool()>& Done)
    {
        return PumpUntil(Done, [this] { Preview->Tick(0.016f); });
    }

    FTestFactory Factory;
    UWorld* World = nullptr;
    UMeshOpPreviewWithBackgroundCompute* Preview = nullptr;
    std::vector<int> Completed;
    std::vector<double> CompletedExtents;
    int MeshUpdates = 0;
};
}

TEST_F(BackgroundComputeTest, RunsOperatorOnWorkerAndDeliversOnLaterTick)
{
    Factory.Control->bGateOpen = false;
    Factory.NextKind = EOpKind::WaitOnGate;
    Preview->Tick(0.016f);
    ASSERT_TRUE(PumpUntil([&] { return Factory.Control->Started == 1; }, [] {}));
    EXPECT_FALSE(Preview->HaveValidResult()) << "nothing may be delivered while the operator runs";
    EXPECT_TRUE(Completed.empty());

    Factory.Control->bGateOpen = true;
    ASSERT_TRUE(PumpUntil([&] { return Factory.Control->Finished == 1; }, [] {}));
    EXPECT_FALSE(Preview->HaveValidResult()) << "a finished result waits for the game thread's tick";
    ASSERT_TRUE(TickUntil([&] { return Preview->HaveValidResult(); }));

    {
        std::lock_guard<std::mutex> Lock(Factory.Control->Mutex);
        EXPECT_NE(Factory.Control->WorkerThread, std::this_thread::get_id());
    }
    EXPECT_EQ(Completed, std::vector<int>({1}));
    EXPECT_EQ(MeshUpdates, 1);
    EXPECT_TRUE(Preview->HaveValidNonEmptyResult());
    EXPECT_EQ(Preview->GetPreviewMesh()->GetMesh()->TriangleCount(), 12);
    // No further invalidation: no further operator.
    for (int I = 0; I < 5; ++I) Preview->Tick(0.016f);
    EXPECT_EQ(Factory.MadeCount, 1);
}

TEST_F(BackgroundComputeTest, ReportsFailedOperatorAndKeepsShownMesh)
{
    ASSERT_TRUE(TickUntil([&] { return Preview->HaveValidResult(); }));
    const int TrianglesBefore = Preview->GetPreviewMesh()->GetMesh()->TriangleCount();

    Factory.NextKind = EOpKind::Fail;
    Preview->InvalidateResult();
    // Waits for the report and not for HaveValidResult, which stays false after a failure.
    ASSERT_TRUE(TickUntil([&] { return Completed.size() == 2; })) << "a failed operator must still be reported";
    EXPECT_FALSE(Preview->HaveValidResult());
    EXPECT_EQ(MeshUpdates, 1);
    EXPECT_EQ(Preview->GetPreviewMesh()->GetMesh()->TriangleCount(), TrianglesBefore);
    EXPECT_FALSE(Preview->IsComputing()) << "a failure must not restart the computation by itself";
}

TEST_F(BackgroundComputeTest, NewerInvalidationDiscardsOlderResult)
{
    Factory.Control->bGateOpen = false;
    Factory.NextKind = EOpKind::WaitOnGate;
    Preview->Tick(0.016f);
    ASSERT_TRUE(PumpUntil([&] { return Factory.Control->Started == 1; }, [] {}));

    // Operator 2 runs while operator 1 is still stuck at the gate and finishes first.
    Factory.NextKind = EOpKind::Box;
    Preview->InvalidateResult();
    ASSERT_TRUE(TickUntil([&] { return Preview->HaveValidResult(); }));
    EXPECT_EQ(Completed, std::vector<int>({2}));

    // Operator 1 now finishes; its stale box (extent 1) must never show.
    Factory.Control->bGateOpen = true;
    // The count of 2 covers both operators, the second having finished earlier; the ticks that
    // follow give the preview its chance to deliver the stale box.
    ASSERT_TRUE(PumpUntil([&] { return Factory.Control->Finished == 2; }, [] {}));
    for (int I = 0; I < 5; ++I) Preview->Tick(0.016f);
    EXPECT_EQ(Completed, std::vector<int>({2}));
    EXPECT_EQ(CompletedExtents, std::vector<double>({2.0}));
    EXPECT_DOUBLE_EQ(ResultExtentX(Preview->GetPreviewMesh()->GetMesh()), 2.0);
    EXPECT_EQ(Factory.Control->SawCancel, 1) << "the stale operator should have been asked to stop";
}

TEST_F(BackgroundComputeTest, ShowsWorkingMaterialWhileComputationRuns)
{
    UMaterial* Standard = NewObject<UMaterial>();
    UMaterial* Working = NewObject<UMaterial>();
    Preview->ConfigureMaterials(Standard, Working);
    // With no delay the working material is due on the very first tick, so the test needs no real
    // waiting.
    Preview->SetWorkingMaterialDelay(0.0f);
    Factory.Control->bGateOpen = false;
    Factory.NextKind = EOpKind::WaitOnGate;
    Preview->Tick(0.016f);
    EXPECT_TRUE(Preview->IsUsingWorkingMaterial());
    EXPECT_EQ(Preview->GetPreviewMesh()->GetActiveMaterial(0), Working);

    Factory.Control->bGateOpen = true;
    ASSERT_TRUE(TickUntil([&] { return Preview->HaveValidResult(); }));
    EXPECT_FALSE(Preview->IsUsingWorkingMaterial());
    EXPECT_EQ(Preview->GetPreviewMesh()->GetActiveMaterial(0), Standard);
}

TEST_F(BackgroundComputeTest, ShutdownCancelsRunningOperatorWithoutBlocking)
{
    ASSERT_TRUE(TickUntil([&] { return Preview->HaveValidResult(); }));
    Factory.Control->bGateOpen = false;
    Factory.NextKind = EOpKind::WaitOnGate;
    Preview->InvalidateResult();
    Preview->Tick(0.016f);
    ASSERT_TRUE(PumpUntil([&] { return Factory.Control->Started == 2; }, [] {}));

    // Shutdown runs on another thread so that the test can stop waiting after two seconds instead
    // of hanging.
    auto Shutdown = std::async(std::launch::async, [this] { return Preview->Shutdown(); });
    const bool bReturned = Shutdown.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    // Opened before the assertion, since the destructor of a future from std::async waits for its
    // task: were Shutdown stuck on the operator, leaving the test with the gate closed would hang.
    Factory.Control->bGateOpen = true;
    ASSERT_TRUE(bReturned) << "Shutdown waited for the running operator";

    FDynamicMeshOpResult Result = Shutdown.get();
    ASSERT_TRUE(Result.Mesh);
    // An extent of 1 is the first operator's box; the second, which was still running, would have
    // given 2.
    EXPECT_DOUBLE_EQ(ResultExtentX(Result.Mesh.get()), 1.0) << "the shown mesh is handed over";
    EXPECT_FALSE(Preview->GetPreviewMesh()->IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return Factory.Control->Finished == 2; }, [] {}));
    EXPECT_EQ(Factory.Control->SawCancel, 1);
    EXPECT_EQ(Completed, std::vector<int>({1})) << "a cancelled operator is not reported";
}
