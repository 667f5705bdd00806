// FSmallListSet: many short lists of int32 (one per vertex: its edges) in a few shared arrays.
// Each list keeps its first eight values in a fixed block and chains the rest through a shared pool,
// so appending millions of lists allocates nothing per list.
#pragma once

#include "Util/DefaultInitAllocator.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace UE::Geometry
{
class FSmallListSet
{
public:
    static constexpr int32_t BlockSize = 8;

    // Number of list slots (one past the largest list index).
    int32_t Size() const { return int32_t(ListHeads.size()); }
    // Makes room for list Index (empty); existing lists are untouched.
    void Resize(int32_t NewSize);
    void Reserve(int32_t ListCount) { ListHeads.reserve(size_t(ListCount)); }
    bool IsAllocated(int32_t ListIndex) const { return ListIndex >= 0 && ListIndex < Size() && ListHeads[size_t(ListIndex)] >= 0; }
    void Insert(int32_t ListIndex, int32_t Value);
    // Many inserts at once: list L (below Size()) takes Values[Offsets[L] .. Offsets[L + 1]) in order, with
    // the lists as inserting them one by one leaves them. Offsets has Size() + 1 entries. Lists that were
    // empty are filled in parallel; the others take their values one by one.
    void InsertBulk(std::span<const int32_t> Offsets, std::span<const int32_t> Values);
    // Room for filling many empty lists in place: each empty list L (below Size()) with Counts[L] > 0 gets
    // Counts[L] values, laid out as that many Inserts leave them, whose contents are unset until written
    // through Slot. Lists that hold values are left alone. Large calls run in parallel.
    void AllocateEmptyLists(std::span<const int32_t> Counts);
    // Value K (in insert order) of a list that AllocateEmptyLists laid out and nothing has edited since;
    // K is below its count. Distinct lists' slots may be written from different threads.
    int32_t& Slot(int32_t ListIndex, int32_t K)
    {
        const int32_t Block = ListHeads[size_t(ListIndex)];
        if (K < BlockSize) return Blocks[size_t(Block + 1 + K)];
        // The list's overflow nodes are consecutive, in insert order; the chain's head is the last one.
        const int32_t LastNode = Blocks[size_t(Block + 1 + BlockSize)];
        return Linked[size_t(LastNode - 2 * (Blocks[size_t(Block)] - 1 - K))];
    }
    // Room in the block pool for NumLists more lists, its fresh memory faulted in now on all workers, so
    // that a bulk layout that follows (AllocateEmptyLists) finds its pages ready.
    void ReserveBlocks(int32_t NumLists);
    // Puts one list's values in ascending order, as inserting them in that order would have left them.
    void SortList(int32_t ListIndex);
    // Removes one occurrence of Value; false when the list does not hold it.
    bool Remove(int32_t ListIndex, int32_t Value);
    bool Contains(int32_t ListIndex, int32_t Value) const;
    int32_t Count(int32_t ListIndex) const
    {
        const int32_t Block = ListHeads[size_t(ListIndex)];
        return Block < 0 ? 0 : Blocks[size_t(Block)];
    }
    // The first value of the list; the list must not be empty.
    int32_t First(int32_t ListIndex) const { return Blocks[size_t(ListHeads[size_t(ListIndex)]) + 1]; }
    // Empties one list and returns its storage to the pools.
    void Clear(int32_t ListIndex);
    // Empties everything.
    void Reset();

    // Calls Func(value) for each value; stops early when Func returns false (when it returns bool).
    template <typename FuncType> void Enumerate(int32_t ListIndex, FuncType&& Func) const
    {
        const int32_t Block = ListHeads[size_t(ListIndex)];
        if (Block < 0) return;
        const int32_t N = Blocks[size_t(Block)];
        const int32_t InBlock = N < BlockSize ? N : BlockSize;
        for (int32_t I = 0; I < InBlock; ++I)
        {
            if (!Call(Func, Blocks[size_t(Block + 1 + I)])) return;
        }
        for (int32_t Node = Blocks[size_t(Block + 1 + BlockSize)]; Node >= 0; Node = Linked[size_t(Node) + 1])
        {
            if (!Call(Func, Linked[size_t(Node)])) return;
        }
    }
    // The first value for which Pred(value) holds, or InvalidValue.
    template <typename PredType> int32_t Find(int32_t ListIndex, PredType&& Pred, int32_t InvalidValue = -1) const
    {
        int32_t Found = InvalidValue;
        Enumerate(ListIndex, [&](int32_t Value) {
            if (Pred(Value))
            {
                Found = Value;
                return false;
            }
            return true;
        });
        return Found;
    }

    // Forward iteration over one list's values.
    class FValueIterator
    {
    public:
        FValueIterator(const FSmallListSet* InSet, int32_t InBlock, int32_t InPosition, int32_t InNode)
            : Set(InSet), Block(InBlock), Position(InPosition), Node(InNode)
        {
        }
        int32_t operator*() const
        {
            return Node >= 0 ? Set->Linked[size_t(Node)] : Set->Blocks[size_t(Block + 1 + Position)];
        }
        FValueIterator& operator++();
        bool operator==(const FValueIterator& O) const { return Block == O.Block && Position == O.Position && Node == O.Node; }
        bool operator!=(const FValueIterator& O) const { return !(*this == O); }

    private:
        const FSmallListSet* Set;
        int32_t Block;
        int32_t Position;
        int32_t Node;
    };
    struct FValueRange
    {
        FValueIterator Begin, End;
        FValueIterator begin() const { return Begin; }
        FValueIterator end() const { return End; }
    };
    FValueRange Values(int32_t ListIndex) const;

private:
    template <typename FuncType> static bool Call(FuncType& Func, int32_t Value)
    {
        if constexpr (std::is_same_v<decltype(Func(Value)), bool>) return Func(Value);
        else
        {
            Func(Value);
            return true;
        }
    }
    int32_t AllocateBlock();
    int32_t AllocateNode();

    // Block layout: [count, BlockSize values, head node of the overflow chain].
    static constexpr int32_t BlockStride = BlockSize + 2;
    std::vector<int32_t> ListHeads;
    // The pools' slots are written before they are read: growing them by millions fills nothing.
    std::vector<int32_t, TDefaultInitAllocator<int32_t>> Blocks;
    std::vector<int32_t> FreeBlocks;
    // Overflow nodes: [value, next node].
    std::vector<int32_t, TDefaultInitAllocator<int32_t>> Linked;
    std::vector<int32_t> FreeNodes;
};
} // namespace UE::Geometry
