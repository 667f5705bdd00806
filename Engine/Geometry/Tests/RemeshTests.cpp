// Isotropic remeshing: edge lengths reach the target without flipping triangles, constrained
// boundaries, sharp edges and seams stay where they were, the region form leaves everything outside
// its region bit-identical, and bad input fails cleanly without touching the mesh.
#include "MeshTestUtil.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "Operations/Remesh/RemeshMesh.h"
#include "Operations/Remesh/SubRegionRemesher.h"
#include "Util/ProgressCancel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{
using namespace UE::Geometry;
using namespace MeshTestUtil;

// The sphere is centred on the origin. The tests below depend on that when they use a position as
// the outward direction or its length as the radius.
FDynamicMesh3 MakeSphere(double Radius, int32_t NumPhi, int32_t NumTheta)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = NumPhi;
    Sphere.NumTheta = NumTheta;
    return FDynamicMesh3(&Sphere.Generate());
}

// Collects the IDs up front, so the list stays as it was while a remesher edits the mesh.
std::vector<int32_t> AllTriangles(const FDynamicMesh3& Mesh)
{
    std::vector<int32_t> IDs;
    for (int32_t Tid : Mesh.TriangleIndicesItr()) IDs.push_back(Tid);
    return IDs;
}

double EdgeLength(const FDynamicMesh3& Mesh, int32_t Eid)
{
    const FIndex2i V = Mesh.GetEdgeV(Eid);
    return Distance(Mesh.GetVertex(V.A), Mesh.GetVertex(V.B));
}

// Positions of the vertices on open boundary edges.
std::set<std::tuple<double, double, double>> BoundaryPositions(const FDynamicMesh3& Mesh)
{
    // Holds exact coordinates, so a vertex moved by the last bit counts as a different position. A
    // vertex shared by two boundary edges is stored once.
    std::set<std::tuple<double, double, double>> Out;
    for (int32_t Eid : Mesh.BoundaryEdgeIndicesItr())
    {
        for (int32_t Vid : {Mesh.GetEdgeV(Eid).A, Mesh.GetEdgeV(Eid).B})
        {
            const FVector3d P = Mesh.GetVertex(Vid);
            Out.insert({P.X, P.Y, P.Z});
        }
    }
    return Out;
}

// Tests against the outline of the rectangle from (0, 0) to (W, H) and ignores Z.
bool OnRectangle(const FVector3d& P, double W, double H, double Tolerance)
{
    // Needed because the side tests alone accept points on the extended lines: (0, 15) has x = 0
    // but lies outside a 20 x 12 rectangle.
    const bool bInside = P.X >= -Tolerance && P.X <= W + Tolerance && P.Y >= -Tolerance && P.Y <= H + Tolerance;
    return bInside && (std::abs(P.X) <= Tolerance || std::abs(P.X - W) <= Tolerance || std::abs(P.Y) <= Tolerance || std::abs(P.Y - H) <= Tolerance);
}

// ---- convergence and orientation ---------------------------------------------------------------

TEST(Remesh, EdgeLengthsConvergeTowardTheTargetWithoutFlippingTriangles)
{
    struct FCase
    {
        const char* Name;
        double TargetLength;
        ERemeshType Type;
    };
    const FCase Cases[] = {
        {"refine full", 0.8, ERemeshType::FullPass},
        {"coarsen full", 2.5, ERemeshType::FullPass},
        {"refine fast", 0.8, ERemeshType::Fast},
        {"coarsen fast", 2.5, ERemeshType::Fast},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Built anew for each case because RemeshMesh edits its argument.
        FDynamicMesh3 Mesh = MakeSphere(10.0, 16, 32);
        FRemeshOptions Options;
        Options.bUseTargetEdgeLength = true;
        Options.TargetEdgeLength = Case.TargetLength;
        Options.RemeshType = Case.Type;
        Options.RemeshIterations = 15;
        Options.MaxRemeshIterations = 30;
        Options.bDiscardAttributes = true; // the UV seams pin the pole fans
        const FRemeshResult Result = RemeshMesh(Mesh, Options);
        ASSERT_TRUE(Result.Succeeded()) << Result.Message;
        ASSERT_TRUE(Mesh.CheckValidity());
        // The input has no open edges, so an open one afterwards would be a tear.
        EXPECT_TRUE(Mesh.IsClosed());
        // Splits and collapses leave gaps in the IDs; the finished mesh must have none.
        EXPECT_TRUE(Mesh.IsCompact());

        double Sum = 0;
        int32_t InBand = 0;
        for (int32_t Eid : Mesh.EdgeIndicesItr())
        {
            const double L = EdgeLength(Mesh, Eid);
            Sum += L;
            // The band for a target of 0.8 is 0.4 to 1.2, for 2.5 it is 1.25 to 3.75.
            if (L > 0.5 * Case.TargetLength && L < 1.5 * Case.TargetLength) ++InBand;
        }
        EXPECT_NEAR(Sum / Mesh.EdgeCount(), Case.TargetLength, 0.15 * Case.TargetLength);
        // The mean alone could look right while very long and very short edges balance each other,
        // so the spread is checked too.
        EXPECT_GT(double(InBand) / Mesh.EdgeCount(), 0.95);
        // The dot product compares each face normal with the direction from the centre to the
        // face. A limit of 0.8 allows a tilt of about 37 degrees.
        for (int32_t Tid : Mesh.TriangleIndicesItr())
        {
            // Outward everywhere, and on the sphere (projection keeps vertices on the input surface).
            EXPECT_GT(Mesh.GetTriNormal(Tid) | Normalized(Mesh.GetTriCentroid(Tid)), 0.8) << Tid;
        }
        for (int32_t Vid : Mesh.VertexIndicesItr()) EXPECT_NEAR(Mesh.GetVertex(Vid).Size(), 10.0, 0.12); // the input is faceted
    }
}

