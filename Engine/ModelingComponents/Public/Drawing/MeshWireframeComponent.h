#pragma once

// UMeshWireframeComponent: draws chosen edges of a dynamic mesh as lines: all edges (wireframe),
// open boundary edges, and the seams of the UV, normal, tangent and colour overlays, each kind with
// its own colour and thickness. The mesh comes from a source function, read again whenever the
// component is told the mesh changed. Lines are kept in the component's local space and handed to
// the renderer's line batch every tick while the component is visible.

#include "Components/PrimitiveComponent.h"
#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <functional>

class UMaterialInterface;
class FRenderLineBatch;

enum class EMeshWireframeLineType : uint8
{
    Wireframe,
    BoundaryEdge,
    UVSeam,
    NormalSeam,
    TangentSeam,
    ColorSeam,
};

struct FMeshWireframeLine
{
    FVector Start;
    FVector End;
    FColor Color;
    float Thickness = 1.0f;
    EMeshWireframeLineType Type = EMeshWireframeLineType::Wireframe;
};

class UMeshWireframeComponent : public UPrimitiveComponent
{
    OBJECT_BODY(UMeshWireframeComponent, UPrimitiveComponent)

    UMeshWireframeComponent();

    /** Calls its argument with the current mesh (or not at all when there is none). */
    using FMeshAccessFunction = std::function<void(const std::function<void(const UE::Geometry::FDynamicMesh3&)>&)>;
    void SetWireframeSourceProvider(FMeshAccessFunction Provider);
    /** The source mesh changed: the lines are rebuilt before they are next used. */
    void NotifyMeshChanged() { bLinesDirty = true; }
    /** Rebuilds the lines now from the source and the current settings. */
    void UpdateWireframe();

    void SetLineMaterial(UMaterialInterface* Material) { LineMaterial = Material; }
    UMaterialInterface* GetLineMaterial() const { return LineMaterial; }

    /** The lines in local space, rebuilt first when the mesh or a setting changed. */
    const std::vector<FMeshWireframeLine>& GetLines();
    /** Appends the world-space lines (line thickness × ThicknessScale) to Batch. */
    void AddLinesToBatch(FRenderLineBatch& Batch);

    void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

    bool bEnableWireframe = true;
    FColor WireframeColor = FColor(128, 128, 128, 255);
    float WireframeThickness = 1.0f;
    bool bEnableBoundaryEdges = true;
    FColor BoundaryEdgeColor = FColor(245, 15, 15, 255);
    float BoundaryEdgeThickness = 3.0f;
    bool bEnableUVSeams = true;
    FColor UVSeamColor = FColor(15, 240, 15, 255);
    float UVSeamThickness = 2.0f;
    bool bEnableNormalSeams = true;
    FColor NormalSeamColor = FColor(15, 240, 240, 255);
    float NormalSeamThickness = 2.0f;
    bool bEnableTangentSeams = false;
    FColor TangentSeamColor = FColor(240, 15, 240, 255);
    float TangentSeamThickness = 2.0f;
    bool bEnableColorSeams = false;
    FColor ColorSeamColor = FColor(240, 240, 15, 255);
    float ColorSeamThickness = 2.0f;
    /** Multiplies every thickness when drawn. */
    float ThicknessScale = 1.0f;
    /** 0 draws depth-tested with the scene; higher priorities draw over it. */
    uint8 DepthPriority = 0;

    /** Settings were written directly: rebuild the lines before the next use. */
    void MarkSettingsChanged() { bLinesDirty = true; }

private:
    void AppendEdgeLines(const UE::Geometry::FDynamicMesh3& Mesh);

    FMeshAccessFunction MeshSource;
    TObjectPtr<UMaterialInterface> LineMaterial;
    std::vector<FMeshWireframeLine> Lines;
    bool bLinesDirty = true;
};
