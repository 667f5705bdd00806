/*
 * Checks loop options, the registry of parallel backends, and the two backends used for testing. A
 * backend is registered under an id; ParallelFor and RunWithParallelBackend look it up by the id
 * they are given and report whether one was found. The registry outlives a single test, so a test
 * that changes id 0 puts a working backend back. The parameterised tests bypass the registry and
 * call a fresh backend directly.
 */
#include "ZorvaneCore/ParallelFor.h"

#include "ZorvaneTestBackends/ParallelBackends.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace
{

// Backend that runs loops serially and reports which instance ran them and when it was destroyed.
class RecordingBackend final : public ZV::IParallelForBackend
{
public:
    // Both vectors are held by reference and written to until the destructor has run, so they must
    // outlive the backend even after the registry owns it.
    RecordingBackend(int name, std::vector<int>& ranLoops, std::vector<int>& destroyed)
        : m_name(name), m_ranLoops(ranLoops), m_destroyed(destroyed)
    {
    }
    ~RecordingBackend() override { m_destroyed.push_back(m_name); }

    void ParallelFor(std::int32_t count, const ZV::ParallelForBody& body, ZV::ParallelForOptions) override
    {
        m_ranLoops.push_back(m_name);
        for (std::int32_t i = 0; i < count; ++i)
            body(i);
    }
    ZV::ParallelTaskHandle LaunchTask(std::string_view, std::function<void()>&& work) override
    {
        // The work is finished before the call returns, so a null handle is enough and WaitForTask
        // has nothing to do.
        work();
        return nullptr;
    }
    void WaitForTask(const ZV::ParallelTaskHandle&) override {}

private:
    int m_name;
    std::vector<int>& m_ranLoops;
    std::vector<int>& m_destroyed;
};

TEST(ParallelForTest, OptionsWordLayout)
{
    // The backend id fills the upper 32 bits as a signed number, so the default -1 shows as
    // FFFFFFFF. The two flags together give 0x101 in the lower half.
    EXPECT_EQ(ZV::ParallelForOptions{}.Word, 0xFFFFFFFF00000000ull);
    EXPECT_EQ(ZV::ParallelForOptions{}.BackendId(), -1);
    const ZV::ParallelForOptions options = ZV::ParallelForOptions::Make(true, true, 7);
    EXPECT_EQ(options.Word, 0x0000000700000101ull);
    EXPECT_TRUE(options.IsSingleThreaded());
    EXPECT_TRUE(options.IsUnbalanced());
    EXPECT_EQ(ZV::ParallelForOptions::Make(false, false, -2).BackendId(), -2);
}

TEST(ParallelForTest, ReplacingABackendDestroysTheOldOneAndIdMinusOneMeansZero)
{
    std::vector<int> ranLoops;
    std::vector<int> destroyed;
    ASSERT_TRUE(ZV::RegisterParallelForBackend(std::make_unique<RecordingBackend>(1, ranLoops, destroyed), 0));
    ASSERT_TRUE(ZV::RegisterParallelForBackend(std::make_unique<RecordingBackend>(2, ranLoops, destroyed), 0));
    EXPECT_EQ(destroyed, std::vector<int>{1});

    int sum = 0;
    // Default options carry id -1, which reaches the same backend as the explicit 0 below. A plain
    // int is enough for the sum because the recording backend loops on the calling thread: 0 + 1 +
    // 2 + 3 = 6.
    EXPECT_TRUE(ZV::ParallelFor(4, [&](std::int32_t i) { sum += i; }));
    EXPECT_TRUE(ZV::ParallelFor(1, [&](std::int32_t) {}, ZV::ParallelForOptions::Make(false, false, 0)));
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(ranLoops, (std::vector<int>{2, 2}));

    ZV::IParallelForBackend* found = nullptr;
    EXPECT_TRUE(ZV::RunWithParallelBackend([&](ZV::IParallelForBackend* backend) { found = backend; }, -1));
    EXPECT_NE(found, nullptr);
    // A loop of 0 iterations still records its backend's name, which identifies the backend that
    // was found.
    found->ParallelFor(0, [](std::int32_t) {}, {});
    EXPECT_EQ(ranLoops.back(), 2);

    // Leave a working default for the other tests, which destroys the recording backend.
    ZV::Testing::UseSerialBackend();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

TEST(ParallelForTest, UnknownIdRunsNothing)
{
    ZV::Testing::UseSerialBackend();
    bool ran = false;
    EXPECT_FALSE(ZV::RunWithParallelBackend([&](ZV::IParallelForBackend*) { ran = true; }, 12345));
    EXPECT_FALSE(ZV::ParallelFor(3, [&](std::int32_t) { ran = true; }, ZV::ParallelForOptions::Make(false, false, 12345)));
    EXPECT_FALSE(ran);
    // Registering null is refused, and id 3 still finds no backend afterwards.
    EXPECT_FALSE(ZV::RegisterParallelForBackend(nullptr, 3));
    EXPECT_FALSE(ZV::RunWithParallelBackend([&](ZV::IParallelForBackend*) { ran = true; }, 3));
}

struct BackendCase
{
    const char* name;
    std::unique_ptr<ZV::IParallelForBackend> (*make)();
};

class TestBackendTest : public testing::TestWithParam<BackendCase>
{
};

TEST_P(TestBackendTest, EveryIndexRunsExactlyOnceWithEveryOption)
{
    std::unique_ptr<ZV::IParallelForBackend> backend = GetParam().make();
    const ZV::ParallelForOptions optionSets[] = {{}, ZV::ParallelForOptions::Make(true, false, -1), ZV::ParallelForOptions::Make(false, true, -1)};
    for (const ZV::ParallelForOptions& options : optionSets)
    {
        for (std::int32_t count : {0, 1, 100000})
        {
            // The counters are atomic because a backend may run indices on several threads.
            // Comparing each with 1 catches both missed and repeated indices.
            std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
            backend->ParallelFor(count, [&](std::int32_t i) { hits[std::size_t(i)].fetch_add(1); }, options);
            for (std::int32_t i = 0; i < count; ++i)
                ASSERT_EQ(hits[std::size_t(i)].load(), 1) << "index " << i << " of " << count;
        }
    }
    backend->ParallelFor(-5, [](std::int32_t) { FAIL() << "negative counts run nothing"; }, {});
}

TEST_P(TestBackendTest, LaunchedTaskHasFinishedAfterWait)
{
    std::unique_ptr<ZV::IParallelForBackend> backend = GetParam().make();
    std::atomic<int> done{0};
    ZV::ParallelTaskHandle handle = backend->LaunchTask("Test Task", [&] { done.store(1); });
    backend->WaitForTask(handle);
    EXPECT_EQ(done.load(), 1);
    // Waiting on a null handle has to be allowed, since a backend that runs its work at once may
    // return one.
    backend->WaitForTask(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, TestBackendTest,
                         testing::Values(BackendCase{"Tbb", &ZV::Testing::MakeTbbBackend}, BackendCase{"Serial", &ZV::Testing::MakeSerialBackend}),
                         [](const testing::TestParamInfo<BackendCase>& info) { return std::string(info.param.name); });

} // namespace
