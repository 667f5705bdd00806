// Loading the simplifier's flat arrays from a dynamic mesh, the per-vertex quadrics, and building
// the simplified mesh back (see SimplifyWorkMesh.h).
#include "SimplifyWorkMesh.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Operations/Simplify/QEMSimplification.h"

#include <cmath>

namespace UE::Geometry
{
namespace
{
// Carries a dynamic mesh into the simplifier's flat arrays and back. Loading goes in order of
// need: vertices get dense indices, triangles are rewritten in those indices, groups, materials
// and overlays follow the triangles, and the vertex-to-triangle lists come last. During
// simplification those lists supply the triangles that make up a vertex's error quadric. Building
// back keeps the live triangles and the vertices they use, and reads per-triangle values from the
// source mesh through the stored source ids. Overlays are matched by position alone, so both
// directions must visit the layers in the same order.
template <typename OverlayType>
void LoadOverlay(const OverlayType& Overlay, int32_t ElementSize, bool bSeamsAreFeatures, bool bUnitValues, const FSimplifyWorkMesh& Work,
                 FSimplifyOverlay& Out)
{
    Out.ElementSize = ElementSize;
    Out.bSeamsAreFeatures = bSeamsAreFeatures;
    Out.bUnitValues = bUnitValues;
    const int32_t MaxElement = Overlay.MaxElementID();
    // Indexed by source element id, so unused ids leave zeroed gaps. In a UV layer with two floats
    // per element, element 5 sits at 10 and 11.
    Out.Values.assign(size_t(MaxElement) * size_t(ElementSize), 0.0f);
    for (int32_t E : Overlay.ElementIndicesItr())
    {
        const float* Data = Overlay.GetElementData(E);
        for (int32_t K = 0; K < ElementSize; ++K) Out.Values[size_t(E) * size_t(ElementSize) + size_t(K)] = Data[K];
    }
    Out.Corners.resize(size_t(Work.TriangleCount()) * 3);
    // Each pass writes only its own triangle's three slots, so the passes need no locking. Work's
    // triangles must already be loaded.
    ParallelFor(Work.TriangleCount(), [&](int32_t T) {
        const FIndex3i E = Overlay.GetTriangle(Work.SourceTriangle[size_t(T)]);
        Out.Corners[size_t(T) * 3] = E.A;
        Out.Corners[size_t(T) * 3 + 1] = E.B;
        Out.Corners[size_t(T) * 3 + 2] = E.C;
    });
}

// Builds the lists in two passes over the triangles: the first counts each vertex's triangles, the
// second writes them into the ranges those counts define.
void BuildVertexTriangleLists(FSimplifyWorkMesh& Work)
{
    const size_t NumV = size_t(Work.VertexCount());
    Work.Lists.assign(NumV, FSimplifyWorkMesh::FTriangleList());
    for (const FIndex3i& T : Work.Triangles)
    {
        ++Work.Lists[size_t(T.A)].Count;
        ++Work.Lists[size_t(T.B)].Count;
        ++Work.Lists[size_t(T.C)].Count;
    }
    // A running sum turns counts into starts: counts 2, 1, 3 give starts 0, 2, 3 and a pool of 6
    // entries.
    int32_t Offset = 0;
    for (size_t V = 0; V < NumV; ++V)
    {
        Work.Lists[V].Start = Offset;
        Offset += Work.Lists[V].Count;
    }
    // Room for the lists rewritten by collapses; the pool grows beyond this when it must.
    Work.ListPool.reserve(size_t(Offset) * 3);
    // Assigning fewer entries than were reserved keeps the spare capacity.
    Work.ListPool.assign(size_t(Offset), -1);
    // How many entries of each vertex's range are written so far. Triangles are visited in rising
    // order, so each list starts out sorted.
    std::vector<int32_t> Fill(NumV, 0);
    for (int32_t T = 0; T < Work.TriangleCount(); ++T)
    {
        const FIndex3i& Tri = Work.Triangles[size_t(T)];
        for (int32_t J = 0; J < 3; ++J)
        {
            const size_t V = size_t(Tri[J]);
            Work.ListPool[size_t(Work.Lists[V].Start + Fill[V]++)] = T;
        }
    }
}

// Appends an element when a live triangle first uses it and reuses it afterwards. Corners that
// shared an element still share it, seams stay split, and elements no live triangle uses are
// dropped.
template <typename OverlayType>
void StoreOverlay(const FSimplifyOverlay& Source, const std::vector<int32_t>& LiveTriangles,
                  const std::vector<int32_t>& NewTriangleIDs, OverlayType& Overlay)
{
    std::vector<int32_t> ElementMap(Source.Values.size() / size_t(Source.ElementSize), -1);
    for (size_t NewT = 0; NewT < LiveTriangles.size(); ++NewT)
    {
        const int32_t T = LiveTriangles[NewT];
        // A negative id means the mesh append gave this triangle no place, so there is nothing to
        // attach elements to.
        if (NewTriangleIDs[NewT] < 0) continue;
        FIndex3i NewElements;
        bool bSet = true;
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t E = Source.Corners[size_t(T) * 3 + size_t(J)];
            if (E < 0)
            {
                // A triangle unset in this layer stays unset in the result.
                bSet = false;
                break;
            }
            if (ElementMap[size_t(E)] < 0) ElementMap[size_t(E)] = Overlay.AppendElement(&Source.Values[size_t(E) * size_t(Source.ElementSize)]);
            NewElements[J] = ElementMap[size_t(E)];
        }
        if (bSet) Overlay.SetTriangle(NewTriangleIDs[NewT], NewElements);
    }
}
} // namespace

