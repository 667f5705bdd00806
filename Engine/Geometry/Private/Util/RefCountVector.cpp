#include "Util/RefCountVector.h"

namespace UE::Geometry
{
int32_t FRefCountVector::Allocate()
{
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
