// The OBJ mesh builder takes files whose faces carry no normals or UVs by a parallel path of its own.
// Its triangles, groups and material IDs must be those of the face-by-face path, which a file that
// differs only by one unused UV value takes.

#include "Tools/ImportMesh/OBJMeshBuilder.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "ZorvaneIO/OBJFormatData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using UE::Geometry::FDynamicMesh3;

namespace
{
/** A grid of positions (one not finite) and enough faces to span several parallel chunks: triangles
    and quads, some naming positions outside the list or the non-finite one, across groups and
    materials beyond the clamp. */
ZV::OBJFormatData MakeRandomFaces(unsigned Seed)
{
    std::mt19937 Random(Seed);
    const auto Pick = [&Random](int32 N) { return int32(Random() % uint32(N)); };
    constexpr int32 Side = 120;
    ZV::OBJFormatData Data;
    for (int32 Y = 0; Y < Side; ++Y)
    {
        for (int32 X = 0; X < Side; ++X) Data.Positions.push_back(ZV::Vector3d(X, Y, 0.01 * Pick(7)));
    }
    Data.Positions[77] = ZV::Vector3d(std::numeric_limits<double>::quiet_NaN(), 0, 0);
    int32 Group = 0, Material = -1;
    for (int32 Y = 0; Y + 1 < Side; ++Y)
    {
        for (int32 X = 0; X + 1 < Side; ++X)
        {
            const int32 A = Y * Side + X, B = A + 1, C = A + Side + 1, D = A + Side;
            Group += Pick(50) == 0 ? 1 : 0;
            Material = Pick(80) == 0 ? Pick(100) - 1 : Material;
            const int32 Outside = Pick(200) == 0 ? Side * Side + 5 : -1;
            ZV::OBJFace Face{};
            Face.GroupID = Group;
            Face.MaterialID = Material;
            if (Pick(3) == 0)
            {
                Face.Type = ZV::OBJFaceType::Quad;
                Face.Index = uint32(Data.Quads.size());
                Data.Quads.push_back(ZV::OBJQuad{ZV::Index4i(A, B, Outside >= 0 ? Outside : C, D), {}, {}});
                Data.Faces.push_back(Face);
                continue;
            }
            for (const ZV::Index3i Tri : {ZV::Index3i(A, B, C), ZV::Index3i(A, C, Outside >= 0 ? Outside : D)})
            {
                Face.Type = ZV::OBJFaceType::Triangle;
                Face.Index = uint32(Data.Triangles.size());
                Data.Triangles.push_back(ZV::OBJTriangle{Tri, {}, {}});
                Data.Faces.push_back(Face);
            }
        }
    }
    // Faces whose record index lies past their list are skipped too.
    for (size_t F = 1000; F < Data.Faces.size(); F += 9000) Data.Faces[F].Index = uint32(Data.Triangles.size() + Data.Quads.size());
    return Data;
}

void ExpectSameTriangles(const FDynamicMesh3& A, const FDynamicMesh3& B)
{
    ASSERT_EQ(A.MaxTriangleID(), B.MaxTriangleID());
    ASSERT_EQ(A.TriangleCount(), B.TriangleCount());
    const auto* MaterialsA = A.Attributes()->GetMaterialID();
    const auto* MaterialsB = B.Attributes()->GetMaterialID();
    for (int32 Tid = 0; Tid < A.MaxTriangleID(); ++Tid)
    {
        ASSERT_EQ(A.IsTriangle(Tid), B.IsTriangle(Tid)) << Tid;
        if (!A.IsTriangle(Tid)) continue;
        ASSERT_EQ(A.GetTriangle(Tid), B.GetTriangle(Tid)) << Tid;
        ASSERT_EQ(A.GetTriangleGroup(Tid), B.GetTriangleGroup(Tid)) << Tid;
        ASSERT_EQ(MaterialsA->GetValue(Tid), MaterialsB->GetValue(Tid)) << Tid;
    }
}
} // namespace

TEST(OBJMeshBuilder, FacesWithoutNormalsOrUVsBuildAsFaceByFace)
{
    for (const bool bPerPolygonGroups : {false, true})
    {
        SCOPED_TRACE(bPerPolygonGroups ? "per-polygon groups" : "file groups");
        const ZV::OBJFormatData Plain = MakeRandomFaces(bPerPolygonGroups ? 2 : 1);
        ZV::OBJFormatData WithUV = Plain;
        WithUV.UVs.push_back(ZV::Vector2d(0.5, 0.5));
        const FOBJMeshBuildOptions Options{bPerPolygonGroups, true};
        FDynamicMesh3 Fast, FaceByFace;
        ASSERT_TRUE(BuildDynamicMeshFromOBJData(Plain, 2.0, Options, Fast));
        ASSERT_TRUE(BuildDynamicMeshFromOBJData(WithUV, 2.0, Options, FaceByFace));
        ASSERT_GT(Fast.TriangleCount(), 20000);
        ExpectSameTriangles(Fast, FaceByFace);
        EXPECT_EQ(Fast.Attributes()->PrimaryUV()->ElementCount(), 0);
    }
}
