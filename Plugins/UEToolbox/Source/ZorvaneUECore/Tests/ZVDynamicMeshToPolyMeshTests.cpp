// Dynamic meshes into portable polygon meshes: by polygroup faces and by triangles.

#include "ZVConversionTestMeshes.h"
#include "ZVDynamicMeshToPolyMesh.h"

#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"

#include <gtest/gtest.h>

#include <set>

using namespace ZVConversionTest;

namespace
{
// FOrientedBox3d takes half-extents, so the box spans -1..1, -2..2 and -3..3 around the origin.
// The generator gives every side a polygroup of its own, which is what lets the tests below expect
// six quads from this mesh without setting groups themselves.
FDynamicMesh3 MakeBox()
{
    FMinimalBoxMeshGenerator Generator;
    Generator.Box = FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(1, 2, 3));
    // Generate() returns the generator itself, and the mesh constructor copies its buffers, so the
    // local generator may go out of scope here.
    return FDynamicMesh3(&Generator.Generate());
}

// An output that is not empty beforehand: its single vertex at (7, 7, 7) is a marker. A conversion
// that clears, replaces or half fills its output before failing would change either the vertex
// count or the coordinate.
ZV::PolyMesh MarkedPolyMesh()
{
    ZV::PolyMesh Mesh;
    Mesh.AppendVertex(ZV::Vector3d(7, 7, 7));
    return Mesh;
}

TEST(ZVDynamicMeshToPolyMesh, ClosedSingleGroupFailsWithoutTouchingTheOutput)
{
    FSphereGenerator Generator;
    FDynamicMesh3 Sphere(&Generator.Generate());
    // The generator's own groups are overwritten with group 0 on every triangle. One group then
    // covers the whole closed surface, so it has no border with another group and no open edge,
    // and there is no boundary loop from which a polygon's corners could be read.
    Sphere.EnableTriangleGroups(0);
    for (int32_t T : Sphere.TriangleIndicesItr())
    {
        Sphere.SetTriangleGroup(T, 0);
    }
    ZV::PolyMesh Out = MarkedPolyMesh();
    ZV::ResultMessages Messages;
    EXPECT_FALSE(ConvertDynamicMeshToPolyMesh(Sphere, Out, &Messages));
    // Fatal on purpose, since the next two lines index the first message. The same holds for the
    // vertex count checked before Vertices[0] is read.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Code, 0);
    EXPECT_EQ(Messages[0].Severity, ZV::ResultMessage::Error);
    ASSERT_EQ(Out.Vertices.size(), 1u);
    EXPECT_EQ(Out.Vertices[0].x, 7.0);
}

// One row of the face-count table: how to build the source mesh and how many vertices and faces of
// each kind the converted mesh must hold. Make is a function pointer, so a mesh is built inside
// the running test and not while the table is being registered.
struct FFaceCountCase
{
    const char* Name;
    FDynamicMesh3 (*Make)();
    size_t Vertices, Triangles, Quads, Polygons;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FFaceCountCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FFaceCountCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

// Adds nothing to the base class; it exists so that TEST_P and the instantiation below have a
// common name to refer to.
class ZVDynamicMeshToPolyMeshFaces : public ::testing::TestWithParam<FFaceCountCase>
{
};

TEST_P(ZVDynamicMeshToPolyMeshFaces, GroupFacesBecomePolygonsOnTheGroupCorners)
{
    const FFaceCountCase& Case = GetParam();
    const FDynamicMesh3 Mesh = Case.Make();
    ZV::PolyMesh Out;
    ZV::ResultMessages Messages;
    ASSERT_TRUE(ConvertDynamicMeshToPolyMesh(Mesh, Out, &Messages));
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Out.Vertices.size(), Case.Vertices);
    EXPECT_EQ(Out.Triangles.size(), Case.Triangles);
    EXPECT_EQ(Out.Quads.size(), Case.Quads);
    EXPECT_EQ(Out.Polygons.size(), Case.Polygons);
    // FaceGroups is read only after this check, as a face option of 1 is what the tests here
    // expect when faces carry groups.
    ASSERT_EQ(Out.FaceOption, 1);
    // A set drops duplicates, so its size equals the face count only if no two faces report the
    // same group. A group split over two faces would make it smaller.
    std::set<int32_t> Groups;
    for (int32_t Face = 0; Face < Out.NumFaces(); ++Face)
    {
        Groups.insert(Out.FaceGroups[size_t(Face)]);
    }
    EXPECT_EQ(Groups.size(), size_t(Out.NumFaces()));  // one face per group
}

