// The mesh boolean at every model size and density: a sphere with a second sphere and with a box whose
// face cuts off a cap, at 100, 1 and 0.01 units and up to a million triangles, against the closed forms
// of the lens and the cap. The tessellated spheres are inscribed in the true ones, so a result may miss
// the closed form by at most the volume the tessellation leaves out; anything past that is a fault.
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "MeshTestUtil.h"
#include "Operations/Boolean/MeshBoolean.h"
#include "Operations/Boolean/MeshSelfUnion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
using namespace UE::Geometry;
constexpr double Pi = std::numbers::pi;

using MeshTestUtil::MakeSphere;

FDynamicMesh3 MakeBox(const FVector3d& Min, const FVector3d& Max)
{
    FGridBoxMeshGenerator Box;
    Box.Box = FOrientedBox3d((Min + Max) * 0.5, (Max - Min) * 0.5);
    Box.EdgeVertices = FIndex3i(2, 2, 2);
    return FDynamicMesh3(&Box.Generate());
}

double Volume(const FDynamicMesh3& Mesh) { return std::fabs(MeshTestUtil::SignedVolume(Mesh)); }
double BallVolume(double R) { return 4.0 / 3.0 * Pi * R * R * R; }

struct FExpected
{
    EMeshBooleanOperation Op;
    double Volume;
};

// Runs the three operations, holding each to its closed form within the volume the tessellations leave
// out (Slack), and the set identity |A u B| + |A n B| = |A| + |B| to rounding.
void ExpectClosedForms(const FDynamicMesh3& A, const FDynamicMesh3& B, const FExpected (&Cases)[3], double Slack)
{
    double Measured[3] = {0, 0, 0};
    for (int32_t I = 0; I < 3; ++I)
    {
        SCOPED_TRACE("operation " + std::to_string(int(Cases[I].Op)));
        FDynamicMesh3 Out;
        FMeshBoolean Boolean(&A, &B, &Out, Cases[I].Op);
        const FMeshBooleanResult Result = Boolean.Compute();
        EXPECT_EQ(Result.Status, EMeshBooleanStatus::Succeeded) << Result.Message;
        EXPECT_EQ(Result.NumFailedCuts, 0);
        EXPECT_EQ(Result.NumRefusedTriangles, 0);
        EXPECT_TRUE(Out.IsClosed());
        Measured[I] = Volume(Out);
        EXPECT_NEAR(Measured[I], Cases[I].Volume, Slack);
    }
    const double Sum = Volume(A) + Volume(B);
    EXPECT_NEAR(Measured[0] + Measured[2], Sum, 1e-9 * Sum) << "union and intersection must split the inputs exactly";
}

struct FScaleCase
{
    const char* Name;
    double Radius;
    int32_t Rings; // of the first sphere; 128 rings is 64k triangles, 512 a million
};

class MeshBooleanScale : public ::testing::TestWithParam<FScaleCase>
{
};

TEST_P(MeshBooleanScale, TwoSpheresMatchTheLens)
{
    const double R = GetParam().Radius, D = 0.6 * R;
    const FDynamicMesh3 A = MakeSphere(FVector3d(0, 0, 0), R, GetParam().Rings);
    const FDynamicMesh3 B = MakeSphere(FVector3d(D, 0, 0), R, 128);
    const double Lens = Pi * (4 * R + D) * (2 * R - D) * (2 * R - D) / 12, Ball = BallVolume(R);
    const FExpected Cases[3] = {{EMeshBooleanOperation::Union, 2 * Ball - Lens},
                                {EMeshBooleanOperation::Difference, Ball - Lens},
                                {EMeshBooleanOperation::Intersect, Lens}};
    ExpectClosedForms(A, B, Cases, (Ball - Volume(A)) + (Ball - Volume(B)));
}

TEST_P(MeshBooleanScale, ABoxFaceCutsOffTheCap)
{
    const double R = GetParam().Radius, Plane = 0.35 * R, H = R - Plane;
    const FDynamicMesh3 A = MakeSphere(FVector3d(0, 0, 0), R, GetParam().Rings);
    const FDynamicMesh3 B = MakeBox(FVector3d(Plane, -2 * R, -1.5 * R), FVector3d(3 * R, 1.7 * R, 2.1 * R));
    const double Cap = Pi * H * H * (3 * R - H) / 3, Ball = BallVolume(R), Box = Volume(B);
    const FExpected Cases[3] = {{EMeshBooleanOperation::Union, Ball + Box - Cap},
                                {EMeshBooleanOperation::Difference, Ball - Cap},
                                {EMeshBooleanOperation::Intersect, Cap}};
    ExpectClosedForms(A, B, Cases, Ball - Volume(A));
}

TEST_P(MeshBooleanScale, TheSelfUnionOfTwoShellsMatchesTheirUnion)
{
    const double R = GetParam().Radius, D = 0.6 * R;
    FDynamicMesh3 Mesh = MakeSphere(FVector3d(0, 0, 0), R, GetParam().Rings);
    const FDynamicMesh3 Other = MakeSphere(FVector3d(D, 0, 0), R, 128);
    std::vector<int32_t> Map(size_t(Other.MaxVertexID()), -1);
    for (int32_t V : Other.VertexIndicesItr()) Map[size_t(V)] = Mesh.AppendVertex(Other.GetVertex(V));
    for (int32_t T : Other.TriangleIndicesItr())
    {
        const FIndex3i Tri = Other.GetTriangle(T);
        Mesh.AppendTriangle(Map[size_t(Tri.A)], Map[size_t(Tri.B)], Map[size_t(Tri.C)]);
    }
    const double Ball = BallVolume(R), Deficit = 2 * Ball - Volume(Mesh);
    const double Lens = Pi * (4 * R + D) * (2 * R - D) * (2 * R - D) / 12;
    FMeshSelfUnion Union(&Mesh);
    const FMeshBooleanResult Result = Union.Compute();
    EXPECT_EQ(Result.Status, EMeshBooleanStatus::Succeeded) << Result.Message;
    EXPECT_TRUE(Mesh.IsClosed());
    EXPECT_NEAR(Volume(Mesh), 2 * Ball - Lens, Deficit);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MeshBooleanScale,
                         ::testing::Values(FScaleCase{"Metres", 100.0, 128}, FScaleCase{"Units", 1.0, 128},
                                           FScaleCase{"Millimetres", 0.01, 128}, FScaleCase{"DenseMetres", 100.0, 512},
                                           FScaleCase{"DenseMillimetres", 0.01, 512}),
                         [](const ::testing::TestParamInfo<FScaleCase>& Info) { return std::string(Info.param.Name); });
} // namespace
