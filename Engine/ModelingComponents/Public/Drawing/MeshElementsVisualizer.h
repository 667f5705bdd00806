#pragma once

// UMeshElementsVisualizer: shows a mesh's elements over it while a tool runs: wireframe, boundary
// edges, UV seams and normal seams, with the colours and thickness of its Settings. It reads the
// mesh through an access function (usually a preview mesh's ProcessMesh) and rebuilds its lines
// when told that the mesh changed. Settings written directly are picked up at the next OnTick.

#include "CoreMinimal.h"
#include "Drawing/MeshWireframeComponent.h"
#include "Drawing/PreviewGeometryActor.h"
#include "InteractiveToolPropertySet.h"

class UWorld;

class UMeshElementsVisualizerProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UMeshElementsVisualizerProperties, UInteractiveToolPropertySet)

    bool bVisible = true;
    bool bShowWireframe = false;
    bool bShowBorders = true;
    bool bShowUVSeams = true;
    bool bShowNormalSeams = true;
    bool bShowTangentSeams = false;
    bool bShowColorSeams = false;
    float ThicknessScale = 1.0f;
    FColor WireframeColor = FColor(128, 128, 128, 255);
    FColor BoundaryEdgeColor = FColor(245, 15, 15, 255);
    FColor UVSeamColor = FColor(15, 240, 15, 255);
    FColor NormalSeamColor = FColor(15, 240, 240, 255);
    FColor TangentSeamColor = FColor(240, 15, 240, 255);
    FColor ColorSeamColor = FColor(240, 240, 15, 255);
    /** Draw the lines over the surface (foreground) rather than depth-tested with it. */
    bool bDrawOnTop = false;
};

class UMeshElementsVisualizer : public UObject
{
    OBJECT_BODY(UMeshElementsVisualizer, UObject)

    /** Spawns the drawing actor in World at WithTransform and creates Settings when there are none. */
    void CreateInWorld(UWorld* World, const FTransform& WithTransform);
    /** Destroys the drawing actor. */
    void Disconnect();
    void SetTransform(const FTransform& Transform);

    using FMeshAccessFunction = UMeshWireframeComponent::FMeshAccessFunction;
    /** What an access function is handed: call it with the mesh. */
    using ProcessDynamicMeshFunc = std::function<void(const UE::Geometry::FDynamicMesh3&)>;
    /** Where the mesh is read from (kept across CreateInWorld); the lines are rebuilt from it. */
    void SetMeshAccessFunction(FMeshAccessFunction MeshAccessFunction);
    /** The mesh changed: the lines are rebuilt at the next use. */
    void NotifyMeshChanged();
    /** Applies Settings to the lines; call once a frame. */
    void OnTick(float DeltaTime);

    UMeshWireframeComponent* GetWireframeComponent() const { return WireframeComponent; }
    APreviewGeometryActor* GetActor() const { return ParentActor; }

    TObjectPtr<UMeshElementsVisualizerProperties> Settings;

    void BeginDestroy() override;

private:
    void ApplySettings();

    FMeshAccessFunction MeshAccess;
    TObjectPtr<APreviewGeometryActor> ParentActor;
    TObjectPtr<UMeshWireframeComponent> WireframeComponent;
};
