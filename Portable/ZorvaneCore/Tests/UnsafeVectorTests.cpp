#include "ZorvaneCore/UnsafeVector.h"

#include "CountingAllocator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

TEST(UnsafeVectorTest, PushBackGrowsByTheAppendRule)
{
    // Append number (1-based) at which the capacity changes, and the capacity it changes to.
    const std::map<int, std::size_t> growthPoints = {{1, 2}, {2, 4}, {4, 8}, {8, 16}, {16, 32}, {32, 48}, {48, 72}, {72, 108}};
    ZV::unsafe_vector<int> vector;
    std::size_t expectedCapacity = 0;
    for (int append = 1; append <= 100; ++append)
    {
        const std::size_t index = vector.push_back(append * 10);
        if (auto found = growthPoints.find(append); found != growthPoints.end())
            expectedCapacity = found->second;
        ASSERT_EQ(index, std::size_t(append - 1));
        ASSERT_EQ(vector.capacity(), expectedCapacity) << "after append " << append;
    }
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(vector[i], (i + 1) * 10);
}

TEST(UnsafeVectorTest, AppendNFollowsTheSameRule)
{
    struct Case
    {
        std::size_t startSize;
        std::size_t count;
        std::size_t expectedCapacity;
    };
    // The start size is itself reached by one append_n on an empty vector.
    const Case cases[] = {
        {0, 1, 2},  {0, 5, 10}, {0, 16, 32},  {0, 17, 25}, // 17 * 3 / 2
        {4, 3, 8},  {4, 4, 16}, {3, 4, 14},   // room for 7 of 8 is enough, 8 of 8 grows
        {10, 10, 30}, {20, 10, 45},
    };
    for (const Case& c : cases)
    {
        ZV::unsafe_vector<int> vector;
        vector.append_n(c.startSize);
        const std::size_t first = vector.append_n(c.count);
        EXPECT_EQ(first, c.startSize);
        EXPECT_EQ(vector.size(), c.startSize + c.count);
        EXPECT_EQ(vector.capacity(), c.expectedCapacity) << c.startSize << " + " << c.count;
    }
}

TEST(UnsafeVectorTest, AppendNOfZeroChangesNothing)
{
    CountingAllocator allocator;
    ZV::unsafe_vector<int> vector(&allocator);
    EXPECT_EQ(vector.append_n(0), 0u);
    EXPECT_EQ(vector.data(), nullptr);
    vector.append_n(3);
    const int* block = vector.data();
    const int allocations = allocator.AllocationCount;
    EXPECT_EQ(vector.append_n(0), 3u);
    EXPECT_EQ(vector.data(), block);
    EXPECT_EQ(vector.size(), 3u);
    EXPECT_EQ(allocator.AllocationCount, allocations);
}

TEST(UnsafeVectorTest, ReserveAndResizeAllocateExactly)
{
    ZV::unsafe_vector<int> vector;
    vector.reserve(5);
    EXPECT_EQ(vector.capacity(), 5u);
    vector.reserve(3);
    EXPECT_EQ(vector.capacity(), 5u);
    vector.resize(4);
    EXPECT_EQ(vector.capacity(), 5u);
    vector.resize(9);
    EXPECT_EQ(vector.capacity(), 9u);
    vector.reserve_additional(3);
    EXPECT_EQ(vector.capacity(), 12u);
}

TEST(UnsafeVectorTest, ResizeShrinkKeepsOrFreesTheBlock)
{
    CountingAllocator allocator;
    ZV::unsafe_vector<int> vector(&allocator);
    vector.initialize_from_function(10, [](std::size_t i) { return int(i * i); });
    const int* block = vector.data();

    vector.resize(6);
    EXPECT_EQ(vector.data(), block);
    EXPECT_EQ(vector.capacity(), 10u);

    vector.resize(4, true);
    EXPECT_NE(vector.data(), block);
    EXPECT_EQ(vector.capacity(), 4u);
    EXPECT_EQ(allocator.Live.size(), 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vector[i], i * i);

    vector.resize(0, true);
    EXPECT_EQ(vector.capacity(), 0u);
    EXPECT_EQ(vector.data(), nullptr);
    EXPECT_TRUE(allocator.Live.empty());
}

