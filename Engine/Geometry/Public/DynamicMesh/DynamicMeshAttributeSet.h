// FDynamicMeshAttributeSet: the attribute layers of a dynamic mesh.
// UV layers, normal layers (0: normals, 1: tangents, 2: bitangents by convention), optional primary
// colours, optional material ids and polygroup layers. The set is owned by its mesh and follows every
// edit of it; copies made with the mesh's Copy/CompactCopy carry it along.
#pragma once

#include "DynamicMesh/DynamicMeshOverlay.h"
#include "DynamicMesh/DynamicMeshTriangleAttribute.h"

#include <memory>
#include <vector>

namespace UE::Geometry
{
class FDynamicMesh3;
struct FCompactMaps;

class FDynamicMeshAttributeSet
{
public:
    static constexpr int32_t MaxNormalLayers = 3;

    explicit FDynamicMeshAttributeSet(FDynamicMesh3* Mesh, int32_t NumUVLayers = 1, int32_t NumNormalLayers = 1);
    ~FDynamicMeshAttributeSet();
    FDynamicMeshAttributeSet(const FDynamicMeshAttributeSet&) = delete;
    FDynamicMeshAttributeSet& operator=(const FDynamicMeshAttributeSet&) = delete;

    FDynamicMesh3* GetParentMesh() { return ParentMesh; }
    const FDynamicMesh3* GetParentMesh() const { return ParentMesh; }

    // Copies every layer of Other (whose mesh has the same triangle ids as this one's).
    void Copy(const FDynamicMeshAttributeSet& Other);
    // Copies Other with ids mapped as the mesh compaction did.
    void CompactCopy(const FCompactMaps& CompactMaps, const FDynamicMeshAttributeSet& Other);
    // Compacts every layer after the mesh compacted itself.
    void CompactInPlace(const FCompactMaps& CompactMaps);
    // Makes the same layers exist here as in Other (same counts, colours, material ids, polygroup layers),
    // emptying existing layers when bClearExisting.
    void EnableMatchingAttributes(const FDynamicMeshAttributeSet& Other, bool bClearExisting = true);

    int32_t NumUVLayers() const { return int32_t(UVLayers.size()); }
    // Adds empty layers or drops the last ones.
    void SetNumUVLayers(int32_t Num);
    FDynamicMeshUVOverlay* GetUVLayer(int32_t Index) { return Index >= 0 && Index < NumUVLayers() ? UVLayers[size_t(Index)].get() : nullptr; }
    const FDynamicMeshUVOverlay* GetUVLayer(int32_t Index) const
    {
        return Index >= 0 && Index < NumUVLayers() ? UVLayers[size_t(Index)].get() : nullptr;
    }
    FDynamicMeshUVOverlay* PrimaryUV() { return GetUVLayer(0); }
    const FDynamicMeshUVOverlay* PrimaryUV() const { return GetUVLayer(0); }

    int32_t NumNormalLayers() const { return int32_t(NormalLayers.size()); }
    // 0 to MaxNormalLayers layers; other counts are clamped.
    void SetNumNormalLayers(int32_t Num);
    FDynamicMeshNormalOverlay* GetNormalLayer(int32_t Index)
    {
        return Index >= 0 && Index < NumNormalLayers() ? NormalLayers[size_t(Index)].get() : nullptr;
    }
    const FDynamicMeshNormalOverlay* GetNormalLayer(int32_t Index) const
    {
        return Index >= 0 && Index < NumNormalLayers() ? NormalLayers[size_t(Index)].get() : nullptr;
    }
    FDynamicMeshNormalOverlay* PrimaryNormals() { return GetNormalLayer(0); }
    const FDynamicMeshNormalOverlay* PrimaryNormals() const { return GetNormalLayer(0); }
    FDynamicMeshNormalOverlay* PrimaryTangents() { return GetNormalLayer(1); }
    const FDynamicMeshNormalOverlay* PrimaryTangents() const { return GetNormalLayer(1); }
    FDynamicMeshNormalOverlay* PrimaryBiTangents() { return GetNormalLayer(2); }
    const FDynamicMeshNormalOverlay* PrimaryBiTangents() const { return GetNormalLayer(2); }
    bool HasTangentSpace() const { return NumNormalLayers() == MaxNormalLayers; }

