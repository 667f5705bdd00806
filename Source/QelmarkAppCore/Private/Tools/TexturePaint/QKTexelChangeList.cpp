// The texel change list's block: heap memory for short lists; for long ones an anonymous mapping,
// aligned to and advised for huge pages so a million fresh entries cost a few dozen page faults
// instead of thousands, whose unwritten tail is unmapped when the fill ends.

#include "Tools/TexturePaint/QKTexelChangeList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

static_assert(std::is_trivially_copyable_v<FQKTexelColorChange> && std::is_trivially_destructible_v<FQKTexelColorChange>,
              "entries are placed into raw memory and freed without destruction");

namespace
{
constexpr size_t HugePageBytes = size_t(2) << 20;
// Below a few huge pages a mapping saves little; the heap serves such lists.
constexpr size_t MappedBlockThreshold = size_t(4) << 20;

size_t RoundUp(size_t Value, size_t Step) { return (Value + Step - 1) / Step * Step; }

#if defined(__linux__)
/** Reserves Bytes (a multiple of the huge page) of address space at a huge-page boundary. */
void* MapAligned(size_t Bytes)
{
    const size_t Padded = Bytes + HugePageBytes;
    void* Mapped = ::mmap(nullptr, Padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (Mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t Begin = reinterpret_cast<uintptr_t>(Mapped);
    const uintptr_t Aligned = RoundUp(Begin, HugePageBytes);
    if (Aligned > Begin)
        ::munmap(Mapped, Aligned - Begin);
    if (const size_t Tail = Begin + Padded - (Aligned + Bytes); Tail > 0)
        ::munmap(reinterpret_cast<void*>(Aligned + Bytes), Tail);
#if defined(MADV_HUGEPAGE)
    // Only advice: without huge pages the block works the same with small ones.
    ::madvise(reinterpret_cast<void*>(Aligned), Bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(Aligned);
}
#endif
} // namespace

FQKTexelChangeList::FQKTexelChangeList(std::span<const FQKTexelColorChange> Changes)
{
    BeginFill(Changes.size(), 1);
    if (FQKTexelColorChange* Slots = Claim(0, Changes.size()))
        std::memcpy(static_cast<void*>(Slots), Changes.data(), Changes.size_bytes());
    EndFill();
}

FQKTexelChangeList::FQKTexelChangeList(FQKTexelChangeList&& Other) noexcept { *this = std::move(Other); }

FQKTexelChangeList& FQKTexelChangeList::operator=(FQKTexelChangeList&& Other) noexcept
{
    if (this != &Other)
    {
        Release();
        Data = std::exchange(Other.Data, nullptr);
        Capacity = std::exchange(Other.Capacity, 0);
        Count = std::exchange(Other.Count, 0);
        MappedBytes = std::exchange(Other.MappedBytes, 0);
        Cursor.store(Other.Cursor.exchange(0));
        Claims = std::move(Other.Claims);
        Segments = std::move(Other.Segments);
        Other.Claims.clear();
        Other.Segments.clear();
    }
    return *this;
}

FQKTexelChangeList::~FQKTexelChangeList() { Release(); }

void FQKTexelChangeList::BeginFill(size_t MaxCount, size_t NumSegments)
{
    Release();
    if (MaxCount > (SIZE_MAX - 2 * HugePageBytes) / sizeof(FQKTexelColorChange))
        throw std::bad_alloc();
    Claims.assign(NumSegments, FClaim{});
    if (MaxCount == 0)
        return;
    const size_t Bytes = MaxCount * sizeof(FQKTexelColorChange);
    void* Block = nullptr;
#if defined(__linux__)
    if (Bytes >= MappedBlockThreshold)
    {
        Block = MapAligned(RoundUp(Bytes, HugePageBytes));
        MappedBytes = Block ? RoundUp(Bytes, HugePageBytes) : 0;
    }
#endif
    if (!Block)
        Block = std::malloc(Bytes);
    if (!Block)
    {
        Claims.clear();
        throw std::bad_alloc();
    }
    Data = static_cast<FQKTexelColorChange*>(Block);
    Capacity = MaxCount;
}

FQKTexelColorChange* FQKTexelChangeList::Claim(size_t Segment, size_t ClaimCount)
{
    if (Segment >= Claims.size() || ClaimCount == 0)
        return nullptr;
    const size_t First = Cursor.fetch_add(ClaimCount, std::memory_order_relaxed);
    if (First > Capacity || ClaimCount > Capacity - First)
        return nullptr;
    Claims[Segment] = {First, ClaimCount};
    return Data + First;
}

void FQKTexelChangeList::EndFill()
{
    Count = 0;
    Segments.clear();
    for (const FClaim& Claimed : Claims)
        if (Claimed.Count > 0)
        {
            Segments.emplace_back(Data + Claimed.First, Claimed.Count);
            Count += Claimed.Count;
        }
    Claims.clear();
    Claims.shrink_to_fit();
    if (Count == 0)
        return Release();
#if defined(__linux__)
    // Claims are dense from the block's start, so what lies past them was never written.
    if (MappedBytes > 0)
    {
        const size_t Used = RoundUp(std::min(Cursor.load(), Capacity) * sizeof(FQKTexelColorChange), size_t(::sysconf(_SC_PAGESIZE)));
        if (Used < MappedBytes)
        {
            ::munmap(reinterpret_cast<char*>(Data) + Used, MappedBytes - Used);
            MappedBytes = Used;
        }
    }
#endif
}

void FQKTexelChangeList::Release() noexcept
{
#if defined(__linux__)
    if (MappedBytes > 0)
        ::munmap(Data, MappedBytes);
    else
#endif
        std::free(Data);
    Data = nullptr;
    Capacity = 0;
    Count = 0;
    MappedBytes = 0;
    Cursor.store(0);
    Claims.clear();
    Segments.clear();
}