TEST(UnsafeVectorTest, ClearKeepsTheBlockUnlessAskedToFree)
{
    CountingAllocator allocator;
    ZV::unsafe_vector<int> vector(&allocator);
    vector.assign(5, 7);
    const int* block = vector.data();
    vector.clear();
    EXPECT_EQ(vector.size(), 0u);
    EXPECT_EQ(vector.data(), block);
    EXPECT_EQ(vector.push_back(1), 0u);
    EXPECT_EQ(vector.data(), block);
    vector.clear(true);
    EXPECT_EQ(vector.capacity(), 0u);
    EXPECT_TRUE(allocator.Live.empty());
}

TEST(UnsafeVectorTest, AssignCopyAndInitialize)
{
    ZV::unsafe_vector<int> vector;
    vector.initialize_from_function(5, [](std::size_t i) { return int(i) + 1; });
    vector.assign(3, -1);
    ASSERT_EQ(vector.size(), 3u);
    for (int value : vector)
        EXPECT_EQ(value, -1);

    // Assigning a value that lives in the vector itself, across a growth.
    vector.assign(40, vector[0]);
    for (int value : vector)
        ASSERT_EQ(value, -1);

    std::vector<std::size_t> order;
    ZV::unsafe_vector<int> source;
    source.initialize_from_function(4, [&](std::size_t i) { order.push_back(i); return int(i) * 3; });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3}));
    vector.copy_from(source);
    ASSERT_EQ(vector.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vector[i], i * 3);
}

TEST(UnsafeVectorTest, PushBackOfOwnElementSurvivesGrowth)
{
    ZV::unsafe_vector<std::string> vector;
    vector.push_back("a long string that does not fit in the small buffer");
    for (int i = 0; i < 40; ++i)
        vector.push_back(vector[0]);
    for (const std::string& s : vector)
        ASSERT_EQ(s, vector[0]);
}

TEST(UnsafeVectorTest, EveryBlockGoesBackToItsAllocator)
{
    CountingAllocator allocator;
    {
        ZV::unsafe_vector<double> vector(&allocator);
        for (int i = 0; i < 1000; ++i)
            vector.push_back(i);
        vector.resize(10, true);
        vector.reserve(50);
        ZV::unsafe_vector<double> moved(std::move(vector));
        EXPECT_EQ(moved.size(), 10u);
        EXPECT_EQ(moved.allocator(), &allocator);
        ZV::unsafe_vector<double> copied(moved);
        EXPECT_EQ(copied.size(), 10u);
    }
    EXPECT_TRUE(allocator.Live.empty());
    EXPECT_EQ(allocator.ForeignFrees, 0);
}

// Element with storage of its own whose instances are counted, to see that every constructed slot
// is destroyed exactly once and relocation keeps values intact.
struct Tracked
{
    static inline int Alive = 0;
    Tracked() { ++Alive; }
    Tracked(const Tracked& other) : Text(other.Text) { ++Alive; }
    Tracked(Tracked&& other) noexcept : Text(std::move(other.Text)) { ++Alive; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --Alive; }
    std::string Text;
};

TEST(UnsafeVectorTest, OwningElementsAreConstructedUpToCapacityAndReused)
{
    Tracked::Alive = 0;
    {
        ZV::unsafe_vector<Tracked> vector;
        for (int i = 0; i < 50; ++i)
        {
            Tracked item;
            item.Text = std::to_string(i); // short strings live inside the object
            vector.push_back(item);
        }
        EXPECT_EQ(Tracked::Alive, int(vector.capacity()));
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(vector[i].Text, std::to_string(i));

        vector.clear();
        EXPECT_EQ(Tracked::Alive, int(vector.capacity()));
        vector.append_n(4);
        EXPECT_EQ(vector[1].Text, "1"); // a cleared slot keeps its contents for reuse

        vector.resize(3, true);
        EXPECT_EQ(Tracked::Alive, 3);
        EXPECT_EQ(vector[2].Text, "2");
        vector.free_memory();
        EXPECT_EQ(Tracked::Alive, 0);
        vector.push_back(Tracked());
    }
    EXPECT_EQ(Tracked::Alive, 0);
}

} // namespace
