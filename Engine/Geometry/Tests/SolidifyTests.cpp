// The voxel solidifier: open and hollow inputs become closed solids of the expected volume, the
// part filters and simplification do what they say, and bad input fails cleanly.
#include "Generators/CylinderGenerator.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "MeshTestUtil.h"
#include "Operations/Solidify/VolumetricSolidify.h"
#include "Selections/MeshConnectedComponents.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace UE::Geometry;

namespace
{
// The generator builds the sphere about the origin, so each vertex is shifted by Center
// afterwards. With bInward the winding is flipped: the surface then encloses negative signed
// volume, which is what makes it usable as the wall of a cavity inside a larger sphere.
FDynamicMesh3 MakeSphere(double Radius, const FVector3d& Center, bool bInward = false)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = 24;
    Sphere.NumTheta = 32;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    for (int32_t Vid : Mesh.VertexIndicesItr()) Mesh.SetVertex(Vid, Mesh.GetVertex(Vid) + Center);
    if (bInward) Mesh.ReverseOrientation();
    return Mesh;
}

void AppendMesh(FDynamicMesh3& To, const FDynamicMesh3& From)
{
    // Vertex ids can have gaps, so the map is sized by MaxVertexID rather than by the vertex
    // count; a smaller table would be indexed out of range. It translates ids of From into the ids
    // To hands out. Nothing is welded, so an appended part stays a separate component even where
    // it touches or crosses another, and just positions and triangles are carried over.
    std::vector<int32_t> Map(size_t(From.MaxVertexID()), -1);
    for (int32_t Vid : From.VertexIndicesItr()) Map[size_t(Vid)] = To.AppendVertex(From.GetVertex(Vid));
    for (int32_t Tid : From.TriangleIndicesItr())
    {
        const FIndex3i T = From.GetTriangle(Tid);
        To.AppendTriangle(Map[size_t(T.A)], Map[size_t(T.B)], Map[size_t(T.C)]);
    }
}

// A toy car: body, cabin, a thin rear fin and four wheels, overlapping closed parts.
FDynamicMesh3 MakeCar()
{
    FDynamicMesh3 Car;
    const auto AddBox = [&](const FVector3d& Centre, const FVector3d& HalfSize) {
        FGridBoxMeshGenerator Box;
        Box.Box = FOrientedBox3d(Centre, HalfSize);
        Box.EdgeVertices = FIndex3i(6, 6, 6);
        AppendMesh(Car, FDynamicMesh3(&Box.Generate()));
    };
    // The body spans Z 2 to 10, and the cabin, centred at 13 with half height 3, stands on its top
    // face from 10 to 16. The fin below is 1 unit thick against the body's 8, which makes it the
    // part a careless simplification would lose first.
    AddBox(FVector3d(0, 0, 6), FVector3d(20, 8, 4));
    AddBox(FVector3d(-2, 0, 13), FVector3d(9, 7, 3));
    AddBox(FVector3d(-19, 0, 11), FVector3d(1, 7, 0.5));
    for (const double X : {-12.0, 12.0})
        for (const double Y : {-8.0, 11.0})
        {
            FCylinderGenerator Wheel;
            Wheel.Radius[0] = Wheel.Radius[1] = 4;
            Wheel.Height = 3;
            Wheel.AngleSamples = 32;
            Wheel.bCapped = true;
            FDynamicMesh3 Mesh(&Wheel.Generate());
            // Turned about X so that the axle runs along Y.
            for (int32_t Vid : Mesh.VertexIndicesItr())
            {
                const FVector3d P = Mesh.GetVertex(Vid);
                // Mapping (x, y, z) to (x, -z, y) is a proper rotation with determinant +1, so the
                // triangles keep their outward winding. Swapping Y and Z without the minus sign
                // would mirror the wheel and turn it inside out. The axle lies at Z 3, so a wheel
                // of radius 4 reaches from -1 to 7.
                Mesh.SetVertex(Vid, FVector3d(X + P.X, Y - P.Z, 3 + P.Y));
            }
            AppendMesh(Car, Mesh);
        }
    return Car;
}