TEST(Remesh, TriangleCountTargetSetsTheEdgeLength)
{
    FDynamicMesh3 Mesh = MakeSphere(10.0, 16, 32);
    FRemeshOptions Options;
    // bUseTargetEdgeLength is left at its default here, so the length has to be derived from this
    // count.
    Options.TargetTriangleCount = 3000;
    const FRemeshResult Result = RemeshMesh(Mesh, Options);
    ASSERT_TRUE(Result.Succeeded()) << Result.Message;
    // The sphere's area of about 1257 gives each of 3000 triangles about 0.42. The input is
    // inscribed in the sphere and has slightly less area, hence the tolerance.
    EXPECT_NEAR(Result.TargetEdgeLength, EdgeLengthForTriangleCount(4.0 * UE_DOUBLE_PI * 100.0, 3000), 0.05);
    // A fifth either way, 2400 to 3600, since the count follows from the edge length and is not
    // enforced.
    EXPECT_NEAR(double(Mesh.TriangleCount()), 3000.0, 600.0);
}

// ---- constraints -----------------------------------------------------------------------------------

TEST(Remesh, BoundaryConstraintsKeepTheBoundary)
{
    struct FCase
    {
        const char* Name;
        EEdgeRefineFlags Boundary;
        double TargetLength;
    };
    // The target lengths lie on both sides of the grid's spacing, so a boundary is tested both
    // when its edges would be split and when they would be collapsed.
    const FCase Cases[] = {
        {"fixed, refining", EEdgeRefineFlags::FullyConstrained, 0.4},
        {"fixed, coarsening", EEdgeRefineFlags::FullyConstrained, 2.5},
        {"refine", EEdgeRefineFlags::SplitsOnly, 0.4},
        {"free, coarsening", EEdgeRefineFlags::NoFlip, 2.5},
        {"free, refining", EEdgeRefineFlags::NoFlip, 0.4},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FDynamicMesh3 Mesh = MakeGrid(20, 12);
        // Taken before the call, as the fixed and split-only modes are compared with the original
        // positions.
        const auto Before = BoundaryPositions(Mesh);
        FRemeshOptions Options;
        Options.bUseTargetEdgeLength = true;
        Options.TargetEdgeLength = Case.TargetLength;
        Options.RemeshIterations = 10;
        Options.Constraints.MeshBoundary = Case.Boundary;
        ASSERT_TRUE(RemeshMesh(Mesh, Options).Succeeded());
        ASSERT_TRUE(Mesh.CheckValidity());
        const auto After = BoundaryPositions(Mesh);

        // Even a free boundary may slide its vertices only along the rectangle, never off it.
        for (const auto& [X, Y, Z] : After) EXPECT_TRUE(OnRectangle(FVector3d(X, Y, Z), 20, 12, 1e-9)) << X << " " << Y << " " << Z;
        double Perimeter = 0;
        for (int32_t Eid : Mesh.BoundaryEdgeIndicesItr()) Perimeter += EdgeLength(Mesh, Eid);
        // 2 * (20 + 12) = 64. A cut corner would shorten the sum and a side that doubles back
        // would lengthen it, though every vertex might still lie on the rectangle.
        EXPECT_NEAR(Perimeter, 64.0, 1e-6);
        // The numbers 0 to 3 stand for (0, 0), (20, 0), (20, 12) and (0, 12). Corners must survive
        // in every mode, coarsening included.
        for (const double Corner : {0.0, 1.0, 2.0, 3.0})
        {
            const FVector3d P(Corner == 1.0 || Corner == 2.0 ? 20 : 0, Corner >= 2.0 ? 12 : 0, 0);
            EXPECT_TRUE(After.count({P.X, P.Y, P.Z})) << "corner " << P.X << " " << P.Y;
        }
        // Fully constrained means the same set of positions, with nothing added or lost.
        if (Case.Boundary == EEdgeRefineFlags::FullyConstrained) EXPECT_EQ(After, Before);
        // With splits only, new positions may appear but every old one has to remain.
        if (Case.Boundary == EEdgeRefineFlags::SplitsOnly)
        {
            for (const auto& Position : Before) EXPECT_TRUE(After.count(Position));
        }
        // The grid is flat and faces +Z, so a flipped triangle would give -1.
        for (int32_t Tid : Mesh.TriangleIndicesItr()) EXPECT_GT(Mesh.GetTriNormal(Tid).Z, 0.99);
    }
}