// The same box with its twelve triangles in groups 100 to 111. No two neighbours share a group, so
// nothing can be merged and each triangle has to come out as a triangle face.
FDynamicMesh3 MakeBoxWithGroupPerTriangle()
{
    FDynamicMesh3 Mesh = MakeBox();
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        Mesh.SetTriangleGroup(T, 100 + T);
    }
    return Mesh;
}

// The counts follow from the shapes. A pentagonal prism has 2 x 5 vertices, five quad sides and
// two five-cornered caps; the box gives six quads or twelve triangles depending on its groups
// alone. The lambda turns Name into part of the test name, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Meshes, ZVDynamicMeshToPolyMeshFaces,
                         ::testing::Values(FFaceCountCase{"BoxWithGroupPerSide", &MakeBox, 8, 0, 6, 0},
                                           FFaceCountCase{"BoxWithGroupPerTriangle", &MakeBoxWithGroupPerTriangle, 8, 12, 0, 0},
                                           FFaceCountCase{"PentagonalPrism", &MakePentagonalPrism, 10, 0, 5, 2},
                                           FFaceCountCase{"Tetrahedron", &MakeTetrahedron, 4, 4, 0, 0}),
                         [](const auto& Info) { return Info.param.Name; });

TEST(ZVDynamicMeshToPolyMesh, QuadCornersAreTheBoxCornersInLoopOrder)
{
    ZV::PolyMesh Out;
    ASSERT_TRUE(ConvertDynamicMeshToPolyMesh(MakeBox(), Out, nullptr));
    // On the side x = 1, a proper loop is (1,-2,-3), (1,2,-3), (1,2,3), (1,-2,3): each step
    // changes y or z, while the first and third corners differ in both. If two neighbouring
    // corners were swapped, some step would run along the diagonal and count 2.
    for (const ZV::Index4i& Quad : Out.Quads)
    {
        const ZV::Vector3d A = Out.Vertices[size_t(Quad.a)], B = Out.Vertices[size_t(Quad.b)];
        const ZV::Vector3d C = Out.Vertices[size_t(Quad.c)], D = Out.Vertices[size_t(Quad.d)];
        // Consecutive corners of a box side differ on exactly one axis; opposite ones on two.
        const auto Differing = [](const ZV::Vector3d& P, const ZV::Vector3d& Q) { return int(P.x != Q.x) + int(P.y != Q.y) + int(P.z != Q.z); };
        EXPECT_EQ(Differing(A, B), 1);
        EXPECT_EQ(Differing(B, C), 1);
        EXPECT_EQ(Differing(C, D), 1);
        EXPECT_EQ(Differing(D, A), 1);
        EXPECT_EQ(Differing(A, C), 2);
    }
}

// Dropping faces is not a failure. The call still returns true, with no faces in the output and a
// single message of code 1, whereas the closed single group above makes it return false with code
// 0.
TEST(ZVDynamicMeshToPolyMesh, LensFacesAreLeftOutWithOneMessage)
{
    ZV::PolyMesh Out;
    ZV::ResultMessages Messages;
    ASSERT_TRUE(ConvertDynamicMeshToPolyMesh(MakeLensPair(), Out, &Messages));
    EXPECT_EQ(Out.NumFaces(), 0);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Code, 1);
}