// The largest distance from a vertex of From to the surface of To.
double FarthestVertex(const FDynamicMesh3& From, const FDynamicMesh3& To)
{
    FDynamicMeshAABBTree3 Tree(&To);
    double Farthest = 0;
    // The measure is one-sided and samples vertices alone: it tells how far From strays from To,
    // but not whether To has extra surface far from From. Callers that need a two-sided bound must
    // call it twice with the arguments swapped.
    for (int32_t Vid : From.VertexIndicesItr())
    {
        double DistanceSquared = 0;
        Tree.FindNearestTriangle(From.GetVertex(Vid), DistanceSquared);
        Farthest = std::max(Farthest, std::sqrt(DistanceSquared));
    }
    return Farthest;
}

double BallVolume(double Radius) { return 4.0 / 3.0 * std::numbers::pi * Radius * Radius * Radius; }

// Components are joined through triangle connectivity, so the count is of separate surfaces, not
// of solids: a hollow ball counts as 2, its outer wall and its cavity wall.
int32_t CountComponents(const FDynamicMesh3& Mesh)
{
    FMeshConnectedComponents Components(&Mesh);
    Components.FindConnectedTriangles();
    return Components.Num();
}
} // namespace

TEST(VolumetricSolidify, ClosesOpenAndHollowInputsIntoSolidsOfTheExpectedVolume)
{
    FDynamicMesh3 OpenSphere = MakeSphere(10, FVector3d(0, 0, 0));
    // A cap of neighbouring triangles goes: a hole of about a quarter of the radius.
    for (int32_t Tid = 0; Tid < 64; ++Tid) OpenSphere.RemoveTriangle(Tid);
    // Guards the premise of the case: if the removed ids left no hole, the "open sphere" row would
    // pass without testing any closing.
    ASSERT_GT(MeshTestUtil::CountBoundaryEdges(OpenSphere), 0);

    FDynamicMesh3 Hollow = MakeSphere(10, FVector3d(0, 0, 0));
    // The inner sphere is wound inward, so the two surfaces together bound a shell between radius
    // 6 and radius 10.
    AppendMesh(Hollow, MakeSphere(6, FVector3d(0, 0, 0), true));
    FDynamicMesh3 HollowWithFloater = Hollow;
    // Radius 2 fits inside the cavity of radius 6 without touching its wall, so the floater is a
    // solid of its own surrounded by empty space.
    AppendMesh(HollowWithFloater, MakeSphere(2, FVector3d(0, 0, 0)));

    FDynamicMesh3 TwoBalls = MakeSphere(10, FVector3d(0, 0, 0));
    // The surfaces are 20 - 10 - 2.5 = 7.5 apart, wide enough that the voxel grid cannot merge the
    // two balls.
    AppendMesh(TwoBalls, MakeSphere(2.5, FVector3d(20, 0, 0)));

    // Dirty closed inputs: a soup of unconnected triangles, and two balls passing through each other.
    const FDynamicMesh3 Ball = MakeSphere(10, FVector3d(0, 0, 0));
    FDynamicMesh3 Soup;
    for (int32_t Tid : Ball.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Ball.GetTriVertices(Tid, A, B, C);
        // Three fresh vertices per triangle mean that no two triangles share an edge.
        // Geometrically the ball is still closed, but its connectivity says every edge is a
        // boundary.
        Soup.AppendTriangle(Soup.AppendVertex(A), Soup.AppendVertex(B), Soup.AppendVertex(C));
    }
    FDynamicMesh3 Overlapping = MakeSphere(10, FVector3d(0, 0, 0));
    AppendMesh(Overlapping, MakeSphere(10, FVector3d(10, 0, 0)));
    // Volume shared by two balls of radius R whose centres are d apart: pi (4R + d)(2R - d)^2 /
    // 12. With R = 10 and d = 10 this is about 1309, so the union expected below is 2 * 4188.8 -
    // 1309, about 7069.
    const double Lens = std::numbers::pi * (4 * 10 + 10) * (2 * 10 - 10) * (2 * 10 - 10) / 12.0;

    // An open sheet, thickened into a plate.
    FDynamicMesh3 Sheet = MeshTestUtil::MakeGrid(10, 10);
    // Doubling the grid gives the 20 by 20 sheet that the expected volume of the last case
    // assumes.
    for (int32_t Vid : Sheet.VertexIndicesItr()) Sheet.SetVertex(Vid, Sheet.GetVertex(Vid) * 2.0);

    struct FCase
    {
        const char* Name;
        const FDynamicMesh3* Input;
        bool bRemoveInternal;
        // A length, not a volume: the side of a cube as large as the smallest part to keep. The
        // value 6 stands for 216, which lies between the ball of radius 2.5 (about 65) and the
        // ball of radius 10 (about 4189), so just the small one is dropped.
        double CubeRootMinVolume;
        double Thickness; // 0: no thickening
        double ExpectedVolume;
        int32_t ExpectedComponents;
    };
    const double ShellVolume = BallVolume(10) - BallVolume(6);
    // The expected component count tells the filters apart where volume alone might not: keeping
    // the floater gives 3 surfaces (outer wall, cavity wall, floater), while removing internal
    // surfaces leaves 1. For the sheet, thickness 1 acts on both sides, giving a slab 2 thick: 800
    // + 125.7 + 4.2, about 930.
    const FCase Cases[] = {
        {"open sphere", &OpenSphere, true, 0, 0, BallVolume(10), 1},
        {"hollow ball keeps its cavity", &Hollow, false, 0, 0, ShellVolume, 2},
        {"hollow ball, cavity filled", &Hollow, true, 0, 0, BallVolume(10), 1},
        {"floater in a cavity, all removed", &HollowWithFloater, true, 0, 0, BallVolume(10), 1},
        {"floater in a cavity, kept", &HollowWithFloater, false, 0, 0, ShellVolume + BallVolume(2), 3},
        {"triangle soup", &Soup, true, 0, 0, BallVolume(10), 1},
        {"self-intersecting", &Overlapping, true, 0, 0, 2 * BallVolume(10) - Lens, 1},
        {"small part removed", &TwoBalls, true, 6.0, 0, BallVolume(10), 1},
        {"small part kept", &TwoBalls, true, 0, 0, BallVolume(10) + BallVolume(2.5), 2},
        // The sheet swept by a ball: slab, half cylinders along the rim, the ball at the corners.
        {"thickened sheet", &Sheet, true, 0, 1.0, 20.0 * 20.0 * 2.0 + 80.0 * std::numbers::pi / 2.0 + BallVolume(1), 1},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FVolumetricSolidify Solidify(Case.Input);
        Solidify.Options.VoxelCount = 96;
        Solidify.Options.bRemoveInternalSurfaces = Case.bRemoveInternal;
        Solidify.Options.CubeRootMinComponentVolume = Case.CubeRootMinVolume;
        Solidify.Options.bApplyThickenShells = Case.Thickness > 0;
        Solidify.Options.ThickenShells = Case.Thickness;
        FDynamicMesh3 Result;
        const FVolumetricSolidifyResult Outcome = Solidify.Generate(Result);
        ASSERT_TRUE(Outcome.IsOk()) << Outcome.Message;
        EXPECT_EQ(MeshTestUtil::CountBoundaryEdges(Result), 0);
        EXPECT_TRUE(Result.CheckValidity());
        EXPECT_EQ(CountComponents(Result), Case.ExpectedComponents);
        // The margin is relative, about 168 for a ball of radius 10. It has to cover both the
        // voxel approximation and the input spheres themselves, which are faceted and so hold
        // slightly less than the ideal ball.
        EXPECT_NEAR(MeshTestUtil::SignedVolume(Result), Case.ExpectedVolume, 0.04 * Case.ExpectedVolume);
        ASSERT_TRUE(Result.HasAttributes());
        // One normal element per vertex means that normals are shared across the surface, with no
        // split elements at creases.
        EXPECT_EQ(Result.Attributes()->PrimaryNormals()->ElementCount(), Result.VertexCount());
    }
}

