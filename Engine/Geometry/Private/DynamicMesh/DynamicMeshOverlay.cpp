/*
 * Stores attribute values per triangle corner, so one vertex can have different values in
 * different triangles. Values live in a flat array of elements, and each triangle holds three
 * element ids in the same corner order as the mesh triangle. An element's reference count is one
 * for existing plus one per corner using it, and falling back to one is the signal that it can be
 * freed. An element also records a single parent vertex, which SetTriangle enforces and the
 * lookups around a vertex rely on. Seams are found by comparing element ids, not values, with the
 * parent mesh supplying the topology.
 */
#include "DynamicMesh/DynamicMeshOverlay.h"

#include "DynamicMesh/CompactMaps.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <algorithm>

namespace UE::Geometry
{
// ---- elements ---------------------------------------------------------------------------------------

template <typename RealType, int ElementSize> int32_t TDynamicMeshOverlay<RealType, ElementSize>::AppendElement(const RealType* Value)
{
    // The id may already lie inside the arrays, so they grow only when it is past the end, and the
    // parent is reset in either case. For a two-component overlay, new id 5 needs 6 parents and 12
    // reals.
    const int32_t ElementID = ElementsRefCounts.Allocate();
    if (ParentVertices.size() <= size_t(ElementID))
    {
        ParentVertices.resize(size_t(ElementID) + 1, InvalidID);
        Elements.resize((size_t(ElementID) + 1) * ElementSize);
    }
    // The element has no parent until SetTriangle first places it on a corner or a caller assigns
    // one.
    ParentVertices[size_t(ElementID)] = InvalidID;
    SetElement(ElementID, Value);
    return ElementID;
}

template <typename RealType, int ElementSize> int32_t TDynamicMeshOverlay<RealType, ElementSize>::AppendElement(RealType ConstantValue)
{
    RealType Data[ElementSize];
    std::fill(Data, Data + ElementSize, ConstantValue);
    return AppendElement(Data);
}

template <typename RealType, int ElementSize>
EMeshResult TDynamicMeshOverlay<RealType, ElementSize>::InsertElement(int32_t ElementID, const RealType* Value)
{
    // Unlike AppendElement, the caller picks the id here, so an id in use is refused instead of
    // being overwritten. Slots skipped by growing the arrays keep an invalid parent.
    if (IsElement(ElementID)) return EMeshResult::Failed_VertexAlreadyExists;
    if (!ElementsRefCounts.AllocateAt(ElementID)) return EMeshResult::Failed_CannotAllocateVertex;
    if (ParentVertices.size() <= size_t(ElementID))
    {
        ParentVertices.resize(size_t(ElementID) + 1, InvalidID);
        Elements.resize((size_t(ElementID) + 1) * ElementSize);
    }
    ParentVertices[size_t(ElementID)] = InvalidID;
    SetElement(ElementID, Value);
    return EMeshResult::Ok;
}

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::GetElement(int32_t ElementID, RealType* Data) const
{
    // Components sit side by side: element 3 of a two-component overlay starts at index 6. The id
    // is not checked here, so it must be within the array.
    const RealType* Source = &Elements[size_t(ElementID) * ElementSize];
    std::copy(Source, Source + ElementSize, Data);
}

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::SetElement(int32_t ElementID, const RealType* Data)
{
    std::copy(Data, Data + ElementSize, &Elements[size_t(ElementID) * ElementSize]);
}

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::ClearElements()
{
    ElementsRefCounts.Clear();
    Elements.clear();
    ParentVertices.clear();
    // The triangle array keeps its length and just becomes unset, because the mesh triangles still
    // exist and no id may point at a cleared element.
    std::fill(ElementTriangles.begin(), ElementTriangles.end(), InvalidID);
}

template <typename RealType, int ElementSize> int32_t TDynamicMeshOverlay<RealType, ElementSize>::FreeUnusedElements()
{
    int32_t Freed = 0;
    for (int32_t ElementID = 0; ElementID < MaxElementID(); ++ElementID)
    {
        // A count of 1 means no triangle uses the element, and one more decrement frees its id.
        // This also catches elements just appended but not yet placed on a triangle, so set the
        // triangles before calling.
        if (ElementsRefCounts.IsValidUnsafe(ElementID) && ElementsRefCounts.GetRefCount(ElementID) == 1)
        {
            ElementsRefCounts.Decrement(ElementID);
            ParentVertices[size_t(ElementID)] = InvalidID;
            ++Freed;
        }
    }
    return Freed;
}

template <typename RealType, int ElementSize>
int32_t TDynamicMeshOverlay<RealType, ElementSize>::AppendElementCopy(int32_t SourceElementID, int32_t ParentVertex)
{
    // The value goes through a local buffer because AppendElement can reallocate Elements, which
    // would leave a pointer into the array dangling.
    RealType Data[ElementSize];
    GetElement(SourceElementID, Data);
    const int32_t ElementID = AppendElement(Data);
    ParentVertices[size_t(ElementID)] = ParentVertex;
    return ElementID;
}

template <typename RealType, int ElementSize>
int32_t TDynamicMeshOverlay<RealType, ElementSize>::AppendInterpolatedElement(int32_t ElementA, int32_t ElementB, double T, int32_t ParentVertex)
{
    RealType A[ElementSize], B[ElementSize], Data[ElementSize];
    GetElement(ElementA, A);
    GetElement(ElementB, B);
    // T runs from A to B: with A = 2, B = 6 and T = 0.25 the result is 3. T is not clamped, so
    // values outside 0 to 1 extrapolate.
    for (int I = 0; I < ElementSize; ++I) Data[I] = RealType((1.0 - T) * double(A[I]) + T * double(B[I]));
    const int32_t ElementID = AppendElement(Data);
    ParentVertices[size_t(ElementID)] = ParentVertex;
    return ElementID;
}

template <typename RealType, int ElementSize>
int32_t TDynamicMeshOverlay<RealType, ElementSize>::AppendBaryElement(const FIndex3i& Source, const FVector3d& Bary, int32_t ParentVertex)
{
    RealType Data[ElementSize] = {};
    for (int32_t J = 0; J < 3; ++J)
    {
        // This pointer into the element array is used up before the append below, which may move
        // the array. Weights are applied as given: values 1, 2, 4 with weights 0.5, 0.25, 0.25
        // give 2.
        const RealType* Value = GetElementData(Source[J]);
        for (int I = 0; I < ElementSize; ++I) Data[I] = RealType(double(Data[I]) + Bary[J] * double(Value[I]));
    }
    const int32_t ElementID = AppendElement(Data);
    ParentVertices[size_t(ElementID)] = ParentVertex;
    return ElementID;
}

// ---- triangles ----------------------------------------------------------------------------------------

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::InitializeTriangles(int32_t MaxTriangleID)
{
    // Resets the triangle slots without touching any element's reference count.
    ElementTriangles.assign(size_t(MaxTriangleID) * 3, InvalidID);
}

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::InitializeNewTriangle(int32_t TriangleID)
{
    // Three slots per triangle: triangle 4 occupies 12 to 14, so 15 are needed.
    const size_t Needed = (size_t(TriangleID) + 1) * 3;
    if (ElementTriangles.size() < Needed) ElementTriangles.resize(Needed, InvalidID);
    // An id can come back from the free list; it starts unset either way.
    for (size_t I = size_t(TriangleID) * 3; I < Needed; ++I) ElementTriangles[I] = InvalidID;
}

template <typename RealType, int ElementSize>
void TDynamicMeshOverlay<RealType, ElementSize>::ReleaseElementRef(int32_t ElementID, bool bAllowElementFreeing)
{
    // Drops one corner's use. If only the element's own reference is left and freeing is allowed,
    // that goes too and the id becomes free; otherwise the element stays, unused, until
    // FreeUnusedElements.
    ElementsRefCounts.Decrement(ElementID);
    if (bAllowElementFreeing && ElementsRefCounts.GetRefCount(ElementID) == 1)
    {
        ElementsRefCounts.Decrement(ElementID);
        ParentVertices[size_t(ElementID)] = InvalidID;
    }
}

template <typename RealType, int ElementSize>
void TDynamicMeshOverlay<RealType, ElementSize>::SetTriangleUnchecked(int32_t TriangleID, const FIndex3i& TriElements)
{
    // Writes the slots only. Counting references and checking parents is up to the caller, which
    // must release the old elements first or their counts stay too high.
    const size_t I = size_t(TriangleID) * 3;
    if (ElementTriangles.size() < I + 3) ElementTriangles.resize(I + 3, InvalidID);
    ElementTriangles[I] = TriElements.A;
    ElementTriangles[I + 1] = TriElements.B;
    ElementTriangles[I + 2] = TriElements.C;
}

template <typename RealType, int ElementSize>
EMeshResult TDynamicMeshOverlay<RealType, ElementSize>::SetTriangle(int32_t TriangleID, const FIndex3i& TriElements, bool bAllowElementFreeing)
{
    // All checks come before the first change, so a call that fails leaves counts, parents and
    // slots as they were.
    if (!ParentMesh || !ParentMesh->IsTriangle(TriangleID)) return EMeshResult::Failed_NotATriangle;
    if (!IsElement(TriElements.A) || !IsElement(TriElements.B) || !IsElement(TriElements.C)) return EMeshResult::Failed_NotAnElement;
    // The three corners are different vertices and an element has a single parent, so no element
    // can serve two corners.
    if (TriElements.A == TriElements.B || TriElements.B == TriElements.C || TriElements.C == TriElements.A)
    {
        return EMeshResult::Failed_ElementParentMismatch;
    }
    const FIndex3i& MeshTri = ParentMesh->GetTriangleRef(TriangleID);
    for (int32_t J = 0; J < 3; ++J)
    {
        const int32_t Parent = ParentVertices[size_t(TriElements[J])];
        // An element without a parent fits any corner and is claimed below; one that has a parent
        // must sit on that same vertex.
        if (Parent != InvalidID && Parent != MeshTri[J]) return EMeshResult::Failed_ElementParentMismatch;
    }
    // Take the new references before dropping the old ones, so an element kept in place is never freed.
    for (int32_t J = 0; J < 3; ++J)
    {
        ElementsRefCounts.Increment(TriElements[J]);
        ParentVertices[size_t(TriElements[J])] = MeshTri[J];
    }
    // Setting the same three elements again takes a count from 2 to 3 and back to 2, never
    // touching 1, where it would be freed.
    if (IsSetTriangle(TriangleID))
    {
        const FIndex3i Old = GetTriangle(TriangleID);
        for (int32_t J = 0; J < 3; ++J) ReleaseElementRef(Old[J], bAllowElementFreeing);
    }
    SetTriangleUnchecked(TriangleID, TriElements);
    return EMeshResult::Ok;
}

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::UnsetTriangle(int32_t TriangleID, bool bAllowElementFreeing)
{
    if (!IsSetTriangle(TriangleID)) return;
    const FIndex3i Old = GetTriangle(TriangleID);
    for (int32_t J = 0; J < 3; ++J) ReleaseElementRef(Old[J], bAllowElementFreeing);
    // The slots are cleared as well, since the released ids may be freed and handed out again.
    SetTriangleUnchecked(TriangleID, FIndex3i::Invalid());
}

template <typename RealType, int ElementSize>
int32_t TDynamicMeshOverlay<RealType, ElementSize>::GetElementIDAtVertex(int32_t TriangleID, int32_t VertexID) const
{
    if (!IsSetTriangle(TriangleID)) return InvalidID;
    // Mesh and overlay triangles share their corner order, so the vertex's corner in the mesh
    // triangle also locates its element. A vertex outside the triangle gives InvalidID, just like
    // an unset triangle.
    const int32_t Corner = ParentMesh->GetTriangleRef(TriangleID).IndexOf(VertexID);
    return Corner < 0 ? InvalidID : ElementTriangles[size_t(TriangleID) * 3 + size_t(Corner)];
}

// ---- seams ----------------------------------------------------------------------------------------------

template <typename RealType, int ElementSize> bool TDynamicMeshOverlay<RealType, ElementSize>::IsSeamEdge(int32_t EdgeID) const
{
    const FDynamicMeshEdge Edge = ParentMesh->GetEdge(EdgeID);
    // A boundary edge has one triangle and nothing to differ from, so it is not a seam.
    if (Edge.Tri.B == InvalidID) return false;
    const bool bSetA = IsSetTriangle(Edge.Tri.A), bSetB = IsSetTriangle(Edge.Tri.B);
    if (!bSetA && !bSetB) return false;
    // Where elements stop on one side of the edge, that counts as a seam; with both sides unset it
    // does not.
    if (bSetA != bSetB) return true;
    // Both ends are looked up by vertex id because the two triangles may hold the edge at
    // different corners. One differing end is enough, even if the values are equal.
    return GetElementIDAtVertex(Edge.Tri.A, Edge.Vert.A) != GetElementIDAtVertex(Edge.Tri.B, Edge.Vert.A) ||
           GetElementIDAtVertex(Edge.Tri.A, Edge.Vert.B) != GetElementIDAtVertex(Edge.Tri.B, Edge.Vert.B);
}

template <typename RealType, int ElementSize>
bool TDynamicMeshOverlay<RealType, ElementSize>::IsSeamVertex(int32_t VertexID, bool bBoundaryIsSeam) const
{
    if (bBoundaryIsSeam && ParentMesh->IsBoundaryVertex(VertexID)) return true;
    // -2 means no triangle seen yet. InvalidID cannot serve for that, as it is what an unset
    // triangle returns, and a mix of set and unset triangles has to count as a seam.
    int32_t First = -2;
    bool bSeam = false;
    ParentMesh->EnumerateVertexTriangles(VertexID, [&](int32_t Tid) {
        const int32_t Element = GetElementIDAtVertex(Tid, VertexID);
        if (First == -2) First = Element;
        else if (Element != First) bSeam = true;
    });
    return bSeam;
}

template <typename RealType, int ElementSize> bool TDynamicMeshOverlay<RealType, ElementSize>::IsSeamIntersectionVertex(int32_t VertexID) const
{
    int32_t SeamEdges = 0;
    ParentMesh->EnumerateVertexEdges(VertexID, [&](int32_t EdgeID) { SeamEdges += IsSeamEdge(EdgeID) ? 1 : 0; });
    // A seam that ends at the vertex contributes one edge and one passing through contributes two,
    // so three or more means seams meet here.
    return SeamEdges > 2;
}

template <typename RealType, int ElementSize> bool TDynamicMeshOverlay<RealType, ElementSize>::HasInteriorSeamEdges() const
{
    for (int32_t EdgeID : ParentMesh->EdgeIndicesItr())
    {
        // IsSeamEdge already turns down boundary edges, so any hit is an interior one.
        if (IsSeamEdge(EdgeID)) return true;
    }
    return false;
}

template <typename RealType, int ElementSize>
void TDynamicMeshOverlay<RealType, ElementSize>::GetVertexElements(int32_t VertexID, std::vector<int32_t>& OutElements) const
{
    OutElements.clear();
    ParentMesh->EnumerateVertexTriangles(VertexID, [&](int32_t Tid) {
        const int32_t Element = GetElementIDAtVertex(Tid, VertexID);
        // Unset triangles are left out, and each element is listed once, in the order it is first
        // met. A linear search is enough for the few elements around a vertex.
        if (Element >= 0 && std::find(OutElements.begin(), OutElements.end(), Element) == OutElements.end()) OutElements.push_back(Element);
    });
}

template <typename RealType, int ElementSize> int32_t TDynamicMeshOverlay<RealType, ElementSize>::CountVertexElements(int32_t VertexID) const
{
    std::vector<int32_t> Found;
    GetVertexElements(VertexID, Found);
    return int32_t(Found.size());
}

template <typename RealType, int ElementSize>
void TDynamicMeshOverlay<RealType, ElementSize>::GetElementTriangles(int32_t ElementID, std::vector<int32_t>& OutTriangles) const
{
    OutTriangles.clear();
    // Only triangles around the parent vertex can use the element, so there is no need to scan the
    // whole mesh. An element without a parent yields an empty list.
    const int32_t Parent = IsElement(ElementID) ? ParentVertices[size_t(ElementID)] : InvalidID;
    if (Parent == InvalidID || !ParentMesh->IsVertex(Parent)) return;
    ParentMesh->EnumerateVertexTriangles(Parent, [&](int32_t Tid) {
        if (GetElementIDAtVertex(Tid, Parent) == ElementID) OutTriangles.push_back(Tid);
    });
}

namespace OverlayDetail
{
// Splits the triangles that use Element at Vertex into groups joined across edges at Vertex where both sides use it.
template <typename OverlayType>
void FindElementFans(const OverlayType& Overlay, const FDynamicMesh3& Mesh, int32_t Vertex, int32_t Element, std::vector<std::vector<int32_t>>& Fans)
{
    Fans.clear();
    std::vector<int32_t> Remaining;
    Overlay.GetElementTriangles(Element, Remaining);
    // Each pass seeds a fan with one leftover triangle and grows it across edges. If triangles 1
    // and 2 share an edge at Vertex, and 7 and 8 share another, the result is two fans of two.
    while (!Remaining.empty())
    {
        std::vector<int32_t> Fan{Remaining.back()};
        Remaining.pop_back();
        // Fan doubles as the work queue: triangles added inside the loop are visited later, as its
        // size is read again on each step.
        for (size_t Head = 0; Head < Fan.size(); ++Head)
        {
            const FIndex3i TriEdges = Mesh.GetTriEdges(Fan[Head]);
            for (int32_t J = 0; J < 3; ++J)
            {
                const FDynamicMeshEdge Edge = Mesh.GetEdge(TriEdges[J]);
                // The edge opposite Vertex does not join triangles around it, so it is ignored.
                if (!Edge.Vert.Contains(Vertex)) continue;
                const int32_t Other = Edge.Tri.A == Fan[Head] ? Edge.Tri.B : Edge.Tri.A;
                auto Found = std::find(Remaining.begin(), Remaining.end(), Other);
                // Remaining holds only triangles using Element at Vertex, so finding it there means they connect.
                if (Other < 0 || Found == Remaining.end()) continue;
                Fan.push_back(Other);
                Remaining.erase(Found);
            }
        }
        Fans.push_back(std::move(Fan));
    }
}
} // namespace OverlayDetail

template <typename RealType, int ElementSize> bool TDynamicMeshOverlay<RealType, ElementSize>::IsBowtieInOverlay(int32_t VertexID) const
{
    std::vector<int32_t> VertexElements;
    GetVertexElements(VertexID, VertexElements);
    std::vector<std::vector<int32_t>> Fans;
    for (int32_t Element : VertexElements)
    {
        OverlayDetail::FindElementFans(*this, *ParentMesh, VertexID, Element, Fans);
        // More than one fan means the element is shared by triangles that touch at the vertex but
        // are not connected through its edges.
        if (Fans.size() > 1) return true;
    }
    return false;
}

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::SplitBowties()
{
    std::vector<int32_t> VertexElements;
    std::vector<std::vector<int32_t>> Fans;
    for (int32_t VertexID : ParentMesh->VertexIndicesItr())
    {
        // The list is taken before any splitting, so the elements created below are not visited
        // again for this vertex.
        GetVertexElements(VertexID, VertexElements);
        for (int32_t Element : VertexElements)
        {
            OverlayDetail::FindElementFans(*this, *ParentMesh, VertexID, Element, Fans);
            // The first fan keeps the original element, which therefore stays referenced; each
            // further fan gets its own copy. Three fans lead to two new elements.
            for (size_t F = 1; F < Fans.size(); ++F) SplitElement(Element, Fans[F]);
        }
    }
}

template <typename RealType, int ElementSize>
int32_t TDynamicMeshOverlay<RealType, ElementSize>::SplitElement(int32_t ElementID, const std::vector<int32_t>& TrianglesToUpdate)
{
    if (!IsElement(ElementID)) return InvalidID;
    const int32_t Parent = ParentVertices[size_t(ElementID)];
    // The copy keeps the parent vertex, so the triangles moved to it still match their mesh
    // corners. It is created even if no listed triangle uses the original.
    const int32_t NewElement = AppendElementCopy(ElementID, Parent);
    for (int32_t Tid : TrianglesToUpdate)
    {
        if (!IsSetTriangle(Tid)) continue;
        for (int32_t J = 0; J < 3; ++J)
        {
            int32_t& Slot = ElementTriangles[size_t(Tid) * 3 + size_t(J)];
            if (Slot != ElementID) continue;
            Slot = NewElement;
            ElementsRefCounts.Increment(NewElement);
            // Each moved corner transfers one reference. An element with three uses has count 4;
            // moving two leaves it at 2 and the new one at 3. Moving all of them frees the
            // original.
            ReleaseElementRef(ElementID, true);
        }
    }
    return NewElement;
}

// ---- whole-overlay operations -------------------------------------------------------------------------------

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::Copy(const TDynamicMeshOverlay& Other)
{
    // ParentMesh is not copied, so this overlay stays tied to its own mesh. Ids are taken over
    // unchanged, so triangle and vertex ids must mean the same in both meshes.
    ElementsRefCounts = Other.ElementsRefCounts;
    Elements = Other.Elements;
    ParentVertices = Other.ParentVertices;
    ElementTriangles = Other.ElementTriangles;
}

template <typename RealType, int ElementSize>
void TDynamicMeshOverlay<RealType, ElementSize>::CompactCopy(const FCompactMaps& CompactMaps, const TDynamicMeshOverlay& Other)
{
    // The maps translate old ids to new ones, so the data has to be in place with its old ids
    // before compacting.
    Copy(Other);
    CompactInPlace(CompactMaps);
}

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::CompactInPlace(const FCompactMaps& CompactMaps)
{
    // Elements first: live ones move down in order.
    const int32_t MaxElement = MaxElementID();
    // Maps old element ids to new ones for the triangle pass; freed ids stay at InvalidID.
    std::vector<int32_t> MapE(size_t(MaxElement), InvalidID);
    std::vector<uint32_t> NewCounts;
    int32_t Next = 0;
    for (int32_t ElementID = 0; ElementID < MaxElement; ++ElementID)
    {
        if (!ElementsRefCounts.IsValidUnsafe(ElementID)) continue;
        MapE[size_t(ElementID)] = Next;
        // Next cannot overtake ElementID, so values can move down within the same array without
        // overwriting any that are still to be read. Live elements 0, 2 and 3 become 0, 1 and 2.
        if (Next != ElementID)
        {
            std::copy_n(&Elements[size_t(ElementID) * ElementSize], ElementSize, &Elements[size_t(Next) * ElementSize]);
        }
        const int32_t Parent = ParentVertices[size_t(ElementID)];
        ParentVertices[size_t(Next)] = Parent >= 0 ? CompactMaps.GetVertexMapping(Parent) : InvalidID;
        // Counts carry over as they are, because renumbering does not change how many corners use
        // an element.
        NewCounts.push_back(ElementsRefCounts.GetRefCount(ElementID));
        ++Next;
    }
    Elements.resize(size_t(Next) * ElementSize);
    ParentVertices.resize(size_t(Next));
    ElementsRefCounts.Rebuild(std::move(NewCounts));

    // Then triangles, moved to their new ids with their element ids mapped.
    std::vector<int32_t> NewTriangles;
    int32_t NewMaxTriangle = 0;
    // The new size is the highest new id plus one: a map of 0, -1, 1 gives 2.
    for (int32_t NewID : CompactMaps.MapT) NewMaxTriangle = NewID >= NewMaxTriangle ? NewID + 1 : NewMaxTriangle;
    NewTriangles.assign(size_t(NewMaxTriangle) * 3, InvalidID);
    for (size_t Old = 0; Old < CompactMaps.MapT.size() && Old * 3 < ElementTriangles.size(); ++Old)
    {
        const int32_t New = CompactMaps.MapT[Old];
        // Removed and unset triangles are skipped, so an unset one arrives at its new id still
        // unset. Testing the first corner is enough, since the three are set and cleared together.
        if (New < 0 || ElementTriangles[Old * 3] < 0) continue;
        for (size_t J = 0; J < 3; ++J) NewTriangles[size_t(New) * 3 + J] = MapE[size_t(ElementTriangles[Old * 3 + J])];
    }
    ElementTriangles = std::move(NewTriangles);
}

template <typename RealType, int ElementSize>
void TDynamicMeshOverlay<RealType, ElementSize>::RemapTriangles(const std::vector<int32_t>& MapT, int32_t NewMaxTriangleID)
{
    // Only triangles are renumbered; element ids and counts stay the same. NewMaxTriangleID must
    // be larger than every id in MapT, and since a triangle mapped to -1 releases nothing, it
    // should already be unset.
    std::vector<int32_t> NewTriangles(size_t(NewMaxTriangleID) * 3, InvalidID);
    for (size_t Old = 0; Old < MapT.size() && Old * 3 < ElementTriangles.size(); ++Old)
    {
        if (MapT[Old] < 0) continue;
        std::copy_n(&ElementTriangles[Old * 3], 3, &NewTriangles[size_t(MapT[Old]) * 3]);
    }
    ElementTriangles = std::move(NewTriangles);
}

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::RemapParentVertices(const std::vector<int32_t>& MapV)
{
    for (int32_t& Parent : ParentVertices)
    {
        // Parents beyond the end of the map lose their vertex, as do those the map sends to a
        // negative id.
        if (Parent >= 0) Parent = Parent < int32_t(MapV.size()) ? MapV[size_t(Parent)] : InvalidID;
    }
}

template <typename RealType, int ElementSize> bool TDynamicMeshOverlay<RealType, ElementSize>::CheckValidity(bool) const
{
    if (!ParentMesh) return false;
    // Rebuilds the counts from scratch: they start at 1 for the element's own reference, and each
    // corner found below adds one. An element used by three corners must therefore report 4.
    std::vector<uint32_t> Expected(size_t(MaxElementID()), 1);
    for (int32_t Tid : ParentMesh->TriangleIndicesItr())
    {
        if (!IsSetTriangle(Tid)) continue;
        const FIndex3i Tri = GetTriangle(Tid);
        const FIndex3i& MeshTri = ParentMesh->GetTriangleRef(Tid);
        for (int32_t J = 0; J < 3; ++J)
        {
            if (!IsElement(Tri[J])) return false;
            // This tests corner order as well: the right three elements in rotated order still
            // fail.
            if (ParentVertices[size_t(Tri[J])] != MeshTri[J]) return false;
            ++Expected[size_t(Tri[J])];
        }
    }
    for (int32_t ElementID : ElementIndicesItr())
    {
        if (ElementsRefCounts.GetRefCount(ElementID) != Expected[size_t(ElementID)]) return false;
        const int32_t Parent = ParentVertices[size_t(ElementID)];
        // An unused element may have no parent, but a recorded parent must be a live vertex.
        if (Parent != InvalidID && !ParentMesh->IsVertex(Parent)) return false;
    }
    return true;
}

// ---- hooks ------------------------------------------------------------------------------------------------

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::OnRemoveTriangle(int32_t TriangleID)
{
    // Freeing is allowed here, so elements used by no other triangle disappear together with this
    // one.
    UnsetTriangle(TriangleID, true);
}

template <typename RealType, int ElementSize> void TDynamicMeshOverlay<RealType, ElementSize>::OnReverseTriOrientation(int32_t TriangleID)
{
    if (!IsSetTriangle(TriangleID)) return;
    // Keeps each element on its vertex, provided the mesh reverses a triangle by swapping its
    // second and third corners. Counts do not change, as the same three elements stay in use.
    std::swap(ElementTriangles[size_t(TriangleID) * 3 + 1], ElementTriangles[size_t(TriangleID) * 3 + 2]);
}

// The template bodies live in this source file, so other files can link only against the sizes
// instantiated here. A new element size needs its own line.
template class TDynamicMeshOverlay<float, 2>;
template class TDynamicMeshOverlay<float, 3>;
template class TDynamicMeshOverlay<float, 4>;
} // namespace UE::Geometry