TEST(Remesh, GroupBordersAreKeptLikeBoundaries)
{
    FDynamicMesh3 Mesh = MakeGrid(20, 12, true); // groups 1 | 2 split at x = 10
    FRemeshOptions Options;
    Options.bUseTargetEdgeLength = true;
    Options.TargetEdgeLength = 2.0;
    Options.Constraints.GroupBoundary = EEdgeRefineFlags::NoFlip;
    ASSERT_TRUE(RemeshMesh(Mesh, Options).Succeeded());
    double BorderLength = 0;
    for (int32_t Eid : Mesh.EdgeIndicesItr())
    {
        const FIndex2i T = Mesh.GetEdgeT(Eid);
        // An outer edge has no second triangle and T.B is negative. That has to be tested before
        // the group of T.B is looked up.
        if (T.B < 0 || Mesh.GetTriangleGroup(T.A) == Mesh.GetTriangleGroup(T.B)) continue;
        BorderLength += EdgeLength(Mesh, Eid);
        for (int32_t Vid : {Mesh.GetEdgeV(Eid).A, Mesh.GetEdgeV(Eid).B}) EXPECT_NEAR(Mesh.GetVertex(Vid).X, 10.0, 1e-9);
    }
    // The border crosses the 12 units of the grid's height. With every vertex at x = 10, this
    // length rules out gaps and stretches that double back.
    EXPECT_NEAR(BorderLength, 12.0, 1e-6);
}

TEST(Remesh, SharpEdgesKeepTheirPolylines)
{
    const EEdgeRefineFlags Modes[] = {EEdgeRefineFlags::SplitsOnly, EEdgeRefineFlags::NoFlip};
    for (const EEdgeRefineFlags Mode : Modes)
    {
        for (const double Target : {0.8, 2.5})
        {
            SCOPED_TRACE(testing::Message() << "mode " << int(Mode) << " target " << Target);
            FGridBoxMeshGenerator Box;
            Box.Box = FOrientedBox3d(FVector3d::Zero(), FVector3d(5, 5, 5));
            // Six vertices along a 10-unit edge leave spacings of 2, between the two targets of
            // 0.8 and 2.5. One target therefore refines and the other coarsens.
            Box.EdgeVertices = FIndex3i(6, 6, 6);
            FDynamicMesh3 Mesh(&Box.Generate());
            // Every vertex goes in, those inside the faces as well as those on the creases.
            std::set<std::tuple<double, double, double>> Before;
            for (int32_t Vid : Mesh.VertexIndicesItr())
            {
                const FVector3d P = Mesh.GetVertex(Vid);
                Before.insert({P.X, P.Y, P.Z});
            }
            FRemeshOptions Options;
            Options.bUseTargetEdgeLength = true;
            Options.TargetEdgeLength = Target;
            Options.bDiscardAttributes = true; // the box's normal seams would constrain its edges too
            Options.Constraints.bPreserveSharpEdges = true;
            Options.Constraints.SharpEdges = Mode;
            ASSERT_TRUE(RemeshMesh(Mesh, Options).Succeeded());
            ASSERT_TRUE(Mesh.CheckValidity());

            // No triangle bends round a crease, and the creases add up to the box's twelve edges.
            double CreaseLength = 0;
            // Each face of the box is perpendicular to an axis, so an intact triangle has one
            // normal component of length 1 and two of 0.
            for (int32_t Tid : Mesh.TriangleIndicesItr()) EXPECT_GT(Mesh.GetTriNormal(Tid).GetAbsMax(), 1.0 - 1e-9) << Tid;
            for (int32_t Eid : Mesh.EdgeIndicesItr())
            {
                const FIndex2i T = Mesh.GetEdgeT(Eid);
                // The dot product is 1 within a face and 0 across a crease, so 0.5 tells them
                // apart. Reading T.B without a check relies on the box being closed.
                if ((Mesh.GetTriNormal(T.A) | Mesh.GetTriNormal(T.B)) < 0.5) CreaseLength += EdgeLength(Mesh, Eid);
            }
            EXPECT_NEAR(CreaseLength, 12 * 10.0, 1e-6);
            for (const double X : {-5.0, 5.0})
                for (const double Y : {-5.0, 5.0})
                    for (const double Z : {-5.0, 5.0}) EXPECT_TRUE(Before.count({X, Y, Z}));
            // Face vertices that happened to stay are counted as well, which is why the check
            // below is a lower bound.
            int32_t KeptOriginals = 0;
            for (int32_t Vid : Mesh.VertexIndicesItr())
            {
                const FVector3d P = Mesh.GetVertex(Vid);
                KeptOriginals += int32_t(Before.count({P.X, P.Y, P.Z}));
            }
            // Refined creases keep all 8 + 12 * 4 original crease vertices where they were.
            if (Mode == EEdgeRefineFlags::SplitsOnly) EXPECT_GE(KeptOriginals, 8 + 12 * 4);
        }
    }
}

// UVs u = x, v = y, with separate elements left and right of x = 5: a seam down the middle.
void AddSplitUVs(FDynamicMesh3& Mesh)
{
    Mesh.EnableAttributes();
    FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
    // Two slots per vertex, one for each side, with -1 for an element not made yet. Vertex 7 owns
    // slots 14 and 15.
    std::vector<int32_t> Elements(size_t(Mesh.MaxVertexID()) * 2, -1);
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Mesh.GetTriangle(Tid);
        // The side is chosen by triangle, not by vertex, so a vertex on x = 5 is reached from both
        // sides and gets two elements.
        const int32_t Side = Mesh.GetTriCentroid(Tid).X < 5.0 ? 0 : 1;
        FIndex3i E;
        for (int32_t J = 0; J < 3; ++J)
        {
            // A reference, so the element created below is stored in the table. The next triangle
            // on the same side then reuses it, and no seam appears there.
            int32_t& Slot = Elements[size_t(T[J]) * 2 + size_t(Side)];
            const FVector3d P = Mesh.GetVertex(T[J]);
            if (Slot < 0) Slot = UV.AppendElement(FVector2f(float(P.X), float(P.Y)));
            E[J] = Slot;
        }
        UV.SetTriangle(Tid, E);
    }
}

