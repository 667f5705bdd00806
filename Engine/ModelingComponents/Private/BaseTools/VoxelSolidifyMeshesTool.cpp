// The make-solid tool: its voxel and solidify settings, the operator it hands the preview, and the
// message when the settings leave no solid.

#include "BaseTools/VoxelSolidifyMeshesTool.h"

#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Operations/VoxelSolidifyMeshesOp.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UVoxelProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(VoxelCount, CPF_Edit)
    OBJECT_PROPERTY(bRemoveInternalSurfaces, CPF_Edit)
    OBJECT_PROPERTY(CubeRootMinComponentVolume, CPF_Edit)
    OBJECT_PROPERTY(bAutoSimplify, CPF_Edit)
    OBJECT_PROPERTY(SimplifyMaxErrorFactor, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UVoxelSolidifyMeshesToolProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(WindingThreshold, CPF_Edit)
    OBJECT_PROPERTY(ExtendBounds, CPF_Edit)
    OBJECT_PROPERTY(SurfaceSearchSteps, CPF_Edit)
    OBJECT_PROPERTY(bSolidAtBoundaries, CPF_Edit)
    OBJECT_PROPERTY(bApplyThickenShells, CPF_Edit)
    OBJECT_PROPERTY(ThickenShells, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UVoxelSolidifyMeshesTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(SolidifyProperties)
    OBJECT_PROPERTY(VoxProperties)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UVoxelSolidifyMeshesToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

UBaseCreateFromSelectedTool* UVoxelSolidifyMeshesToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UVoxelSolidifyMeshesTool>(SceneState.ToolManager);
}

void UVoxelSolidifyMeshesTool::SetupProperties()
{
    // Saved values are restored before the set is registered, so the tool first sees it with those
    // in place. MakeNewOperator dereferences both sets unchecked, so this has to run before it.
    SolidifyProperties = NewObject<UVoxelSolidifyMeshesToolProperties>(this);
    SolidifyProperties->RestoreProperties(this);
    AddToolPropertySource(SolidifyProperties.Get());
    VoxProperties = NewObject<UVoxelProperties>(this);
    VoxProperties->RestoreProperties(this);
    AddToolPropertySource(VoxProperties.Get());
}

std::unique_ptr<FDynamicMeshOperator> UVoxelSolidifyMeshesTool::MakeNewOperator()
{
    auto Op = std::make_unique<FVoxelSolidifyMeshesOp>();
    Op->Meshes = OriginalMeshes;
    for (const FTransform& Transform : TargetTransforms)
        Op->Transforms.emplace_back(Transform);
    Op->ResultFrame = UE::Geometry::FTransformSRT3d(ResultTransform);
    // The settings are copied into the operator, so a later edit in the panel reaches only the
    // next operator made. They pass through as set, apart from the voxel count, where 1 becomes 4.
    UE::Geometry::FVolumetricSolidifyOptions& Options = Op->Options;
    const UVoxelSolidifyMeshesToolProperties& Solidify = *SolidifyProperties;
    const UVoxelProperties& Voxels = *VoxProperties;
    Options.WindingThreshold = Solidify.WindingThreshold;
    Options.ExtendBounds = Solidify.ExtendBounds;
    Options.bSolidAtBoundaries = Solidify.bSolidAtBoundaries;
    Options.bApplyThickenShells = Solidify.bApplyThickenShells;
    Options.ThickenShells = Solidify.ThickenShells;
    // A grid of fewer than a few voxels has no inside to speak of.
    Options.VoxelCount = std::max(Voxels.VoxelCount, 4);
    Options.bRemoveInternalSurfaces = Voxels.bRemoveInternalSurfaces;
    Options.CubeRootMinComponentVolume = Voxels.CubeRootMinComponentVolume;
    Options.bAutoSimplify = Voxels.bAutoSimplify;
    Options.SimplifyMaxErrorFactor = Voxels.SimplifyMaxErrorFactor;
    return Op;
}

FText UVoxelSolidifyMeshesTool::GetActionName() const
{
    return NSLOCTEXT("UVoxelSolidifyMeshesTool", "VoxelSolidifyToolTransactionName", "Solidify Meshes");
}

// Only notes a failure; OnTick shows it once it has lasted. A success in the meantime drops it, so
// passing through bad settings while adjusting them need not raise a message.
void UVoxelSolidifyMeshesTool::OnOperatorCompleted(const FDynamicMeshOperator* Operator)
{
    // The cast is unchecked and relies on MakeNewOperator making no other kind of operator.
    const auto* Op = static_cast<const FVoxelSolidifyMeshesOp*>(Operator);
    // A null operator is handled like a success: there is no failure to report.
    if (!Op || !Op->GetResultInfo().HasFailed())
    {
        PendingFailure.reset();
        // The empty text takes down the tool's own warning. Without the flag, each success would
        // also wipe messages this tool did not put up.
        if (bFailureShown)
            GetToolManager()->DisplayMessage(FText::GetEmpty(), EToolMessageLevel::UserWarning);
        bFailureShown = false;
        return;
    }
    using UE::Geometry::EVolumetricSolidifyStatus;
    // This general text remains for a failed status that none of the branches below names.
    FText Message = NSLOCTEXT("UVoxelSolidifyMeshesTool", "SolidifyFailed", "No solid could be made from the input.");
    if (Op->Status == EVolumetricSolidifyStatus::EmptyResult)
        Message = NSLOCTEXT("UVoxelSolidifyMeshesTool", "SolidifyEmpty",
                            "The settings leave no solid: lower the winding threshold or the small-part size.");
    else if (Op->Status == EVolumetricSolidifyStatus::GridTooLarge)
        Message = NSLOCTEXT("UVoxelSolidifyMeshesTool", "SolidifyTooLarge", "The voxel grid is too large: lower the resolution.");
    else if (Op->Status == EVolumetricSolidifyStatus::EmptyInput)
        Message = NSLOCTEXT("UVoxelSolidifyMeshesTool", "SolidifyNoInput", "The input has no triangles.");
    // A newer failure replaces the waiting one and restarts its clock. With a settle time of 1 s,
    // failures at 0 s and 0.6 s give one message, the second, at 1.6 s or later.
    PendingFailure = Message;
    FailedAt = std::chrono::steady_clock::now();
}

void UVoxelSolidifyMeshesTool::OnTick(float DeltaTime)
{
    UBaseCreateFromSelectedTool::OnTick(DeltaTime);
    // While the preview computes, the message waits, since the coming result may clear or replace
    // it. A missing preview counts as idle.
    if (!PendingFailure || (Preview && Preview->IsComputing()))
        return;
    // The steady clock keeps the wait right even when the system time is changed.
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - FailedAt).count() < FailureSettleSeconds)
        return;
    // One message per failure: an earlier one still on screen is replaced, not stacked.
    if (bFailureShown)
        GetToolManager()->DisplayMessage(FText::GetEmpty(), EToolMessageLevel::UserWarning);
    GetToolManager()->DisplayMessage(*PendingFailure, EToolMessageLevel::UserWarning);
    // Cleared so that the next tick does not show it again; bFailureShown lets a later success
    // take the message down.
    PendingFailure.reset();
    bFailureShown = true;
}