TEST(VolumetricSolidify, AutoSimplifyKeepsTheSolidClosed)
{
    const FDynamicMesh3 Ball = MakeSphere(10, FVector3d(5, -3, 2));
    FVolumetricSolidify Solidify(&Ball);
    Solidify.Options.VoxelCount = 80;
    FDynamicMesh3 Plain, Simplified;
    ASSERT_TRUE(Solidify.Generate(Plain).IsOk());
    // The same solver object runs twice with nothing but the simplification options changed, so
    // the difference between Plain and Simplified comes from simplification alone.
    Solidify.Options.bAutoSimplify = true;
    Solidify.Options.SimplifyMaxErrorFactor = 0.5;
    const FVolumetricSolidifyResult Outcome = Solidify.Generate(Simplified);
    ASSERT_TRUE(Outcome.IsOk());
    EXPECT_TRUE(Outcome.bSimplified);
    EXPECT_LT(Simplified.TriangleCount(), Plain.TriangleCount() / 2);
    EXPECT_EQ(MeshTestUtil::CountBoundaryEdges(Simplified), 0);
    EXPECT_NEAR(MeshTestUtil::SignedVolume(Simplified), BallVolume(10), 0.04 * BallVolume(10));
}

// The tolerance is a distance in voxels: small parts (the fin, the wheels' rims) stay within it of
// the unsimplified solid, both ways, at every resolution.
TEST(VolumetricSolidify, AutoSimplifyStaysWithinItsToleranceOfTheSolid)
{
    const FDynamicMesh3 Car = MakeCar();
    for (const int32_t Resolution : {64, 128})
    {
        FVolumetricSolidify Solidify(&Car);
        Solidify.Options.VoxelCount = Resolution;
        FDynamicMesh3 Plain, Simplified;
        const FVolumetricSolidifyResult PlainOutcome = Solidify.Generate(Plain);
        ASSERT_TRUE(PlainOutcome.IsOk());
        Solidify.Options.bAutoSimplify = true;
        Solidify.Options.SimplifyMaxErrorFactor = 1.0;
        ASSERT_TRUE(Solidify.Generate(Simplified).IsOk());
        // With an error factor of 1.0 the permitted deviation is one voxel. Taking it from the
        // reported CellSize makes the bound tighten by itself as the resolution goes from 64 to
        // 128.
        const double Tolerance = PlainOutcome.CellSize;
        SCOPED_TRACE(Resolution);
        EXPECT_LT(Simplified.TriangleCount(), Plain.TriangleCount() / 3);
        EXPECT_EQ(MeshTestUtil::CountBoundaryEdges(Simplified), 0);
        // Both directions are needed. A vanished fin shows up when measuring from Plain to
        // Simplified, and a stray spike when measuring from Simplified to Plain. The factor 1.25
        // leaves a quarter of a voxel of slack.
        EXPECT_LE(FarthestVertex(Plain, Simplified), 1.25 * Tolerance);
        EXPECT_LE(FarthestVertex(Simplified, Plain), 1.25 * Tolerance);
        EXPECT_NEAR(MeshTestUtil::SignedVolume(Simplified), MeshTestUtil::SignedVolume(Plain), 0.02 * MeshTestUtil::SignedVolume(Plain));
    }
}