TEST(Remesh, UVSeamsStayOnTheirCurve)
{
    for (const double Target : {0.4, 2.0})
    {
        SCOPED_TRACE(Target);
        FDynamicMesh3 Mesh = MakeGrid(10, 10);
        AddSplitUVs(Mesh);
        FRemeshOptions Options;
        Options.bUseTargetEdgeLength = true;
        Options.TargetEdgeLength = Target;
        // Holds the two ends of the seam, where it meets the outer boundary.
        Options.Constraints.MeshBoundary = EEdgeRefineFlags::FullyConstrained;
        ASSERT_TRUE(RemeshMesh(Mesh, Options).Succeeded());
        ASSERT_TRUE(Mesh.CheckValidity());
        const FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
        double SeamLength = 0;
        for (int32_t Eid : Mesh.EdgeIndicesItr())
        {
            if (!UV.IsSeamEdge(Eid)) continue;
            SeamLength += EdgeLength(Mesh, Eid);
            for (int32_t Vid : {Mesh.GetEdgeV(Eid).A, Mesh.GetEdgeV(Eid).B})
            {
                EXPECT_NEAR(Mesh.GetVertex(Vid).X, 5.0, 1e-9);
                std::vector<int32_t> Elements;
                UV.GetVertexElements(Vid, Elements);
                // One element per side. Fewer would mean the seam was welded, more that it had
                // come apart further.
                EXPECT_EQ(Elements.size(), 2u);
                // Exact equality is reasonable because 5 is exact in float and every point along
                // the seam has u = 5 at both ends.
                for (int32_t Element : Elements) EXPECT_EQ(UV.GetElement(Element).X, 5.0f);
            }
        }
        // The seam must still run the whole height of the grid, so short remnants on x = 5 would
        // not pass.
        EXPECT_NEAR(SeamLength, 10.0, 1e-6);
        for (int32_t Tid : Mesh.TriangleIndicesItr()) EXPECT_TRUE(UV.IsSetTriangle(Tid));
    }
}

// ---- the region form ---------------------------------------------------------------------------------

TEST(Remesh, RegionRemeshTouchesOnlyItsRegion)
{
    FDynamicMesh3 Mesh = MakeSphere(10.0, 24, 48);
    // The untouched copy that the final comparison is made against.
    const FDynamicMesh3 Before(Mesh);
    std::vector<int32_t> Region;
    FSubRegionRemesher::CollectTrianglesNearPoints(Mesh, {FVector3d(10, 0, 0)}, 4.0, Region);
    ASSERT_GT(Region.size(), 20u);
    // Indexed by triangle ID as of before the first round. Triangles created later can have IDs
    // beyond its end.
    std::vector<uint8_t> InRegion(size_t(Mesh.MaxTriangleID()), 0);
    for (int32_t Tid : Region) InRegion[size_t(Tid)] = 1;

    FSubRegionRemesher Remesher(&Mesh);
    Remesher.SetTargetEdgeLength(0.4);
    Remesher.MaxRemeshIterations = 10;
    for (int32_t Round = 0; Round < 2; ++Round)
    {
        SCOPED_TRACE(Round);
        const FRegionRemeshResult Result = Remesher.Remesh(Region);
        ASSERT_TRUE(Result.Succeeded()) << Result.Message;
        ASSERT_TRUE(Mesh.CheckValidity());
        // The region must more than double its triangles. The later round starts from an already
        // refined region, so it is not held to this.
        if (Round == 0) EXPECT_GT(Mesh.TriangleCount(), Before.TriangleCount() + int32_t(Region.size()));
        // An ID freed and then reused within the same call names a live triangle again and must
        // not be listed as removed.
        for (int32_t Tid : Result.RemovedTriangles) EXPECT_FALSE(Mesh.IsTriangle(Tid));
        const std::set<int32_t> Changed(Result.ChangedTriangles.begin(), Result.ChangedTriangles.end());
        for (int32_t Tid : Changed) EXPECT_TRUE(Mesh.IsTriangle(Tid));
        // The next round remeshes what the first made of the region.
        Region.clear();
        for (int32_t Tid : Mesh.TriangleIndicesItr())
        {
            // Takes in triangles with IDs past the old range, those in slots of the original
            // region, and those in slots that used to be empty. The size test comes first because
            // it guards the array access.
            if (size_t(Tid) >= InRegion.size() || InRegion[size_t(Tid)] || !Before.IsTriangle(Tid)) Region.push_back(Tid);
        }
    }
    // Outside the region: same triangles, same vertices, same positions and UVs, bit for bit.
    const FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
    const FDynamicMeshUVOverlay& UVBefore = *Before.Attributes()->PrimaryUV();
    for (int32_t Tid : Before.TriangleIndicesItr())
    {
        // IDs from Before always fit the array, which was sized from the same mesh.
        if (InRegion[size_t(Tid)]) continue;
        ASSERT_TRUE(Mesh.IsTriangle(Tid));
        ASSERT_EQ(Mesh.GetTriangle(Tid), Before.GetTriangle(Tid));
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t Vid = Before.GetTriangle(Tid)[J];
            // Compared exactly: triangles bordering the region share vertices with it, and moving
            // one of those would change them too.
            EXPECT_EQ(Mesh.GetVertex(Vid), Before.GetVertex(Vid));
            EXPECT_EQ(UV.GetElementAtVertex(Tid, Vid), UVBefore.GetElementAtVertex(Tid, Vid));
        }
    }
    for (int32_t Tid : Mesh.TriangleIndicesItr()) EXPECT_GT(Mesh.GetTriNormal(Tid) | Normalized(Mesh.GetTriCentroid(Tid)), 0.0); // none folded over
}

