/*
 * Checks the editing operations of FDynamicMesh3 and its attribute overlays: refused and accepted
 * appends, removal, compaction, copying, moving, reversal, change stamps and group ids at the
 * integer limit. Many tests build a small grid, keep an untouched copy, edit the mesh and compare
 * the two through ids or id maps. CheckValidity follows the edits to test the mesh's internal
 * consistency beyond the values compared. The tests share no state, but several rely on the order
 * in which MakeGrid numbers vertices and triangles, so changing that order changes the ids
 * expected here.
 */
#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace UE::Geometry;
using MeshTestUtil::AddTestAttributes;
using MeshTestUtil::MakeGrid;

TEST(DynamicMesh3, AppendTriangleRefusesBadTrianglesWithDistinctCodes)
{
    FDynamicMesh3 Mesh;
    // The points lie on a parabola, so no three are collinear and the refusals below come from
    // indices and connectivity, not from flat geometry.
    for (int32_t I = 0; I < 5; ++I) Mesh.AppendVertex(FVector3d(I, I * I, 0));
    ASSERT_EQ(Mesh.AppendTriangle(0, 1, 2), 0);
    ASSERT_EQ(Mesh.AppendTriangle(1, 0, 3), 1); // second triangle on edge 0-1
    struct FCase
    {
        FIndex3i Triangle;
        int32_t Expected;
    };
    const FCase Cases[] = {
        {{0, 1, 99}, FDynamicMesh3::InvalidID},
        {{-1, 1, 2}, FDynamicMesh3::InvalidID},
        {{2, 2, 3}, FDynamicMesh3::DegenerateTriangleID},
        {{4, 3, 4}, FDynamicMesh3::DegenerateTriangleID},
        {{1, 2, 0}, FDynamicMesh3::DuplicateTriangleID}, // same triangle, rotated
        {{0, 2, 1}, FDynamicMesh3::DuplicateTriangleID}, // same vertices, opposite winding
        {{0, 1, 4}, FDynamicMesh3::NonManifoldID},       // a third triangle on edge 0-1
        {{4, 1, 0}, FDynamicMesh3::NonManifoldID},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(Mesh.AppendTriangle(C.Triangle), C.Expected) << C.Triangle.A << " " << C.Triangle.B << " " << C.Triangle.C;
        // A refusal must leave nothing behind. Two triangles sharing one edge have 3 + 3 - 1 = 5
        // edges; an append that created edges before noticing the problem would raise that count.
        EXPECT_EQ(Mesh.TriangleCount(), 2);
        EXPECT_EQ(Mesh.EdgeCount(), 5);
    }
    EXPECT_TRUE(Mesh.CheckValidity());
    // Id 7 is free, so this refusal comes from the full edge 0-1. The next call is the reverse:
    // triangle (2, 3, 4) would fit, but id 1 is taken.
    EXPECT_EQ(Mesh.InsertTriangle(7, FIndex3i(0, 1, 4)), EMeshResult::Failed_WouldCreateNonmanifoldEdge);
    EXPECT_EQ(Mesh.InsertTriangle(1, FIndex3i(2, 3, 4)), EMeshResult::Failed_TriangleAlreadyExists);
    // The refused insertion at id 7 must not have stretched the id space to 8.
    EXPECT_EQ(Mesh.MaxTriangleID(), 2);
}

