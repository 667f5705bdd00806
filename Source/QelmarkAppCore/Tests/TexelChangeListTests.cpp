// The texel change list that texel-list undo records carry: segments read back in segment order
// whichever thread filled them and in whatever order, empty and unclaimed segments leave nothing,
// claims past the room fail, and a long list (in mapped memory whose unused tail is given back when
// the fill ends) reads back exactly as a short one.

#include "Tools/TexturePaint/QKTexelChangeList.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
FQKTexelColorChange Entry(size_t Segment, size_t Index)
{
    const float F = float(Index);
    return {int32(Segment * 1000000 + Index), FLinearColor(F, 0.25f, -F, 1.0f), FLinearColor(0.5f, F, F * 2, 0.0f)};
}

std::vector<FQKTexelColorChange> Flatten(const FQKTexelChangeList& List)
{
    std::vector<FQKTexelColorChange> All;
    for (const std::span<const FQKTexelColorChange> Segment : List.GetSegments())
    {
        EXPECT_FALSE(Segment.empty()) << "an empty segment is listed";
        All.insert(All.end(), Segment.begin(), Segment.end());
    }
    return All;
}

void ExpectSameChanges(const std::vector<FQKTexelColorChange>& Got, const std::vector<FQKTexelColorChange>& Want)
{
    ASSERT_EQ(Got.size(), Want.size());
    for (size_t Index = 0; Index < Want.size(); ++Index)
        if (Got[Index].TexelIndex != Want[Index].TexelIndex || !(Got[Index].Before == Want[Index].Before) ||
            !(Got[Index].After == Want[Index].After))
        {
            ADD_FAILURE() << "entry " << Index << " differs";
            return;
        }
}
} // namespace

TEST(TexelChangeList, SegmentsReadBackInSegmentOrderWhoeverFilledThem)
{
    // 3 entries a segment stay on the heap; 40,000 (over 10 MB in all) take the mapped block.
    for (const size_t PerSegment : {size_t(3), size_t(40000)})
    {
        SCOPED_TRACE(PerSegment);
        constexpr size_t NumSegments = 8;
        auto CountOf = [&](size_t Segment) { return Segment % 3 == 1 ? 0 : PerSegment + Segment; };
        std::vector<FQKTexelColorChange> Want;
        for (size_t Segment = 0; Segment < NumSegments; ++Segment)
            for (size_t Index = 0; Index < CountOf(Segment); ++Index)
                Want.push_back(Entry(Segment, Index));

        FQKTexelChangeList List;
        List.BeginFill(2 * Want.size(), NumSegments + 2); // more room and segments than are used
        // One byte a writer: the bits of a std::vector<bool> share words, so writes from several
        // threads would race.
        std::vector<char> bClaimed(NumSegments, false);
        std::vector<std::thread> Writers;
        for (size_t Segment = NumSegments; Segment-- > 0;) // last segment first
            Writers.emplace_back([&, Segment] {
                FQKTexelColorChange* Slots = List.Claim(Segment, CountOf(Segment));
                bClaimed[Segment] = Slots != nullptr;
                for (size_t Index = 0; Slots && Index < CountOf(Segment); ++Index)
                    FQKTexelChangeList::Place(Slots + Index, Entry(Segment, Index));
            });
        for (std::thread& Writer : Writers)
            Writer.join();
        List.EndFill();
        for (size_t Segment = 0; Segment < NumSegments; ++Segment)
            EXPECT_EQ(bClaimed[Segment] != 0, CountOf(Segment) > 0) << "segment " << Segment;

        EXPECT_EQ(List.size(), Want.size());
        ExpectSameChanges(Flatten(List), Want);
        const FQKTexelChangeList Moved(std::move(List));
        EXPECT_TRUE(List.empty());
        ExpectSameChanges(Flatten(Moved), Want);
        ExpectSameChanges(Flatten(FQKTexelChangeList(Want)), Want);
    }
}

TEST(TexelChangeList, ClaimsPastTheRoomFailAndAnUnfilledListIsEmpty)
{
    FQKTexelChangeList List;
    List.BeginFill(10, 3);
    FQKTexelColorChange* Slots = List.Claim(0, 6);
    ASSERT_NE(Slots, nullptr);
    for (size_t Index = 0; Index < 6; ++Index)
        FQKTexelChangeList::Place(Slots + Index, Entry(0, Index));
    EXPECT_EQ(List.Claim(1, 5), nullptr) << "6 + 5 entries do not fit in 10";
    EXPECT_EQ(List.Claim(3, 1), nullptr) << "there is no segment 3";
    List.EndFill();
    EXPECT_EQ(List.size(), 6u);
    EXPECT_EQ(List.GetSegments().size(), 1u);

    FQKTexelChangeList Unfilled;
    Unfilled.BeginFill(1000000, 4);
    Unfilled.EndFill();
    EXPECT_TRUE(Unfilled.empty());
    EXPECT_TRUE(Unfilled.GetSegments().empty());
}
