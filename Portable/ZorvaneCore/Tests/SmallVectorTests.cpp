/*
 * Checks a vector that keeps up to seven ints inside itself and moves to the heap from eight.
 * Elements must survive each switch, and copies and moves must end up with storage of their own.
 */
#include "ZorvaneCore/SmallVector.h"

#include <gtest/gtest.h>

namespace
{

// Storage is inline when the element pointer falls within the bytes of the vector object itself.
bool UsesInlineStorage(const ZV::small_vector<int>& v)
{
    const auto* object = reinterpret_cast<const unsigned char*>(&v);
    const auto* elements = reinterpret_cast<const unsigned char*>(v.data());
    return elements >= object && elements < object + sizeof(v);
}

void FillSequence(ZV::small_vector<int>& v, std::uint32_t n)
{
    v.resize(n);
    // The offset of 100 keeps every value away from 0, so a zeroed element cannot pass as a kept
    // one.
    for (std::uint32_t i = 0; i < n; ++i)
        v[i] = int(i) + 100;
}

void ExpectSequence(const ZV::small_vector<int>& v, std::uint32_t n)
{
    ASSERT_EQ(v.size(), n);
    for (std::uint32_t i = 0; i < n; ++i)
        EXPECT_EQ(v[i], int(i) + 100);
}

TEST(SmallVectorTest, SwitchesBetweenInlineAndHeapAndKeepsElements)
{
    struct Step
    {
        std::uint32_t count;
        bool inlineStorage;
    };
    // The steps cross the limit both ways: 7 to 8 leaves the object, 12 to 5 comes back into it.
    const Step steps[] = {{3, true}, {7, true}, {8, false}, {20, false}, {12, false}, {5, true}, {0, true}};
    ZV::small_vector<int> v;
    std::uint32_t previous = 0;
    for (const Step& step : steps)
    {
        v.resize(step.count);
        EXPECT_EQ(UsesInlineStorage(v), step.inlineStorage) << "count " << step.count;
        // Going from 20 to 12 leaves 12 old elements to compare. This has to run before
        // FillSequence overwrites them.
        for (std::uint32_t i = 0; i < std::min(previous, step.count); ++i)
            ASSERT_EQ(v[i], int(i) + 100) << "count " << step.count;
        FillSequence(v, step.count);
        previous = step.count;
    }
}

TEST(SmallVectorTest, CopiesAndMovesOwnTheirStorage)
{
    // Five elements stay inline and thirteen need the heap, so both kinds of copy and move are
    // covered.
    for (std::uint32_t n : {5u, 13u})
    {
        ZV::small_vector<int> original;
        FillSequence(original, n);
        ZV::small_vector<int> copy(original);
        original[0] = -1;
        ExpectSequence(copy, n);
        EXPECT_EQ(UsesInlineStorage(copy), n < 8);

        ZV::small_vector<int> moved(std::move(copy));
        ExpectSequence(moved, n);
        EXPECT_EQ(UsesInlineStorage(moved), n < 8);
        EXPECT_EQ(copy.size(), 0u);

        ZV::small_vector<int> assigned;
        // The target already owns heap storage, which the assignment must replace with fewer or
        // more elements.
        FillSequence(assigned, 9);
        assigned = moved;
        ExpectSequence(assigned, n);
    }
}

} // namespace