TEST(VolumetricSolidify, BadInputAndCancellationFailCleanly)
{
    const FDynamicMesh3 Ball = MakeSphere(10, FVector3d(0, 0, 0));
    FDynamicMesh3 WithNaN = Ball;
    // A single bad coordinate in one vertex of an otherwise good ball must be enough to have the
    // input rejected.
    WithNaN.SetVertex(3, FVector3d(std::numeric_limits<double>::quiet_NaN(), 0, 0));
    const FDynamicMesh3 Empty;
    FProgressCancel Cancelled;
    // Cancelled before Generate starts, so the outcome does not depend on timing.
    Cancelled.Cancel();

    struct FCase
    {
        const char* Name;
        const FDynamicMesh3* Input;
        int32_t VoxelCount;
        FProgressCancel* Progress;
        EVolumetricSolidifyStatus Expected;
    };
    const FCase Cases[] = {
        {"empty", &Empty, 64, nullptr, EVolumetricSolidifyStatus::EmptyInput},
        {"NaN vertex", &WithNaN, 64, nullptr, EVolumetricSolidifyStatus::InvalidInput},
        {"no voxels", &Ball, 0, nullptr, EVolumetricSolidifyStatus::InvalidInput},
        {"grid too large", &Ball, 100000, nullptr, EVolumetricSolidifyStatus::GridTooLarge},
        {"cancelled", &Ball, 64, &Cancelled, EVolumetricSolidifyStatus::Cancelled},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FVolumetricSolidify Solidify(Case.Input);
        Solidify.Options.VoxelCount = Case.VoxelCount;
        Solidify.Progress = Case.Progress;
        // The output starts out holding a small sphere, so the unchanged triangle count at the end
        // shows that a failed run leaves the caller's mesh alone instead of clearing or half
        // filling it.
        FDynamicMesh3 Result = MakeSphere(1, FVector3d(0, 0, 0));
        const int32_t Before = Result.TriangleCount();
        const FVolumetricSolidifyResult Outcome = Solidify.Generate(Result);
        EXPECT_EQ(Outcome.Status, Case.Expected);
        // Wrapped in std::string so that the text is compared rather than the pointers.
        EXPECT_NE(std::string(Outcome.Message), "");
        EXPECT_EQ(Result.TriangleCount(), Before);
    }
}
