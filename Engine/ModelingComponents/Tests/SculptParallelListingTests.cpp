// The sculpt stamper's parallel listings: ids met at many slots by many threads are listed once each,
// at the first slot, exactly as a serial walk would list them, and a new listing forgets the last.

#include "Sculpting/SculptFirstSeen.h"
#include "Sculpting/SculptOrderedAppend.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace
{
// Slot I meets id (I * 7919) % Ids: every id is met many times, in an order threads cannot follow.
int32 IdAtSlot(int32 Slot, int32 Ids) { return int32((int64(Slot) * 7919) % Ids); }
} // namespace

TEST(SculptParallelListingTest, IdsAreListedOnceAtTheirFirstSlotAsASerialWalkWould)
{
    struct FCase
    {
        int32 Slots;
        int32 Ids;
    };
    // Empty, within one run of items, just past a run, and many runs sharing few ids.
    for (const FCase& Case : {FCase{0, 10}, FCase{5, 3}, FCase{513, 100}, FCase{200000, 5000}})
    {
        SCOPED_TRACE(Case.Slots);
        std::vector<int32> Serial;
        std::unordered_set<int32> Met;
        for (int32 Slot = 0; Slot < Case.Slots; ++Slot)
            if (Met.insert(IdAtSlot(Slot, Case.Ids)).second)
                Serial.push_back(IdAtSlot(Slot, Case.Ids));
        FSculptFirstSeen Seen;
        // A listing before this one met every id at slot 0; none of that may count now.
        Seen.Begin(Case.Ids);
        for (int32 Id = 0; Id < Case.Ids; ++Id)
            Seen.Claim(Id, 0);
        Seen.Begin(Case.Ids);
        ParallelFor("ClaimSlots", Case.Slots, 64, [&](int32 Slot) { Seen.Claim(IdAtSlot(Slot, Case.Ids), uint64(Slot)); });
        std::vector<int32> Listed = {-1};  // the list is appended to, not replaced
        ParallelAppendInOrder(Case.Slots, Listed, [&](int32 Slot, const auto& Push) {
            if (Seen.IsFirst(IdAtSlot(Slot, Case.Ids), uint64(Slot)))
                Push(IdAtSlot(Slot, Case.Ids));
        });
        Serial.insert(Serial.begin(), -1);
        EXPECT_EQ(Listed, Serial);
        for (int32 Id = 0; Id < Case.Ids; ++Id)
            EXPECT_EQ(Seen.WasMet(Id), Met.count(Id) == 1) << Id;
    }
}