TEST(Remesh, RegionRemeshReportsEveryChangedTriangle)
{
    FDynamicMesh3 Mesh = MakeSphere(10.0, 16, 32);
    const FDynamicMesh3 Before(Mesh);
    std::vector<int32_t> Region;
    FSubRegionRemesher::CollectTrianglesNearPoints(Mesh, {FVector3d(0, 0, 10), FVector3d(0, 10, 0)}, 5.0, Region);
    FSubRegionRemesher Remesher(&Mesh);
    // Longer than the edges of this sphere, whose equator steps are about 2 * pi * 10 / 32 = 1.96.
    // The region is therefore coarsened and triangles have to disappear.
    Remesher.SetTargetEdgeLength(3.0);
    const FRegionRemeshResult Result = Remesher.Remesh(Region);
    ASSERT_TRUE(Result.Succeeded()) << Result.Message;
    EXPECT_FALSE(Result.RemovedTriangles.empty());
    const std::set<int32_t> Changed(Result.ChangedTriangles.begin(), Result.ChangedTriangles.end());
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        // The rest of the loop concerns triangles not reported as changed. Each must be an old one
        // with the same corners, none of which has moved.
        if (Changed.count(Tid)) continue;
        ASSERT_TRUE(Before.IsTriangle(Tid)) << "new triangle " << Tid << " not reported";
        const FIndex3i T = Mesh.GetTriangle(Tid);
        EXPECT_EQ(T, Before.GetTriangle(Tid));
        // Moving a vertex alters all triangles around it, even where their corner IDs stay the
        // same. Those have to be reported too.
        for (int32_t J = 0; J < 3; ++J) EXPECT_EQ(Mesh.GetVertex(T[J]), Before.GetVertex(T[J])) << "moved vertex of " << Tid;
    }
}

TEST(Remesh, RegionAtItsLengthRunsNoPassUntilAnEdgeNeedsAnEdit)
{
    // Edges along the meridians are half as long as those along the parallels: stamp after stamp the
    // region settles where every short edge left is one whose collapse would stretch or turn its
    // neighbours. The look-ahead must refuse those as the walk does, or a pass runs for nothing.
    FDynamicMesh3 Mesh = MakeSphere(10.0, 100, 100);
    double MeanLength = 0.0;
    for (int32_t Eid : Mesh.EdgeIndicesItr()) MeanLength += EdgeLength(Mesh, Eid);
    MeanLength /= double(Mesh.EdgeCount());
    FSubRegionRemesher Remesher(&Mesh);
    // The target is the average of the existing edges, so the region starts close to its length
    // and can settle.
    Remesher.SetTargetEdgeLength(MeanLength);
    // With one pass allowed per call, Passes is either 0 or 1 below.
    Remesher.MaxRemeshIterations = 1;
    Remesher.bEnableFlips = false;
    const FVector3d Centre(10, 0, 0);
    // Stamps as a stroke makes them: a bump raised and lowered in turn, then the region remeshed.
    double Sign = 1.0;
    const auto Stamp = [&] {
        for (int32_t Vid : Mesh.VertexIndicesItr())
        {
            // Falls from 1 at the centre to 0 at a distance of 2, since 2 * 2 / 4 = 1. Vertices
            // further out get a negative value and are skipped.
            const double Falloff = 1.0 - DistanceSquared(Mesh.GetVertex(Vid), Centre) / 4.0;
            // Scales the position outwards or inwards by at most 1 percent, about 0.1 at the
            // centre. Squaring the falloff lets the bump fade smoothly into its surroundings.
            if (Falloff > 0) Mesh.SetVertex(Vid, Mesh.GetVertex(Vid) * (1.0 + Sign * 0.01 * Falloff * Falloff));
        }
        Sign = -Sign;
    };
    const auto RemeshAroundCentre = [&] {
        std::vector<int32_t> Region;
        // The radius of 3 is larger than the stamp's reach of 2, so the region takes in the bump
        // and a margin around it.
        FSubRegionRemesher::CollectTrianglesNearPoints(Mesh, {Centre}, 3.0, Region);
        return Remesher.Remesh(Region);
    };
    int32_t Rounds = 0;
    // Each round stamps and then remeshes, and the loop ends at the first call that runs no pass.
    // No stamp follows that call, so the mesh is left as it found it.
    for (Stamp(); RemeshAroundCentre().Passes > 0; Stamp()) ASSERT_LT(++Rounds, 100) << "the region never settles";
    // Were the very first call already idle, the test would have shown nothing about settling.
    EXPECT_GT(Rounds, 0);

    // Asked again as it is, it runs no pass and changes nothing.
    const FDynamicMesh3 Settled(Mesh);
    const FRegionRemeshResult Idle = RemeshAroundCentre();
    EXPECT_TRUE(Idle.Succeeded());
    EXPECT_EQ(Idle.Passes, 0);
    EXPECT_TRUE(Idle.ChangedTriangles.empty() && Idle.RemovedTriangles.empty());
    // Equal ID ranges first, so the loops below cannot miss triangles or vertices added at the
    // end.
    ASSERT_EQ(Mesh.MaxTriangleID(), Settled.MaxTriangleID());
    for (int32_t Tid : Settled.TriangleIndicesItr()) ASSERT_EQ(Mesh.GetTriangle(Tid), Settled.GetTriangle(Tid));
    for (int32_t Vid : Settled.VertexIndicesItr()) ASSERT_EQ(Mesh.GetVertex(Vid), Settled.GetVertex(Vid));

    // One vertex raised far enough that its edges are long: the next call must split them.
    int32_t Nearest = -1;
    for (int32_t Vid : Mesh.VertexIndicesItr())
    {
        if (Nearest < 0 || DistanceSquared(Mesh.GetVertex(Vid), Centre) < DistanceSquared(Mesh.GetVertex(Nearest), Centre)) Nearest = Vid;
    }
    // At a radius near 10, this factor lifts the vertex by about two mean edge lengths, so every
    // edge around it becomes at least that long.
    Mesh.SetVertex(Nearest, Mesh.GetVertex(Nearest) * (1.0 + 2.0 * MeanLength / 10.0));
    const FRegionRemeshResult Raised = RemeshAroundCentre();
    EXPECT_EQ(Raised.Passes, 1);
    EXPECT_FALSE(Raised.ChangedTriangles.empty());
    EXPECT_TRUE(Mesh.CheckValidity());
}