// The 6 by 5 grid has 60 triangles (ids 0 to 59) and 42 vertices (ids 0 to 41). The removed ids
// include two neighbours, 17 and 18, and the very last one, 59.
TEST(DynamicMesh3, IdsStayStableAcrossRemovalsAndFreedIdsAreReused)
{
    FDynamicMesh3 Mesh = MakeGrid(6, 5);
    const FDynamicMesh3 Original(Mesh);
    std::vector<int32_t> Removed = {3, 17, 18, 40, 59};
    for (int32_t Tid : Removed) ASSERT_EQ(Mesh.RemoveTriangle(Tid, true), EMeshResult::Ok);
    EXPECT_EQ(Mesh.RemoveTriangle(17), EMeshResult::Failed_NotATriangle);
    ASSERT_TRUE(Mesh.CheckValidity());
    // The limit stays at 60 although triangle 59 is gone: removal leaves holes and does not shrink
    // the id range, so loops up to MaxTriangleID must test IsTriangle.
    EXPECT_EQ(Mesh.MaxTriangleID(), Original.MaxTriangleID());
    for (int32_t Tid : Original.TriangleIndicesItr())
    {
        const bool bRemoved = std::find(Removed.begin(), Removed.end(), Tid) != Removed.end();
        ASSERT_EQ(Mesh.IsTriangle(Tid), !bRemoved);
        if (!bRemoved)
        {
            EXPECT_EQ(Mesh.GetTriangle(Tid), Original.GetTriangle(Tid));
        }
    }
    // Vertex 41 (top right) was used only by triangle 59 and went with it.
    EXPECT_FALSE(Mesh.IsVertex(41));
    EXPECT_TRUE(Mesh.IsVertex(0));
    for (int32_t Vid : Mesh.VertexIndicesItr()) EXPECT_EQ(Mesh.GetVertex(Vid), Original.GetVertex(Vid));

    // A new triangle takes a freed id instead of growing the id space.
    const int32_t Restored = Mesh.AppendTriangle(Original.GetTriangle(40));
    // Any of the freed ids is accepted, so the test does not fix the order in which they are
    // reused.
    EXPECT_TRUE(std::find(Removed.begin(), Removed.end(), Restored) != Removed.end());
    EXPECT_EQ(Mesh.MaxTriangleID(), Original.MaxTriangleID());
    EXPECT_TRUE(Mesh.CheckValidity());
}

// Removing the middle triangle of a fan leaves two triangles that touch only at vertex 1, a
// bowtie. Removing an end triangle keeps the rest joined by an edge, so the same check lets it
// through.
TEST(DynamicMesh3, RemovalWithPreservedManifoldRefusesBowties)
{
    FDynamicMesh3 Mesh = MakeGrid(3, 1);
    // Vertex 1 (bottom row) is a boundary vertex with a fan of three triangles; the middle one is 1.
    ASSERT_EQ(Mesh.GetVtxTriangleCount(1), 3);
    EXPECT_EQ(Mesh.RemoveTriangle(1, true, true), EMeshResult::Failed_WouldCreateBowtie);
    // The refusal comes before any change, so the triangle is still there and the next removal
    // starts from the full grid.
    EXPECT_TRUE(Mesh.IsTriangle(1));
    EXPECT_EQ(Mesh.RemoveTriangle(0, true, true), EMeshResult::Ok);
    // Without the check the bowtie is allowed and reported.
    FDynamicMesh3 Other = MakeGrid(3, 1);
    ASSERT_EQ(Other.RemoveTriangle(1, true, false), EMeshResult::Ok);
    EXPECT_TRUE(Other.IsBowtieVertex(1));
    EXPECT_FALSE(Other.IsBowtieVertex(0));
    // The flag says whether bowtie vertices are tolerated: the same mesh passes with true and
    // fails with false.
    EXPECT_TRUE(Other.CheckValidity(true));
    EXPECT_FALSE(Other.CheckValidity(false));
}

