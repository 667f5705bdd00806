/*
 * Checks how attribute IDs compare, how attributes are added and found, and how an attribute's
 * buffer changes size. An ID is a name with an index, and a set keeps vertex and triangle
 * attributes in separate lists. Adding may raise the requested index and returns the ID in use,
 * while finding returns a pointer to the buffer or null.
 */
#include "ZorvaneCore/MeshAttributeSet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using ZV::MeshAttributeID;
using ZV::MeshAttributeSet;

TEST(MeshAttributeIDTest, NamesAreCutToFourteenCharactersWithoutTerminator)
{
    const MeshAttributeID full = MeshAttributeID::Make("ABCDEFGHIJKLMN", 1);
    EXPECT_EQ(full.NameLength, 14);
    EXPECT_EQ(std::memcmp(full.Name, "ABCDEFGHIJKLMN", 14), 0);
    EXPECT_EQ(full, MeshAttributeID::Make("ABCDEFGHIJKLMN", 1));

    // The last two characters are dropped, so names that agree in their first 14 characters and
    // have the same index are the same ID.
    const MeshAttributeID cut = MeshAttributeID::Make("ABCDEFGHIJKLMNOP", 1);
    EXPECT_EQ(cut, full);
    EXPECT_NE(MeshAttributeID::Make("ABCDEFGHIJKLM", 1), full) << "a prefix differs by its length";
    EXPECT_NE(MeshAttributeID::Make("ABCDEFGHIJKLMN", 2), full);

    EXPECT_EQ(MeshAttributeID::Color4f(3).GetName(), "COLOR4F");
    EXPECT_EQ(MeshAttributeID::Color4f(3).Index, 3);
    EXPECT_EQ(MeshAttributeID::Material(0).GetName(), "MATERIAL");
}

TEST(MeshAttributeFormatTest, NamedFormatsCarryTheirLayout)
{
    EXPECT_EQ(ZV::MakeAttributeFormatFloat4().Value, 1028u);
    EXPECT_EQ(ZV::MakeAttributeFormatFloat4().ElementSize(), 16u);
    EXPECT_EQ(ZV::MakeAttributeFormatUInt8().Value, 257u);
    EXPECT_EQ(ZV::MakeAttributeFormatUInt8().ElementSize(), 1u);
}

TEST(MeshAttributeSetTest, AddedIndexIsAtLeastTheLargestOfTheSameName)
{
    struct Case
    {
        int Requested;
        int Expected;
    };
    // Request 0 is raised to 2, the largest COLOR4F index among the vertex attributes; 2 stays 2
    // although that ID is already there, and 5 stays 5. Neither MATERIAL 9 nor the triangle list's
    // COLOR4F 7 counts.
    const Case cases[] = {{0, 2}, {2, 2}, {5, 5}};
    for (const Case& c : cases)
    {
        MeshAttributeSet set;
        set.AddVertexAttribute(MeshAttributeID::Color4f(2), ZV::MakeAttributeFormatFloat4());
        set.AddVertexAttribute(MeshAttributeID::Material(9), ZV::MakeAttributeFormatUInt8());
        set.AddTriangleAttribute(MeshAttributeID::Color4f(7), ZV::MakeAttributeFormatFloat4());
        const MeshAttributeID id = set.AddVertexAttribute(MeshAttributeID::Color4f(std::uint8_t(c.Requested)), ZV::MakeAttributeFormatFloat4());
        EXPECT_EQ(id.Index, c.Expected) << "requested " << c.Requested;
        EXPECT_EQ(id.GetName(), "COLOR4F");
    }
}

TEST(MeshAttributeSetTest, FindSearchesOnlyItsOwnList)
{
    MeshAttributeSet set;
    set.AddTriangleAttribute(MeshAttributeID::Material(0), ZV::MakeAttributeFormatUInt8(), 10);
    set.AddVertexAttribute(MeshAttributeID::Color4f(0), ZV::MakeAttributeFormatFloat4(), 4);

    EXPECT_EQ(set.FindVertexAttribute(MeshAttributeID::Material(0)), nullptr);
    ASSERT_NE(set.FindTriangleAttribute(MeshAttributeID::Material(0)), nullptr);
    EXPECT_EQ(set.FindTriangleAttribute(MeshAttributeID::Material(0))->ByteLength(), 10u);
    EXPECT_EQ(set.FindTriangleAttribute(MeshAttributeID::Material(1)), nullptr);
    ASSERT_NE(set.FindVertexAttribute(MeshAttributeID::Color4f(0)), nullptr);
    EXPECT_EQ(set.FindVertexAttribute(MeshAttributeID::Color4f(0))->NumElements(), 4u);
}

TEST(MeshAttributeBufferTest, ShrinkingKeepsTheBlockAndGrowingKeepsTheBytes)
{
    MeshAttributeSet set;
    set.AddVertexAttribute(MeshAttributeID::Color4f(0), ZV::MakeAttributeFormatFloat4(), 100);
    ZV::MeshAttributeBuffer& buffer = *set.FindVertexAttribute(MeshAttributeID::Color4f(0));
    EXPECT_EQ(buffer.ByteLength(), 1600u);
    const float first[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::memcpy(buffer.Element(0), first, sizeof(first));
    const std::byte* block = buffer.Data();

    // Shrinking from 100 to 50 elements of 16 bytes changes the length but not the capacity, so
    // pointers into the block stay valid.
    ASSERT_TRUE(buffer.SetNumElements(50));
    EXPECT_EQ(buffer.ByteLength(), 800u);
    EXPECT_EQ(buffer.ByteCapacity(), 1600u);
    EXPECT_EQ(buffer.Data(), block);

    ASSERT_TRUE(buffer.SetNumElements(200));
    EXPECT_EQ(buffer.ByteLength(), 3200u);
    EXPECT_EQ(buffer.ByteCapacity(), 3200u);
    EXPECT_EQ(std::memcmp(buffer.Element(0), first, sizeof(first)), 0);

    // UINT64_MAX / 8 is 2^61 - 1, and that many elements of 16 bytes do not fit in a 64-bit
    // length. The refused call leaves the length at 3200.
    EXPECT_FALSE(buffer.SetNumElements(UINT64_MAX / 8)) << "byte length overflows";
    EXPECT_EQ(buffer.ByteLength(), 3200u);

    // Zero elements differs from the shrink to 50: the data pointer becomes null, so the old block
    // can no longer be reached.
    ASSERT_TRUE(buffer.SetNumElements(0));
    EXPECT_EQ(buffer.ByteLength(), 0u);
    EXPECT_EQ(buffer.Data(), nullptr);
}

} // namespace