bool LoadSimplifyWorkMesh(const FDynamicMesh3& Mesh, const FQEMSimplificationOptions& Options, FSimplifyWorkMesh& Work)
{
    // Source vertex id to dense work index. If only ids 0, 2 and 5 are referenced, they become 0,
    // 1 and 2.
    std::vector<int32_t> VertexMap(size_t(Mesh.MaxVertexID()), -1);
    for (int32_t Vid : Mesh.VertexIndicesItr())
    {
        // Vertices without triangles are left out, so they are also absent from a rebuilt mesh.
        if (!Mesh.IsReferencedVertex(Vid)) continue;
        const FVector3d P = Mesh.GetVertex(Vid);
        // Work may be partly filled at this point, so the caller must discard it on false.
        if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z)) return false;
        VertexMap[size_t(Vid)] = int32_t(Work.Positions.size());
        Work.Positions.push_back(P);
        Work.SourceVertex.push_back(Vid);
    }
    Work.Triangles.reserve(size_t(Mesh.TriangleCount()));
    Work.SourceTriangle.reserve(size_t(Mesh.TriangleCount()));
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Mesh.GetTriangle(Tid);
        // Corners of a triangle are referenced vertices, so each has an index in the map by now.
        Work.Triangles.emplace_back(VertexMap[size_t(T.A)], VertexMap[size_t(T.B)], VertexMap[size_t(T.C)]);
        Work.SourceTriangle.push_back(Tid);
    }
    Work.LiveTriangles = Work.TriangleCount();
    Work.LiveVertices = Work.VertexCount();

    if (Options.bPreserveGroupBoundaries && Mesh.HasTriangleGroups())
    {
        // Sized only when group borders must be kept; an empty array tells the simplifier to
        // ignore groups.
        Work.Groups.resize(Work.Triangles.size());
        for (size_t T = 0; T < Work.Triangles.size(); ++T) Work.Groups[T] = Mesh.GetTriangleGroup(Work.SourceTriangle[T]);
    }
    if (const FDynamicMeshAttributeSet* Attributes = Mesh.Attributes())
    {
        if (Options.bPreserveMaterialBoundaries && Attributes->HasMaterialID())
        {
            Work.Materials.resize(Work.Triangles.size());
            for (size_t T = 0; T < Work.Triangles.size(); ++T) Work.Materials[T] = Attributes->GetMaterialID()->GetValue(Work.SourceTriangle[T]);
        }
        // UV layers, then normal layers, then colours: BuildSimplifiedMesh counts through Overlays
        // in this same order.
        for (int32_t L = 0; L < Attributes->NumUVLayers(); ++L)
        {
            Work.Overlays.emplace_back();
            LoadOverlay(*Attributes->GetUVLayer(L), 2, Options.bPreserveUVSeams, false, Work, Work.Overlays.back());
        }
        for (int32_t L = 0; L < Attributes->NumNormalLayers(); ++L)
        {
            Work.Overlays.emplace_back();
            LoadOverlay(*Attributes->GetNormalLayer(L), 3, Options.bPreserveNormalSeams, true, Work, Work.Overlays.back());
        }
        if (Attributes->HasPrimaryColors())
        {
            Work.Overlays.emplace_back();
            LoadOverlay(*Attributes->PrimaryColors(), 4, Options.bPreserveColorSeams, false, Work, Work.Overlays.back());
        }
    }
    BuildVertexTriangleLists(Work);
    return true;
}

