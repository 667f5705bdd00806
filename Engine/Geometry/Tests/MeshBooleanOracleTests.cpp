// Mesh boolean against an independent oracle: CGAL's corefinement (inexact-constructions kernel) on
// the same clean closed inputs must enclose the same volume, and our result must be closed.
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "MeshTestUtil.h"
#include "Operations/Boolean/MeshBoolean.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace UE::Geometry;
using FKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using FCgalMesh = CGAL::Surface_mesh<FKernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

using MeshTestUtil::MakeSphere;

// HalfSize reaches from the centre to each face. The unequal vertex counts split every face into
// several coplanar triangles, so a cut through a face crosses many edges instead of one large
// pair.
FDynamicMesh3 MakeBox(const FVector3d& Centre, const FVector3d& HalfSize)
{
    FGridBoxMeshGenerator Box;
    Box.Box = FOrientedBox3d(Centre, HalfSize);
    Box.EdgeVertices = FIndex3i(5, 4, 3);
    return FDynamicMesh3(&Box.Generate());
}

FCgalMesh ToCgal(const FDynamicMesh3& Mesh)
{
    FCgalMesh Out;
    // Indexed by our vertex ID and sized by the ID bound, not the vertex count, because IDs can
    // have gaps. All vertices must be added before the face loop reads the map.
    std::vector<FCgalMesh::Vertex_index> Map(size_t(Mesh.MaxVertexID()));
    for (int32_t V : Mesh.VertexIndicesItr())
    {
        const FVector3d P = Mesh.GetVertex(V);
        Map[size_t(V)] = Out.add_vertex(FKernel::Point_3(P.X, P.Y, P.Z));
    }
    // CGAL faces run counter-clockwise seen from outside: our winding reversed.
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh.GetTriangle(T);
        Out.add_face(Map[size_t(Tri.A)], Map[size_t(Tri.C)], Map[size_t(Tri.B)]);
    }
    return Out;
}

double OracleVolume(const FDynamicMesh3& A, const FDynamicMesh3& B, EMeshBooleanOperation Op)
{
    // Corefinement splits the meshes it is given along their intersection, so each call converts A
    // and B afresh and the caller's meshes stay as they were for the next operation.
    FCgalMesh CA = ToCgal(A), CB = ToCgal(B), Out;
    bool bOk = false;
    switch (Op)
    {
    case EMeshBooleanOperation::Union: bOk = PMP::corefine_and_compute_union(CA, CB, Out); break;
    case EMeshBooleanOperation::Difference: bOk = PMP::corefine_and_compute_difference(CA, CB, Out); break;
    // The reverse difference has no function of its own; swapping the operands gives B minus A.
    case EMeshBooleanOperation::DifferenceBA: bOk = PMP::corefine_and_compute_difference(CB, CA, Out); break;
    default: bOk = PMP::corefine_and_compute_intersection(CA, CB, Out); break;
    }
    // An ASSERT cannot be used in a function that returns a value, so a refusal is recorded and
    // the volume is still returned.
    EXPECT_TRUE(bOk) << "the oracle refused the inputs";
    return CGAL::to_double(PMP::volume(Out));
}

// Holds plain function pointers, which lambdas without captures convert to, so the meshes are
// built when a test runs and not when the suite is registered.
struct FOracleCase
{
    const char* Name;
    FDynamicMesh3 (*MakeFirst)();
    FDynamicMesh3 (*MakeSecond)();
};

class MeshBooleanOracle : public ::testing::TestWithParam<FOracleCase>
{
};

TEST_P(MeshBooleanOracle, EnclosesTheOraclesVolumeAndIsClosed)
{
    // Both inputs are const and serve all four operations; only Out is new each time.
    const FDynamicMesh3 A = GetParam().MakeFirst(), B = GetParam().MakeSecond();
    for (EMeshBooleanOperation Op : {EMeshBooleanOperation::Union, EMeshBooleanOperation::Difference, EMeshBooleanOperation::Intersect,
                                     EMeshBooleanOperation::DifferenceBA})
    {
        SCOPED_TRACE("operation " + std::to_string(int(Op)));
        FDynamicMesh3 Out;
        FMeshBoolean Boolean(&A, &B, &Out, Op);
        const FMeshBooleanResult Result = Boolean.Compute();
        EXPECT_EQ(Result.Status, EMeshBooleanStatus::Succeeded) << Result.Message;
        EXPECT_TRUE(Result.SeamBoundaryEdges.empty());
        EXPECT_TRUE(Out.IsClosed());
        EXPECT_EQ(MeshTestUtil::CountBoundaryEdges(Out), 0);
        EXPECT_TRUE(Out.CheckValidity(false));
        const double Expected = OracleVolume(A, B, Op);
        // The tolerance is relative: a result near 8000 may differ by about 0.8. It needs a volume
        // above zero, so every pair of inputs has to overlap. Only the magnitude is compared.
        EXPECT_NEAR(std::fabs(MeshTestUtil::SignedVolume(Out)), Expected, 1e-4 * Expected);
    }
}

// In each pair the surfaces cross. The two spheres' centres are about 6.7 apart, between 10 - 8
// and 10 + 8; the box spans x from 1 to 13 and so leaves the sphere of radius 10; the small sphere
// is centred on the face x = 10, half in and half out. A new pair should cross too, and its name
// may hold only letters, digits and underscores, as test names require.
INSTANTIATE_TEST_SUITE_P(
    CleanInputs, MeshBooleanOracle,
    ::testing::Values(FOracleCase{"TwoSpheres", [] { return MakeSphere(FVector3d(0, 0, 0), 10, 24); },
                                  [] { return MakeSphere(FVector3d(6.1, 2.3, 1.7), 8, 20); }},
                      FOracleCase{"BoxThroughSphere", [] { return MakeSphere(FVector3d(0, 0, 0), 10, 24); },
                                  [] { return MakeBox(FVector3d(7, 0.3, -0.2), FVector3d(6, 3, 2.5)); }},
                      FOracleCase{"SmallSphereOnTheSurface", [] { return MakeBox(FVector3d(0, 0, 0), FVector3d(10, 10, 10)); },
                                  [] { return MakeSphere(FVector3d(10, 1.3, -2.1), 3, 16); }}),
    [](const ::testing::TestParamInfo<FOracleCase>& Info) { return std::string(Info.param.Name); });
} // namespace
