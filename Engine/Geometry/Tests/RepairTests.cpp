// The mesh repair steps, each on a small dirty fixture: a cube with one defect at a time (a flipped
// triangle, a duplicate, a sliver, a floater, an interior box, a hole, a soup), and bad input.
#include "MeshTestUtil.h"
#include "Operations/Repair/CloseHoles.h"
#include "Operations/Repair/OrientConsistently.h"
#include "Operations/Repair/RemoveDegenerateTriangles.h"
#include "Operations/Repair/RemoveHiddenGeometry.h"
#include "Operations/Repair/RemoveSmallComponents.h"
#include "Operations/Repair/WeldCoincidentEdges.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace UE::Geometry;

namespace
{
// A closed cube of 8 vertices and 12 triangles, facing out; with bSoup every triangle has its own corners.
FDynamicMesh3 MakeCube(const FVector3d& Center, double Size, bool bSoup = false)
{
    // The eight shared corners are appended in both modes. The soup then ignores them and adds its
    // own, which is why they have to be removed again at the end.
    FDynamicMesh3 Mesh;
    FVector3d P[8];
    // The low three bits of the index choose the side on X, Y and Z. With size 10 about the
    // origin, corner 5 (binary 101) is at (5, -5, 5).
    for (int32_t I = 0; I < 8; ++I) P[I] = Center + FVector3d((I & 1) ? 0.5 : -0.5, (I & 2) ? 0.5 : -0.5, (I & 4) ? 0.5 : -0.5) * Size;
    // Each row walks round its quad, and all rows wind the same way relative to the outside, so
    // one reversal of the whole mesh can correct the facing.
    const int32_t Faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    int32_t Shared[8];
    for (int32_t I = 0; I < 8; ++I) Shared[I] = Mesh.AppendVertex(P[I]);
    // In a soup each call appends a new vertex, giving 36 for 12 triangles. C++ leaves the
    // evaluation order of arguments open, so tests should not rely on which corner gets which
    // vertex ID.
    const auto Corner = [&](int32_t I) { return bSoup ? Mesh.AppendVertex(P[I]) : Shared[I]; };
    for (const auto& F : Faces)
    {
        // A face's two halves are appended together, split along its first diagonal. Triangles 0
        // and 1 are therefore the whole first face, which the hole tests rely on.
        Mesh.AppendTriangle(Corner(F[0]), Corner(F[1]), Corner(F[2]));
        Mesh.AppendTriangle(Corner(F[0]), Corner(F[2]), Corner(F[3]));
    }
    if (bSoup) Mesh.RemoveUnusedVertices();
    // The sign of the volume decides the facing, so the table above need not match the mesh's
    // winding convention.
    if (MeshTestUtil::SignedVolume(Mesh) < 0) Mesh.ReverseOrientation();
    return Mesh;
}

void Append(FDynamicMesh3& To, const FDynamicMesh3& From)
{
    // Vertex IDs can have gaps, so the map is sized by the highest ID and not by the vertex count.
    // Only positions and triangles are carried over.
    std::vector<int32_t> Map(size_t(From.MaxVertexID()), -1);
    for (int32_t Vid : From.VertexIndicesItr()) Map[size_t(Vid)] = To.AppendVertex(From.GetVertex(Vid));
    for (int32_t Tid : From.TriangleIndicesItr())
    {
        const FIndex3i T = From.GetTriangle(Tid);
        To.AppendTriangle(Map[size_t(T.A)], Map[size_t(T.B)], Map[size_t(T.C)]);
    }
}

// True when every interior edge is traversed in opposite directions by its two triangles.
bool IsConsistentlyWound(const FDynamicMesh3& Mesh)
{
    for (int32_t Eid : Mesh.EdgeIndicesItr())
    {
        const FIndex2i T = Mesh.GetEdgeT(Eid), V = Mesh.GetEdgeV(Eid);
        if (T.B < 0) continue;
        // Tells whether the triangle walks the edge from V.A to V.B. The modulo covers the closing
        // edge from the last corner to the first.
        const auto Forward = [&](int32_t Tid) {
            const FIndex3i Tri = Mesh.GetTriangle(Tid);
            for (int32_t I = 0; I < 3; ++I)
                if (Tri[I] == V.A && Tri[(I + 1) % 3] == V.B) return true;
            return false;
        };
        // Triangles (0, 1, 2) and (1, 0, 3) cross edge 0-1 in opposite directions and pass; (0, 1,
        // 2) and (0, 1, 3) both run 0 to 1 and fail.
        if (Forward(T.A) == Forward(T.B)) return false;
    }
    return true;
}
} // namespace

