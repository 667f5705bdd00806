// The OBJ mesh builder takes files of triangles and quads by parallel passes of their own. Their
// triangles, groups, material IDs and normal and UV elements must be those of the face-by-face path,
// which a file that differs only by one polygon face that is skipped takes.

#include "Tools/ImportMesh/OBJMeshBuilder.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "ZorvaneIO/OBJFormatData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using UE::Geometry::FDynamicMesh3;

namespace
{
constexpr int32 NumNormals = 997, NumUVs = 613;

/** A grid of positions (one not finite) and enough faces to span several parallel chunks: triangles
    and quads, some naming positions outside the list or the non-finite one, across groups and
    materials beyond the clamp. With attributes, corners name normals and UVs: mostly one per vertex,
    some indices outside their lists (which drop the face's values from that corner on), and a hub
    vertex that many faces share; with seams, some corners name other values than their vertex's. */
enum class EAttributes
{
    None,
    WithoutSeams,
    WithSeams
};
ZV::OBJFormatData MakeRandomFaces(unsigned Seed, EAttributes Attributes)
{
    const bool bAttributes = Attributes != EAttributes::None;
    std::mt19937 Random(Seed);
    const auto Pick = [&Random](int32 N) { return int32(Random() % uint32(N)); };
    const auto IndexAt = [&](int32 Vertex, int32 NumValues) {
        if (!bAttributes) return 0;
        const int32 Roll = Pick(100);
        if (Roll < 90 || (Roll < 97 && Attributes == EAttributes::WithoutSeams)) return Vertex % NumValues;
        if (Roll < 97) return Pick(NumValues);
        return Roll < 99 ? -1 : NumValues + 5;
    };
    const auto Corners3 = [&](const ZV::Index3i& P, int32 NumValues) { return ZV::Index3i(IndexAt(P.a, NumValues), IndexAt(P.b, NumValues), IndexAt(P.c, NumValues)); };
    const auto Corners4 = [&](const ZV::Index4i& P, int32 NumValues) {
        return ZV::Index4i(IndexAt(P.a, NumValues), IndexAt(P.b, NumValues), IndexAt(P.c, NumValues), IndexAt(P.d, NumValues));
    };
    constexpr int32 Side = 120;
    ZV::OBJFormatData Data;
    if (bAttributes)
    {
        for (int32 I = 0; I < NumNormals; ++I) Data.Normals.push_back(ZV::Vector3d(0.001 * I, 1.0 / (1 + I), 0.5));
        for (int32 I = 0; I < NumUVs; ++I) Data.UVs.push_back(ZV::Vector2d(0.37 * I, 1.0 / (3 + I)));
    }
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
                const ZV::Index4i Quad(A, B, Outside >= 0 ? Outside : C, D);
                Data.Quads.push_back(ZV::OBJQuad{Quad, Corners4(Quad, NumNormals), Corners4(Quad, NumUVs)});
                Data.Faces.push_back(Face);
                continue;
            }
            for (const ZV::Index3i Tri : {ZV::Index3i(A, B, C), ZV::Index3i(A, C, Outside >= 0 ? Outside : D)})
            {
                Face.Type = ZV::OBJFaceType::Triangle;
                Face.Index = uint32(Data.Triangles.size());
                Data.Triangles.push_back(ZV::OBJTriangle{Tri, Corners3(Tri, NumNormals), Corners3(Tri, NumUVs)});
                Data.Faces.push_back(Face);
            }
        }
    }
    // A hub that many faces share (most of them refused by the mesh, their elements then freed).
    for (int32 K = 0; K < 100; ++K)
    {
        const ZV::Index3i Tri(Side * Side / 2, Pick(Side * Side), Pick(Side * Side));
        Data.Faces.push_back(ZV::OBJFace{});
        Data.Faces.back().Type = ZV::OBJFaceType::Triangle;
        Data.Faces.back().Index = uint32(Data.Triangles.size());
        Data.Triangles.push_back(ZV::OBJTriangle{Tri, Corners3(Tri, NumNormals), Corners3(Tri, NumUVs)});
    }
    // Faces that name a record another face names too: more triangles than the records hold, which a
    // reader never makes but the builder must still take as it takes any other face.
    for (uint32 Q = 0; Q < 3000 && Q < Data.Quads.size(); ++Q)
    {
        Data.Faces.push_back(ZV::OBJFace{});
        Data.Faces.back().Type = ZV::OBJFaceType::Quad;
        Data.Faces.back().Index = Q;
    }
    // Faces whose record index lies past their list are skipped too.
    for (size_t F = 1000; F < Data.Faces.size(); F += 9000) Data.Faces[F].Index = uint32(Data.Triangles.size() + Data.Quads.size());
    return Data;
}

