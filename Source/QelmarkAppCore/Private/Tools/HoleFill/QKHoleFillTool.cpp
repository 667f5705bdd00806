// The "Fill Holes" tool's additions to the engine tool: the preview's look, the UV clearing of fill
// triangles on every new preview and on accept, the compacted commit and the settings reset.

#include "Tools/HoleFill/QKHoleFillTool.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "ModelingToolTargetUtil.h"
#include "PreviewMesh.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UQKHoleFillTool, "QelmarkAppCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKHoleFillToolBuilder, "QelmarkAppCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

void UQKHoleFillTool::Setup()
{
    UHoleFillTool::Setup();
    SetToolDisplayName(NSLOCTEXT("UQKHoleFillTool", "ToolName", "Fill Holes"));
    if (!Preview || !Preview->PreviewMesh)
        return;
    UMaterialInterface* Selected = UZVSceneSubsystem::GetInstance() ? ZV::GetSceneSelectedMaterial() : nullptr;
    ConfigurePreviewMeshComponent(Preview->PreviewMesh.Get(), Selected != nullptr, true, false);
    // The configuration replaces the preview's materials; the background compute keeps its own
    // copy, so it is told as well, or the next result would bring the target's materials back.
    if (Selected)
        Preview->ConfigureMaterials(Selected, Preview->WorkingMaterial.Get());
    Preview->OnMeshUpdated.AddLambda([this](UMeshOpPreviewWithBackgroundCompute*) { bPreviewMeshUpdated = true; });
}

void UQKHoleFillTool::OnTick(float DeltaTime)
{
    UHoleFillTool::OnTick(DeltaTime);
    if (!bPreviewMeshUpdated || !Preview || !Preview->PreviewMesh)
        return;
    bPreviewMeshUpdated = false;
    const std::vector<int32> FillTriangles = GetLastFillTriangles();
    Preview->PreviewMesh->EditMesh([&](FDynamicMesh3& Mesh) { ClearNewTriangleUVs(Mesh, FillTriangles); });
}

void UQKHoleFillTool::ClearNewTriangleUVs(FDynamicMesh3& Mesh, const std::vector<int32>& FillTriangles)
{
    if (!Mesh.HasAttributes())
        return;
    UE::Geometry::FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    for (int32 Layer = 0; Layer < Attributes.NumUVLayers(); ++Layer)
    {
        UE::Geometry::FDynamicMeshUVOverlay& UVs = *Attributes.GetUVLayer(Layer);
        for (int32 TriangleID : FillTriangles)
            if (Mesh.IsTriangle(TriangleID) && UVs.IsSetTriangle(TriangleID))
                UVs.UnsetTriangle(TriangleID, true);
    }
}

void UQKHoleFillTool::CommitResult(FDynamicMesh3& Result, const std::vector<int32>& FillTriangles)
{
    GetToolManager()->BeginUndoTransaction(
        NSLOCTEXT("UQKHoleFillTool", "HoleFillToolTransactionName", "Hole Fill Tool"));
    // Compaction renumbers triangles, so the fill triangles are cleared first; the accepted mesh
    // is cleared here too, whatever the last tick did to the preview.
    ClearNewTriangleUVs(Result, FillTriangles);
    Result.CompactInPlace();
    UE::ToolTarget::CommitDynamicMeshUpdate(Target, Result, true);
    GetToolManager()->EndUndoTransaction();
}

void UQKHoleFillTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Properties.Get());
    ZV::ResetPropertySetToDefaults(SmoothHoleFillProperties.Get());
    // The reset writes the fields directly, without notifying the watchers.
    InvalidatePreview();
}

USingleSelectionMeshEditingTool* UQKHoleFillToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UQKHoleFillTool>(SceneState.ToolManager);
}
