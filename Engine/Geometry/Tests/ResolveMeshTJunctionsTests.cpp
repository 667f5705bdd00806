// T-junction resolution: a crack between a coarse and a fine grid gets matching vertices on the
// coarse side (placed exactly on the fine side's), after which the edge merge closes it; vertices
// off the edge, beyond the tolerance or at an edge's ends split nothing.

#include "Operations/ResolveMeshTJunctions.h"

#include "DynamicMesh/DynamicMeshEditor.h"
#include "MeshBoundaryLoops.h"
#include "MeshTestUtil.h"
#include "Operations/MergeCoincidentMeshEdges.h"

#include <gtest/gtest.h>

using namespace UE::Geometry;

namespace
{
/** A 2 × 2 grid of unit quads on x in [0, 2] beside a 4 × 4 grid of half quads on x in [2 + Gap, 4 + Gap],
    the fine grid's left border raised off the plane by Lift. */
FDynamicMesh3 CoarseBesideFine(double Gap, double Lift = 0.0)
{
    FDynamicMesh3 Mesh = MeshTestUtil::MakeGrid(2, 2);
    const FDynamicMesh3 Fine = MeshTestUtil::MakeGrid(4, 4);
    FMeshIndexMappings Maps;
    FDynamicMeshEditor(&Mesh).AppendMesh(&Fine, Maps, [&](int32_t, const FVector3d& P) {
        return FVector3d(2.0 + Gap + 0.5 * P.X, 0.5 * P.Y, P.X == 0 ? Lift : 0.0);
    });
    return Mesh;
}

int32_t CountBoundaryEdges(const FDynamicMesh3& Mesh)
{
    int32_t Count = 0;
    for (int32_t EdgeID : Mesh.EdgeIndicesItr())
        Count += Mesh.IsBoundaryEdge(EdgeID) ? 1 : 0;
    return Count;
}
} // namespace

TEST(FResolveMeshTJunctions, SplitsTheCoarseSideSoTheMergeClosesTheCrack)
{
    FDynamicMesh3 Mesh = CoarseBesideFine(0.0);
    FResolveMeshTJunctions Resolve(&Mesh);
    ASSERT_TRUE(Resolve.Apply());
    EXPECT_EQ(Resolve.NumSplitEdges, 2) << "the coarse border gains the fine border's two midpoints";
    EXPECT_TRUE(Mesh.CheckValidity());

    FMergeCoincidentMeshEdges Merge(&Mesh);
    ASSERT_TRUE(Merge.Apply());
    FMeshBoundaryLoops Loops(&Mesh, true);
    ASSERT_EQ(Loops.Loops.size(), 1u) << "one outline around both grids";
    EXPECT_EQ(CountBoundaryEdges(Mesh), 6 + 6 + 2 + 4) << "bottom, top, left and right borders only";
}

TEST(FResolveMeshTJunctions, VerticesOffTheEdgeOrAtItsEndsSplitNothing)
{
    struct FCase
    {
        const char* Name;
        double Gap, Lift, Tolerance;
        int32_t ExpectedSplits;
    };
    const FCase Cases[] = {
        {"a gap wider than the tolerance", 1e-3, 0.0, 1e-6, 0},
        {"a gap within the tolerance", 1e-7, 0.0, 1e-6, 2},
        {"the fine border lifted off the plane", 0.0, 0.01, 1e-3, 0},
        {"a tolerance that reaches the lifted border", 0.0, 0.01, 0.02, 2},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FDynamicMesh3 Mesh = CoarseBesideFine(Case.Gap, Case.Lift);
        FResolveMeshTJunctions Resolve(&Mesh);
        Resolve.DistanceTolerance = Case.Tolerance;
        ASSERT_TRUE(Resolve.Apply());
        EXPECT_EQ(Resolve.NumSplitEdges, Case.ExpectedSplits);
        EXPECT_TRUE(Mesh.CheckValidity());
    }
    // A closed mesh has no open edge to split, and two grids meeting vertex to vertex have no junction.
    FDynamicMesh3 Matching = MeshTestUtil::MakeGrid(2, 2);
    const FDynamicMesh3 Other = MeshTestUtil::MakeGrid(2, 2);
    FMeshIndexMappings Maps;
    FDynamicMeshEditor(&Matching).AppendMesh(&Other, Maps, [](int32_t, const FVector3d& P) { return P + FVector3d(2, 0, 0); });
    FResolveMeshTJunctions Resolve(&Matching);
    ASSERT_TRUE(Resolve.Apply());
    EXPECT_EQ(Resolve.NumSplitEdges, 0);
}

TEST(FResolveMeshTJunctions, TheSplitVertexTakesTheJunctionVertexPosition)
{
    FDynamicMesh3 Mesh = CoarseBesideFine(0.0);
    // Nudge one fine border vertex slightly off the coarse edge's line, within the tolerance.
    int32_t Nudged = -1;
    for (int32_t VertexID : Mesh.VertexIndicesItr())
        if (Mesh.GetVertex(VertexID).Equals(FVector3d(2.0, 0.5, 0.0)) && Nudged < 0 && VertexID >= 9)
            Nudged = VertexID;
    ASSERT_GE(Nudged, 0);
    const FVector3d Target(2.0 + 4e-4, 0.5, 0.0);
    Mesh.SetVertex(Nudged, Target);
    FResolveMeshTJunctions Resolve(&Mesh);
    Resolve.DistanceTolerance = 1e-3;
    ASSERT_TRUE(Resolve.Apply());
    int32_t AtTarget = 0;
    for (int32_t VertexID : Mesh.VertexIndicesItr())
        AtTarget += Mesh.GetVertex(VertexID) == Target ? 1 : 0;
    EXPECT_EQ(AtTarget, 2) << "the junction vertex and the split vertex placed on it";
}