/** The same file with one more face, a polygon that names a position outside the list: it is skipped,
    and its presence sends the whole file face by face. */
ZV::OBJFormatData WithSkippedPolygon(ZV::OBJFormatData Data)
{
    const int32 Outside = int32(Data.Positions.size()) + 1;
    Data.Polygons.push_back(ZV::OBJPolygon{{0, 1, 2, Outside, 3}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
    Data.Faces.push_back(ZV::OBJFace{});
    Data.Faces.back().Type = ZV::OBJFaceType::Polygon;
    Data.Faces.back().Index = 0;
    return Data;
}

/** The same elements (ids, values bit for bit, free ids) and the same triangles' elements. */
template <typename OverlayType> void ExpectSameOverlay(const FDynamicMesh3& Mesh, const OverlayType& A, const OverlayType& B)
{
    ASSERT_EQ(A.MaxElementID(), B.MaxElementID());
    ASSERT_EQ(A.ElementCount(), B.ElementCount());
    for (int32 E = 0; E < A.MaxElementID(); ++E)
    {
        ASSERT_EQ(A.IsElement(E), B.IsElement(E)) << E;
        if (!A.IsElement(E)) continue;
        const auto ValueA = A.GetElement(E), ValueB = B.GetElement(E);
        ASSERT_EQ(std::memcmp(&ValueA, &ValueB, sizeof(ValueA)), 0) << E;
    }
    for (int32 Tid = 0; Tid < Mesh.MaxTriangleID(); ++Tid)
    {
        ASSERT_EQ(A.IsSetTriangle(Tid), B.IsSetTriangle(Tid)) << Tid;
        if (A.IsSetTriangle(Tid))
        {
            ASSERT_EQ(A.GetTriangle(Tid), B.GetTriangle(Tid)) << Tid;
        }
    }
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

TEST(OBJMeshBuilder, TrianglesAndQuadsBuildAsFaceByFace)
{
    for (const EAttributes Attributes : {EAttributes::None, EAttributes::WithoutSeams, EAttributes::WithSeams})
    {
        const bool bAttributes = Attributes != EAttributes::None;
        for (const bool bPerPolygonGroups : {false, true})
        {
            SCOPED_TRACE(testing::Message() << (!bAttributes ? "positions only, "
                                                : Attributes == EAttributes::WithSeams ? "normals and UVs with seams, "
                                                                                       : "normals and UVs without seams, ")
                                            << (bPerPolygonGroups ? "per-polygon groups" : "file groups"));
            const ZV::OBJFormatData Data = MakeRandomFaces(bPerPolygonGroups ? 2 : 1, Attributes);
            const FOBJMeshBuildOptions Options{bPerPolygonGroups, true};
            FDynamicMesh3 Fast, FaceByFace;
            ASSERT_TRUE(BuildDynamicMeshFromOBJData(Data, 2.0, Options, Fast));
            ASSERT_TRUE(BuildDynamicMeshFromOBJData(WithSkippedPolygon(Data), 2.0, Options, FaceByFace));
            ASSERT_GT(Fast.TriangleCount(), 20000);
            ExpectSameTriangles(Fast, FaceByFace);
            const auto& Normals = *Fast.Attributes()->PrimaryNormals();
            const auto& UVs = *Fast.Attributes()->PrimaryUV();
            ExpectSameOverlay(Fast, Normals, *FaceByFace.Attributes()->PrimaryNormals());
            ExpectSameOverlay(Fast, UVs, *FaceByFace.Attributes()->PrimaryUV());
            // Seams make more elements than vertices; dropped corners leave some triangles without.
            EXPECT_EQ(Normals.ElementCount() > Fast.VertexCount(), Attributes == EAttributes::WithSeams);
            EXPECT_EQ(UVs.ElementCount() > 0, bAttributes);
        }
    }
}