TEST(DynamicMesh3, CompactionKeepsOrderGroupsAndAttributes)
{
    FDynamicMesh3 Mesh = MakeGrid(8, 8, true);
    AddTestAttributes(Mesh);
    std::mt19937 Random(7);
    // Ids are drawn from 0 to 127 with repeats. Drawing a removed id again is refused and ignored,
    // so at most 40 triangles go.
    for (int32_t I = 0; I < 40; ++I) Mesh.RemoveTriangle(int32_t(Random() % uint32_t(Mesh.MaxTriangleID())), true);
    ASSERT_FALSE(Mesh.IsCompact());
    ASSERT_TRUE(Mesh.CheckValidity());
    // Keeps the mesh with its holes; the maps filled below translate ids of this copy into ids of
    // the compacted mesh.
    const FDynamicMesh3 Before(Mesh);

    FCompactMaps Maps;
    Mesh.CompactInPlace(&Maps);
    ASSERT_TRUE(Mesh.IsCompact());
    ASSERT_TRUE(Mesh.CheckValidity());
    EXPECT_EQ(Mesh.TriangleCount(), Before.TriangleCount());
    EXPECT_EQ(Mesh.VertexCount(), Before.VertexCount());
    EXPECT_EQ(Mesh.EdgeCount(), Before.EdgeCount());

    const FDynamicMeshAttributeSet& OldAttr = *Before.Attributes();
    const FDynamicMeshAttributeSet& NewAttr = *Mesh.Attributes();
    int32_t LastNew = -1;
    for (int32_t Old : Before.TriangleIndicesItr())
    {
        const int32_t New = Maps.GetTriangleMapping(Old);
        // Strictly rising ids also prove that no two old triangles land on the same new one. If
        // only triangle 3 were missing, old 4 would become 3 and old 5 would become 4.
        ASSERT_GT(New, LastNew); // old order kept
        LastNew = New;
        const FIndex3i OldTri = Before.GetTriangle(Old), NewTri = Mesh.GetTriangle(New);
        for (int32_t J = 0; J < 3; ++J)
        {
            EXPECT_EQ(NewTri[J], Maps.GetVertexMapping(OldTri[J]));
            EXPECT_EQ(Mesh.GetVertex(NewTri[J]), Before.GetVertex(OldTri[J]));
        }
        EXPECT_EQ(Mesh.GetTriangleGroup(New), Before.GetTriangleGroup(Old));
        EXPECT_EQ(NewAttr.GetMaterialID()->GetValue(New), OldAttr.GetMaterialID()->GetValue(Old));
        // Overlay values are compared instead of element ids, because compaction renumbers the
        // elements too.
        FVector2f A, B, C, OA, OB, OC;
        NewAttr.PrimaryUV()->GetTriElements(New, A, B, C);
        OldAttr.PrimaryUV()->GetTriElements(Old, OA, OB, OC);
        EXPECT_EQ(A, OA);
        EXPECT_EQ(C, OC);
        FVector4f Colour, OldColour, Unused;
        NewAttr.PrimaryColors()->GetTriElements(New, Colour, Unused, Unused);
        OldAttr.PrimaryColors()->GetTriElements(Old, OldColour, Unused, Unused);
        EXPECT_EQ(Colour, OldColour);
    }
    // Overlay element ids are compacted as well.
    EXPECT_EQ(NewAttr.PrimaryUV()->MaxElementID(), NewAttr.PrimaryUV()->ElementCount());
    // Expects three normal elements per remaining triangle with none shared, which depends on how
    // AddTestAttributes fills the normal layer.
    EXPECT_EQ(NewAttr.PrimaryNormals()->MaxElementID(), 3 * Mesh.TriangleCount());

    // A compact copy of the original equals the in-place result.
    FDynamicMesh3 Copy;
    Copy.CompactCopy(Before);
    EXPECT_EQ(Copy.GetTrianglesBuffer(), Mesh.GetTrianglesBuffer());
    EXPECT_TRUE(Copy.CheckValidity());
}

