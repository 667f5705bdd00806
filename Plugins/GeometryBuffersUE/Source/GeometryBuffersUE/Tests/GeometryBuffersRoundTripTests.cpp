// Meshes that go into a blob come back the same.

#include "GeometryBuffers.h"
#include "GeometryBuffersConversion.h"
#include "GeometryBuffersTestMeshes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace GeometryBuffersTest;

namespace
{
FDynamicMesh3 RoundTrip(const FDynamicMesh3& Mesh)
{
    std::vector<uint8> Bytes;
    bool bCompacted = false;
    EXPECT_TRUE(MeshToGeometryBuffers(Mesh, Bytes, bCompacted));
    FDynamicMesh3 Read;
    EXPECT_TRUE(GeometryBuffersToMesh(Bytes, Read));
    return Read;
}

TEST(GeometryBufferRoundTrip, MeshWithEveryCarriedAttributeComesBackEqual)
{
    const FDynamicMesh3 Mesh = MakeRichStrip();
    const FDynamicMesh3 Read = RoundTrip(Mesh);
    EXPECT_TRUE(MeshesMatch(Mesh, Read));
    EXPECT_TRUE(Read.CheckValidity());
    // New groups allocated after reading must not collide with the ones read.
    EXPECT_GT(Read.MaxGroupID(), 9);
}

TEST(GeometryBufferRoundTrip, MaterialIdsOfAMultiMaterialMeshSurvive)
{
    const FDynamicMesh3 Read = RoundTrip(MakeRichStrip());
    ASSERT_TRUE(Read.HasAttributes() && Read.Attributes()->HasMaterialID());
    const int32 Expected[] = {0, 2, 1, 2};
    for (int32 T = 0; T < 4; ++T)
    {
        EXPECT_EQ(Read.Attributes()->GetMaterialID()->GetValue(T), Expected[T]) << "triangle " << T;
    }
}

TEST(GeometryBufferRoundTrip, ReadingReplacesEverythingTheTargetHeld)
{
    FDynamicMesh3 Target = MakeRichStrip();
    const FDynamicMesh3 Plain = MakeTriangle();
    std::vector<uint8> Bytes;
    bool bCompacted = false;
    ASSERT_TRUE(MeshToGeometryBuffers(Plain, Bytes, bCompacted));
    ASSERT_TRUE(GeometryBuffersToMesh(Bytes, Target));
    EXPECT_TRUE(MeshesMatch(Plain, Target));
}

TEST(GeometryBufferRoundTrip, ColourSectionWithoutElementsEnablesNoColours)
{
    FDynamicMesh3 Mesh = MakeStrip();
    Mesh.EnableAttributes();
    Mesh.Attributes()->EnablePrimaryColors();
    std::vector<uint8> Bytes;
    bool bCompacted = false;
    ASSERT_TRUE(MeshToGeometryBuffers(Mesh, Bytes, bCompacted));
    FGeometryBuffers Buffers;
    ASSERT_TRUE(UnpackGeometryBuffers(Bytes.data(), int64(Bytes.size()), Buffers));
    EXPECT_EQ(Buffers.Colors.Descriptor, 0u);

    FDynamicMesh3 Read;
    ASSERT_TRUE(GeometryBuffersToMesh(Bytes, Read));
    EXPECT_FALSE(Read.HasAttributes());
}

// A blob need not start at an aligned address (a reader may hand over any byte range): its positions
// are read in place when they are aligned and copied out when not, with the same mesh either way.
TEST(GeometryBufferRoundTrip, BlobAtAnyByteOffsetReadsBackEqual)
{
    const FDynamicMesh3 Mesh = MakeRichStrip();
    std::vector<uint8> Bytes;
    bool bCompacted = false;
    ASSERT_TRUE(MeshToGeometryBuffers(Mesh, Bytes, bCompacted));
    for (size_t Offset = 0; Offset < 8; ++Offset)
    {
        std::vector<uint8> Storage(Offset + Bytes.size());
        std::memcpy(Storage.data() + Offset, Bytes.data(), Bytes.size());
        FDynamicMesh3 Read;
        ASSERT_TRUE(GeometryBuffersToMesh(Storage.data() + Offset, int64(Bytes.size()), Read)) << "offset " << Offset;
        EXPECT_TRUE(MeshesMatch(Mesh, Read)) << "offset " << Offset;
        EXPECT_TRUE(Read.CheckValidity()) << "offset " << Offset;
    }
}
}