// The region remesher with every queued edge visited in turn: what the look-ahead must equal.
class FEveryEdgeRegionRemesher : public FSubRegionRemesher
{
public:
    // Sets one flag and overrides nothing, so both remeshers run the same code and differ only in
    // which queued edges they visit.
    explicit FEveryEdgeRegionRemesher(FDynamicMesh3* InMesh) : FSubRegionRemesher(InMesh) { bVisitEveryQueuedEdge = true; }
};

TEST(Remesh, TheLookAheadEditsAsAWalkOverEveryQueuedEdgeWould)
{
    // A bumpy sphere whose region is remeshed again and again, with flips off (as sculpting remeshes)
    // and on: an edit reaches the edges whose checks it changes, however many passes a call runs.
    struct FCase
    {
        bool bFlips;
        int32_t Passes;
        double TargetLength;
    };
    for (const FCase& Case : {FCase{false, 1, 0.5}, FCase{false, 3, 1.2}, FCase{true, 1, 0.5}, FCase{true, 4, 0.9}})
    {
        SCOPED_TRACE(testing::Message() << "flips " << Case.bFlips << ", passes " << Case.Passes << ", length " << Case.TargetLength);
        FDynamicMesh3 Mesh = MakeSphere(10.0, 30, 40);
        // Shifts each vertex along its radius by at most 4 percent, which gives the region edges
        // of uneven length to work on.
        for (int32_t Vid : Mesh.VertexIndicesItr())
        {
            const FVector3d P = Mesh.GetVertex(Vid);
            Mesh.SetVertex(Vid, P * (1.0 + 0.04 * std::sin(1.7 * P.X) * std::cos(1.3 * P.Y + 0.5 * P.Z)));
        }
        // Copied after the bumps are applied, so both meshes start with the same positions and the
        // same IDs.
        FDynamicMesh3 Reference(Mesh);
        FSubRegionRemesher Remesher(&Mesh);
        FEveryEdgeRegionRemesher EveryEdge(&Reference);
        // The casts give both pointers the base type, which the braced list needs in order to have
        // a single element type.
        for (FSubRegionRemesher* Each : {static_cast<FSubRegionRemesher*>(&Remesher), static_cast<FSubRegionRemesher*>(&EveryEdge)})
        {
            Each->SetTargetEdgeLength(Case.TargetLength);
            Each->MaxRemeshIterations = Case.Passes;
            Each->bEnableFlips = Case.bFlips;
        }
        for (int32_t Round = 0; Round < 6; ++Round)
        {
            // Moves the centre over the sphere, from (10, 0, 0) in round 0 to about (5.1, 7.7,
            // 3.8) in round 5. The regions overlap, so later calls revisit edges that earlier ones
            // have edited.
            const FVector3d Centre = Normalized(FVector3d(10, 3.0 * Round, 1.5 * Round)) * 10.0;
            std::vector<int32_t> Region;
            // Collected from Mesh alone and handed to both remeshers. That is valid only as long
            // as their triangle IDs agree.
            FSubRegionRemesher::CollectTrianglesNearPoints(Mesh, {Centre}, 5.0, Region);
            ASSERT_TRUE(Remesher.Remesh(Region).Succeeded());
            ASSERT_TRUE(EveryEdge.Remesh(Region).Succeeded());
        }
        ASSERT_TRUE(Mesh.CheckValidity());
        // Makes sure there was real work to compare, since two remeshers that did nothing would
        // agree as well.
        ASSERT_GT(Remesher.GetStats().Splits + Remesher.GetStats().Collapses, 100);
        // Matching IDs are a stricter test than matching shape: the same edits in another order
        // would generally number the triangles differently.
        ASSERT_EQ(Mesh.MaxTriangleID(), Reference.MaxTriangleID());
        ASSERT_EQ(Mesh.MaxVertexID(), Reference.MaxVertexID());
        for (int32_t Tid : Reference.TriangleIndicesItr()) ASSERT_EQ(Mesh.GetTriangle(Tid), Reference.GetTriangle(Tid)) << Tid;
        for (int32_t Vid : Reference.VertexIndicesItr()) ASSERT_EQ(Mesh.GetVertex(Vid), Reference.GetVertex(Vid)) << Vid;
    }
}

