/*
 * Shows the wireframe, borders and seams of a mesh in a world, using a helper actor that carries a
 * wireframe component. CreateInWorld builds the pair, and OnTick then copies the settings object
 * onto the component each time, so edits to the settings need no notification. Changes to the mesh
 * itself are not looked for here: the owner reports them through NotifyMeshChanged. The mesh
 * accessor may be set before or after creation, since it is kept and passed on in both cases.
 * Disconnect removes the actor and returns the object to its state before creation, apart from the
 * settings and accessor.
 */
#include "Drawing/MeshElementsVisualizer.h"

#include "Engine/World.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UMeshElementsVisualizerProperties, "ModelingComponents")
    OBJECT_PROPERTY(bVisible, CPF_Edit)
    OBJECT_PROPERTY(bShowWireframe, CPF_Edit)
    OBJECT_PROPERTY(bShowBorders, CPF_Edit)
    OBJECT_PROPERTY(bShowUVSeams, CPF_Edit)
    OBJECT_PROPERTY(bShowNormalSeams, CPF_Edit)
    OBJECT_PROPERTY(bShowTangentSeams, CPF_Edit)
    OBJECT_PROPERTY(bShowColorSeams, CPF_Edit)
    OBJECT_PROPERTY(ThicknessScale, CPF_Edit)
    OBJECT_PROPERTY(bDrawOnTop, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMeshElementsVisualizer, "ModelingComponents")
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(ParentActor)
    OBJECT_PROPERTY(WireframeComponent)
END_OBJECT_CLASS()

void UMeshElementsVisualizer::BeginDestroy()
{
    // The actor was spawned into the world, so it must be destroyed explicitly while the reference
    // to it is still held.
    Disconnect();
    UObject::BeginDestroy();
}

void UMeshElementsVisualizer::CreateInWorld(UWorld* World, const FTransform& WithTransform)
{
    // A repeated call replaces the earlier actor instead of leaving a second one in the world.
    Disconnect();
    // Settings outlive Disconnect, so choices already made carry over when the visualizer is
    // created again.
    if (!Settings)
    {
        Settings = NewObject<UMeshElementsVisualizerProperties>(this);
    }
    if (World == nullptr)
    {
        return;
    }
    ParentActor = World->SpawnActor<APreviewGeometryActor>(nullptr, WithTransform);
    if (!ParentActor)
    {
        return;
    }
    WireframeComponent = NewObject<UMeshWireframeComponent>(ParentActor.Get());
    WireframeComponent->SetupAttachment(ParentActor->GetRootComponent());
    WireframeComponent->RegisterComponent();
    WireframeComponent->SetWireframeSourceProvider(MeshAccess);
    // Applied at once so that the component does not show its own defaults until the first OnTick.
    ApplySettings();
}

void UMeshElementsVisualizer::Disconnect()
{
    // The actor may already be on its way out, for instance when the world is torn down, and must
    // not be destroyed twice.
    if (IsValid(ParentActor.Get()) && !ParentActor->IsActorBeingDestroyed())
    {
        ParentActor->Destroy();
    }
    // Null references are what the other methods test for, so calls after this point do nothing
    // until CreateInWorld runs again.
    ParentActor = nullptr;
    WireframeComponent = nullptr;
}

void UMeshElementsVisualizer::SetTransform(const FTransform& Transform)
{
    if (ParentActor)
    {
        ParentActor->SetActorTransform(Transform);
    }
}

void UMeshElementsVisualizer::SetMeshAccessFunction(FMeshAccessFunction MeshAccessFunction)
{
    MeshAccess = std::move(MeshAccessFunction);
    if (WireframeComponent)
    {
        WireframeComponent->SetWireframeSourceProvider(MeshAccess);
    }
}

void UMeshElementsVisualizer::NotifyMeshChanged()
{
    if (WireframeComponent)
    {
        WireframeComponent->NotifyMeshChanged();
    }
}

void UMeshElementsVisualizer::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    ApplySettings();
}

void UMeshElementsVisualizer::ApplySettings()
{
    if (!WireframeComponent || !Settings)
    {
        return;
    }
    UMeshWireframeComponent& W = *WireframeComponent;
    const UMeshElementsVisualizerProperties& S = *Settings;
    // Only what changes the set of lines (or their colours) forces a rebuild; the comparison is cheap.
    const bool bChanged = W.bEnableWireframe != S.bShowWireframe || W.bEnableBoundaryEdges != S.bShowBorders ||
                          W.bEnableUVSeams != S.bShowUVSeams || W.bEnableNormalSeams != S.bShowNormalSeams ||
                          W.bEnableTangentSeams != S.bShowTangentSeams || W.bEnableColorSeams != S.bShowColorSeams ||
                          W.WireframeColor != S.WireframeColor || W.BoundaryEdgeColor != S.BoundaryEdgeColor ||
                          W.UVSeamColor != S.UVSeamColor || W.NormalSeamColor != S.NormalSeamColor ||
                          W.TangentSeamColor != S.TangentSeamColor || W.ColorSeamColor != S.ColorSeamColor;
    // The copies must follow the comparison above, because afterwards both sides are equal and no
    // change could be detected.
    W.bEnableWireframe = S.bShowWireframe;
    W.bEnableBoundaryEdges = S.bShowBorders;
    W.bEnableUVSeams = S.bShowUVSeams;
    W.bEnableNormalSeams = S.bShowNormalSeams;
    W.bEnableTangentSeams = S.bShowTangentSeams;
    W.bEnableColorSeams = S.bShowColorSeams;
    W.WireframeColor = S.WireframeColor;
    W.BoundaryEdgeColor = S.BoundaryEdgeColor;
    W.UVSeamColor = S.UVSeamColor;
    W.NormalSeamColor = S.NormalSeamColor;
    W.TangentSeamColor = S.TangentSeamColor;
    W.ColorSeamColor = S.ColorSeamColor;
    // Thickness scale and depth priority are left out of bChanged because the component reads them
    // each time it submits its lines; the cached lines stay valid.
    W.ThicknessScale = S.ThicknessScale;
    W.DepthPriority = S.bDrawOnTop ? 1 : 0;
    if (W.IsVisible() != S.bVisible)
    {
        W.SetVisibility(S.bVisible);
    }
    if (bChanged)
    {
        W.MarkSettingsChanged();
    }
}
