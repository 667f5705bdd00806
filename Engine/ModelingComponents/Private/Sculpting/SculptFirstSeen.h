#pragma once

// FSculptFirstSeen: lists ids met at many numbered slots (the corners of a run of triangles, say) so
// that each id belongs to the lowest slot that met it, with threads claiming slots in any order: the
// owner comes out the same as a serial walk in slot order would find first. Each id keeps a key that
// holds the listing's round in its high bits, so a new listing starts without clearing the ids the
// last one met; the keys are cleared only when the round counter wraps.

#include "CoreTypes.h"

#include <atomic>
#include <vector>

class FSculptFirstSeen
{
public:
    /** Starts a listing of ids below MaxID; what earlier listings met is forgotten. */
    void Begin(int32 MaxID);
    /** Slot meets Id; safe from any thread during the listing; the lowest slot wins. */
    void Claim(int32 Id, uint64 Slot)
    {
        const uint64 Key = KeyOf(Slot);
        std::atomic_ref<uint64> Owner(Keys[size_t(Id)]);
        uint64 Current = Owner.load(std::memory_order_relaxed);
        while (Current < Key && !Owner.compare_exchange_weak(Current, Key, std::memory_order_relaxed))
        {
        }
    }
    /** After the claims: whether Slot is the one that owns Id. */
    bool IsFirst(int32 Id, uint64 Slot) const { return Keys[size_t(Id)] == KeyOf(Slot); }
    /** After the claims: whether any slot met Id in this listing. */
    bool WasMet(int32 Id) const { return size_t(Id) < Keys.size() && Keys[size_t(Id)] >> SlotBits == Round; }

private:
    static constexpr int SlotBits = 36;
    static constexpr uint64 SlotMask = (uint64(1) << SlotBits) - 1;
    /** Higher keys win; within a round the lower slot has the higher key. */
    uint64 KeyOf(uint64 Slot) const { return Round << SlotBits | (SlotMask - Slot); }

    std::vector<uint64> Keys;
    uint64 Round = 0;
};
