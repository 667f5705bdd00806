#include "Spatial/DynamicMeshAABBTree3.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace UE::Geometry::AABBTreeStorage
{
namespace
{
constexpr size_t HugePageBytes = size_t(2) << 20;
constexpr size_t HugeBlockThreshold = size_t(8) << 20;
} // namespace

void* Allocate(size_t Bytes)
{
    if (Bytes < HugeBlockThreshold)
    {
        void* Block = std::malloc(Bytes == 0 ? 1 : Bytes);
        if (!Block) throw std::bad_alloc();
        return Block;
    }
    const size_t Rounded = (Bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    void* Block = std::aligned_alloc(HugePageBytes, Rounded);
    if (!Block) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    // Only advice: where huge pages are unavailable the block works the same with small ones.
    madvise(Block, Rounded, MADV_HUGEPAGE);
#endif
    return Block;
}

void Free(void* Block) noexcept { std::free(Block); }
} // namespace UE::Geometry::AABBTreeStorage
