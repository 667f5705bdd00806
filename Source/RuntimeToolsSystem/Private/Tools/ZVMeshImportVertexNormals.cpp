// The import's vertex normals: one element per vertex, the area- and angle-weighted normal of its
// triangles, summed in the order of the vertex's edge list. A triangle's terms (its area normal and
// its corners' angles) need only positions and the triangle list, so an import may find them while the
// mesh builds its edges and sum them at the vertices after; without them each vertex finds its
// triangles' terms itself. Both give the same bits.

#include "Tools/ZVMeshImportUtils.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Tools/UnfilledArray.h"
#include "Tools/ZVMeshImportNormalTerms.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <vector>

using namespace UE::Geometry;
namespace NormalTerms = ZVMeshImportUtils::NormalTerms;

namespace
{
/** Body(I) for every I in [0, Count), in parallel chunks of Grain. */
template <typename BodyType> void ForEachInChunks(int32 Count, int32 Grain, BodyType&& Body)
{
    tbb::parallel_for(tbb::blocked_range<int32>(0, Count, Grain), [&](const tbb::blocked_range<int32>& Range) {
        for (int32 I = Range.begin(); I != Range.end(); ++I) Body(I);
    });
}

/** Func(Tid, Triangle, Corner) for the triangles at a vertex, each once, in the order the mesh's own
    enumeration gives: by edge in the vertex's list, a triangle at the edge whose winding leaves the
    vertex along it. The edge's far vertex says that without the triangle's edge ids: a mesh has one
    edge per vertex pair, so the edge after the vertex's corner is this one exactly when it ends there. */
template <typename FuncType> void ForEachVertexTriangle(const FDynamicMesh3& Mesh, int32 Vid, FuncType&& Func)
{
    Mesh.EnumerateVertexEdges(Vid, [&](int32 Eid) {
        const FDynamicMesh3::FEdge Edge = Mesh.GetEdge(Eid);
        const int32 Far = Edge.Vert.A == Vid ? Edge.Vert.B : Edge.Vert.A;
        for (int32 J = 0; J < 2; ++J)
        {
            if (Edge.Tri[J] < 0) continue;
            const FIndex3i& T = Mesh.GetTriangleRef(Edge.Tri[J]);
            const int32 Corner = T.IndexOf(Vid);
            if (T[(Corner + 1) % 3] == Far) Func(Edge.Tri[J], T, Corner);
        }
    });
}

/** The normal of a vertex from its triangles' terms, found here at each of its corners rather than kept
    in arrays: its three corners' positions are in cache, where per-triangle arrays would cost tens of
    megabytes of fresh pages and a pass of their own. (0, 0, 1) for a free id or a vertex whose
    triangles have no area. */
FVector3f VertexNormalOf(const FDynamicMesh3& Mesh, int32 Vid)
{
    if (!Mesh.IsVertex(Vid)) return FVector3f(0, 0, 1);
    const FVector3d* const Positions = Mesh.GetVerticesBuffer().data();
    FVector3d Sum(0, 0, 0);
    ForEachVertexTriangle(Mesh, Vid, [&](int32, const FIndex3i& T, int32 Corner) {
        const FVector3d AreaNormal = NormalTerms::AreaNormalOf(Positions, T);
        NormalTerms::AddCornerTerm(AreaNormal, NormalTerms::CornerAngleOf(Positions, T, Corner, AreaNormal.Size()), Sum);
    });
    return NormalTerms::NormalOfSum(Sum);
}

/** The same normal from terms found before, indexed by triangle id. */
FVector3f VertexNormalOf(const FDynamicMesh3& Mesh, int32 Vid, const ZVMeshImportUtils::FTriangleNormalTerms& Terms)
{
    if (!Mesh.IsVertex(Vid)) return FVector3f(0, 0, 1);
    FVector3d Sum(0, 0, 0);
    ForEachVertexTriangle(Mesh, Vid, [&](int32 Tid, const FIndex3i&, int32 Corner) {
        NormalTerms::AddCornerTerm(Terms.AreaNormals[size_t(Tid)], Terms.CornerAngles[size_t(Tid)][Corner], Sum);
    });
    return NormalTerms::NormalOfSum(Sum);
}

/** Sets the primary normals to one element per live vertex, NormalOf(Vid) for each. */
template <typename NormalFunc> void SetVertexNormals(FDynamicMesh3& Mesh, NormalFunc&& NormalOf)
{
    if (!Mesh.HasAttributes()) Mesh.EnableAttributes();
    const size_t MaxTriangle = size_t(Mesh.MaxTriangleID()), MaxVertex = size_t(Mesh.MaxVertexID());
    FDynamicMeshNormalOverlay& Overlay = *Mesh.Attributes()->PrimaryNormals();
    // Without elements no triangle is set: clearing an overlay that has none would only refill its
    // triangles with the unset value they already hold.
    if (Overlay.MaxElementID() > 0) Overlay.ClearElements();
    static_assert(sizeof(FVector3f) == 3 * sizeof(float));
    // One element per live vertex in vertex order: the ids that appending one by one gives. Without
    // free vertex ids, element and vertex ids are the same, and the elements of a triangle are its
    // vertices, which the overlay sets from the mesh's own arrays once the normals are found.
    // The normals array is not filled on allocation: the pass writes every entry first.
    TUnfilledArray<FVector3f> Normals = MakeUnfilledArray<FVector3f>(MaxVertex);
    ForEachInChunks(int32(MaxVertex), 4096, [&](int32 Vid) { Normals[size_t(Vid)] = NormalOf(Vid); });
    if (Mesh.IsCompactV() && Overlay.SetElementsFromVertices(Normals.get())) return;
    std::vector<int32> ElementOf(MaxVertex, -1);
    std::vector<FVector3f> Packed;
    Packed.reserve(size_t(Mesh.VertexCount()));
    for (int32 Vid : Mesh.VertexIndicesItr())
    {
        ElementOf[size_t(Vid)] = int32(Packed.size());
        Packed.push_back(Normals[size_t(Vid)]);
    }
    Overlay.AppendElements(Packed.data(), int32(Packed.size()));
    Normals.reset();
    std::vector<int32> TriangleIDs(MaxTriangle);
    std::vector<FIndex3i> Corners(MaxTriangle);
    ForEachInChunks(int32(MaxTriangle), 16384, [&](int32 Tid) {
        const bool bLive = Mesh.IsTriangle(Tid);
        TriangleIDs[size_t(Tid)] = bLive ? Tid : -1;
        if (!bLive) return;
        const FIndex3i T = Mesh.GetTriangle(Tid);
        Corners[size_t(Tid)] = FIndex3i(ElementOf[size_t(T.A)], ElementOf[size_t(T.B)], ElementOf[size_t(T.C)]);
    });
    Overlay.SetTriangles(TriangleIDs, Corners);
}
} // namespace

