// Mesh boolean and self-union: exact volumes on boxes, the hard cases (coplanar faces, touching boxes,
// open and self-intersecting inputs), attributes of untouched parts, and the no-half-result promises.
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "MeshTestUtil.h"
#include "Operations/Boolean/BooleanSoundness.h"
#include "Operations/Boolean/MeshBoolean.h"
#include "Operations/Boolean/MeshSelfUnion.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Spatial/FastWindingTree.h"
#include "Util/ProgressCancel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using namespace UE::Geometry;

FDynamicMesh3 MakeBox(const FVector3d& Min, const FVector3d& Max, int32_t EdgeVertices = 2)
{
    FGridBoxMeshGenerator Box;
    Box.Box = FOrientedBox3d((Min + Max) * 0.5, (Max - Min) * 0.5);
    Box.EdgeVertices = FIndex3i(EdgeVertices, EdgeVertices, EdgeVertices);
    return FDynamicMesh3(&Box.Generate());
}

FDynamicMesh3 MakeSphere(const FVector3d& Centre, double Radius)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = 24;
    Sphere.NumTheta = 32;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    for (int32_t V : Mesh.VertexIndicesItr()) Mesh.SetVertex(V, Mesh.GetVertex(V) + Centre);
    return Mesh;
}

// Appends Other's triangles to Mesh as a second shell (no shared vertices).
void AppendShell(FDynamicMesh3& Mesh, const FDynamicMesh3& Other)
{
    std::vector<int32_t> Map(size_t(Other.MaxVertexID()), -1);
    for (int32_t V : Other.VertexIndicesItr()) Map[size_t(V)] = Mesh.AppendVertex(Other.GetVertex(V));
    for (int32_t T : Other.TriangleIndicesItr())
    {
        const FIndex3i Tri = Other.GetTriangle(T);
        Mesh.AppendTriangle(Map[size_t(Tri.A)], Map[size_t(Tri.B)], Map[size_t(Tri.C)]);
    }
}

double Volume(const FDynamicMesh3& Mesh) { return std::fabs(MeshTestUtil::SignedVolume(Mesh)); }

FMeshBooleanResult RunBoolean(const FDynamicMesh3& A, const FDynamicMesh3& B, EMeshBooleanOperation Op, FDynamicMesh3& Out)
{
    FMeshBoolean Boolean(&A, &B, &Out, Op);
    return Boolean.Compute();
}

TEST(MeshBoolean, TheWindingTreeSeesTheGeneratorsOutwardFacing)
{
    // The keep rules read "in front of a face" as outside: this holds the engine's winding to that.
    const FDynamicMesh3 Box = MakeBox(FVector3d(0, 0, 0), FVector3d(1, 1, 1));
    FDynamicMeshAABBTree3 Tree(&Box);
    FFastWindingTree Winding(&Tree);
    EXPECT_NEAR(Winding.FastWindingNumber(FVector3d(0.5, 0.5, 0.5)), 1.0, 1e-6);
    const int32_t T = *Box.TriangleIndicesItr().begin();
    const FVector3d Front = Box.GetTriCentroid(T) + Box.GetTriNormal(T) * 0.01;
    EXPECT_NEAR(Winding.FastWindingNumber(Front), 0.0, 1e-6);
}

struct FBoxCase
{
    const char* Name;
    FVector3d BMin, BMax;
    // Expected volumes of union, A - B, intersection, B - A; A is the box [0, 2]^3.
    double Union, Difference, Intersect, DifferenceBA;
};

class MeshBooleanBoxes : public ::testing::TestWithParam<FBoxCase>
{
};

