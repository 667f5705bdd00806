/*
 * Keeps many small integer lists in shared pools. A list's head is the offset of its block in
 * Blocks, which holds the total count, up to BlockSize values and the head of an overflow chain;
 * the chain's nodes are value and next-link pairs in Linked. An offset of -1 means no block or the
 * end of a chain. Released blocks and nodes are reused before a pool grows. List indices are not
 * checked, so Resize must cover an index before it is used.
 */
#include "Util/SmallListSet.h"

namespace UE::Geometry
{
void FSmallListSet::Resize(int32_t NewSize)
{
    if (NewSize > Size()) ListHeads.resize(size_t(NewSize), -1);
}

int32_t FSmallListSet::AllocateBlock()
{
    int32_t Block;
    if (!FreeBlocks.empty())
    {
        Block = FreeBlocks.back();
        FreeBlocks.pop_back();
    }
    else
    {
        Block = int32_t(Blocks.size());
        Blocks.resize(Blocks.size() + BlockStride);
    }
    // A recycled block still holds its old count and chain head, so both are reset; stale values
    // are harmless beyond a count of 0.
    Blocks[size_t(Block)] = 0;
    Blocks[size_t(Block + 1 + BlockSize)] = -1;
    return Block;
}

int32_t FSmallListSet::AllocateNode()
{
    if (!FreeNodes.empty())
    {
        const int32_t Node = FreeNodes.back();
        FreeNodes.pop_back();
        return Node;
    }
    Linked.resize(Linked.size() + 2);
    return int32_t(Linked.size()) - 2;
}

// Duplicates are not looked for. The block's count includes the values in the chain.
void FSmallListSet::Insert(int32_t ListIndex, int32_t Value)
{
    int32_t Block = ListHeads[size_t(ListIndex)];
    if (Block < 0)
    {
        Block = AllocateBlock();
        ListHeads[size_t(ListIndex)] = Block;
    }
    const int32_t N = Blocks[size_t(Block)];
    if (N < BlockSize)
    {
        Blocks[size_t(Block + 1 + N)] = Value;
    }
    else
    {
        const int32_t Node = AllocateNode();
        Linked[size_t(Node)] = Value;
        Linked[size_t(Node) + 1] = Blocks[size_t(Block + 1 + BlockSize)];
        Blocks[size_t(Block + 1 + BlockSize)] = Node;
    }
    Blocks[size_t(Block)] = N + 1;
}

// Removes one occurrence at most and does not preserve order: with no overflow, removing 5 from 5,
// 7, 9 leaves 9, 7.
bool FSmallListSet::Remove(int32_t ListIndex, int32_t Value)
{
    const int32_t Block = ListHeads[size_t(ListIndex)];
    if (Block < 0) return false;
    const int32_t N = Blocks[size_t(Block)];
    const int32_t InBlock = N < BlockSize ? N : BlockSize;
    int32_t& Head = Blocks[size_t(Block + 1 + BlockSize)];
    for (int32_t I = 0; I < InBlock; ++I)
    {
        if (Blocks[size_t(Block + 1 + I)] != Value) continue;
        if (Head >= 0)
        {
            // Keep the block full: pull the first overflow value into the hole.
            const int32_t Node = Head;
            Blocks[size_t(Block + 1 + I)] = Linked[size_t(Node)];
            Head = Linked[size_t(Node) + 1];
            FreeNodes.push_back(Node);
        }
        else
        {
            // Without overflow InBlock equals the count, and values start at Block + 1, so Block +
            // InBlock is the last one.
            Blocks[size_t(Block + 1 + I)] = Blocks[size_t(Block + InBlock)];
        }
        Blocks[size_t(Block)] = N - 1;
        return true;
    }
    for (int32_t Prev = -1, Node = Head; Node >= 0; Prev = Node, Node = Linked[size_t(Node) + 1])
    {
        if (Linked[size_t(Node)] != Value) continue;
        if (Prev < 0) Head = Linked[size_t(Node) + 1];
        else Linked[size_t(Prev) + 1] = Linked[size_t(Node) + 1];
        FreeNodes.push_back(Node);
        Blocks[size_t(Block)] = N - 1;
        return true;
    }
    return false;
}

bool FSmallListSet::Contains(int32_t ListIndex, int32_t Value) const
{
    bool bFound = false;
    Enumerate(ListIndex, [&](int32_t V) {
        // Each value overwrites bFound, so the walk has to end at the first match.
        bFound = V == Value;
        return !bFound;
    });
    return bFound;
}

// Gives the storage back, whereas a list emptied by Remove keeps its block.
void FSmallListSet::Clear(int32_t ListIndex)
{
    const int32_t Block = ListHeads[size_t(ListIndex)];
    if (Block < 0) return;
    for (int32_t Node = Blocks[size_t(Block + 1 + BlockSize)]; Node >= 0; Node = Linked[size_t(Node) + 1]) FreeNodes.push_back(Node);
    FreeBlocks.push_back(Block);
    ListHeads[size_t(ListIndex)] = -1;
}

void FSmallListSet::Reset()
{
    ListHeads.clear();
    Blocks.clear();
    FreeBlocks.clear();
    Linked.clear();
    FreeNodes.clear();
}

FSmallListSet::FValueIterator& FSmallListSet::FValueIterator::operator++()
{
    if (Node >= 0)
    {
        Node = Set->Linked[size_t(Node) + 1];
        // Position stayed at BlockSize along the chain; resetting it matches the end iterator made
        // by Values.
        if (Node < 0) Position = -1; // end
        return *this;
    }
    const int32_t N = Set->Blocks[size_t(Block)];
    ++Position;
    // N also counts overflow values, hence the second test.
    if (Position < N && Position < BlockSize) return *this;
    if (Position >= BlockSize)
    {
        Node = Set->Blocks[size_t(Block + 1 + BlockSize)];
        if (Node >= 0) return *this;
    }
    Position = -1;
    Node = -1;
    return *this;
}

FSmallListSet::FValueRange FSmallListSet::Values(int32_t ListIndex) const
{
    const int32_t Block = ListHeads[size_t(ListIndex)];
    const FValueIterator End(this, Block, -1, -1);
    if (Block < 0 || Blocks[size_t(Block)] == 0) return {End, End};
    return {FValueIterator(this, Block, 0, -1), End};
}
} // namespace UE::Geometry