// Every triangle in V's list must be live, because a dead one has A = -1 and its corners are used
// here as indices.
void ComputeVertexQuadric(const FSimplifyWorkMesh& Work, const std::vector<uint8_t>& FeatureCorner, double FeatureWeight, int32_t V,
                          FQuadricErrord& QuadricOut, double& WeightOut)
{
    // Each triangle's plane is worked out again at each of its corners: a few dozen operations,
    // cheaper than writing and reading back a quadric per triangle and per feature corner.
    FQuadricErrord Q;
    double W = 0;
    for (const int32_t* It = Work.ListBegin(V); It != Work.ListEnd(V); ++It)
    {
        const int32_t T = *It;
        const FIndex3i& Tri = Work.Triangles[size_t(T)];
        const FVector3d& A = Work.Positions[size_t(Tri.A)];
        const FVector3d& B = Work.Positions[size_t(Tri.B)];
        const FVector3d& C = Work.Positions[size_t(Tri.C)];
        // The cross product is twice the triangle's area long: legs of 1 and 1 at a right angle
        // give length 1 and area 0.5. Which way it points does not matter to a squared plane
        // distance.
        FVector3d N = (C - A) ^ (B - A);
        const double DoubleArea = N.Length();
        // A zero-area triangle has no direction to normalise; the test avoids dividing by zero,
        // and no plane is added for it.
        if (DoubleArea > 0) N /= DoubleArea;
        const double Area = 0.5 * DoubleArea;
        if (DoubleArea > 0) Q += FQuadricErrord::FromPlane(N, -(N | A), Area);
        W += Area;
        // Corner 0 gives edges 0 and 2, which are A to B and C to A. Adding 2 instead of
        // subtracting 1 keeps the remainder from going negative.
        const int32_t Corner = Work.CornerOf(T, V);
        // The two edges of T at V: the one leaving V (corner) and the one arriving (corner - 1).
        for (const int32_t J : {Corner, (Corner + 2) % 3})
        {
            if (!FeatureCorner[size_t(T) * 3 + size_t(J)]) continue;
            const FVector3d& P0 = Work.Positions[size_t(Tri[J])];
            const FVector3d& P1 = Work.Positions[size_t(Tri[(J + 1) % 3])];
            const double Len = (P1 - P0).Length();
            // This plane contains the edge and stands upright on the triangle. It makes sliding V
            // sideways off the edge costly even on a flat surface, where the triangle planes alone
            // would charge nothing.
            FVector3d EdgeNormal = N ^ (P1 - P0);
            // Squared length puts the edge in the same units as an area: length 2 with a feature
            // weight of 3 weighs 12.
            if (EdgeNormal.Normalize(1e-300)) Q += FQuadricErrord::FromPlane(EdgeNormal, -(EdgeNormal | P0), FeatureWeight * Len * Len);
            W += FeatureWeight * Len * Len;
        }
    }
    QuadricOut = Q;
    WeightOut = W;
}