TEST_P(MeshBooleanBoxes, EveryOperationGivesTheExactClosedVolume)
{
    const FBoxCase& Case = GetParam();
    // The same boxes in metres, units and millimetres: coplanar and touching faces must not depend on size.
    for (const double Scale : {100.0, 1.0, 0.01})
    {
        SCOPED_TRACE("scale " + std::to_string(Scale));
        const FDynamicMesh3 A = MakeBox(FVector3d(0, 0, 0), FVector3d(2, 2, 2) * Scale, 3);
        const FDynamicMesh3 B = MakeBox(Case.BMin * Scale, Case.BMax * Scale, 2);
        const double Cube = Scale * Scale * Scale;
        const std::pair<EMeshBooleanOperation, double> Ops[] = {{EMeshBooleanOperation::Union, Case.Union * Cube},
                                                                {EMeshBooleanOperation::Difference, Case.Difference * Cube},
                                                                {EMeshBooleanOperation::Intersect, Case.Intersect * Cube},
                                                                {EMeshBooleanOperation::DifferenceBA, Case.DifferenceBA * Cube}};
        for (const auto& [Op, Expected] : Ops)
        {
            SCOPED_TRACE(int(Op));
            FDynamicMesh3 Out;
            const FMeshBooleanResult Result = RunBoolean(A, B, Op, Out);
            EXPECT_EQ(Result.Status, EMeshBooleanStatus::Succeeded) << Result.Message;
            EXPECT_TRUE(Out.CheckValidity());
            EXPECT_NEAR(Volume(Out), Expected, 1e-9 * Cube);
            if (Expected > 0)
            {
                EXPECT_TRUE(Out.IsClosed());
                EXPECT_GT(MeshTestUtil::SignedVolume(Out) * MeshTestUtil::SignedVolume(A), 0.0) << "result turned inside out";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshBooleanBoxes,
    ::testing::Values(
        // B pokes out of three faces of A: all cuts are proper crossings.
        FBoxCase{"Crossing", FVector3d(1, 0.5, 0.25), FVector3d(3, 1.5, 1.5), 8 + 2.5 - 1.25, 8 - 1.25, 1.25, 2.5 - 1.25},
        // B shares A's bottom, front and back planes: coplanar overlapping faces.
        FBoxCase{"CoplanarFaces", FVector3d(1, 0, 0), FVector3d(3, 2, 1), 8 + 4 - 2, 8 - 2, 2, 2},
        // B touches A along a whole face only.
        FBoxCase{"TouchingBoxes", FVector3d(2, 0.5, 0.5), FVector3d(3, 1.5, 1.5), 9, 8, 0, 1},
        // B is inside A and shares none of its planes.
        FBoxCase{"Nested", FVector3d(0.5, 0.5, 0.5), FVector3d(1.5, 1.5, 1.5), 8, 7, 1, 0}),
    [](const ::testing::TestParamInfo<FBoxCase>& Info) { return std::string(Info.param.Name); });

TEST(MeshBoolean, DirtyInputsGiveAValidResultOrAClearFailure)
{
    const FDynamicMesh3 Cutter = MakeBox(FVector3d(1, 0.5, 0.25), FVector3d(3, 1.5, 1.5));
    FDynamicMesh3 Open = MakeBox(FVector3d(0, 0, 0), FVector3d(2, 2, 2), 3);
    Open.RemoveTriangle(*Open.TriangleIndicesItr().begin());
    FDynamicMesh3 SelfIntersecting = MakeBox(FVector3d(0, 0, 0), FVector3d(2, 2, 2), 3);
    AppendShell(SelfIntersecting, MakeBox(FVector3d(-0.5, 0.5, 0.5), FVector3d(1, 1.5, 2.5)));
    FDynamicMesh3 NonFinite = MakeBox(FVector3d(0, 0, 0), FVector3d(2, 2, 2));
    NonFinite.SetVertex(0, FVector3d(std::numeric_limits<double>::quiet_NaN(), 0, 0));

    // A closed but self-intersecting operand is taken as given; where its own shells cross the cut the
    // result may stay open, which closed inputs must not give silently: that is reported as Broken.
    struct FDirty
    {
        const char* Name;
        const FDynamicMesh3* Mesh;
        bool bExpectResult;
        bool bMayBreak;
    } Cases[] = {{"open", &Open, true, false}, {"self-intersecting", &SelfIntersecting, true, true}, {"non-finite", &NonFinite, false, false}};
    for (const FDirty& Case : Cases)
    {
        for (EMeshBooleanOperation Op : {EMeshBooleanOperation::Union, EMeshBooleanOperation::Difference, EMeshBooleanOperation::Intersect})
        {
            SCOPED_TRACE(std::string(Case.Name) + " op " + std::to_string(int(Op)));
            FDynamicMesh3 Out = MakeBox(FVector3d(5, 5, 5), FVector3d(6, 6, 6));
            FMeshBoolean Boolean(Case.Mesh, &Cutter, &Out, Op);
            Boolean.Options.bWriteBrokenResult = true;
            const FMeshBooleanResult Result = Boolean.Compute();
            if (Case.bMayBreak && Result.Status == EMeshBooleanStatus::Broken) EXPECT_FALSE(Result.Message.empty());
            else EXPECT_EQ(Result.Succeeded(), Case.bExpectResult) << Result.Message;
            EXPECT_TRUE(Out.CheckValidity());
            if (!Case.bExpectResult)
            {
                EXPECT_EQ(Result.Status, EMeshBooleanStatus::InvalidInput);
                EXPECT_FALSE(Result.Message.empty());
                EXPECT_EQ(Out.TriangleCount(), 12) << "a failed boolean must leave the output as it was";
            }
            else EXPECT_GT(Out.TriangleCount(), 0);
        }
    }
}

TEST(MeshBoolean, ASelfIntersectingOperandIsTakenAsGivenAndTheCutterStillJoins)
{
    // Each operand's surface is used as it is: its own overlapping shells stay (the self-union merges
    // them), while the part of the other mesh outside it is added and the seam closes.
    FDynamicMesh3 A = MakeBox(FVector3d(0, 0, 0), FVector3d(2, 2, 2), 3);
    AppendShell(A, MakeBox(FVector3d(-1, 0.5, 0.5), FVector3d(1, 1.5, 1.5)));
    const FDynamicMesh3 B = MakeBox(FVector3d(1.5, 0.5, 0.5), FVector3d(3, 1.5, 1.5));
    FDynamicMesh3 Out;
    const FMeshBooleanResult Result = RunBoolean(A, B, EMeshBooleanOperation::Union, Out);
    EXPECT_EQ(Result.Status, EMeshBooleanStatus::Succeeded) << Result.Message;
    EXPECT_TRUE(Out.IsClosed());
    EXPECT_NEAR(Volume(Out), Volume(A) + 1, 1e-9);
}

TEST(MeshBoolean, UntouchedTrianglesKeepTheirAttributesBitForBit)
{
    FDynamicMesh3 A = MakeSphere(FVector3d(0, 0, 0), 10.0);
    A.Attributes()->EnableMaterialID();
    for (int32_t T : A.TriangleIndicesItr()) A.Attributes()->GetMaterialID()->SetValue(T, 3);
    FDynamicMesh3 B = MakeBox(FVector3d(8, -2, -2), FVector3d(14, 2, 2));
    B.EnableAttributes();
    B.Attributes()->EnableMaterialID();
    FMeshBoolean Boolean(&A, &B, nullptr, EMeshBooleanOperation::Union);
    FDynamicMesh3 Out;
    Boolean = FMeshBoolean(&A, &B, &Out, EMeshBooleanOperation::Union);
    Boolean.Options.SecondMaterialMap = {7};
    ASSERT_EQ(Boolean.Compute().Status, EMeshBooleanStatus::Succeeded);

    // Index A's triangles by their corner positions; a result triangle with the same corners was not cut.
    const FDynamicMeshUVOverlay& InUV = *A.Attributes()->PrimaryUV();
    const FDynamicMeshUVOverlay& OutUV = *Out.Attributes()->PrimaryUV();
    int32_t Untouched = 0, FromB = 0;
    FDynamicMeshAABBTree3 Tree(&A);
    for (int32_t T : Out.TriangleIndicesItr())
    {
        const int32_t Material = Out.Attributes()->GetMaterialID()->GetValue(T);
        EXPECT_TRUE(Material == 3 || Material == 7);
        if (Material == 7)
        {
            ++FromB;
            continue;
        }
        double Dist = 0;
        const int32_t Source = Tree.FindNearestTriangle(Out.GetTriCentroid(T), Dist);
        FVector3d P[3], Q[3];
        Out.GetTriVertices(T, P[0], P[1], P[2]);
        A.GetTriVertices(Source, Q[0], Q[1], Q[2]);
        if (!(P[0] == Q[0] && P[1] == Q[1] && P[2] == Q[2])) continue;
        ++Untouched;
        for (int32_t C = 0; C < 3; ++C)
        {
            const FVector2f Got = OutUV.GetElement(OutUV.GetTriangle(T)[C]), Want = InUV.GetElement(InUV.GetTriangle(Source)[C]);
            EXPECT_EQ(std::memcmp(&Got, &Want, sizeof(FVector2f)), 0);
        }
    }
    EXPECT_GT(Untouched, A.TriangleCount() * 3 / 4);
    EXPECT_GT(FromB, 0);
    EXPECT_TRUE(Out.Attributes()->CheckValidity());
}

TEST(MeshBoolean, CutTrianglesInterpolateUVsAndTurnedPiecesTurnTheirNormals)
{
    // UVs that are a linear function of position survive any barycentric interpolation exactly, so every
    // corner of the result, cut or not, must still carry the function's value.
    const auto UVOf = [](const FVector3d& P) { return FVector2f(float(P.X + 2 * P.Y - P.Z), float(0.5 * P.X - P.Z)); };
    FDynamicMesh3 A = MakeBox(FVector3d(0, 0, 0), FVector3d(2, 2, 2), 3);
    FDynamicMeshUVOverlay& InUV = *A.Attributes()->PrimaryUV();
    for (int32_t E : InUV.ElementIndicesItr()) InUV.SetElement(E, UVOf(A.GetVertex(InUV.GetParentVertex(E))));
    // Centred on the face, the sphere has a ring of vertices exactly in the face's plane and others a
    // rounding error off it: the cut must still close.
    const FVector3d Centre(2, 1, 1.2);
    const FDynamicMesh3 B = MakeSphere(Centre, 0.9);

    FDynamicMesh3 Out;
    ASSERT_EQ(RunBoolean(A, B, EMeshBooleanOperation::Difference, Out).Status, EMeshBooleanStatus::Succeeded);
    const FDynamicMeshUVOverlay& UV = *Out.Attributes()->PrimaryUV();
    const FDynamicMeshNormalOverlay& Normals = *Out.Attributes()->PrimaryNormals();
    int32_t FromSphere = 0;
    for (int32_t T : Out.TriangleIndicesItr())
    {
        const FIndex3i V = Out.GetTriangle(T);
        const bool bFromSphere = (Out.GetTriCentroid(T) - Centre).Size() < 0.95;
        if (!bFromSphere)
        {
            for (int32_t C = 0; C < 3; ++C)
            {
                const FVector2f Got = UV.GetElement(UV.GetTriangle(T)[C]), Want = UVOf(Out.GetVertex(V[C]));
                EXPECT_NEAR(Got.X, Want.X, 1e-4);
                EXPECT_NEAR(Got.Y, Want.Y, 1e-4);
            }
            continue;
        }
        // The sphere's pieces line the dent inside out: their normals must follow the new facing.
        ++FromSphere;
        const FVector3f N = Normals.GetElement(Normals.GetTriangle(T).A);
        EXPECT_GT(FVector3d(N.X, N.Y, N.Z).Dot(Out.GetTriNormal(T)), 0.5);
    }
    EXPECT_GT(FromSphere, 0);
}

TEST(MeshBoolean, CancellingLeavesTheOutputAlone)
{
    const FDynamicMesh3 A = MakeSphere(FVector3d(0, 0, 0), 10.0), B = MakeSphere(FVector3d(5, 0, 0), 10.0);
    FDynamicMesh3 Out = MakeBox(FVector3d(0, 0, 0), FVector3d(1, 1, 1));
    FProgressCancel Progress;
    Progress.Cancel();
    FMeshBoolean Boolean(&A, &B, &Out, EMeshBooleanOperation::Union);
    Boolean.Progress = &Progress;
    EXPECT_EQ(Boolean.Compute().Status, EMeshBooleanStatus::Cancelled);
    EXPECT_EQ(Out.TriangleCount(), 12);
}

TEST(MeshBoolean, FixHolesClosesAnOpenSeamAndReportsNothingLeft)
{
    // Trimming leaves the first mesh open along the cut; a union with an open cutter leaves holes that
    // the fill can close.
    const FDynamicMesh3 A = MakeBox(FVector3d(0, 0, 0), FVector3d(2, 2, 2), 3);
    const FDynamicMesh3 B = MakeBox(FVector3d(1, 0.5, 0.25), FVector3d(3, 1.5, 1.5));
    FDynamicMesh3 Trimmed;
    const FMeshBooleanResult Trim = RunBoolean(A, B, EMeshBooleanOperation::TrimInside, Trimmed);
    EXPECT_EQ(Trim.Status, EMeshBooleanStatus::SucceededWithHoles);
    EXPECT_FALSE(Trim.SeamBoundaryEdges.empty());
    EXPECT_EQ(int32_t(Trim.SeamBoundaryEdges.size()), MeshTestUtil::CountBoundaryEdges(Trimmed));

    FMeshBoolean Filled(&A, &B, &Trimmed, EMeshBooleanOperation::TrimInside);
    Filled.Options.bTryFixHoles = true;
    const FMeshBooleanResult Fixed = Filled.Compute();
    EXPECT_EQ(Fixed.Status, EMeshBooleanStatus::Succeeded);
    EXPECT_GT(Fixed.NumFilledHoles, 0);
    EXPECT_TRUE(Trimmed.IsClosed());
}

TEST(MeshSelfUnion, OverlappingShellsBecomeOneClosedSurface)
{
    FDynamicMesh3 Mesh = MakeBox(FVector3d(0, 0, 0), FVector3d(2, 2, 2), 3);
    AppendShell(Mesh, MakeBox(FVector3d(1, 0.5, 0.25), FVector3d(3, 1.5, 1.5)));
    AppendShell(Mesh, MakeBox(FVector3d(0.5, 0.5, 0.5), FVector3d(1.5, 1.5, 1.5))); // hidden inside
    FMeshSelfUnion Union(&Mesh);
    const FMeshBooleanResult Result = Union.Compute();
    EXPECT_EQ(Result.Status, EMeshBooleanStatus::Succeeded) << Result.Message;
    EXPECT_TRUE(Mesh.IsClosed());
    EXPECT_TRUE(Mesh.CheckValidity());
    EXPECT_NEAR(Volume(Mesh), 8 + 2.5 - 1.25, 1e-9);
}

TEST(MeshSelfUnion, ARowOfShellsWithDoubledCoplanarSheetsKeepsOneCopy)
{
    // Forty unit cubes, each half inside the next: their top, bottom, front and back faces lie in the
    // same planes and overlap facing the same way, and there are enough pieces to need the winding tree.
    constexpr int32_t Count = 40;
    FDynamicMesh3 Mesh;
    for (int32_t I = 0; I < Count; ++I) AppendShell(Mesh, MakeBox(FVector3d(0.5 * I, 0, 0), FVector3d(0.5 * I + 1, 1, 1)));
    FMeshSelfUnion Union(&Mesh);
    const FMeshBooleanResult Result = Union.Compute();
    EXPECT_EQ(Result.Status, EMeshBooleanStatus::Succeeded) << Result.Message;
    EXPECT_EQ(Result.NumRefusedTriangles, 0);
    EXPECT_TRUE(Mesh.IsClosed());
    EXPECT_NEAR(Volume(Mesh), 0.5 * (Count - 1) + 1, 1e-9);
}

TEST(MeshSelfUnion, ACleanMeshStaysAsItIs)
{
    FDynamicMesh3 Mesh = MakeSphere(FVector3d(1, 2, 3), 5.0);
    const FDynamicMesh3 Before = Mesh;
    FMeshSelfUnion Union(&Mesh);
    EXPECT_EQ(Union.Compute().Status, EMeshBooleanStatus::Succeeded);
    EXPECT_EQ(Mesh.TriangleCount(), Before.TriangleCount());
    EXPECT_EQ(Mesh.VertexCount(), Before.VertexCount());
    EXPECT_DOUBLE_EQ(MeshTestUtil::SignedVolume(Mesh), MeshTestUtil::SignedVolume(Before));
}
} // namespace

TEST(MeshBoolean, ClosedInputsWithoutAClosedManifoldResultAreBrokenNotSuccess)
{
    // Boxes that share one edge only: their union needs four triangles on that edge, which no
    // manifold mesh holds. The output stays as it was unless the broken mesh is asked for.
    const FDynamicMesh3 A = MakeBox(FVector3d(0, 0, 0), FVector3d(1, 1, 1));
    const FDynamicMesh3 B = MakeBox(FVector3d(1, 1, 0), FVector3d(2, 2, 1));
    FDynamicMesh3 Out = MakeBox(FVector3d(5, 5, 5), FVector3d(6, 6, 6));
    const FMeshBooleanResult Result = RunBoolean(A, B, EMeshBooleanOperation::Union, Out);
    EXPECT_EQ(Result.Status, EMeshBooleanStatus::Broken);
    EXPECT_FALSE(Result.Succeeded());
    EXPECT_TRUE(Result.bInputsClosed);
    EXPECT_NE(Result.Message.find("closed"), std::string::npos) << Result.Message;
    EXPECT_EQ(Out.TriangleCount(), 12) << "a broken result must not replace the output";

    FMeshBoolean Shown(&A, &B, &Out, EMeshBooleanOperation::Union);
    Shown.Options.bWriteBrokenResult = true;
    EXPECT_EQ(Shown.Compute().Status, EMeshBooleanStatus::Broken);
    EXPECT_GT(Out.TriangleCount(), 12) << "asked for, the broken mesh is written to show where it broke";

    // The same boxes apart by a hair are a plain success: only the touching edge was the problem.
    const FDynamicMesh3 Apart = MakeBox(FVector3d(1.001, 1.001, 0), FVector3d(2, 2, 1));
    EXPECT_EQ(RunBoolean(A, Apart, EMeshBooleanOperation::Union, Out).Status, EMeshBooleanStatus::Succeeded);
}

TEST(MeshBoolean, CollapsingSeamVerticesKeepsTheShapeWithFewerVertices)
{
    // A finely meshed box cut by a coarse one: the seam runs straight across the fine grid of flat faces.
    const FDynamicMesh3 A = MakeBox(FVector3d(0, 0, 0), FVector3d(2, 2, 2), 9);
    const FDynamicMesh3 B = MakeBox(FVector3d(1.03, 0.51, 0.27), FVector3d(3, 1.53, 1.49));
    for (EMeshBooleanOperation Op : {EMeshBooleanOperation::Union, EMeshBooleanOperation::Difference, EMeshBooleanOperation::Intersect})
    {
        SCOPED_TRACE(int(Op));
        FDynamicMesh3 Plain, Collapsed;
        ASSERT_EQ(RunBoolean(A, B, Op, Plain).Status, EMeshBooleanStatus::Succeeded);
        FMeshBoolean Boolean(&A, &B, &Collapsed, Op);
        Boolean.Options.bCollapseSeamVertices = true;
        const FMeshBooleanResult Result = Boolean.Compute();
        EXPECT_EQ(Result.Status, EMeshBooleanStatus::Succeeded) << Result.Message;
        EXPECT_GT(Result.NumCollapsedVertices, 0);
        EXPECT_EQ(Collapsed.VertexCount(), Plain.VertexCount() - Result.NumCollapsedVertices);
        EXPECT_TRUE(Collapsed.IsClosed());
        EXPECT_TRUE(Collapsed.CheckValidity());
        EXPECT_NEAR(Volume(Collapsed), Volume(Plain), 1e-12 * Volume(Plain)) << "the shape must not change";
        const FAxisAlignedBox3d Before = Plain.GetBounds(), After = Collapsed.GetBounds();
        EXPECT_EQ(Before.Min, After.Min);
        EXPECT_EQ(Before.Max, After.Max);
    }
}

TEST(MeshBoolean, OnlyAPiercingEdgeCountsAsSurfacesCrossing)
{
    // Nothing left of closed inputs is a failure only where the surfaces cross: boxes that merely touch
    // (a shared face, a shared edge) may rightly have an empty intersection.
    const FDynamicMesh3 A = MakeBox(FVector3d(0, 0, 0), FVector3d(2, 2, 2));
    const struct
    {
        const char* Name;
        FVector3d Min, Max;
        bool bCross;
    } Cases[] = {{"crossing", FVector3d(1, 0.5, 0.25), FVector3d(3, 1.5, 1.5), true},
                 {"touching face", FVector3d(2, 0.5, 0.5), FVector3d(3, 1.5, 1.5), false},
                 {"touching edge", FVector3d(2, 2, 0), FVector3d(3, 3, 2), false}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FDynamicMesh3 B = MakeBox(Case.Min, Case.Max);
        const FBooleanSoup Soup(&A, &B);
        std::vector<FSoupIntersection> Intersections;
        ASSERT_TRUE(FindSoupIntersections(Soup, Intersections, nullptr));
        EXPECT_FALSE(Intersections.empty());
        EXPECT_EQ(SurfacesCross(Intersections), Case.bCross);
    }
}
