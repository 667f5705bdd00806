// TDynamicMeshOverlay: per-triangle-corner values (UVs, normals, colours) over a dynamic mesh.
//
// The overlay keeps its own elements (each ElementSize values of RealType) with reference counts and a
// free list, like the mesh's own id spaces. Each triangle either is unset or names three elements, one per
// corner; an element belongs to one parent vertex and may be shared by the corners of several triangles
// around that vertex. Where neighbouring triangles use different elements at a shared vertex there is a
// seam. The mesh keeps the overlay in step with its own edits.
#pragma once

#include "DynamicMesh/MeshResult.h"
#include "Math/IndexTypes.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "Util/RefCountVector.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
class FDynamicMesh3;
struct FCompactMaps;

template <typename RealType, int ElementSize> class TDynamicMeshOverlay
{
public:
    static constexpr int32_t InvalidID = -1;

    TDynamicMeshOverlay() = default;
    explicit TDynamicMeshOverlay(FDynamicMesh3* InParentMesh) : ParentMesh(InParentMesh) {}

    FDynamicMesh3* GetParentMesh() { return ParentMesh; }
    const FDynamicMesh3* GetParentMesh() const { return ParentMesh; }

    // ---- elements ------------------------------------------------------------------------------------
    int32_t ElementCount() const { return ElementsRefCounts.GetCount(); }
    // One past the largest element id ever used.
    int32_t MaxElementID() const { return ElementsRefCounts.GetMaxIndex(); }
    bool IsElement(int32_t ElementID) const { return ElementsRefCounts.IsValid(ElementID); }
    FRefCountVector::FIndexRange ElementIndicesItr() const { return ElementsRefCounts.Indices(); }
    // A new element without parent vertex yet (the first triangle corner that uses it sets the parent).
    int32_t AppendElement(const RealType* Value);
    // Count new elements at once from packed values (ElementSize RealTypes apiece, at any alignment), with
    // ids MaxElementID() onwards (ids on the free list stay free, unlike AppendElement). Returns the first.
    int32_t AppendElements(const void* PackedValues, int32_t Count);
    int32_t AppendElement(RealType ConstantValue);
    // Creates element ElementID (for undo); fails when it is live already.
    EMeshResult InsertElement(int32_t ElementID, const RealType* Value);
    void GetElement(int32_t ElementID, RealType* Data) const;
    void SetElement(int32_t ElementID, const RealType* Data);
    const RealType* GetElementData(int32_t ElementID) const { return &Elements[size_t(ElementID) * ElementSize]; }
    // The vertex whose corners this element serves, or -1 before any triangle uses it.
    int32_t GetParentVertex(int32_t ElementID) const { return ParentVertices[size_t(ElementID)]; }
    // Removes every element and unsets every triangle.
    void ClearElements();
    // Frees elements no triangle uses; returns how many went.
    int32_t FreeUnusedElements();

    // ---- triangles ---------------------------------------------------------------------------------
    // Unsets every triangle up to MaxTriangleID (the overlay then follows the mesh's triangle ids).
    void InitializeTriangles(int32_t MaxTriangleID);
    bool IsSetTriangle(int32_t TriangleID) const
    {
        return size_t(TriangleID) * 3 < ElementTriangles.size() && ElementTriangles[size_t(TriangleID) * 3] >= 0;
    }
    // The three element ids of a triangle (all -1 when unset).
    FIndex3i GetTriangle(int32_t TriangleID) const
    {
        const size_t I = size_t(TriangleID) * 3;
        if (I >= ElementTriangles.size()) return FIndex3i::Invalid();
        return FIndex3i(ElementTriangles[I], ElementTriangles[I + 1], ElementTriangles[I + 2]);
    }
    // Gives a mesh triangle its three elements. Refused (nothing changes) when the triangle or an element
    // does not exist, an element is used twice, or an element already serves another vertex. Elements the
    // triangle used before are freed when nothing else uses them and freeing is allowed.
    EMeshResult SetTriangle(int32_t TriangleID, const FIndex3i& TriElements, bool bAllowElementFreeing = true);
    // Many triangles at once: the same result as calling SetTriangle(TriangleIDs[I], TriElements[I]) in
    // order, refusals included. Ids below 0 are skipped; the others must be distinct. Checked and written
    // in parallel; falls back to one by one where order could matter (a triangle already set, or corners
    // that disagree about an element's vertex). Returns how many were set.
    int32_t SetTriangles(const std::vector<int32_t>& TriangleIDs, const std::vector<FIndex3i>& TriElements);
    // On an overlay without element ids: element V for every vertex id V of the mesh, with the V-th value of
    // PackedValues (ElementSize RealTypes apiece), and every live triangle set to its own vertices'
    // elements. The result of AppendElements and then SetTriangle(T, its vertices) on each live triangle
    // in order, written in parallel passes for large meshes. False, changing nothing, when the overlay has
    // element ids (even free ones) or no mesh.
    bool SetElementsFromVertices(const void* PackedValues);
    // Returns the triangle to the unset state.
    void UnsetTriangle(int32_t TriangleID, bool bAllowElementFreeing = true);
    // The element a triangle uses at one of its vertices, or -1.
    int32_t GetElementIDAtVertex(int32_t TriangleID, int32_t VertexID) const;

    // ---- seams ---------------------------------------------------------------------------------------
    // True for an interior mesh edge whose two triangles use different elements at an end (or only one is set).
    bool IsSeamEdge(int32_t EdgeID) const;
    // True when the corners around the vertex use more than one element (or some are unset while others are set).
    // Boundary vertices count as seams when bBoundaryIsSeam.
    bool IsSeamVertex(int32_t VertexID, bool bBoundaryIsSeam = true) const;
    // Like IsSeamVertex but only where more than two seam edges meet.
    bool IsSeamIntersectionVertex(int32_t VertexID) const;
    bool HasInteriorSeamEdges() const;
    // The distinct elements used at a vertex.
    void GetVertexElements(int32_t VertexID, std::vector<int32_t>& OutElements) const;
    int32_t CountVertexElements(int32_t VertexID) const;
    // The triangles whose corners use an element.
    void GetElementTriangles(int32_t ElementID, std::vector<int32_t>& OutTriangles) const;
    // True when the triangles sharing an element at its vertex do not form one edge-connected fan.
    bool IsBowtieInOverlay(int32_t VertexID) const;
    // Gives every edge-connected fan of a bowtie element an element of its own.
    void SplitBowties();
    // Copies of element values are given to the triangles in TriangleIDs at VertexID: they stop sharing
    // with the other triangles. Returns the new element, or -1.
    int32_t SplitElement(int32_t ElementID, const std::vector<int32_t>& TrianglesToUpdate);

    // ---- whole-overlay operations ---------------------------------------------------------------------
    // Copies another overlay's elements and triangles (the triangle ids must match this mesh).
    void Copy(const TDynamicMeshOverlay& Other);
    // Copies Other with element ids compacted and triangle ids mapped by CompactMaps.
    void CompactCopy(const FCompactMaps& CompactMaps, const TDynamicMeshOverlay& Other);
    // Compacts the element ids in place and remaps triangle ids by CompactMaps.
    void CompactInPlace(const FCompactMaps& CompactMaps);
    // Checks reference counts, parents and triangle arrays; false on the first fault.
    bool CheckValidity(bool bAllowNonManifoldVertices = true) const;

    // ---- hooks the mesh calls as it changes (not for general use) ------------------------------------
    void InitializeNewTriangle(int32_t TriangleID);
    void OnRemoveTriangle(int32_t TriangleID);
    void OnReverseTriOrientation(int32_t TriangleID);
    void OnSplitEdge(const FEdgeSplitInfo& SplitInfo);
    void OnFlipEdge(const FEdgeFlipInfo& FlipInfo);
    void OnCollapseEdge(const FEdgeCollapseInfo& CollapseInfo);
    void OnPokeTriangle(const FPokeTriangleInfo& PokeInfo);
    void OnMergeEdges(const FMergeEdgesInfo& MergeInfo);
    // Triangle ids changed wholesale (the mesh compacted itself): MapT[old] = new or -1.
    void RemapTriangles(const std::vector<int32_t>& MapT, int32_t NewMaxTriangleID);
    void RemapParentVertices(const std::vector<int32_t>& MapV);
    void SetParentMesh(FDynamicMesh3* InParentMesh) { ParentMesh = InParentMesh; }

protected:
    void SetTriangleUnchecked(int32_t TriangleID, const FIndex3i& TriElements);
    void ReleaseElementRef(int32_t ElementID, bool bAllowElementFreeing);
    // An element that continues Source's values, with parent ParentVertex.
    int32_t AppendElementCopy(int32_t SourceElementID, int32_t ParentVertex);
    int32_t AppendInterpolatedElement(int32_t ElementA, int32_t ElementB, double T, int32_t ParentVertex);
    int32_t AppendBaryElement(const FIndex3i& Source, const FVector3d& Bary, int32_t ParentVertex);

    FDynamicMesh3* ParentMesh = nullptr;
    FRefCountVector ElementsRefCounts; // 1 + number of corners using the element
    std::vector<RealType> Elements;
    std::vector<int32_t> ParentVertices;
    std::vector<int32_t> ElementTriangles; // 3 per triangle, -1 when unset
};

