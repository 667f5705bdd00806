#pragma once

// UZVMeshWireframeComponent: the edge display of a mesh object. It never copies the mesh: a source
// callback lends it the mesh for the duration of each query. Only the edge kinds switched on are
// reported; scene meshes switch on boundary edges alone, so the open borders of a mesh show.

#include "Components/SceneComponent.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Color.h"

#include <functional>
#include <vector>

class UMaterialInterface;

class UZVMeshWireframeComponent : public USceneComponent
{
    OBJECT_BODY(UZVMeshWireframeComponent, USceneComponent)

    /** Edge kinds as the engine numbers them: regular 1, boundary adds 4. */
    static constexpr int32 EdgeTypeRegular = 1;
    static constexpr int32 EdgeTypeRegularBoundary = 5;

    using FMeshVisitor = std::function<void(const UE::Geometry::FDynamicMesh3&)>;
    /** Calls the visitor with the mesh to draw (or not at all when there is none). */
    using FMeshSource = std::function<void(const FMeshVisitor&)>;

    void SetMeshSource(FMeshSource Source) { MeshSource = std::move(Source); }
    /** The mesh changed: bounds and the drawn lines are made again. */
    void UpdateWireframe();

    /** Segments (local space, start and end) of the switched-on edge kinds, with their colours. */
    void CollectLines(std::vector<FVector>& OutEndpoints, std::vector<FColor>& OutColors) const;
    /** 1 for an interior edge, 5 for an edge with a single triangle. */
    static int32 GetEdgeType(const UE::Geometry::FDynamicMesh3& Mesh, int32 EdgeID);

    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

    bool bEnableWireframe = false;
    bool bEnableBoundaryEdges = true;
    bool bEnableUVSeams = false;
    bool bEnableNormalSeams = false;
    bool bEnableTangentSeams = false;
    bool bEnableColorSeams = false;
    FColor WireframeColor = FColor(128, 128, 128, 255);
    FColor BoundaryEdgeColor = FColor(15, 15, 200, 255);
    float BoundaryEdgeThickness = 4.0f;
    float WireframeThickness = 1.0f;
    TObjectPtr<UMaterialInterface> LineMaterial;
    /** Bumped by UpdateWireframe; the renderer remakes its lines when it moved. */
    uint32 Revision = 0;

private:
    FMeshSource MeshSource;
};