TEST(MeshRepair, EachStepFixesItsDefectAndKeepsTheCube)
{
    const double CubeVolume = 1000.0;
    struct FCase
    {
        const char* Name;
        std::function<void(FDynamicMesh3&)> Damage;
        std::function<FMeshRepairResult(FDynamicMesh3&)> Repair;
        int32_t ExpectedChanged; // AnyChange: some
        int32_t ExpectedTriangles;
    };
    constexpr int32_t AnyChange = -1;
    const FCase Cases[] = {
        {"soup welded", [](FDynamicMesh3& M) { M = MakeCube(FVector3d(0, 0, 0), 10, true); },
         [](FDynamicMesh3& M) { return WeldCoincidentEdges(M); }, AnyChange, 12},
        {"flipped triangle reoriented", [](FDynamicMesh3& M) { M.ReverseTriOrientation(5); },
         [](FDynamicMesh3& M) { return OrientConsistently(M); }, 1, 12},
        {"inside-out cube turned outward", [](FDynamicMesh3& M) { M.ReverseOrientation(); },
         [](FDynamicMesh3& M) { return OrientConsistently(M); }, 12, 12},
        {"open inside-out box turned outward by winding",
         [](FDynamicMesh3& M) {
             // All 12 triangles are reversed before one is removed, so the 11 left must all be
             // turned.
             M.ReverseOrientation();
             M.RemoveTriangle(0);
         },
         [](FDynamicMesh3& M) {
             FOrientConsistentlyOptions Options;
             Options.Outward = EOrientOutwardMethod::WindingNumber;
             return OrientConsistently(M, Options);
         },
         11, 11},
        {"duplicate removed", [](FDynamicMesh3& M) {
             // The copy gets new vertices because the cube's edges already have two triangles
             // each. Its corners run A, C, B, so it must be recognised by position and despite its
             // opposite winding.
             FVector3d A, B, C;
             M.GetTriVertices(3, A, B, C);
             M.AppendTriangle(M.AppendVertex(A), M.AppendVertex(C), M.AppendVertex(B));
         },
         [](FDynamicMesh3& M) { return RemoveDegenerateTriangles(M); }, 1, 12},
        {"sliver collapsed", [](FDynamicMesh3& M) {
             // Splitting an edge turns its two triangles into four, 14 in all, with the new vertex
             // a millionth of the edge length from one end. One collapse brings back 12, so the
             // expected change is 1.
             FEdgeSplitInfo Split;
             M.SplitEdge(M.GetTriEdge(0, 0), Split, 1e-6);
         },
         [](FDynamicMesh3& M) { return RemoveDegenerateTriangles(M); }, 1, 12},
        {"floater removed", [](FDynamicMesh3& M) { Append(M, MakeCube(FVector3d(30, 0, 0), 0.5)); },
         [](FDynamicMesh3& M) {
             // The floater's volume is 0.5 cubed, 0.125, below the limit, while the cube has 1000.
             // The change count is in components, not triangles.
             FRemoveSmallComponentsOptions Options;
             Options.MinVolume = 1.0;
             return RemoveSmallComponents(M, Options);
         },
         1, 12},
        {"interior box removed by winding", [](FDynamicMesh3& M) { Append(M, MakeCube(FVector3d(1, 1, 1), 3)); },
         [](FDynamicMesh3& M) { return RemoveHiddenGeometry(M); }, 12, 12},
        {"interior box removed by visibility", [](FDynamicMesh3& M) { Append(M, MakeCube(FVector3d(1, 1, 1), 3)); },
         [](FDynamicMesh3& M) {
             // The box spans -0.5 to 2.5 on each axis, well inside the cube's -5 to 5, so its 12
             // triangles are the ones to go.
             FRemoveHiddenGeometryOptions Options;
             Options.Mode = EHiddenGeometryMode::Occluded;
             return RemoveHiddenGeometry(M, Options);
         },
         12, 12},
        {"hole closed", [](FDynamicMesh3& M) {
             // Both halves of one face go, leaving a single hole with four edges. The change count
             // is in holes, though two triangles fill it.
             M.RemoveTriangle(0);
             M.RemoveTriangle(1);
         },
         [](FDynamicMesh3& M) { return CloseHoles(M); }, 1, 12},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FDynamicMesh3 Mesh = MakeCube(FVector3d(0, 0, 0), 10);
        Case.Damage(Mesh);
        const FMeshRepairResult Result = Case.Repair(Mesh);
        // A failed assertion leaves the whole test, so the later cases do not run.
        ASSERT_TRUE(Result.IsOk()) << Result.Message;
        if (Case.ExpectedChanged == AnyChange)
        {
            EXPECT_GT(Result.ChangedCount, 0);
        }
        else
        {
            EXPECT_EQ(Result.ChangedCount, Case.ExpectedChanged);
        }
        EXPECT_EQ(Mesh.TriangleCount(), Case.ExpectedTriangles);
        EXPECT_TRUE(Mesh.CheckValidity());
        EXPECT_TRUE(IsConsistentlyWound(Mesh));
        if (Mesh.IsClosed())
        {
            // A leftover interior box would add 27 to the volume, and an inside-out cube would
            // give -1000.
            EXPECT_NEAR(MeshTestUtil::SignedVolume(Mesh), CubeVolume, 1e-6);
        }
        else
        {
            // Only this case may end open. A repair that tears a hole in any other cube lands here
            // and fails on the name.
            EXPECT_STREQ(Case.Name, "open inside-out box turned outward by winding");
            EXPECT_GT(MeshTestUtil::SignedVolume(Mesh), 0.0);
        }
    }
}

