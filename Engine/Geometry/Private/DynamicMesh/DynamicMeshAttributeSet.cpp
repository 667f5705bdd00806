/*
 * Keeps the layers attached to a mesh, overlays and per-triangle values, in step with it. The set
 * owns its layers, creates them sized to the mesh's triangle ID range, and passes mesh edits on:
 * overlays hear of each one, per-triangle values only of those that create triangles. The mesh
 * sends an info record, before its own change for a flip or collapse and after it for a split,
 * poke or merge. Copying first matches the set of layers and then fills them. Seam queries stop at
 * the first layer that says yes.
 */
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include "DynamicMesh/CompactMaps.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <algorithm>

#include <tbb/task_group.h>

namespace UE::Geometry
{
namespace
{
/** Layers of meshes with at least this many triangles copy in parallel. */
constexpr size_t ParallelCopyTriangles = 65536;

// Sized at once to the mesh's current ID range, so a layer added to a finished mesh has entries
// for the triangles already there.
template <typename OverlayType> std::unique_ptr<OverlayType> MakeOverlay(FDynamicMesh3* Mesh)
{
    auto Overlay = std::make_unique<OverlayType>(Mesh);
    Overlay->InitializeTriangles(Mesh->MaxTriangleID());
    return Overlay;
}
} // namespace

// ParentMesh is set before the body runs, because creating a layer reads it. A negative layer
// count is treated as 0.
FDynamicMeshAttributeSet::FDynamicMeshAttributeSet(FDynamicMesh3* Mesh, int32_t NumUVLayers, int32_t NumNormalLayers) : ParentMesh(Mesh)
{
    SetNumUVLayers(NumUVLayers);
    SetNumNormalLayers(NumNormalLayers);
}

FDynamicMeshAttributeSet::~FDynamicMeshAttributeSet() = default;

// Each layer is given the mesh pointer separately, so they all have to be redirected along with
// the set's own.
void FDynamicMeshAttributeSet::SetParentMesh(FDynamicMesh3* Mesh)
{
    ParentMesh = Mesh;
    ForEachOverlay([Mesh](auto& Overlay) { Overlay.SetParentMesh(Mesh); });
    ForEachTriangleAttribute([Mesh](auto& Attribute) { Attribute.SetParentMesh(Mesh); });
}

// Takes over layers and contents but not ParentMesh: the layers here stay bound to this set's own
// mesh.
void FDynamicMeshAttributeSet::Copy(const FDynamicMeshAttributeSet& Other)
{
    SetNumUVLayers(Other.NumUVLayers());
    SetNumNormalLayers(Other.NumNormalLayers());
    if (Other.ColorLayer) EnablePrimaryColors();
    else DisablePrimaryColors();
    if (Other.MaterialIDAttrib) EnableMaterialID();
    else DisableMaterialID();
    SetNumPolygroupLayers(Other.NumPolygroupLayers());
    // The layers exist now and each copy touches only its own: large ones copy side by side. The size
    // is read from the source, since a mesh copying itself may be filling its own parts meanwhile.
    const bool bInParallel = Other.ParentMesh && size_t(Other.ParentMesh->MaxTriangleID()) >= ParallelCopyTriangles;
    tbb::task_group Copies;
    const auto Run = [&](auto&& CopyLayer) {
        if (bInParallel) Copies.run(CopyLayer);
        else CopyLayer();
    };
    for (int32_t I = 0; I < NumUVLayers(); ++I) Run([this, &Other, I] { UVLayers[size_t(I)]->Copy(*Other.UVLayers[size_t(I)]); });
    for (int32_t I = 0; I < NumNormalLayers(); ++I) Run([this, &Other, I] { NormalLayers[size_t(I)]->Copy(*Other.NormalLayers[size_t(I)]); });
    if (ColorLayer) Run([this, &Other] { ColorLayer->Copy(*Other.ColorLayer); });
    if (MaterialIDAttrib) Run([this, &Other] { MaterialIDAttrib->Copy(*Other.MaterialIDAttrib); });
    for (int32_t I = 0; I < NumPolygroupLayers(); ++I) Run([this, &Other, I] { PolygroupLayers[size_t(I)]->Copy(*Other.PolygroupLayers[size_t(I)]); });
    Copies.wait();
}

// Copy brings the layers over under Other's IDs, so the maps must lead from those IDs to the
// compacted ones. Other itself is not changed.
void FDynamicMeshAttributeSet::CompactCopy(const FCompactMaps& CompactMaps, const FDynamicMeshAttributeSet& Other)
{
    Copy(Other);
    CompactInPlace(CompactMaps);
}

void FDynamicMeshAttributeSet::CompactInPlace(const FCompactMaps& CompactMaps)
{
    ForEachOverlay([&CompactMaps](auto& Overlay) { Overlay.CompactInPlace(CompactMaps); });
    ForEachTriangleAttribute([&CompactMaps](auto& Attribute) { Attribute.RemapTriangles(CompactMaps.MapT); });
}

// Matches which layers exist, not their values. Without bClearExisting the set only grows: 1 UV
// layer here and 3 in Other gives 3, while 4 here and 2 there stays 4. With it, the present
// contents are dropped first.
void FDynamicMeshAttributeSet::EnableMatchingAttributes(const FDynamicMeshAttributeSet& Other, bool bClearExisting)
{
    if (bClearExisting)
    {
        SetNumUVLayers(0);
        SetNumNormalLayers(0);
        DisablePrimaryColors();
        DisableMaterialID();
        SetNumPolygroupLayers(0);
    }
    SetNumUVLayers(std::max(NumUVLayers(), Other.NumUVLayers()));
    SetNumNormalLayers(std::max(NumNormalLayers(), Other.NumNormalLayers()));
    if (Other.HasPrimaryColors()) EnablePrimaryColors();
    if (Other.HasMaterialID()) EnableMaterialID();
    SetNumPolygroupLayers(std::max(NumPolygroupLayers(), Other.NumPolygroupLayers()));
    // Names go over by index, and layers beyond Other's count keep theirs.
    for (int32_t I = 0; I < Other.NumPolygroupLayers(); ++I) PolygroupLayers[size_t(I)]->SetName(Other.PolygroupLayers[size_t(I)]->GetName());
}

// Adds and drops at the end, so the layers that stay keep their index and data.
void FDynamicMeshAttributeSet::SetNumUVLayers(int32_t Num)
{
    Num = std::max(Num, 0);
    while (NumUVLayers() > Num) UVLayers.pop_back();
    while (NumUVLayers() < Num) UVLayers.push_back(MakeOverlay<FDynamicMeshUVOverlay>(ParentMesh));
}

void FDynamicMeshAttributeSet::SetNumNormalLayers(int32_t Num)
{
    // A request above MaxNormalLayers is cut to it without any error.
    Num = std::clamp(Num, 0, MaxNormalLayers);
    while (NumNormalLayers() > Num) NormalLayers.pop_back();
    while (NumNormalLayers() < Num) NormalLayers.push_back(MakeOverlay<FDynamicMeshNormalOverlay>(ParentMesh));
}

void FDynamicMeshAttributeSet::EnablePrimaryColors()
{
    if (!ColorLayer) ColorLayer = MakeOverlay<FDynamicMeshColorOverlay>(ParentMesh);
}

void FDynamicMeshAttributeSet::DisablePrimaryColors() { ColorLayer.reset(); }

// An attribute that exists is left alone, so a second call does not reset its values to 0.
void FDynamicMeshAttributeSet::EnableMaterialID()
{
    if (MaterialIDAttrib) return;
    MaterialIDAttrib = std::make_unique<FDynamicMeshMaterialAttribute>(ParentMesh, 0);
    MaterialIDAttrib->Initialize(ParentMesh->MaxTriangleID(), 0);
}

void FDynamicMeshAttributeSet::DisableMaterialID() { MaterialIDAttrib.reset(); }

void FDynamicMeshAttributeSet::SetNumPolygroupLayers(int32_t Num)
{
    Num = std::max(Num, 0);
    while (NumPolygroupLayers() > Num) PolygroupLayers.pop_back();
    while (NumPolygroupLayers() < Num)
    {
        auto Layer = std::make_unique<FDynamicMeshPolygroupAttribute>(ParentMesh, 0);
        Layer->Initialize(ParentMesh->MaxTriangleID(), 0);
        PolygroupLayers.push_back(std::move(Layer));
    }
}

bool FDynamicMeshAttributeSet::IsSeamEdge(int32_t EdgeID) const { return IsSeamEdge(EdgeID, true, true, true); }

bool FDynamicMeshAttributeSet::IsSeamEdge(int32_t EdgeID, bool bCheckUVSeams, bool bCheckNormalSeams, bool bCheckColorSeams) const
{
    if (bCheckUVSeams)
    {
        for (const auto& Layer : UVLayers)
        {
            if (Layer->IsSeamEdge(EdgeID)) return true;
        }
    }
    if (bCheckNormalSeams)
    {
        for (const auto& Layer : NormalLayers)
        {
            if (Layer->IsSeamEdge(EdgeID)) return true;
        }
    }
    return bCheckColorSeams && ColorLayer && ColorLayer->IsSeamEdge(EdgeID);
}

bool FDynamicMeshAttributeSet::IsSeamVertex(int32_t VertexID, bool bBoundaryIsSeam) const
{
    for (const auto& Layer : UVLayers)
    {
        if (Layer->IsSeamVertex(VertexID, bBoundaryIsSeam)) return true;
    }
    for (const auto& Layer : NormalLayers)
    {
        if (Layer->IsSeamVertex(VertexID, bBoundaryIsSeam)) return true;
    }
    return ColorLayer && ColorLayer->IsSeamVertex(VertexID, bBoundaryIsSeam);
}

// The mesh border is not a material boundary: with no second triangle the answer is false. Values
// 2 and 5 on the two sides give true, 2 and 2 give false.
bool FDynamicMeshAttributeSet::IsMaterialBoundaryEdge(int32_t EdgeID) const
{
    if (!MaterialIDAttrib) return false;
    const FIndex2i Tri = ParentMesh->GetEdgeT(EdgeID);
    return Tri.B >= 0 && MaterialIDAttrib->GetValue(Tri.A) != MaterialIDAttrib->GetValue(Tri.B);
}

// Covers the overlays only, and a missing colour layer counts as valid.
bool FDynamicMeshAttributeSet::CheckValidity(bool bAllowNonManifoldVertices) const
{
    for (const auto& Layer : UVLayers)
    {
        if (!Layer->CheckValidity(bAllowNonManifoldVertices)) return false;
    }
    for (const auto& Layer : NormalLayers)
    {
        if (!Layer->CheckValidity(bAllowNonManifoldVertices)) return false;
    }
    return !ColorLayer || ColorLayer->CheckValidity(bAllowNonManifoldVertices);
}

void FDynamicMeshAttributeSet::OnNewTriangle(int32_t TriangleID)
{
    ForEachOverlay([TriangleID](auto& Overlay) { Overlay.InitializeNewTriangle(TriangleID); });
    ForEachTriangleAttribute([TriangleID](auto& Attribute) { Attribute.OnNewTriangle(TriangleID); });
}

void FDynamicMeshAttributeSet::OnRemoveTriangle(int32_t TriangleID)
{
    ForEachOverlay([TriangleID](auto& Overlay) { Overlay.OnRemoveTriangle(TriangleID); });
}

void FDynamicMeshAttributeSet::OnReverseTriOrientation(int32_t TriangleID)
{
    ForEachOverlay([TriangleID](auto& Overlay) { Overlay.OnReverseTriOrientation(TriangleID); });
}

void FDynamicMeshAttributeSet::OnSplitEdge(const FEdgeSplitInfo& SplitInfo)
{
    ForEachOverlay([&SplitInfo](auto& Overlay) { Overlay.OnSplitEdge(SplitInfo); });
    ForEachTriangleAttribute([&SplitInfo](auto& Attribute) { Attribute.OnSplitEdge(SplitInfo); });
}

// Both triangles keep their IDs in a flip, so per-triangle values stay where they are.
void FDynamicMeshAttributeSet::OnFlipEdge(const FEdgeFlipInfo& FlipInfo)
{
    ForEachOverlay([&FlipInfo](auto& Overlay) { Overlay.OnFlipEdge(FlipInfo); });
}

// CollapseEdge sends this before it changes the mesh, so the removed vertex and triangles can
// still be looked up.
void FDynamicMeshAttributeSet::OnCollapseEdge(const FEdgeCollapseInfo& CollapseInfo)
{
    ForEachOverlay([&CollapseInfo](auto& Overlay) { Overlay.OnCollapseEdge(CollapseInfo); });
}

// A poke adds two triangles, so the per-triangle values need entries for them as well.
void FDynamicMeshAttributeSet::OnPokeTriangle(const FPokeTriangleInfo& PokeInfo)
{
    ForEachOverlay([&PokeInfo](auto& Overlay) { Overlay.OnPokeTriangle(PokeInfo); });
    ForEachTriangleAttribute([&PokeInfo](auto& Attribute) { Attribute.OnPokeTriangle(PokeInfo); });
}

// A merge neither creates nor deletes triangles, so only the overlays are told. InvalidID in
// RemovedVerts marks an end the two edges already shared.
void FDynamicMeshAttributeSet::OnMergeEdges(const FMergeEdgesInfo& MergeInfo)
{
    ForEachOverlay([&MergeInfo](auto& Overlay) { Overlay.OnMergeEdges(MergeInfo); });
}
} // namespace UE::Geometry