TEST(Remesh, ARegionRemesherCancelledBeforeOrDuringAPassWorksAfterwardsAsANewOneWould)
{
    // Cancelled before its first pass, a single-pass call returns with nothing changed.
    {
        FDynamicMesh3 Mesh = MakeSphere(10.0, 16, 32);
        const FDynamicMesh3 Before(Mesh);
        const std::vector<int32_t> All = AllTriangles(Mesh);
        FSubRegionRemesher Remesher(&Mesh);
        Remesher.SetTargetEdgeLength(0.5);
        Remesher.MaxRemeshIterations = 1;
        FProgressCancel Progress;
        // Cancelled before the call, so the remesher meets it at its first poll.
        Progress.Cancel();
        Remesher.Progress = &Progress;
        EXPECT_EQ(Remesher.Remesh(All).Status, ERemeshStatus::Cancelled);
        ASSERT_EQ(Mesh.MaxTriangleID(), Before.MaxTriangleID());
        for (int32_t Tid : Before.TriangleIndicesItr()) ASSERT_EQ(Mesh.GetTriangle(Tid), Before.GetTriangle(Tid));
    }

    // The pass polls for a cancel every few thousand edges; the edges it leaves must be queued again
    // by the next call, exactly as a remesher that never saw the cancel would queue them.
    FDynamicMesh3 Cancelled = MakeSphere(10.0, 60, 80);
    const std::vector<int32_t> Region = AllTriangles(Cancelled);
    FSubRegionRemesher Remesher(&Cancelled);
    Remesher.SetTargetEdgeLength(0.4);
    Remesher.MaxRemeshIterations = 3;
    FProgressCancel Progress;
    int32_t Polls = 0;
    // Stays true from the second poll on, so the call cannot resume after the cancel is noticed.
    Progress.CancelF = [&] { return ++Polls >= 2; };  // the first poll inside the first pass
    Remesher.Progress = &Progress;
    ASSERT_EQ(Remesher.Remesh(Region).Status, ERemeshStatus::Cancelled);
    // Without this reset the callback, whose counter is already past 2, would cancel the next call
    // too.
    Remesher.Progress = nullptr;

    // Copies the half-remeshed mesh, so both remeshers continue from the same state. The one
    // difference left is what the first remembers from its cancelled call.
    FDynamicMesh3 Fresh(Cancelled);
    FSubRegionRemesher New(&Fresh);
    New.SetTargetEdgeLength(0.4);
    New.MaxRemeshIterations = 3;
    // Each mesh supplies its own region. The meshes are identical at this point, so the two lists
    // are as well.
    const auto RegionOf = [](const FDynamicMesh3& Mesh) {
        std::vector<int32_t> Out;
        FSubRegionRemesher::CollectTrianglesNearPoints(Mesh, {FVector3d(10, 0, 0)}, 6.0, Out);
        return Out;
    };
    ASSERT_TRUE(Remesher.Remesh(RegionOf(Cancelled)).Succeeded());
    ASSERT_TRUE(New.Remesh(RegionOf(Fresh)).Succeeded());
    ASSERT_EQ(Cancelled.MaxTriangleID(), Fresh.MaxTriangleID());
    for (int32_t Tid : Fresh.TriangleIndicesItr()) ASSERT_EQ(Cancelled.GetTriangle(Tid), Fresh.GetTriangle(Tid)) << Tid;
    for (int32_t Vid : Fresh.VertexIndicesItr()) ASSERT_EQ(Cancelled.GetVertex(Vid), Fresh.GetVertex(Vid)) << Vid;
}

// ---- bad input ----------------------------------------------------------------------------------------