double ZVMeshImportUtils::FastAngle(double Sine, double Cosine) { return NormalTerms::FastAngleOf(Sine, Cosine); }

void ZVMeshImportUtils::InitializePerVertexNormals(FDynamicMesh3& Mesh)
{
    SetVertexNormals(Mesh, [&Mesh](int32 Vid) { return VertexNormalOf(Mesh, Vid); });
}

void ZVMeshImportUtils::ComputeTriangleNormalTerms(std::span<const FVector3d> Positions, std::span<const FIndex3i> Triangles,
                                                   FTriangleNormalTerms& Out)
{
    Out.AreaNormals = MakeUnfilledArray<FVector3d>(Triangles.size());
    Out.CornerAngles = MakeUnfilledArray<FVector3f>(Triangles.size());
    Out.NumTriangles = Triangles.size();
    const FVector3d* const Points = Positions.data();
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Triangles.size(), 16384), [&](const tbb::blocked_range<size_t>& Range) {
        for (size_t T = Range.begin(); T != Range.end(); ++T)
        {
            const FIndex3i& Tri = Triangles[T];
            const FVector3d AreaNormal = NormalTerms::AreaNormalOf(Points, Tri);
            const double DoubleArea = AreaNormal.Size();
            Out.AreaNormals[T] = AreaNormal;
            Out.CornerAngles[T] = FVector3f(NormalTerms::CornerAngleOf(Points, Tri, 0, DoubleArea), NormalTerms::CornerAngleOf(Points, Tri, 1, DoubleArea),
                                            NormalTerms::CornerAngleOf(Points, Tri, 2, DoubleArea));
        }
    });
}

bool ZVMeshImportUtils::InitializePerVertexNormals(FDynamicMesh3& Mesh, const FTriangleNormalTerms& Terms)
{
    // Terms of a list the mesh took whole: triangle ids are list positions.
    if (!Mesh.IsCompactT() || size_t(Mesh.MaxTriangleID()) != Terms.NumTriangles || !Terms.AreaNormals) return false;
    SetVertexNormals(Mesh, [&](int32 Vid) { return VertexNormalOf(Mesh, Vid, Terms); });
    return true;
}