TEST(DynamicMesh3, OverlaySetTriangleRefusesMismatchesAndFreesOrphans)
{
    FDynamicMesh3 Mesh = MakeGrid(1, 1);
    Mesh.EnableAttributes();
    FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
    const int32_t E0 = UV.AppendElement(FVector2f(0, 0)), E1 = UV.AppendElement(FVector2f(0, 1)), E2 = UV.AppendElement(FVector2f(1, 0));
    const FIndex3i T0 = Mesh.GetTriangle(0);
    ASSERT_EQ(UV.SetTriangle(0, FIndex3i(E0, E1, E2)), EMeshResult::Ok);
    // Setting a triangle ties each element to the mesh vertex at the same corner. E1 was given
    // second, so its parent is the triangle's B.
    EXPECT_EQ(UV.GetParentVertex(E1), T0.B);
    // Triangle 1 is (1, 2, 3): element E2 belongs to vertex 1, so giving it to another corner is refused.
    const int32_t E3 = UV.AppendElement(FVector2f(1, 1));
    EXPECT_EQ(UV.SetTriangle(1, FIndex3i(E3, E1, E2)), EMeshResult::Failed_ElementParentMismatch);
    // A triangle cannot be set in part: one invalid id among valid ones refuses the whole call.
    EXPECT_EQ(UV.SetTriangle(1, FIndex3i(E2, -1, E3)), EMeshResult::Failed_NotAnElement);
    EXPECT_EQ(UV.SetTriangle(5, FIndex3i(E2, E1, E3)), EMeshResult::Failed_NotATriangle);
    EXPECT_FALSE(UV.IsSetTriangle(1));
    // Succeeds only if the refused calls changed nothing. The first one offered E3 at vertex 1;
    // had that tie been kept, using E3 at vertex 3 here would be a mismatch.
    ASSERT_EQ(UV.SetTriangle(1, FIndex3i(E2, E1, E3)), EMeshResult::Ok);
    // Both triangles use E1 and E2 along the shared edge, so the layer is continuous there.
    EXPECT_FALSE(UV.IsSeamEdge(Mesh.FindEdge(1, 2)));
    ASSERT_TRUE(Mesh.CheckValidity());

    // Replacing an element frees the old one once nothing uses it.
    const int32_t E4 = UV.AppendElement(FVector2f(5, 5));
    ASSERT_EQ(UV.SetTriangle(1, FIndex3i(E2, E1, E4)), EMeshResult::Ok);
    EXPECT_FALSE(UV.IsElement(E3));
    // Different elements on the two sides of the shared edge make it a seam.
    const int32_t E5 = UV.AppendElement(FVector2f(0, 1));
    // E5 holds the same coordinates as E1, (0, 1), yet the edge becomes a seam: seams depend on
    // element ids, not on equal values.
    ASSERT_EQ(UV.SetTriangle(1, FIndex3i(E2, E5, E4)), EMeshResult::Ok);
    EXPECT_TRUE(UV.IsSeamEdge(Mesh.FindEdge(1, 2)));
    EXPECT_TRUE(UV.IsSeamVertex(2, false));
    // Removing a triangle releases its elements.
    ASSERT_EQ(Mesh.RemoveTriangle(1), EMeshResult::Ok);
    // Triangle 1 was the last user of E5, while triangle 0 still holds E1.
    EXPECT_FALSE(UV.IsElement(E5));
    EXPECT_TRUE(UV.IsElement(E1));
    EXPECT_TRUE(Mesh.CheckValidity());
}

TEST(DynamicMesh3, CopiesAreDeepAndMovesKeepAttributesAttached)
{
    FDynamicMesh3 Mesh = MakeGrid(3, 3, true);
    AddTestAttributes(Mesh);
    FDynamicMesh3 Copy(Mesh);
    // The attribute set points back to its mesh. A copy must point to itself, or its layers would
    // follow the source's triangles.
    ASSERT_EQ(Copy.Attributes()->GetParentMesh(), &Copy);
    Copy.RemoveTriangle(4);
    Copy.Attributes()->PrimaryUV()->SetElement(0, FVector2f(9, 9));
    EXPECT_TRUE(Mesh.IsTriangle(4));
    EXPECT_EQ(Mesh.Attributes()->PrimaryUV()->GetElement(0), FVector2f(0, 0));
    EXPECT_TRUE(Copy.CheckValidity());
    EXPECT_TRUE(Mesh.CheckValidity());

    const uint64_t StampBefore = Copy.GetChangeStamp();
    FDynamicMesh3 Moved(std::move(Copy));
    EXPECT_EQ(Moved.Attributes()->GetParentMesh(), &Moved);
    // A move changes the stamp as well, so a stamp remembered from before it no longer matches.
    EXPECT_NE(Moved.GetChangeStamp(), StampBefore);
    Moved.RemoveTriangle(5);
    EXPECT_TRUE(Moved.CheckValidity());
    // The moved-from mesh must read as empty instead of keeping counts for data it has given away.
    EXPECT_EQ(Copy.TriangleCount(), 0);

    // Copy without attributes drops them.
    FDynamicMesh3 Plain;
    // Only the last flag, which governs the attribute set, is false. Triangle groups belong to the
    // mesh itself and so survive.
    Plain.Copy(Mesh, true, true, true, false);
    EXPECT_FALSE(Plain.HasAttributes());
    EXPECT_TRUE(Plain.HasTriangleGroups());
}

