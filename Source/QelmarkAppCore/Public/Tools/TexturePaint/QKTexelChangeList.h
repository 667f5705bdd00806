#pragma once

// The payload of the texel-list undo record: texel changes in one block of memory, read segment
// after segment in list order. A large stamp writes a million changes (36 MB). Built as a
// std::vector, every entry would be constructed, and every page of the fresh block first touched,
// by one thread, which costs more than the whole write of the stamp. This list is filled in place
// by any number of writers at once: each claims a run of slots as one segment of the list, where
// it writes its entries once. Long lists live in address space reserved for an upper bound, in
// huge pages where the kernel gives them; memory is committed only where entries are written, and
// what stays unused is given back when the fill ends. A list is moved, never copied.

#include "Tools/TexturePaint/QKTexelColor.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <span>
#include <vector>

class FQKTexelChangeList
{
public:
    FQKTexelChangeList() = default;
    /** A list of one segment holding a copy of Changes. */
    explicit FQKTexelChangeList(std::span<const FQKTexelColorChange> Changes);
    FQKTexelChangeList(FQKTexelChangeList&& Other) noexcept;
    FQKTexelChangeList& operator=(FQKTexelChangeList&& Other) noexcept;
    FQKTexelChangeList(const FQKTexelChangeList&) = delete;
    FQKTexelChangeList& operator=(const FQKTexelChangeList&) = delete;
    ~FQKTexelChangeList();

    /** Drops the contents and opens a fill of NumSegments segments holding MaxCount entries at
        most. Throws std::bad_alloc when the room cannot be had (the list is then empty). */
    void BeginFill(size_t MaxCount, size_t NumSegments);
    /** Segment Segment's Count slots, for its writer to fill completely with placement copies (see
        Place) before EndFill; claims for distinct segments may run on many threads at once, each
        segment is claimed at most once. Null when the claims would pass MaxCount. */
    FQKTexelColorChange* Claim(size_t Segment, size_t Count);
    static void Place(FQKTexelColorChange* Slot, const FQKTexelColorChange& Change)
    {
        ::new (static_cast<void*>(Slot)) FQKTexelColorChange(Change);
    }
    /** Closes the fill: the claimed segments in segment order form the list. */
    void EndFill();

    size_t size() const { return Count; }
    bool empty() const { return Count == 0; }
    /** The entries in list order, segment after segment; no segment is empty. */
    const std::vector<std::span<const FQKTexelColorChange>>& GetSegments() const { return Segments; }

private:
    struct FClaim
    {
        size_t First = 0;
        size_t Count = 0;
    };
    void Release() noexcept;

    FQKTexelColorChange* Data = nullptr;
    size_t Capacity = 0;
    size_t Count = 0;
    /** Bytes of the block as allocated (0 for heap memory); for mapped blocks. */
    size_t MappedBytes = 0;
    std::atomic<size_t> Cursor{0};
    std::vector<FClaim> Claims;
    std::vector<std::span<const FQKTexelColorChange>> Segments;
};
