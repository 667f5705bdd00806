// FRefCountVector: reference counts over an id space with a free list, so that ids stay stable while
// others are removed. A count of 0 means the id is free; a live id starts at 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UE::Geometry
{
class FRefCountVector
{
public:
    bool IsEmpty() const { return UsedCount == 0; }
    // Number of live ids.
    int32_t GetCount() const { return UsedCount; }
    // One past the largest id ever allocated.
    int32_t GetMaxIndex() const { return int32_t(RefCounts.size()); }
    // True when every id below GetMaxIndex() is live.
    bool IsDense() const { return UsedCount == int32_t(RefCounts.size()); }
    bool IsValid(int32_t Index) const { return Index >= 0 && Index < int32_t(RefCounts.size()) && RefCounts[size_t(Index)] > 0; }
    // Caller guarantees 0 <= Index < GetMaxIndex().
    bool IsValidUnsafe(int32_t Index) const { return RefCounts[size_t(Index)] > 0; }
    uint32_t GetRefCount(int32_t Index) const { return IsValid(Index) ? RefCounts[size_t(Index)] : 0; }

    // A new live id with count 1: the most recently freed id when there is one, else the next new id.
    int32_t Allocate();
    // Count new live ids with count 1 past the largest one (the free list is left as it is); returns the first.
    int32_t AppendRange(int32_t Count)
    {
        const int32_t First = GetMaxIndex();
        RefCounts.resize(RefCounts.size() + size_t(Count), 1u);
        UsedCount += Count;
        return First;
    }
    // Makes Index live with count 1 (growing the id space when needed). False when it is already live.
    bool AllocateAt(int32_t Index);
    // Adds to the count of a live id.
    void Increment(int32_t Index, uint32_t Amount = 1) { RefCounts[size_t(Index)] += Amount; }
    // Lowers the count of a live id; at 0 the id becomes free.
    void Decrement(int32_t Index, uint32_t Amount = 1);
    // Sets the count of a live id directly (at least 1).
    void SetRefCount(int32_t Index, uint32_t Count) { RefCounts[size_t(Index)] = Count; }
    void Clear();
    // Makes ids 0..Count-1 live with count 1 and drops everything else (used after compaction).
    void Rebuild(int32_t Count);
    // Replaces the counts wholesale; every id with a count of 0 becomes free.
    void Rebuild(std::vector<uint32_t>&& NewCounts);
    const std::vector<uint32_t>& GetRawRefCounts() const { return RefCounts; }
    // Entries held by the free list, stale ones included (memory accounting).
    size_t GetFreeListSize() const { return FreeIndices.size(); }

    // Iteration over the live ids in increasing order.
    class FIterator
    {
    public:
        FIterator(const FRefCountVector* InVector, int32_t InIndex) : Vector(InVector), Index(InIndex) { SkipFree(); }
        int32_t operator*() const { return Index; }
        FIterator& operator++()
        {
            ++Index;
            SkipFree();
            return *this;
        }
        bool operator==(const FIterator& O) const { return Index == O.Index; }
        bool operator!=(const FIterator& O) const { return Index != O.Index; }

    private:
        void SkipFree()
        {
            const int32_t Max = Vector->GetMaxIndex();
            while (Index < Max && Vector->RefCounts[size_t(Index)] == 0) ++Index;
        }
        const FRefCountVector* Vector;
        int32_t Index;
    };
    struct FIndexRange
    {
        const FRefCountVector* Vector;
        FIterator begin() const { return FIterator(Vector, 0); }
        FIterator end() const { return FIterator(Vector, Vector->GetMaxIndex()); }
    };
    FIndexRange Indices() const { return FIndexRange{this}; }

private:
    std::vector<uint32_t> RefCounts;
    // May hold ids that AllocateAt has made live again, which Allocate skips; AllocateAt sweeps them out
    // once they outnumber the free ids, so the list stays within twice the free ids (plus a margin).
    std::vector<int32_t> FreeIndices;
    int32_t UsedCount = 0;
};
} // namespace UE::Geometry