// An overlay whose elements are read and written as vector values.
template <typename RealType, int ElementSize, typename VectorType>
class TDynamicMeshVectorOverlay : public TDynamicMeshOverlay<RealType, ElementSize>
{
    using Base = TDynamicMeshOverlay<RealType, ElementSize>;

public:
    using Base::Base;
    using Base::AppendElement;
    using Base::GetElement;
    using Base::SetElement;

    int32_t AppendElement(const VectorType& Value)
    {
        RealType Data[ElementSize];
        ToArray(Value, Data);
        return Base::AppendElement(Data);
    }
    VectorType GetElement(int32_t ElementID) const { return FromArray(Base::GetElementData(ElementID)); }
    void GetElement(int32_t ElementID, VectorType& Out) const { Out = GetElement(ElementID); }
    void SetElement(int32_t ElementID, const VectorType& Value)
    {
        RealType Data[ElementSize];
        ToArray(Value, Data);
        Base::SetElement(ElementID, Data);
    }
    // The values at the three corners of a set triangle.
    void GetTriElements(int32_t TriangleID, VectorType& A, VectorType& B, VectorType& C) const
    {
        const FIndex3i T = Base::GetTriangle(TriangleID);
        A = GetElement(T.A);
        B = GetElement(T.B);
        C = GetElement(T.C);
    }
    VectorType GetElementAtVertex(int32_t TriangleID, int32_t VertexID) const
    {
        const int32_t ElementID = Base::GetElementIDAtVertex(TriangleID, VertexID);
        return ElementID >= 0 ? GetElement(ElementID) : VectorType();
    }

private:
    static void ToArray(const VectorType& V, RealType* Data)
    {
        for (int I = 0; I < ElementSize; ++I) Data[I] = RealType(V[I]);
    }
    static VectorType FromArray(const RealType* Data)
    {
        VectorType V;
        for (int I = 0; I < ElementSize; ++I) V[I] = Data[I];
        return V;
    }
};

using FDynamicMeshUVOverlay = TDynamicMeshVectorOverlay<float, 2, FVector2f>;
using FDynamicMeshNormalOverlay = TDynamicMeshVectorOverlay<float, 3, FVector3f>;
using FDynamicMeshColorOverlay = TDynamicMeshVectorOverlay<float, 4, FVector4f>;

extern template class TDynamicMeshOverlay<float, 2>;
extern template class TDynamicMeshOverlay<float, 3>;
extern template class TDynamicMeshOverlay<float, 4>;
} // namespace UE::Geometry