void BuildSimplifiedMesh(const FDynamicMesh3& Mesh, const FSimplifyWorkMesh& Work, FDynamicMesh3& ResultOut)
{
    ResultOut = FDynamicMesh3(Mesh.HasVertexNormals(), Mesh.HasVertexColors(), Mesh.HasVertexUVs(), Mesh.HasTriangleGroups());
    std::vector<int32_t> LiveTriangles;
    LiveTriangles.reserve(size_t(Work.LiveTriangles));
    // Used in two steps: corners of live triangles are first marked 0, then the marked vertices
    // are numbered. Unmarked ones stay -1 and are not copied.
    std::vector<int32_t> VertexMap(size_t(Work.VertexCount()), -1);
    for (int32_t T = 0; T < Work.TriangleCount(); ++T)
    {
        // Must come before the corners are read, since a dead triangle's A is -1.
        if (!Work.IsLive(T)) continue;
        LiveTriangles.push_back(T);
        const FIndex3i& Tri = Work.Triangles[size_t(T)];
        for (int32_t J = 0; J < 3; ++J) VertexMap[size_t(Tri[J])] = 0;
    }
    // ResultOut is new: the bulk append gives the used vertices ids 0.. in work order, and each keeps its
    // source vertex's normal, colour and UV.
    int32_t NumVertices = 0;
    // If only work vertices 1 and 3 are marked, they become 0 and 1.
    for (int32_t V = 0; V < Work.VertexCount(); ++V)
        if (VertexMap[size_t(V)] >= 0) VertexMap[size_t(V)] = NumVertices++;
    std::vector<FVector3d> Positions(static_cast<size_t>(NumVertices));
    // Arrays for parts the source lacks stay empty, and the copy loop tests for that.
    std::vector<FVector3f> Normals(Mesh.HasVertexNormals() ? size_t(NumVertices) : 0), Colors(Mesh.HasVertexColors() ? size_t(NumVertices) : 0);
    std::vector<FVector2f> UVs(Mesh.HasVertexUVs() ? size_t(NumVertices) : 0);
    // Marked vertices have distinct new ids, so no two passes write the same slot.
    ParallelFor(Work.VertexCount(), [&](int32_t V) {
        const int32_t To = VertexMap[size_t(V)];
        if (To < 0) return;
        const int32_t From = Work.SourceVertex[size_t(V)];
        Positions[size_t(To)] = Work.Positions[size_t(V)];
        if (!Normals.empty()) Normals[size_t(To)] = Mesh.GetVertexNormal(From);
        if (!Colors.empty()) Colors[size_t(To)] = Mesh.GetVertexColor(From);
        if (!UVs.empty()) UVs[size_t(To)] = Mesh.GetVertexUV(From);
    });
    ResultOut.AppendVertices(Positions, Normals, Colors, UVs);
    std::vector<FIndex3i> NewTriangles(LiveTriangles.size());
    // Groups are read from the source mesh, because Work.Groups is empty when the options ignore
    // group borders.
    std::vector<int32_t> NewGroups(Mesh.HasTriangleGroups() ? LiveTriangles.size() : 0);
    ParallelFor(int32_t(LiveTriangles.size()), [&](int32_t I) {
        const FIndex3i& Tri = Work.Triangles[size_t(LiveTriangles[size_t(I)])];
        NewTriangles[size_t(I)] = FIndex3i(VertexMap[size_t(Tri.A)], VertexMap[size_t(Tri.B)], VertexMap[size_t(Tri.C)]);
        if (!NewGroups.empty()) NewGroups[size_t(I)] = Mesh.GetTriangleGroup(Work.SourceTriangle[size_t(LiveTriangles[size_t(I)])]);
    });
    // Receives the new id of each appended triangle, in the order of LiveTriangles; the attribute
    // copies below depend on that pairing.
    std::vector<int32_t> Results;
    ResultOut.AppendTriangles(NewTriangles, NewGroups, Results);
    // Keeps later group ids clear of the source's, including groups whose triangles have all
    // collapsed.
    ResultOut.SetGroupIDCounterAtLeast(Mesh.MaxGroupID());

    const FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    if (!Attributes) return;
    ResultOut.EnableAttributes();
    FDynamicMeshAttributeSet& NewAttributes = *ResultOut.Attributes();
    // The layers must exist before elements and values can be stored in them.
    NewAttributes.EnableMatchingAttributes(*Attributes);
    size_t OverlayIndex = 0;
    for (int32_t L = 0; L < Attributes->NumUVLayers(); ++L)
        StoreOverlay(Work.Overlays[OverlayIndex++], LiveTriangles, Results, *NewAttributes.GetUVLayer(L));
    for (int32_t L = 0; L < Attributes->NumNormalLayers(); ++L)
        StoreOverlay(Work.Overlays[OverlayIndex++], LiveTriangles, Results, *NewAttributes.GetNormalLayer(L));
    if (Attributes->HasPrimaryColors()) StoreOverlay(Work.Overlays[OverlayIndex++], LiveTriangles, Results, *NewAttributes.PrimaryColors());
    // Material ids and polygroups are copied whatever the options say; the options only decide
    // whether their borders steer the collapses.
    for (size_t NewT = 0; NewT < LiveTriangles.size(); ++NewT)
    {
        const int32_t SourceT = Work.SourceTriangle[size_t(LiveTriangles[NewT])];
        const int32_t NewID = Results[NewT];
        if (NewID < 0) continue;
        if (Attributes->HasMaterialID()) NewAttributes.GetMaterialID()->SetValue(NewID, Attributes->GetMaterialID()->GetValue(SourceT));
        for (int32_t L = 0; L < Attributes->NumPolygroupLayers(); ++L)
            NewAttributes.GetPolygroupLayer(L)->SetValue(NewID, Attributes->GetPolygroupLayer(L)->GetValue(SourceT));
    }
}
} // namespace UE::Geometry
