// The "Boolean" tool's defaults, its operation setting and the accept that replaces the first
// selected object and deletes the others in one undo step.

#include "Tools/Boolean/ZVMeshBooleanTool.h"

#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Tools/ZVToolPanelUtils.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "UObject/Reflection.h"

#include <algorithm>

IMPLEMENT_ENUM(EZVMeshBooleanOpType, "RuntimeToolsSystem", DifferenceAB, DifferenceBA, Intersect, Union)

BEGIN_OBJECT_CLASS(UZVMeshBooleanToolProperties, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(OperationType, CPF_BlueprintVisible)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVMeshBooleanTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(RuntimeProperties, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVMeshBooleanToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UZVMeshBooleanTool::Setup()
{
    UCSGMeshesTool::Setup();
    CSGProperties->bTryFixHoles = true;
    HandleSourcesProperties->OutputWriteTo = EBaseCreateFromSelectedTargetType::FirstInputObject;
    HandleSourcesProperties->HandleInputs = EHandleSourcesMethod::KeepSources;

    RuntimeProperties = NewObject<UZVMeshBooleanToolProperties>(this);
    RuntimeProperties->OperationType = EZVMeshBooleanOpType(uint8(CSGProperties->Operation));
    RuntimeProperties->WatchProperty<EZVMeshBooleanOpType>(RuntimeProperties->OperationType, [this](EZVMeshBooleanOpType Type) {
        CSGProperties->Operation = ECSGOperation(uint8(Type));
        InvalidatePreview();
    });
    AddToolPropertySource(RuntimeProperties.Get());

    UMaterialInterface* Selected = UZVSceneSubsystem::GetInstance() ? ZV::GetSceneSelectedMaterial() : nullptr;
    ConfigurePreviewMeshComponent(Preview->PreviewMesh.Get(), Selected != nullptr, true, false);
    // Results arrive with the preview's standard materials, so those carry the look as well.
    // Every slot of the result (each input brings its own) shows the same selected material.
    if (Selected)
        Preview->ConfigureMaterials(std::vector<UMaterialInterface*>(std::max<size_t>(1, ResultMaterials.Materials.size()), Selected),
                                    Preview->WorkingMaterial.Get());
}

void UZVMeshBooleanTool::Shutdown(EToolShutdownType ShutdownType)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    // Without a result nothing may be deleted: the sources would be lost for nothing.
    if (ShutdownType != EToolShutdownType::Accept || !Scene || !CanAccept() || Targets.empty())
    {
        UCSGMeshesTool::Shutdown(ShutdownType);
        return;
    }
    UInteractiveToolManager* Manager = GetToolManager();
    Manager->BeginUndoTransaction(GetActionName());
    AActor* KeepActor = Cast<IPrimitiveComponentBackedTarget>(Targets.front().Get())->GetOwnerActor();
    if (UZVSceneObject* First = Scene->FindSceneObjectByActor(KeepActor))
        Scene->SetSelected(First, true, false);
    // The result is written first, while the other inputs are still in the scene: their materials are
    // found through them. Both steps are one transaction, so the order does not show in the history.
    UCSGMeshesTool::Shutdown(EToolShutdownType::Accept);
    Scene->DeleteSelectedSceneObjectsExcept(KeepActor);
    Manager->EndUndoTransaction();
}

void UZVMeshBooleanTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(CSGProperties.Get());
    ZV::ResetPropertySetToDefaults(RuntimeProperties.Get());
}

UBaseCreateFromSelectedTool* UZVMeshBooleanToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UZVMeshBooleanTool>(SceneState.ToolManager);
}
