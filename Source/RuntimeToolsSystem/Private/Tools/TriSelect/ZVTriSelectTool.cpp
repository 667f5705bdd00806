/*
 * Sets up triangle selection on a preview mesh on top of UMeshSelectionTool, and builds the tool
 * for a world. The base Setup runs first, because the later steps use the brush, preview and
 * selection objects held by the base. Setup then hides the extra line overlays, takes flat shading
 * over from the target component and picks the starting face colours from the preview's own colour
 * mode.
 */
#include "Tools/TriSelect/ZVTriSelectTool.h"

#include "Components/DynamicMeshComponent.h"
#include "Drawing/MeshElementsVisualizer.h"
#include "PreviewMesh.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "InteractiveToolManager.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVTriSelectTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVTriSelectToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UZVTriSelectTool::Setup()
{
    UMeshSelectionTool::Setup();
    // Brush size can be written straight into the property set, as the panel's slider does, so the
    // radius is recomputed from a watch.
    BrushProperties->WatchProperty<float>(BrushProperties->BrushSize, [this](float) { RecalculateBrushRadius(); });
    if (MeshElementsDisplay && MeshElementsDisplay->Settings)
    {
        UMeshElementsVisualizerProperties& Lines = *MeshElementsDisplay->Settings;
        Lines.bShowWireframe = false;
        Lines.bShowUVSeams = false;
        Lines.bShowNormalSeams = false;
        Lines.bShowTangentSeams = false;
        Lines.bShowColorSeams = false;
    }
    // Null when there is no preview mesh or its root is another component type; the steps below
    // then skip themselves.
    UDynamicMeshComponent* PreviewComponent = PreviewMesh ? Cast<UDynamicMeshComponent>(PreviewMesh->GetRootComponent()) : nullptr;
    const auto* Backed = Cast<IPrimitiveComponentBackedTarget>(Target.Get());
    auto* TargetComponent = Backed ? Cast<UDynamicMeshComponent>(Backed->GetOwnerComponent()) : nullptr;
    if (TargetComponent && PreviewComponent)
    {
        PreviewComponent->SetEnableFlatShading(TargetComponent->GetFlatShadingEnabled());
        SelectionProps->FaceColorMode = PreviewComponent->GetColorOverrideMode() == EDynamicMeshComponentColorOverrideMode::Polygroups
                                            ? EMeshFacesColorMode::ByGroup
                                            : EMeshFacesColorMode::None;
    }
    // Needs only the preview component, so it also runs when the target is not a dynamic mesh
    // component.
    if (PreviewComponent)
        PreviewComponent->SetEnableBarycentricUVChannel(true, 1);
}

UMeshSelectionTool* UZVTriSelectToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    UZVTriSelectTool* Tool = NewObject<UZVTriSelectTool>(SceneState.ToolManager);
    Tool->SetWorld(SceneState.World);
    return Tool;
}