TEST(Remesh, BadInputFailsAndLeavesTheMeshAlone)
{
    // Each case carries its own mesh and options, along with the status that RemeshMesh must
    // return for them.
    struct FCase
    {
        const char* Name;
        ERemeshStatus Expected;
        FDynamicMesh3 Mesh;
        FRemeshOptions Options;
        bool bCancel = false;
    };
    FRemeshOptions ZeroLength;
    ZeroLength.bUseTargetEdgeLength = true;
    ZeroLength.TargetEdgeLength = 0.0;
    FRemeshOptions NoTriangles;
    NoTriangles.TargetTriangleCount = 0;
    FRemeshOptions Strong;
    Strong.SmoothingStrength = 2.0f;
    FDynamicMesh3 WithNaN = MakeGrid(4, 4);
    // A single bad coordinate in an otherwise valid grid is enough to have the whole mesh refused.
    WithNaN.SetVertex(7, FVector3d(std::numeric_limits<double>::quiet_NaN(), 0, 0));
    FDynamicMesh3 Flat(false);
    // Three points in a line, so the one triangle is valid in its connections but has no area.
    for (int32_t I = 0; I < 3; ++I) Flat.AppendVertex(FVector3d(I, 0, 0));
    Flat.AppendTriangle(0, 1, 2);
    std::vector<FCase> Cases;
    Cases.push_back({"empty", ERemeshStatus::EmptyMesh, FDynamicMesh3(), FRemeshOptions()});
    Cases.push_back({"NaN vertex", ERemeshStatus::InvalidInput, WithNaN, FRemeshOptions()});
    Cases.push_back({"no area", ERemeshStatus::InvalidInput, Flat, FRemeshOptions()});
    Cases.push_back({"zero edge length", ERemeshStatus::InvalidOptions, MakeGrid(4, 4), ZeroLength});
    Cases.push_back({"zero triangles", ERemeshStatus::InvalidOptions, MakeGrid(4, 4), NoTriangles});
    Cases.push_back({"smoothing above 1", ERemeshStatus::InvalidOptions, MakeGrid(4, 4), Strong});
    Cases.push_back({"cancelled", ERemeshStatus::Cancelled, MakeSphere(10, 16, 32), FRemeshOptions(), true});
    for (FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Copied before the call, as the mesh in the case is the one handed over for editing.
        const FDynamicMesh3 Original(Case.Mesh);
        FProgressCancel Progress;
        // Cancels at the first poll. The larger sphere is valid input, so nothing else can cause
        // the failure.
        if (Case.bCancel) Progress.CancelF = [] { return true; };
        const FRemeshResult Result = RemeshMesh(Case.Mesh, Case.Options, &Progress);
        EXPECT_EQ(Result.Status, Case.Expected) << LexToString(Result.Status);
        // Every failure has to explain itself, cancellation included.
        EXPECT_FALSE(Result.Message.empty());
        ASSERT_EQ(Case.Mesh.MaxVertexID(), Original.MaxVertexID());
        ASSERT_EQ(Case.Mesh.MaxTriangleID(), Original.MaxTriangleID());
        for (int32_t Tid : Original.TriangleIndicesItr()) EXPECT_EQ(Case.Mesh.GetTriangle(Tid), Original.GetTriangle(Tid));
        for (int32_t Vid : Original.VertexIndicesItr())
        {
            const FVector3d A = Case.Mesh.GetVertex(Vid), B = Original.GetVertex(Vid);
            // NaN never equals itself, so the vertex set to NaN would fail a plain comparison even
            // when untouched.
            EXPECT_TRUE(A == B || (A.ContainsNaN() && B.ContainsNaN()));
        }
    }
}

TEST(Remesh, DirtyMeshesGiveValidResults)
{
    // Two unwelded copies of a grid on top of each other, a sliver, a needle and a bowtie vertex.
    FDynamicMesh3 Mesh = MakeGrid(6, 6);
    FDynamicMesh3 Copy = MakeGrid(6, 6);
    // Translates vertex IDs of the copy into those they receive in Mesh. The copied triangles get
    // vertices of their own, so the two layers coincide without being connected.
    std::vector<int32_t> Map(size_t(Copy.MaxVertexID()));
    for (int32_t Vid : Copy.VertexIndicesItr()) Map[size_t(Vid)] = Mesh.AppendVertex(Copy.GetVertex(Vid));
    for (int32_t Tid : Copy.TriangleIndicesItr())
    {
        const FIndex3i T = Copy.GetTriangle(Tid);
        Mesh.AppendTriangle(Map[size_t(T.A)], Map[size_t(T.B)], Map[size_t(T.C)]);
    }
    // The third point lies 1e-9 off the line between the other two, which leaves a triangle 2
    // units long with almost no height and no reliable normal.
    const int32_t A = Mesh.AppendVertex(FVector3d(10, 0, 0)), B = Mesh.AppendVertex(FVector3d(12, 0, 0)), C = Mesh.AppendVertex(FVector3d(11, 1e-9, 0));
    Mesh.AppendTriangle(A, B, C);
    const int32_t D = Mesh.AppendVertex(FVector3d(11, 2, 0)), E = Mesh.AppendVertex(FVector3d(13, 2, 0));
    Mesh.AppendTriangle(B, D, E); // shares only vertex B with the sliver
    for (const ERemeshType Type : {ERemeshType::FullPass, ERemeshType::Fast})
    {
        // A fresh copy for each type, so the second run sees the same defects as the first.
        FDynamicMesh3 Work(Mesh);
        FRemeshOptions Options;
        Options.bUseTargetEdgeLength = true;
        Options.TargetEdgeLength = 0.7;
        Options.RemeshType = Type;
        const FRemeshResult Result = RemeshMesh(Work, Options);
        ASSERT_TRUE(Result.Succeeded()) << Result.Message;
        EXPECT_TRUE(Work.CheckValidity());
        // Near-zero areas are where a division could produce NaN, and one such vertex would spoil
        // its neighbours during smoothing.
        for (int32_t Vid : Work.VertexIndicesItr()) EXPECT_FALSE(Work.GetVertex(Vid).ContainsNaN());
    }
}
} // namespace
