#include "Util/RefCountVector.h"

#include <cstddef>

namespace UE::Geometry
{
int32_t FRefCountVector::Allocate()
{
    // Allocations come in runs (a region's new edges): the entry a later call of the run takes is asked
    // for now, so the scattered counts' misses overlap.
    constexpr size_t Ahead = 16;
    if (FreeIndices.size() > Ahead) __builtin_prefetch(&RefCounts[size_t(FreeIndices[FreeIndices.size() - 1 - Ahead])]);
    while (!FreeIndices.empty())
    {
        const int32_t Index = FreeIndices.back();
        FreeIndices.pop_back();
        if (RefCounts[size_t(Index)] == 0)
        {
            RefCounts[size_t(Index)] = 1;
            ++UsedCount;
            return Index;
        }
    }
    RefCounts.push_back(1);
    ++UsedCount;
    return int32_t(RefCounts.size()) - 1;
}

namespace
{
/** Stale entries the free list may hold beyond twice the free ids before AllocateAt sweeps it. */
constexpr size_t StaleFreeMargin = 1024;

/** Drops the entries of FreeIndices that name live ids, and all but the last entry of each free id. */
void SweepFreeIndices(std::vector<int32_t>& FreeIndices, std::vector<uint32_t>& RefCounts)
{
    // Allocate takes the last entry naming a free id, so keeping exactly the last entry of each free id,
    // in order, changes nothing it returns. A free id's count is 0; it is marked while the sweep runs.
    constexpr uint32_t Seen = ~0u;
    size_t Kept = FreeIndices.size();
    for (size_t Entry = FreeIndices.size(); Entry-- > 0;)
    {
        const int32_t Index = FreeIndices[Entry];
        uint32_t& Count = RefCounts[size_t(Index)];
        if (Count != 0) continue;
        Count = Seen;
        FreeIndices[--Kept] = Index;
    }
    FreeIndices.erase(FreeIndices.begin(), FreeIndices.begin() + std::ptrdiff_t(Kept));
    for (const int32_t Index : FreeIndices) RefCounts[size_t(Index)] = 0;
}
} // namespace

bool FRefCountVector::AllocateAt(int32_t Index)
{
    if (Index < 0) return false;
    if (Index >= int32_t(RefCounts.size()))
    {
        const int32_t OldSize = int32_t(RefCounts.size());
        RefCounts.resize(size_t(Index) + 1, 0);
        for (int32_t Free = Index - 1; Free >= OldSize; --Free) FreeIndices.push_back(Free);
    }
    else if (RefCounts[size_t(Index)] > 0)
    {
        return false;
    }
    RefCounts[size_t(Index)] = 1;
    ++UsedCount;
    // Each entry swept was left by an AllocateAt (or a second free of an id AllocateAt revived), so the
    // sweep's cost is paid for by the calls that made the stale entries.
    const size_t FreeIds = RefCounts.size() - size_t(UsedCount);
    if (FreeIndices.size() > 2 * FreeIds + StaleFreeMargin) SweepFreeIndices(FreeIndices, RefCounts);
    return true;
}

void FRefCountVector::Decrement(int32_t Index, uint32_t Amount)
{
    uint32_t& Count = RefCounts[size_t(Index)];
    Count = Count > Amount ? Count - Amount : 0;
    if (Count == 0)
    {
        FreeIndices.push_back(Index);
        --UsedCount;
    }
}

void FRefCountVector::Clear()
{
    RefCounts.clear();
    FreeIndices.clear();
    UsedCount = 0;
}

void FRefCountVector::Rebuild(int32_t Count)
{
    RefCounts.assign(size_t(Count), 1);
    FreeIndices.clear();
    UsedCount = Count;
}

void FRefCountVector::Rebuild(std::vector<uint32_t>&& NewCounts)
{
    RefCounts = std::move(NewCounts);
    FreeIndices.clear();
    UsedCount = 0;
    for (int32_t Index = int32_t(RefCounts.size()) - 1; Index >= 0; --Index)
    {
        if (RefCounts[size_t(Index)] == 0) FreeIndices.push_back(Index);
        else ++UsedCount;
    }
}
} // namespace UE::Geometry
