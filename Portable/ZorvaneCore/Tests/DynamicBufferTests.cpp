/*
 * Checks when the buffer takes and releases memory by giving it an allocator that records live
 * blocks and fills new ones with a marker byte. A change of length must swap the block without
 * copying, while an equal length must leave it alone.
 */
#include "ZorvaneCore/DynamicBuffer.h"

#include "CountingAllocator.h"

#include <gtest/gtest.h>

namespace
{

TEST(DynamicBufferTest, ResizeToAnotherLengthReplacesTheBlockWithoutOldContents)
{
    CountingAllocator allocator;
    ZV::dynamic_buffer<std::uint32_t> buffer(&allocator);
    const std::uint32_t marker = 0xCDCDCDCDu;
    for (std::size_t length : {std::size_t(4), std::size_t(8), std::size_t(2)})
    {
        // Overwrites the marker so that copied contents would show as 7 after the resize. The
        // first pass has nothing to write, as the buffer is still empty.
        for (std::size_t i = 0; i < buffer.count(); ++i)
            buffer[i] = 7;
        buffer.resize(length);
        ASSERT_EQ(buffer.count(), length);
        ASSERT_EQ(allocator.Live.size(), 1u);
        EXPECT_EQ(allocator.LastAllocationBytes, length * sizeof(std::uint32_t));
        for (std::size_t i = 0; i < length; ++i)
            EXPECT_EQ(buffer[i], marker) << "old contents were kept at " << i;
    }
}

TEST(DynamicBufferTest, SameLengthKeepsAndZeroReleases)
{
    CountingAllocator allocator;
    ZV::dynamic_buffer<int> buffer(&allocator);
    buffer.resize(5);
    buffer[0] = 42;
    const int allocations = allocator.AllocationCount;
    buffer.resize(5);
    EXPECT_EQ(allocator.AllocationCount, allocations);
    EXPECT_EQ(buffer[0], 42);
    // Length 0 must return the block at once and leave a null pointer, and clear must release it
    // too.
    buffer.resize(0);
    EXPECT_EQ(buffer.count(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_TRUE(allocator.Live.empty());
    buffer.resize(3);
    buffer.clear();
    EXPECT_TRUE(allocator.Live.empty());
}

} // namespace