// The source has 80,000 triangles and 40,401 vertices. Its removed triangle 100 leaves a hole that
// the copy must reproduce, because assignment keeps ids where compaction would not.
TEST(DynamicMesh3, LargeCopiesMatchTheirSourceWhateverTheTargetHeld)
{
    // Past tens of thousands of elements the parts copy side by side; a target with content and more
    // layers of its own must end as the same copy.
    FDynamicMesh3 Source = MakeGrid(200, 200, true);
    AddTestAttributes(Source);
    Source.Attributes()->SetNumPolygroupLayers(1);
    for (int32_t Tid : Source.TriangleIndicesItr()) Source.Attributes()->GetPolygroupLayer(0)->SetValue(Tid, Tid % 7);
    Source.RemoveTriangle(100);
    for (const bool bTargetHadContent : {false, true})
    {
        SCOPED_TRACE(bTargetHadContent ? "target with content" : "empty target");
        FDynamicMesh3 Copy;
        if (bTargetHadContent)
        {
            // Gives the target 1,800 triangles, no groups and three UV layers, so leftovers from
            // its former state would show in the counts and values below.
            Copy = MakeGrid(30, 30, false);
            AddTestAttributes(Copy);
            Copy.Attributes()->SetNumUVLayers(3);
        }
        Copy = Source;
        ASSERT_TRUE(Copy.CheckValidity());
        ASSERT_EQ(Copy.Attributes()->GetParentMesh(), &Copy);
        ASSERT_EQ(Copy.MaxTriangleID(), Source.MaxTriangleID());
        ASSERT_EQ(Copy.MaxVertexID(), Source.MaxVertexID());
        ASSERT_EQ(Copy.Attributes()->NumUVLayers(), 1);
        ASSERT_EQ(Copy.Attributes()->NumPolygroupLayers(), 1);
        const FDynamicMeshAttributeSet& A = *Copy.Attributes();
        const FDynamicMeshAttributeSet& B = *Source.Attributes();
        // Walks the whole id range instead of the live triangles, so that a hole filled in or
        // moved by the copy is caught.
        for (int32_t Tid = 0; Tid < Source.MaxTriangleID(); ++Tid)
        {
            ASSERT_EQ(Copy.IsTriangle(Tid), Source.IsTriangle(Tid)) << Tid;
            if (!Source.IsTriangle(Tid)) continue;
            ASSERT_EQ(Copy.GetTriangle(Tid), Source.GetTriangle(Tid)) << Tid;
            ASSERT_EQ(Copy.GetTriEdges(Tid), Source.GetTriEdges(Tid)) << Tid;
            ASSERT_EQ(Copy.GetTriangleGroup(Tid), Source.GetTriangleGroup(Tid)) << Tid;
            ASSERT_EQ(A.PrimaryUV()->GetTriangle(Tid), B.PrimaryUV()->GetTriangle(Tid)) << Tid;
            ASSERT_EQ(A.PrimaryNormals()->GetTriangle(Tid), B.PrimaryNormals()->GetTriangle(Tid)) << Tid;
            ASSERT_EQ(A.PrimaryColors()->GetTriangle(Tid), B.PrimaryColors()->GetTriangle(Tid)) << Tid;
            ASSERT_EQ(A.GetMaterialID()->GetValue(Tid), B.GetMaterialID()->GetValue(Tid)) << Tid;
            ASSERT_EQ(A.GetPolygroupLayer(0)->GetValue(Tid), B.GetPolygroupLayer(0)->GetValue(Tid)) << Tid;
        }
        for (int32_t Vid : Source.VertexIndicesItr()) ASSERT_EQ(Copy.GetVertex(Vid), Source.GetVertex(Vid)) << Vid;
        EXPECT_EQ(A.PrimaryUV()->GetElement(5), B.PrimaryUV()->GetElement(5));
    }
}

