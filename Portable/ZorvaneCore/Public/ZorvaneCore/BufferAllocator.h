#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace ZV
{

// Allocator object a container may carry. The container never owns it.
class IBufferAllocator
{
public:
    // Returns a block of at least `byteCount` bytes, aligned for any fundamental type.
    virtual void* Allocate(std::size_t byteCount) = 0;
    // Releases a block returned by Allocate of this allocator.
    virtual void Free(void* block) = 0;

protected:
    ~IBufferAllocator() = default;
};

namespace Detail
{
// Allocates from `allocator`, or the global allocation function when it is null.
// A null block is a fatal usage error of the allocator: the process stops rather than writing through it.
inline void* AllocateBlock(IBufferAllocator* allocator, std::size_t byteCount)
{
    void* block = allocator ? allocator->Allocate(byteCount) : ::operator new(byteCount, std::nothrow);
    if (block == nullptr)
        std::abort();
    return block;
}

// Releases a block to the allocator that made it; null blocks are ignored.
inline void FreeBlock(IBufferAllocator* allocator, void* block)
{
    if (block == nullptr)
        return;
    if (allocator)
        allocator->Free(block);
    else
        ::operator delete(block);
}

// Byte count of `count` elements of `elementSize`; an overflow is a fatal usage error.
inline std::size_t CheckedByteCount(std::size_t count, std::size_t elementSize)
{
    if (elementSize != 0 && count > static_cast<std::size_t>(-1) / elementSize)
        std::abort();
    return count * elementSize;
}
} // namespace Detail

} // namespace ZV
