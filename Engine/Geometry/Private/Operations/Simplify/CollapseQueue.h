// FCollapseQueue: the simplifier's priority queue of edge collapses, cheapest first. A four-ary
// heap in one flat array: half the levels of a binary heap, with the four children of a node side by
// side in memory, which matters at millions of entries. Stale entries can be swept out in one pass.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace UE::Geometry
{
struct FCollapseEntry
{
    float Cost;
    int32_t A, B;
    uint32_t Stamp; // the sum of the two vertices' change stamps when the entry was made
};

class FCollapseQueue
{
public:
    bool IsEmpty() const { return Heap.empty(); }
    size_t Num() const { return Heap.size(); }

    // Replaces the contents by Entries, in linear time.
    void Build(std::vector<FCollapseEntry>&& Entries)
    {
        Heap = std::move(Entries);
        Heapify();
    }
    void Push(const FCollapseEntry& Entry)
    {
        Heap.push_back(Entry);
        size_t I = Heap.size() - 1;
        while (I > 0)
        {
            const size_t Parent = (I - 1) / Arity;
            if (!(Heap[I].Cost < Heap[Parent].Cost)) break;
            std::swap(Heap[I], Heap[Parent]);
            I = Parent;
        }
    }
    // Drops the entries IsStale accepts and rebuilds the heap (linear time).
    // Prefetch(Entry) is called a little ahead of IsStale(Entry), so that the random reads overlap.
    template <typename PredicateType, typename PrefetchType> void RemoveStale(PredicateType&& IsStale, PrefetchType&& Prefetch)
    {
        constexpr size_t Ahead = 16;
        size_t Kept = 0;
        for (size_t I = 0; I < Heap.size(); ++I)
        {
            if (I + Ahead < Heap.size()) Prefetch(Heap[I + Ahead]);
            if (!IsStale(Heap[I])) Heap[Kept++] = Heap[I];
        }
        Heap.resize(Kept);
        Heapify();
    }
    // The entries in heap order.
    const std::vector<FCollapseEntry>& Entries() const { return Heap; }
    FCollapseEntry Pop()
    {
        const FCollapseEntry Top = Heap.front();
        Heap.front() = Heap.back();
        Heap.pop_back();
        if (!Heap.empty()) SiftDown(0);
        return Top;
    }

private:
    static constexpr size_t Arity = 4;

    void Heapify()
    {
        if (Heap.size() < 2) return;
        for (size_t I = (Heap.size() - 2) / Arity + 1; I-- > 0;) SiftDown(I);
    }

    void SiftDown(size_t I)
    {
        const size_t Count = Heap.size();
        const FCollapseEntry Moving = Heap[I];
        while (true)
        {
            const size_t First = I * Arity + 1;
            if (First >= Count) break;
            size_t Best = First;
            const size_t Last = First + Arity < Count ? First + Arity : Count;
            for (size_t C = First + 1; C < Last; ++C)
                if (Heap[C].Cost < Heap[Best].Cost) Best = C;
            if (!(Heap[Best].Cost < Moving.Cost)) break;
            Heap[I] = Heap[Best];
            I = Best;
        }
        Heap[I] = Moving;
    }

    std::vector<FCollapseEntry> Heap;
};
} // namespace UE::Geometry