    bool HasPrimaryColors() const { return ColorLayer != nullptr; }
    // Creates the colour overlay (empty) when missing.
    void EnablePrimaryColors();
    void DisablePrimaryColors();
    FDynamicMeshColorOverlay* PrimaryColors() { return ColorLayer.get(); }
    const FDynamicMeshColorOverlay* PrimaryColors() const { return ColorLayer.get(); }

    bool HasMaterialID() const { return MaterialIDAttrib != nullptr; }
    // Creates the material-id attribute (all 0) when missing.
    void EnableMaterialID();
    void DisableMaterialID();
    FDynamicMeshMaterialAttribute* GetMaterialID() { return MaterialIDAttrib.get(); }
    const FDynamicMeshMaterialAttribute* GetMaterialID() const { return MaterialIDAttrib.get(); }

    int32_t NumPolygroupLayers() const { return int32_t(PolygroupLayers.size()); }
    void SetNumPolygroupLayers(int32_t Num);
    FDynamicMeshPolygroupAttribute* GetPolygroupLayer(int32_t Index)
    {
        return Index >= 0 && Index < NumPolygroupLayers() ? PolygroupLayers[size_t(Index)].get() : nullptr;
    }
    const FDynamicMeshPolygroupAttribute* GetPolygroupLayer(int32_t Index) const
    {
        return Index >= 0 && Index < NumPolygroupLayers() ? PolygroupLayers[size_t(Index)].get() : nullptr;
    }

    // True when the edge is a seam of any UV layer, normal layer or the colours.
    bool IsSeamEdge(int32_t EdgeID) const;
    // Seam of the chosen kinds of layer only.
    bool IsSeamEdge(int32_t EdgeID, bool bCheckUVSeams, bool bCheckNormalSeams, bool bCheckColorSeams) const;
    bool IsSeamVertex(int32_t VertexID, bool bBoundaryIsSeam = true) const;
    // True when the edge's two triangles have different material ids.
    bool IsMaterialBoundaryEdge(int32_t EdgeID) const;
    bool CheckValidity(bool bAllowNonManifoldVertices = true) const;

    // Hooks the mesh calls as it changes.
    void OnNewTriangle(int32_t TriangleID);
    void OnRemoveTriangle(int32_t TriangleID);
    void OnReverseTriOrientation(int32_t TriangleID);
    void OnSplitEdge(const FEdgeSplitInfo& SplitInfo);
    void OnFlipEdge(const FEdgeFlipInfo& FlipInfo);
    void OnCollapseEdge(const FEdgeCollapseInfo& CollapseInfo);
    void OnPokeTriangle(const FPokeTriangleInfo& PokeInfo);
    void OnMergeEdges(const FMergeEdgesInfo& MergeInfo);
    void SetParentMesh(FDynamicMesh3* Mesh);

private:
    template <typename FuncType> void ForEachOverlay(FuncType&& Func)
    {
        for (auto& Layer : UVLayers) Func(*Layer);
        for (auto& Layer : NormalLayers) Func(*Layer);
        if (ColorLayer) Func(*ColorLayer);
    }
    template <typename FuncType> void ForEachTriangleAttribute(FuncType&& Func)
    {
        if (MaterialIDAttrib) Func(*MaterialIDAttrib);
        for (auto& Layer : PolygroupLayers) Func(*Layer);
    }

    FDynamicMesh3* ParentMesh;
    std::vector<std::unique_ptr<FDynamicMeshUVOverlay>> UVLayers;
    std::vector<std::unique_ptr<FDynamicMeshNormalOverlay>> NormalLayers;
    std::unique_ptr<FDynamicMeshColorOverlay> ColorLayer;
    std::unique_ptr<FDynamicMeshMaterialAttribute> MaterialIDAttrib;
    std::vector<std::unique_ptr<FDynamicMeshPolygroupAttribute>> PolygroupLayers;
};
} // namespace UE::Geometry