TEST(MeshRepair, CapsAreFlippedAndLargeHolesCanStayOpen)
{
    // Two triangles on edge AB; the first is a cap, its corner C almost on AB.
    FDynamicMesh3 Cap;
    const int32_t A = Cap.AppendVertex(FVector3d(0, 0, 0)), B = Cap.AppendVertex(FVector3d(2, 0, 0));
    const int32_t C = Cap.AppendVertex(FVector3d(1, 1e-7, 0)), D = Cap.AppendVertex(FVector3d(1, -1, 0));
    Cap.AppendTriangle(A, C, B);
    Cap.AppendTriangle(A, B, D);
    const FRemoveDegenerateTrianglesResult Fixed = RemoveDegenerateTriangles(Cap);
    ASSERT_TRUE(Fixed.IsOk());
    EXPECT_EQ(Fixed.FlippedEdges, 1);
    EXPECT_EQ(Cap.TriangleCount(), 2);
    // Flipping AB to CD gives two triangles of area about 0.5 each, whereas the cap had 1e-7.
    for (int32_t Tid : Cap.TriangleIndicesItr()) EXPECT_GT(Cap.GetTriArea(Tid), 0.4);

    FDynamicMesh3 Open = MakeCube(FVector3d(0, 0, 0), 10);
    Open.RemoveTriangle(0);
    Open.RemoveTriangle(1);
    FCloseHolesOptions Small;
    // The missing face leaves a hole of four edges, one over this limit, so it is counted as
    // skipped and 10 triangles remain.
    Small.MaxHoleEdges = 3;
    const FCloseHolesResult Skipped = CloseHoles(Open, Small);
    ASSERT_TRUE(Skipped.IsOk());
    EXPECT_EQ(Skipped.ChangedCount, 0);
    EXPECT_EQ(Skipped.SkippedHoles, 1);
    EXPECT_EQ(Open.TriangleCount(), 10);
}

TEST(MeshRepair, BadInputAndCancellationLeaveTheMeshAsItWas)
{
    FDynamicMesh3 WithNaN = MakeCube(FVector3d(0, 0, 0), 10);
    // The bad coordinate is an infinity, so a check for NaN alone would not catch it.
    WithNaN.SetVertex(2, FVector3d(0, std::numeric_limits<double>::infinity(), 0));
    FProgressCancel Cancelled;
    Cancelled.Cancel();
    const std::function<FMeshRepairResult(FDynamicMesh3&, FProgressCancel*)> Steps[] = {
        [](FDynamicMesh3& M, FProgressCancel* P) { return WeldCoincidentEdges(M, {}, P); },
        [](FDynamicMesh3& M, FProgressCancel* P) { return RemoveDegenerateTriangles(M, {}, P); },
        [](FDynamicMesh3& M, FProgressCancel* P) { return OrientConsistently(M, {}, P); },
        [](FDynamicMesh3& M, FProgressCancel* P) {
            // No component can reach 100 triangles here, and the largest is not spared, so the
            // step has something to remove when it is cancelled.
            FRemoveSmallComponentsOptions Options;
            Options.MinTriangleCount = 100;
            Options.bKeepLargest = false;
            return RemoveSmallComponents(M, Options, P);
        },
        [](FDynamicMesh3& M, FProgressCancel* P) { return CloseHoles(M, {}, P); },
        [](FDynamicMesh3& M, FProgressCancel* P) { return RemoveHiddenGeometry(M, {}, P); },
    };
    for (size_t I = 0; I < std::size(Steps); ++I)
    {
        SCOPED_TRACE(I);
        FDynamicMesh3 Mesh = WithNaN;
        // Comparing stamps also reveals edits that leave the triangle and vertex counts the same.
        const uint64_t Stamp = Mesh.GetChangeStamp();
        EXPECT_EQ(Steps[I](Mesh, nullptr).Status, EMeshRepairStatus::InvalidInput);
        EXPECT_EQ(Mesh.GetChangeStamp(), Stamp);

        // A cancelled step that had something to do leaves the mesh untouched too.
        FDynamicMesh3 Dirty = MakeCube(FVector3d(0, 0, 0), 10, true);
        Dirty.RemoveTriangle(0);
        Dirty.ReverseTriOrientation(3);
        // Taken after the damage, so that only the step's own edits could make it differ.
        const uint64_t DirtyStamp = Dirty.GetChangeStamp();
        const FMeshRepairResult Result = Steps[I](Dirty, &Cancelled);
        EXPECT_EQ(Result.Status, EMeshRepairStatus::Cancelled);
        EXPECT_EQ(Dirty.GetChangeStamp(), DirtyStamp);
    }
}