TEST(DynamicMesh3, ReverseOrientationFlipsNormalsAndOverlayCorners)
{
    FDynamicMesh3 Mesh = MakeGrid(2, 2);
    AddTestAttributes(Mesh);
    const FDynamicMesh3 Before(Mesh);
    Mesh.ReverseOrientation();
    ASSERT_TRUE(Mesh.CheckValidity());
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        // Swapping corners changes the order of the arithmetic, so the normals are compared with a
        // tolerance and not bit for bit.
        EXPECT_TRUE(Mesh.GetTriNormal(Tid).Equals(-Before.GetTriNormal(Tid), 1e-12));
        const FIndex3i T = Mesh.GetTriangle(Tid);
        const FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
        for (int32_t J = 0; J < 3; ++J)
        {
            const FVector3d P = Mesh.GetVertex(T[J]);
            // The test UVs equal each vertex's X and Y. If the mesh corners were swapped without
            // the overlay's, a corner would read its neighbour's position here.
            EXPECT_EQ(UV.GetElement(UV.GetTriangle(Tid)[J]), FVector2f(float(P.X), float(P.Y)));
        }
    }
}

TEST(DynamicMesh3, ChangeStampMovesOnEveryEdit)
{
    FDynamicMesh3 Mesh = MakeGrid(1, 1);
    uint64_t Stamp = Mesh.GetChangeStamp();
    // Reports whether the stamp changed since the last call and then takes the new value as
    // baseline, so each check covers only the edit just before it. Calling it twice in a row gives
    // false.
    const auto Moved = [&]() {
        const bool bMoved = Mesh.GetChangeStamp() != Stamp;
        Stamp = Mesh.GetChangeStamp();
        return bMoved;
    };
    Mesh.SetVertex(0, FVector3d(0, 0, 1));
    EXPECT_TRUE(Moved());
    Mesh.RemoveTriangle(0);
    EXPECT_TRUE(Moved());
    Mesh.AppendVertex(FVector3d(5, 5, 5));
    EXPECT_TRUE(Moved());
    // Triangle 0 was removed above, so there is a hole and the compaction has real work to do.
    Mesh.CompactInPlace();
    EXPECT_TRUE(Moved());
    (void)Mesh.GetBounds();
    // Asking for the bounds is a read and must leave the stamp alone.
    EXPECT_FALSE(Moved());
}

TEST(DynamicMesh3, TheLargestGroupIdIsKeptWithoutTheCounterOverflowing)
{
    // Files from outside may name any group; the counter stays one past the largest it can.
    const int32_t Largest = std::numeric_limits<int32_t>::max();
    FDynamicMesh3 Mesh;
    Mesh.EnableTriangleGroups();
    for (int32_t I = 0; I < 4; ++I)
        Mesh.AppendVertex(FVector3d(I % 2, I / 2, 0));
    // An ordinary group 5 would move the counter to 6, but one past 2147483647 does not fit in
    // int32_t, so the counter has to stop at the largest value.
    const int32_t First = Mesh.AppendTriangle(FIndex3i(0, 1, 2), Largest);
    ASSERT_GE(First, 0);
    EXPECT_EQ(Mesh.GetTriangleGroup(First), Largest);
    EXPECT_EQ(Mesh.MaxGroupID(), Largest);
    // At the limit allocation hands out the largest id instead of wrapping to a negative one. That
    // id is already in use by the first triangle, so it is not unique there.
    EXPECT_EQ(Mesh.AllocateTriangleGroup(), Largest);
    const int32_t Second = Mesh.AppendTriangle(FIndex3i(1, 3, 2), 5);
    // Assigning a group to an existing triangle is a second way to reach the limit, besides
    // appending with it.
    Mesh.SetTriangleGroup(Second, Largest);
    EXPECT_TRUE(Mesh.CheckValidity());

    std::vector<int32_t> Results;
    FDynamicMesh3 Bulk;
    Bulk.EnableTriangleGroups();
    for (int32_t I = 0; I < 4; ++I)
        Bulk.AppendVertex(FVector3d(I % 2, I / 2, 0));
    // The list form takes one group per triangle and must stop the counter at the same limit as
    // the single append.
    Bulk.AppendTriangles({FIndex3i(0, 1, 2), FIndex3i(1, 3, 2)}, {3, Largest}, Results);
    EXPECT_EQ(Bulk.TriangleCount(), 2);
    EXPECT_EQ(Bulk.MaxGroupID(), Largest);
    EXPECT_TRUE(Bulk.CheckValidity());
}
