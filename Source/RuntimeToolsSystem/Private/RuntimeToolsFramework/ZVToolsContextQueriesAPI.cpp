/*
 * Answers the tool framework's questions about the selection, the view, the coordinate system and
 * materials. The answers are read afresh from the scene subsystem, the context actor and the tools
 * subsystem on each call. Where one of these is absent, the query returns early or falls back to a
 * default.
 */
#include "RuntimeToolsFramework/ZVToolsContextQueriesAPI.h"

#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"

#include "InteractiveToolsContext.h"
#include "Materials/Material.h"
#include "Materials/MaterialRegistry.h"
#include "MeshScene/ZVSceneSubsystem.h"

void FZVToolsContextQueriesAPI::GetCurrentSelectionState(FToolBuilderState& StateOut) const
{
    // The managers and the world are filled in first, so they are set even when there is no scene
    // subsystem.
    StateOut.ToolManager = ToolsContext->ToolManager;
    StateOut.TargetManager = ToolsContext->TargetManager;
    StateOut.GizmoManager = ToolsContext->GizmoManager;
    StateOut.World = TargetWorld;

    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
    {
        return;
    }
    std::vector<UZVSceneObject*> Objects = Scene->GetSelection();
    // With nothing selected, a scene holding exactly one object offers that object; with two or
    // more, the selection stays empty.
    if (Objects.empty() && Scene->GetNumObjects() == 1)
    {
        Objects = Scene->GetAllObjects();
    }
    for (UZVSceneObject* Object : Objects)
    {
        // Null objects and objects without an actor are skipped. Actor and root component are
        // added together, so equal indices in the two lists belong to the same object.
        if (AActor* Actor = Object ? Object->GetActor() : nullptr)
        {
            StateOut.SelectedActors.push_back(Actor);
            StateOut.SelectedComponents.push_back(Actor->GetRootComponent());
        }
    }
}

void FZVToolsContextQueriesAPI::GetCurrentViewState(FViewCameraState& StateOut) const
{
    // Without a context actor StateOut keeps whatever the caller put in it.
    if (!ContextActor)
    {
        return;
    }
    FVector Location;
    FRotator Rotation;
    ContextActor->GetActorEyesViewPoint(Location, Rotation);
    StateOut.Position = Location;
    StateOut.Orientation = Rotation.Quaternion();
    // Only position and orientation follow the actor; the remaining view values are constants, not
    // read from the real viewport.
    StateOut.HorizontalFOVDegrees = 90.0;
    StateOut.OrthoWorldCoordinateWidth = 1.0;
    StateOut.AspectRatio = 1.0;
    StateOut.bIsOrthographic = false;
    StateOut.bIsVR = false;
}

EToolContextCoordinateSystem FZVToolsContextQueriesAPI::GetCurrentCoordinateSystem() const
{
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    return Tools ? Tools->CurrentCoordinateSystem : EToolContextCoordinateSystem::World;
}

UMaterialInterface* FZVToolsContextQueriesAPI::GetStandardMaterial(EStandardToolContextMaterials MaterialType) const
{
    (void)MaterialType;
    // Every material type gets the same default surface material.
    return FMaterialRegistry::Get().GetDefaultSurfaceMaterial();
}
