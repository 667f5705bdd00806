// The library's loops on engine tasks, and the module start-up that installs them.

#include "ZVTaskParallelForBackend.h"
#include "ZorvaneUECoreModule.h"

#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// One row of the loop test: the iteration count and the three values handed to
// ParallelForOptions::Make.
struct FLoopCase
{
    const char* Name;
    int32_t Count;
    bool bSingleThread;
    bool bUnbalanced;
    int32_t BackendId;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of its raw
// bytes.
void PrintTo(const FLoopCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class ZVTaskParallelForLoops : public ::testing::TestWithParam<FLoopCase>
{
};

// Each index counts its own visits, so a skipped index shows as 0 and a repeated one as 2. The
// single-thread cases must also run on the calling thread and in ascending order.
TEST_P(ZVTaskParallelForLoops, VisitsEveryIndexOnceAndHonoursTheThreadFlag)
{
    const FLoopCase& Case = GetParam();
    FZVTaskParallelForBackend Backend;
    // A count of -5 cast straight to size_t would become a huge size, so negative counts are
    // clamped to 0 first.
    std::vector<std::atomic<int32_t>> Visits(size_t(std::max(Case.Count, 0)));
    // Guards both Order and the plain bool bAllOnCaller, which several workers may update at once.
    std::mutex OrderLock;
    std::vector<int32_t> Order;
    bool bAllOnCaller = true;
    const std::thread::id Caller = std::this_thread::get_id();

    Backend.ParallelFor(
        Case.Count,
        [&](int32_t Index) {
            Visits[size_t(Index)].fetch_add(1);
            std::lock_guard Lock(OrderLock);
            Order.push_back(Index);
            bAllOnCaller = bAllOnCaller && std::this_thread::get_id() == Caller;
        },
        ZV::ParallelForOptions::Make(Case.bSingleThread, Case.bUnbalanced, Case.BackendId));

    // Order is read without the lock from here on, which relies on ParallelFor returning only
    // after every body has finished.
    for (int32_t Index = 0; Index < Case.Count; ++Index)
    {
        ASSERT_EQ(Visits[size_t(Index)].load(), 1) << "index " << Index;
    }
    // For the empty and negative cases this is the check that the body never ran, since the loop
    // above has nothing to visit.
    EXPECT_EQ(int32_t(Order.size()), std::max(Case.Count, 0));
    if (Case.bSingleThread)
    {
        EXPECT_TRUE(bAllOnCaller);
        EXPECT_TRUE(std::is_sorted(Order.begin(), Order.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(Options, ZVTaskParallelForLoops,
                         ::testing::Values(FLoopCase{"Empty", 0, false, false, -1}, FLoopCase{"Negative", -5, false, false, -1},
                                           FLoopCase{"Parallel", 5000, false, false, -1}, FLoopCase{"Unbalanced", 777, false, true, -1},
                                           FLoopCase{"SingleThreadInOrder", 300, true, false, -1},
                                           FLoopCase{"OtherBackendIdIsNotLookedAt", 300, true, true, 7}),
                         [](const auto& Info) { return Info.param.Name; });

// The task sleeps before setting the flag, so a wait that returned early would very likely find it
// still false.
TEST(ZVTaskParallelForBackend, LaunchedTaskRunsAndWaitReturnsOnlyAfterIt)
{
    FZVTaskParallelForBackend Backend;
    std::atomic<bool> bDone{false};
    const ZV::ParallelTaskHandle Handle = Backend.LaunchTask("", [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        bDone = true;
    });
    ASSERT_TRUE(Handle);
    Backend.WaitForTask(Handle);
    EXPECT_TRUE(bDone.load());
    Backend.WaitForTask(Handle);  // already finished: returns at once
    // An empty handle names no task, so waiting on it must return and not block.
    Backend.WaitForTask(ZV::ParallelTaskHandle());
}

// The returned handle is discarded at once, yet the task still has to run.
TEST(ZVTaskParallelForBackend, DroppingTheHandleNeitherCancelsNorWaits)
{
    FZVTaskParallelForBackend Backend;
    // Shared with the task by value, so the flag still exists if the task runs after this test has
    // given up and returned.
    auto Done = std::make_shared<std::atomic<bool>>(false);
    Backend.LaunchTask("Named", [Done] { *Done = true; });
    // Polls for at least a second in total, 500 sleeps of 2 ms, and stops as soon as the flag is
    // set.
    for (int Attempt = 0; Attempt < 500 && !Done->load(); ++Attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(Done->load());
}

// A backend that counts its own destruction.
class FCountingBackend : public ZV::IParallelForBackend
{
public:
    explicit FCountingBackend(int* InDestroyed) : Destroyed(InDestroyed) {}
    ~FCountingBackend() override { ++*Destroyed; }
    void ParallelFor(int32_t, const ZV::ParallelForBody&, ZV::ParallelForOptions) override {}
    ZV::ParallelTaskHandle LaunchTask(std::string_view, std::function<void()>&&) override { return {}; }
    void WaitForTask(const ZV::ParallelTaskHandle&) override {}

private:
    int* Destroyed;
};

// Identifies the current default backend by its dynamic type. The result stays false if the
// callback gets another type or a null pointer.
bool DefaultBackendIsTheEngines()
{
    bool bIsEngine = false;
    ZV::RunWithParallelBackend([&](ZV::IParallelForBackend* Backend) { bIsEngine = dynamic_cast<FZVTaskParallelForBackend*>(Backend) != nullptr; });
    return bIsEngine;
}

// Checks that the modules are known before loading, that loading the last one brings in three of
// the others, and that library loops then use the engine backend.
TEST(ZorvaneUECoreModule, StartUpLoadsTheLibraryModulesAndInstallsTheEngineBackend)
{
    FModuleManager& Modules = FModuleManager::Get();
    for (const char* Name : {"ZorvaneCore", "ZorvaneGrid", "ZorvaneIO", "ZorvaneUI", "ZorvaneUECore"})
    {
        EXPECT_TRUE(Modules.ModuleExists(FName(Name))) << Name;
    }
    ASSERT_NE(Modules.LoadModule(FName("ZorvaneUECore")), nullptr);
    for (const char* Name : {"ZorvaneCore", "ZorvaneIO", "ZorvaneGrid"})
    {
        EXPECT_TRUE(Modules.IsModuleLoaded(FName(Name))) << Name;
    }
    EXPECT_TRUE(DefaultBackendIsTheEngines());

    std::atomic<int32_t> Sum{0};
    EXPECT_TRUE(ZV::ParallelFor(100, [&](int32_t Index) { Sum += Index; }));
    // The indices 0 to 99 add up to 99 * 100 / 2 = 4950, so a missing or repeated index would
    // normally change the sum.
    EXPECT_EQ(Sum.load(), 4950);
}

// Puts a counting backend in the default's place, then runs the start-up again to see it replaced.
TEST(ZorvaneUECoreModule, StartingAgainReplacesAndDestroysTheBackendUnderIdZero)
{
    int Destroyed = 0;
    ZV::RegisterParallelForBackend(std::make_unique<FCountingBackend>(&Destroyed), 0);
    EXPECT_FALSE(DefaultBackendIsTheEngines());

    // The module object is a temporary that dies at the end of this statement, so the backend it
    // installs must not depend on it.
    FZorvaneUECoreModule().StartupModule();
    // The counter is a local variable, so the counting backend has to be gone before the test
    // returns.
    EXPECT_EQ(Destroyed, 1);
    EXPECT_TRUE(DefaultBackendIsTheEngines());
}
}
