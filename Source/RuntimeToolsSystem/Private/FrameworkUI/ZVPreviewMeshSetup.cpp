/*
 * Prepares a tool's preview mesh for display: shading options go to its dynamic mesh component,
 * then the scene's selected material is applied on request.
 */
#include "FrameworkUI/ZVPreviewMeshSetup.h"

#include "Components/DynamicMeshComponent.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "PreviewMesh.h"

void ConfigurePreviewMeshComponent(UPreviewMesh* Preview, bool bUseSelectedMaterial, bool bFlatShading,
                                   bool bGroupColors)
{
    if (!Preview)
        return;

    // With another kind of root component the shading options are skipped, but the material step
    // still runs.
    if (UDynamicMeshComponent* Component = Cast<UDynamicMeshComponent>(Preview->GetRootComponent()))
    {
        // The wireframe overlay reads triangle barycentrics from UV channel 1.
        Component->SetEnableBarycentricUVChannel(true, 1);
        Component->bEnableColorModeMaterial = false;
        // False leaves the component's current setting; it does not switch flat shading off.
        if (bFlatShading)
            Component->SetEnableFlatShading(true);
        if (bGroupColors)
            Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::Polygroups);
    }

    if (!bUseSelectedMaterial)
        return;
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
        Preview->SetMaterials({Scene->SelectedMaterial.Get()});
}