// Normal entries and values on every corner of every face, of whichever kind.
void ExpectNormalsAndUVsOnEveryCorner(const ZV::PolyMesh& Out)
{
    // ASSERT macros leave only this helper, not the test that called it, so after a fatal failure
    // the caller still goes on to its next mesh.
    ASSERT_EQ(Out.Normals.ChannelCount, 1);
    ASSERT_EQ(Out.UVs.ChannelCount, 1);
    std::vector<int32_t> NormalIds, UVIds, VertexIds;
    for (int32_t Face = 0; Face < Out.NumFaces(); ++Face)
    {
        // A face number is not an index into Triangles, Quads or Polygons. Faces maps it to a kind
        // and to the index within that kind's array, and the normal and UV entries of triangles
        // and quads use the same index.
        const ZV::PolyMesh::FaceID ID = Out.Faces[size_t(Face)];
        NormalIds.clear();
        UVIds.clear();
        VertexIds.clear();
        if (ID.Kind == ZV::PolyMesh::TriangleKind)
        {
            const ZV::Index3i N = Out.Normals.TriangleEntries[ID.Index], U = Out.UVs.TriangleEntries[ID.Index], V = Out.Triangles[ID.Index];
            NormalIds = {N.a, N.b, N.c};
            UVIds = {U.a, U.b, U.c};
            VertexIds = {V.a, V.b, V.c};
        }
        else if (ID.Kind == ZV::PolyMesh::QuadKind)
        {
            const ZV::Index4i N = Out.Normals.QuadEntries[ID.Index], U = Out.UVs.QuadEntries[ID.Index], V = Out.Quads[ID.Index];
            NormalIds = {N.a, N.b, N.c, N.d};
            UVIds = {U.a, U.b, U.c, U.d};
            VertexIds = {V.a, V.b, V.c, V.d};
        }
        else
        {
            // Polygons have no fixed corner count, so each one holds its own vertex, normal and UV
            // lists instead of using the entry arrays.
            const ZV::PolyMesh::Polygon& P = Out.Polygons[ID.Index];
            NormalIds.assign(P.Normals.begin(), P.Normals.end());
            UVIds.assign(P.UVs.begin(), P.UVs.end());
            VertexIds.assign(P.Vertices.begin(), P.Vertices.end());
        }
        // Holds by construction for triangles and quads; for polygons it catches an attribute list
        // that is shorter or longer than the vertex list.
        ASSERT_EQ(NormalIds.size(), VertexIds.size()) << "face " << Face;
        ASSERT_EQ(UVIds.size(), VertexIds.size()) << "face " << Face;
        // All corners of a flat face carry that face's normal.
        const ZV::Vector3f First = Out.Normals.Elements[size_t(NormalIds[0])];
        for (size_t Corner = 0; Corner < VertexIds.size(); ++Corner)
        {
            ASSERT_GE(NormalIds[Corner], 0) << "face " << Face << " corner " << Corner;
            ASSERT_GE(UVIds[Corner], 0) << "face " << Face << " corner " << Corner;
            // Values are compared, not element ids, because corners of one face may refer to
            // separate elements that hold the same normal.
            const ZV::Vector3f N = Out.Normals.Elements[size_t(NormalIds[Corner])];
            EXPECT_NEAR(N.x, First.x, 1e-6f);
            EXPECT_NEAR(N.y, First.y, 1e-6f);
            EXPECT_NEAR(N.z, First.z, 1e-6f);
        }
    }
}

TEST(ZVDynamicMeshToPolyMesh, NormalsAndUVsReachTrianglesQuadsAndPolygons)
{
    // Elements of an initializer list are const, so the loop takes a copy it can add attributes
    // to. Together the two meshes reach every branch of the helper: the prism has quads and
    // polygons, the tetrahedron has triangles.
    for (FDynamicMesh3 Mesh : {MakePentagonalPrism(), MakeTetrahedron()})
    {
        AddPerCornerNormalsAndUVs(Mesh);
        ZV::PolyMesh Out;
        ASSERT_TRUE(ConvertDynamicMeshToPolyMesh(Mesh, Out, nullptr));
        ExpectNormalsAndUVsOnEveryCorner(Out);
    }
}

TEST(ZVDynamicMeshToPolyMesh, MeshWithFreedVertexIdsIsConvertedFromItsCompactedCopy)
{
    FDynamicMesh3 Mesh = MakeBox();
    // Adding and removing a ninth vertex leaves eight live vertices but a highest id bound of 9,
    // so the mesh no longer counts as compact. The output must still hold 8 vertices and not a
    // ninth for the freed id.
    const int32_t Extra = Mesh.AppendVertex(FVector3d(9, 9, 9));
    ASSERT_EQ(Mesh.RemoveVertex(Extra), EMeshResult::Ok);
    ZV::PolyMesh Out;
    ASSERT_TRUE(ConvertDynamicMeshToPolyMesh(Mesh, Out, nullptr));
    EXPECT_EQ(Out.Vertices.size(), 8u);
    EXPECT_EQ(Out.Quads.size(), 6u);
}

