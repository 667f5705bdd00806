// The sculpt stamper's parallel listings: ids met at many slots by many threads are listed once each,
// at the first slot, exactly as a serial walk would list them, and a new listing forgets the last.

#include "Sculpting/SculptFirstSeen.h"
#include "Sculpting/SculptOrderedAppend.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace
{
// Item I has three slots, 3 I + K, and slot S meets id (S * 7919) % Ids: every id is met many times,
// in an order threads cannot follow.
int32 IdAtSlot(int64 Slot, int32 Ids) { return int32((Slot * 7919) % Ids); }
} // namespace

TEST(SculptParallelListingTest, IdsAreListedOnceAtTheirFirstSlotAsASerialWalkWould)
{
    struct FCase
    {
        int32 Items;
        int32 Ids;
    };
    // Empty, within one run of items, just past a run, many runs sharing few ids, and a small listing
    // after a large one (the scratch windows are reused).
    FSculptOrderedAppend Lister;
    for (const FCase& Case : {FCase{0, 10}, FCase{5, 3}, FCase{513, 100}, FCase{70000, 5000}, FCase{700, 3000}})
    {
        SCOPED_TRACE(Case.Items);
        // Beside the ids, each item that lists any is listed itself, in a second list.
        std::vector<int32> SerialIds = {-1}, SerialItems;
        std::unordered_set<int32> Met;
        for (int32 Item = 0; Item < Case.Items; ++Item)
        {
            bool bListed = false;
            for (int32 K = 0; K < 3; ++K)
            {
                if (Met.insert(IdAtSlot(3 * Item + K, Case.Ids)).second)
                {
                    SerialIds.push_back(IdAtSlot(3 * Item + K, Case.Ids));
                    bListed = true;
                }
            }
            if (bListed)
                SerialItems.push_back(Item);
        }
        FSculptFirstSeen Seen;
        // A listing before this one met every id at slot 0; none of that may count now.
        Seen.Begin(Case.Ids);
        for (int32 Id = 0; Id < Case.Ids; ++Id)
            Seen.Claim(Id, 0);
        Seen.Begin(Case.Ids);
        ParallelFor("ClaimSlots", 3 * Case.Items, 64, [&](int32 Slot) { Seen.Claim(IdAtSlot(Slot, Case.Ids), uint64(Slot)); });
        std::vector<int32> Ids = {-1}, Items;  // lists are appended to, not replaced
        Lister.Append<2>(Case.Items, {&Ids, &Items}, {3, 1}, [&](int32 Item, const auto& Push) {
            bool bListed = false;
            for (int32 K = 0; K < 3; ++K)
            {
                const int64 Slot = 3 * int64(Item) + K;
                if (Seen.IsFirst(IdAtSlot(Slot, Case.Ids), uint64(Slot)))
                {
                    Push(0, IdAtSlot(Slot, Case.Ids));
                    bListed = true;
                }
            }
            if (bListed)
                Push(1, Item);
        });
        EXPECT_EQ(Ids, SerialIds);
        EXPECT_EQ(Items, SerialItems);
        for (int32 Id = 0; Id < Case.Ids; ++Id)
            EXPECT_EQ(Seen.WasMet(Id), Met.count(Id) == 1) << Id;
    }
}
