// Blobs come from files and from another runtime: malformed ones must fail cleanly.

#include "GeometryBuffers.h"
#include "GeometryBuffersConversion.h"
#include "GeometryBuffersTestMeshes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace GeometryBuffersTest;

namespace
{
// Uses EXPECT because a gtest ASSERT returns without a value and so cannot be used in a function
// that returns one.
std::vector<uint8> RichBlob()
{
    std::vector<uint8> Bytes;
    bool bCompacted = false;
    EXPECT_TRUE(MeshToGeometryBuffers(MakeRichStrip(), Bytes, bCompacted));
    return Bytes;
}

// Pointer must come from unpacking this same vector, before anything makes it reallocate; the
// difference means nothing otherwise.
size_t OffsetOf(const std::vector<uint8>& Bytes, const void* Pointer)
{
    return size_t(static_cast<const uint8*>(Pointer) - Bytes.data());
}

// The blob ends with the extra-section count, so losing even its last byte must fail. Both the
// unpacker and the mesh reader are tried at each length.
TEST(GeometryBufferHostile, EveryTruncationFailsAndLeavesTheTargetAlone)
{
    const std::vector<uint8> Bytes = RichBlob();
    const FDynamicMesh3 Original = MakeTriangle();
    for (size_t Length = 0; Length < Bytes.size(); ++Length)
    {
        // A fresh copy per length keeps damage done at one length from showing up as a failure at
        // the next.
        FDynamicMesh3 Target = Original;
        FGeometryBuffers Buffers;
        EXPECT_FALSE(UnpackGeometryBuffers(Bytes.data(), int64(Length), Buffers)) << "length " << Length;
        EXPECT_FALSE(GeometryBuffersToMesh(Bytes.data(), int64(Length), Target)) << "length " << Length;
        EXPECT_TRUE(MeshesMatch(Original, Target)) << "length " << Length;
    }
    // The whole blob must still read, which shows that the failures above come from the missing
    // bytes and not from the blob itself.
    FDynamicMesh3 Target;
    EXPECT_TRUE(GeometryBuffersToMesh(Bytes, Target));
}

TEST(GeometryBufferHostile, NullOrNegativeSizedInputFails)
{
    FDynamicMesh3 Target = MakeTriangle();
    const std::vector<uint8> Bytes = RichBlob();
    // 72 bytes is the size of an empty mesh's blob, so the size is plausible and only the null
    // pointer is wrong.
    EXPECT_FALSE(GeometryBuffersToMesh(nullptr, 72, Target));
    EXPECT_FALSE(GeometryBuffersToMesh(Bytes.data(), -1, Target));
    EXPECT_EQ(Target.TriangleCount(), 1);
}

// One way to spoil a valid blob. Apply must edit the bytes in place: the description it receives
// points into them, and a resize could leave those pointers dangling.
struct FCorruption
{
    // Becomes part of the gtest test name, so it has to be unique in its suite and made of
    // letters, digits or underscores.
    const char* Name;
    // Changes the valid blob given the unpacked description of it.
    std::function<void(std::vector<uint8>&, const FGeometryBuffers&)> Apply;
};

// Found by gtest through argument-dependent lookup, so it must stay in the namespace of
// FCorruption. Without it a failure would print the parameter as raw bytes.
void PrintTo(const FCorruption& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class GeometryBufferCorruption : public ::testing::TestWithParam<FCorruption>
{
};

TEST_P(GeometryBufferCorruption, IsRejectedWithoutTouchingTheTarget)
{
    std::vector<uint8> Bytes = RichBlob();
    FGeometryBuffers Valid;
    // Unpacked while the blob is still valid, since the corruptions find their offsets through
    // these pointers.
    ASSERT_TRUE(UnpackGeometryBuffers(Bytes.data(), int64(Bytes.size()), Valid));
    GetParam().Apply(Bytes, Valid);

    const FDynamicMesh3 Original = MakeTriangle();
    FDynamicMesh3 Target = Original;
    EXPECT_FALSE(GeometryBuffersToMesh(Bytes, Target));
    EXPECT_TRUE(MeshesMatch(Original, Target));
}

// Offsets of the counts in the rich blob, found through the unpacked pointers.
size_t VertexCountOffset() { return 8; }
// A count sits directly before its array. In the rich blob, with 6 vertices, positions fill bytes
// 16 to 159, the triangle count is at 160 and the triangles start at 168.
size_t TriangleCountOffset(const std::vector<uint8>& B, const FGeometryBuffers& V) { return OffsetOf(B, V.Triangles) - 8; }
size_t LayerCountOffset(const std::vector<uint8>& B, const FGeometryBuffers& V) { return OffsetOf(B, V.Layers) - 8; }
size_t ColorDescriptorOffset(const std::vector<uint8>& B, const FGeometryBuffers& V) { return OffsetOf(B, V.Colors.Values) - 8; }
size_t NormalDescriptorOffset(const std::vector<uint8>& B, const FGeometryBuffers& V) { return OffsetOf(B, V.Normals[0].Values) - 8; }
// Two u64 fields precede the first normal value, the section count and then the descriptor, so the
// count lies 16 bytes before the values.
size_t NormalCountOffset(const std::vector<uint8>& B, const FGeometryBuffers& V) { return NormalDescriptorOffset(B, V) - 8; }
size_t UVDescriptorOffset(const std::vector<uint8>& B, const FGeometryBuffers& V) { return OffsetOf(B, V.UVs[0].Values) - 8; }
size_t UVCountOffset(const std::vector<uint8>& B, const FGeometryBuffers& V) { return UVDescriptorOffset(B, V) - 8; }

// Replaces one bit field and keeps the rest. Value must fit in Mask, or its upper bits would spill
// into the neighbouring field. Shift 32, mask 0xFF and value 4 turn an upper half of 0x02000503
// into 0x02000504.
void SetDescriptorField(std::vector<uint8>& Bytes, size_t Offset, int Shift, uint64 Mask, uint64 Value)
{
    const uint64 Descriptor = ReadU64(Bytes, Offset);
    WriteU64(Bytes, Offset, (Descriptor & ~(Mask << Shift)) | (Value << Shift));
}

// The two vertex counts would slip through a plain 64-bit product: 2^61 x 24 wraps to 0 bytes, and
// (2^64 - 1) / 24 + 2 times 24 wraps to 32 bytes, which the blob does hold. The section counts are
// each one above their limits of 3 and 4. Four normal components make the layout 6 x 4 = 24 values
// instead of 18, which also moves every later field.
INSTANTIATE_TEST_SUITE_P(
    Counts, GeometryBufferCorruption,
    ::testing::Values(
        FCorruption{"VertexCountPastTheEnd", [](auto& B, auto&) { WriteU64(B, VertexCountOffset(), 1ull << 61); }},
        FCorruption{"VertexCountThatWrapsWhenMultiplied", [](auto& B, auto&) { WriteU64(B, VertexCountOffset(), (~0ull / 24) + 2); }},
        FCorruption{"TriangleCountPastTheEnd", [](auto& B, auto& V) { WriteU64(B, TriangleCountOffset(B, V), 1ull << 40); }},
        FCorruption{"LayerCountPastTheEnd", [](auto& B, auto& V) { WriteU64(B, LayerCountOffset(B, V), 1ull << 40); }},
        FCorruption{"ColourElementsPastTheEnd", [](auto& B, auto& V) { SetDescriptorField(B, ColorDescriptorOffset(B, V), 0, 0xFFFFFFFF, 0xFFFFFFFF); }},
        FCorruption{"FourNormalSections", [](auto& B, auto& V) { WriteU64(B, NormalCountOffset(B, V), 4); }},
        FCorruption{"FiveUVSections", [](auto& B, auto& V) { WriteU64(B, UVCountOffset(B, V), 5); }},
        FCorruption{"NormalWithFourComponents", [](auto& B, auto& V) { SetDescriptorField(B, NormalDescriptorOffset(B, V), 32, 0xFF, 4); }}),
    [](const auto& Info) { return Info.param.Name; });

// A descriptor for a UV section that packs without complaint but that the mesh reader must refuse.
struct FBadSection
{
    const char* Name;
    uint64 Descriptor;
};

void PrintTo(const FBadSection& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class GeometryBufferBadSection : public ::testing::TestWithParam<FBadSection>
{
};

// Sections that lie within the blob but cannot be read into a UV layer of a one-triangle mesh.
TEST_P(GeometryBufferBadSection, IsRejectedWithoutTouchingTheTarget)
{
    const double Positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int32 Triangle[3] = {0, 1, 2};
    // Twelve floats cover the largest case, 3 elements x 3 components = 9 values. Their contents
    // do not matter because no case gets as far as a finished mesh.
    const float Values[12] = {};
    const int32 Ids[3] = {0, 1, 2};
    FGeometryBuffers Buffers;
    Buffers.NumVertices = 3;
    Buffers.Positions = Positions;
    Buffers.NumTriangles = 1;
    Buffers.Triangles = Triangle;
    Buffers.NumUVSections = 1;
    Buffers.UVs[0] = FGeometryBufferSection{GetParam().Descriptor, Values, Ids};
    std::vector<uint8> Bytes;
    // Packing has to succeed here, so that the refusal below comes from reading the section and
    // not from a missing blob.
    ASSERT_TRUE(PackGeometryBuffersToArray(Buffers, Bytes));

    // A strip rather than a triangle, so that a target overwritten with the blob's geometry would
    // not match by accident.
    const FDynamicMesh3 Original = MakeStrip();
    FDynamicMesh3 Target = Original;
    EXPECT_FALSE(GeometryBuffersToMesh(Bytes, Target));
    EXPECT_TRUE(MeshesMatch(Original, Target));
}

// The descriptor arguments are kind, components, index mode and element count. The second case has
// 2 elements for 3 vertices, which leaves vertex 2 without one.
INSTANTIATE_TEST_SUITE_P(
    Sections, GeometryBufferBadSection,
    ::testing::Values(FBadSection{"ThreeComponentsForUVs", FGeometryBufferSection::MakeDescriptor(3, 3, 5, 3)},
                      FBadSection{"PerVertexWithFewerElementsThanVertices", FGeometryBufferSection::MakeDescriptor(3, 2, 0, 2)},
                      // 2^31 two-float elements wrap to no values at all in the layout.
                      FBadSection{"ElementCountWhoseValuesWrap", FGeometryBufferSection::MakeDescriptor(3, 2, 5, 1u << 31)}),
    [](const auto& Info) { return Info.param.Name; });

// The refused triangle has index 0 in the blob, so the accepted one is index 1 there but gets id 0
// in the mesh. Groups and materials must be looked up by blob index, giving 8 and 4; looking them
// up by mesh id would give 5 and 1.
TEST(GeometryBufferHostile, RefusedTrianglesDoNotShiftTheValuesOfLaterOnes)
{
    const double Positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int32 Triangles[6] = {0, 1, 7, 0, 1, 2};  // the first names a vertex that does not exist
    const int32 Groups[2] = {5, 8};
    const int32 Materials[2] = {1, 4};
    FGeometryBuffers Buffers;
    Buffers.NumVertices = 3;
    Buffers.Positions = Positions;
    Buffers.NumTriangles = 2;
    Buffers.Triangles = Triangles;
    Buffers.NumLayers = 1;
    Buffers.Layers = Groups;
    Buffers.MaterialIDs = Materials;
    std::vector<uint8> Bytes;
    ASSERT_TRUE(PackGeometryBuffersToArray(Buffers, Bytes));

    FDynamicMesh3 Read;
    ASSERT_TRUE(GeometryBuffersToMesh(Bytes, Read));
    ASSERT_EQ(Read.TriangleCount(), 1);
    EXPECT_EQ(Read.GetTriangleGroup(0), 8);
    EXPECT_EQ(Read.Attributes()->GetMaterialID()->GetValue(0), 4);
}

TEST(GeometryBufferHostile, ElementIdsOutsideTheSectionLeaveTrianglesUnset)
{
    const double Positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int32 Triangle[3] = {0, 1, 2};
    const float Values[6] = {0, 0, 1, 0, 0, 1};
    // The section has elements 0 to 2, so 99 names none. One bad corner leaves the whole triangle
    // unset in the layer, while the read itself still succeeds.
    const int32 Ids[3] = {0, 1, 99};
    FGeometryBuffers Buffers;
    Buffers.NumVertices = 3;
    Buffers.Positions = Positions;
    Buffers.NumTriangles = 1;
    Buffers.Triangles = Triangle;
    Buffers.NumUVSections = 1;
    Buffers.UVs[0] = FGeometryBufferSection{FGeometryBufferSection::MakeDescriptor(3, 2, 5, 3), Values, Ids};
    std::vector<uint8> Bytes;
    ASSERT_TRUE(PackGeometryBuffersToArray(Buffers, Bytes));

    FDynamicMesh3 Read;
    ASSERT_TRUE(GeometryBuffersToMesh(Bytes, Read));
    EXPECT_FALSE(Read.Attributes()->GetUVLayer(0)->IsSetTriangle(0));
    // Elements 0 and 1 were valid, so this also checks that the refusal left no half-made link in
    // the overlay.
    EXPECT_TRUE(Read.CheckValidity());
}

TEST(GeometryBufferSize, BlobsAtOrPastTwoGigabytesAreRefusedBeforeAnyDataIsRead)
{
    FGeometryBuffers Huge;
    Huge.NumVertices = 100'000'000;  // 2.4e9 bytes of positions; no arrays behind the counts
    // 2,400,000,072 bytes fits in 63 bits, so the size is still reported. It is the array packer
    // that refuses it, as it is above 2,147,483,647.
    EXPECT_EQ(ComputePackedGeometrySize(Huge), int64(72 + 24 * 100'000'000ll));
    // Starts non-empty so that the check below proves the failed call cleared it.
    std::vector<uint8> Out(5, 1);
    EXPECT_FALSE(PackGeometryBuffersToArray(Huge, Out));
    EXPECT_TRUE(Out.empty());

    FGeometryBuffers JustFits;
    // Rounds down to 89,478,482 vertices, or 2,147,483,640 bytes; one more vertex would add 24 and
    // pass the limit.
    JustFits.NumVertices = (MaxGeometryBlobSize - 72) / 24;
    EXPECT_LE(ComputePackedGeometrySize(JustFits), MaxGeometryBlobSize);

    FGeometryBuffers Overflowing;
    // 2^62 x 24 wraps to 0 in 64 bits, so an unchecked sum would report a mere 72 bytes.
    Overflowing.NumVertices = 1ull << 62;
    EXPECT_EQ(ComputePackedGeometrySize(Overflowing), -1);
    // Cleared so that the section count alone, 4 where 3 are allowed, causes the -1.
    Overflowing.NumVertices = 0;
    Overflowing.NumNormalSections = 4;
    EXPECT_EQ(ComputePackedGeometrySize(Overflowing), -1);
}
}