TEST(ZVDynamicMeshToZVMesh, RemovedTrianglesAreSkippedAndTheRestKeepTheirOrderAndAttributes)
{
    FDynamicMesh3 Mesh = MakePentagonalPrism();
    AddPerCornerNormalsAndUVs(Mesh);
    // The second argument keeps vertices that lose their last triangle, so all 10 remain. Of the
    // 16 triangles (ten on the sides, three per cap) 15 are left, with a hole at id 4.
    ASSERT_EQ(Mesh.RemoveTriangle(4, false), EMeshResult::Ok);  // the second top-cap triangle, group 2
    ZV::PolyMesh Out;
    ConvertDynamicMeshToZVMesh(Mesh, Out);

    ASSERT_EQ(Out.Vertices.size(), 10u);
    ASSERT_EQ(Out.Triangles.size(), 15u);
    ASSERT_EQ(Out.FaceOption, 1);
    // Output faces are numbered without gaps while source ids skip 4, so the two counters drift
    // apart: triangle 5 is expected at face 4, and its UV must read (5, 1) at the second corner.
    int32_t Face = 0;
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Expected = Mesh.GetTriangle(T);
        const ZV::Index3i Got = Out.Triangles[size_t(Face)];
        EXPECT_EQ(Got.a, Expected.A);
        EXPECT_EQ(Got.b, Expected.B);
        EXPECT_EQ(Got.c, Expected.C);
        EXPECT_EQ(Out.FaceGroups[size_t(Face)], Mesh.GetTriangleGroup(T));
        const ZV::Index3i UVs = Out.UVs.TriangleEntries[size_t(Face)];
        EXPECT_EQ(Out.UVs.Elements[size_t(UVs.b)].x, double(T));  // UV (triangle id, corner) of the source
        EXPECT_EQ(Out.UVs.Elements[size_t(UVs.b)].y, 1.0);
        ASSERT_GE(Out.Normals.TriangleEntries[size_t(Face)].a, 0);
        ++Face;
    }
    // Sixteen triangles with three UV elements each make 48; the removed triangle's three must not
    // be carried over.
    EXPECT_EQ(Out.UVs.ElementCount[0], 45);  // only the elements that live triangles use
}

TEST(ZVDynamicMeshToZVMesh, TrianglesWithoutOverlayValuesGetNoEntries)
{
    FDynamicMesh3 Mesh = MakeTetrahedron();
    AddPerCornerNormalsAndUVs(Mesh);
    // Unsets the normals of triangle 1 alone. Its normal entry must become -1, while its UVs and
    // the normals of its neighbour stay valid: each overlay is judged separately. Colours were not
    // enabled, hence no colour channel.
    Mesh.Attributes()->PrimaryNormals()->UnsetTriangle(1);
    ZV::PolyMesh Out;
    ConvertDynamicMeshToZVMesh(Mesh, Out);
    EXPECT_EQ(Out.Normals.TriangleEntries[1].a, -1);
    EXPECT_GE(Out.Normals.TriangleEntries[2].a, 0);
    EXPECT_GE(Out.UVs.TriangleEntries[1].a, 0);
    EXPECT_EQ(Out.Colors.ChannelCount, 0);
}

TEST(ZVDynamicMeshToZVMesh, VertexColorsAreCarriedPerCorner)
{
    FDynamicMesh3 Mesh = MakeTetrahedron();
    Mesh.EnableAttributes();
    Mesh.Attributes()->EnablePrimaryColors();
    auto* Colors = Mesh.Attributes()->PrimaryColors();
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        FIndex3i Elements;
        for (int32_t Corner = 0; Corner < 3; ++Corner)
        {
            // Each colour encodes where it belongs: red is the triangle id over 4 and green the
            // corner over 2. Corner 2 of triangle 3 is (0.75, 1, 0.25, 1), so a swapped corner or
            // triangle shows up in the values.
            Elements[Corner] = Colors->AppendElement(FVector4f(float(T) / 4.0f, float(Corner) / 2.0f, 0.25f, 1.0f));
        }
        Colors->SetTriangle(T, Elements);
    }
    // Leaves 3 of 4 triangles with colours, so 9 of the 12 appended elements are expected in the
    // output.
    Colors->UnsetTriangle(2);
    ZV::PolyMesh Out;
    ConvertDynamicMeshToZVMesh(Mesh, Out);

    ASSERT_EQ(Out.Colors.ChannelCount, 1);
    EXPECT_EQ(Out.Colors.ElementCount[0], 9) << "only the elements that set triangles use";
    EXPECT_EQ(Out.Colors.TriangleEntries[2].a, -1);
    // No triangle was removed from this mesh, so output face numbers equal the triangle ids used
    // in the colours. Face 2 is left out because its entries are -1 and cannot be looked up.
    for (int32_t Face : {0, 1, 3})
    {
        const ZV::Index3i Entry = Out.Colors.TriangleEntries[size_t(Face)];
        for (int32_t Corner = 0; Corner < 3; ++Corner)
        {
            const ZV::Vector4f& Color = Out.Colors.Elements[size_t(Out.Colors.ElementIndex(0, Entry[Corner]))];
            EXPECT_FLOAT_EQ(Color.x, float(Face) / 4.0f);
            EXPECT_FLOAT_EQ(Color.y, float(Corner) / 2.0f);
            EXPECT_FLOAT_EQ(Color.w, 1.0f);
        }
    }
}
}
