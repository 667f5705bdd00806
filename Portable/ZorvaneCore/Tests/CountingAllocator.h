#pragma once

#include "ZorvaneCore/BufferAllocator.h"

#include <cstdlib>
#include <cstring>
#include <set>

// Allocator that records its live blocks and fills new ones with a marker byte, so tests can see
// which blocks a container takes and releases and whether it kept old contents.
class CountingAllocator final : public ZV::IBufferAllocator
{
public:
    static constexpr unsigned char Marker = 0xCD;

    void* Allocate(std::size_t byteCount) override
    {
        void* block = std::malloc(byteCount == 0 ? 1 : byteCount);
        std::memset(block, Marker, byteCount);
        Live.insert(block);
        ++AllocationCount;
        LastAllocationBytes = byteCount;
        return block;
    }
    void Free(void* block) override
    {
        if (Live.erase(block) == 0)
            ++ForeignFrees;
        std::free(block);
    }

    std::set<void*> Live;
    int AllocationCount = 0;
    int ForeignFrees = 0;
    std::size_t LastAllocationBytes = 0;
};
