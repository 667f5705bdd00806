// The auto-UV tool: set-up (settings, background compute, checker and overlays), the display update,
// and accept, which writes the finished layout to the object as one undo step.

#include "Tools/AutoUV/QKAutoUVTool.h"

#include "Changes/MeshReplacementChange.h"
#include "Components/DynamicMeshComponent.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "PreviewMesh.h"
#include "ToolSetupUtil.h"
#include "Tools/AutoUV/QKAutoUVOp.h"
#include "Tools/QKToolTargets.h"
#include "Tools/ZVAppImportMeshTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

// Runs an interactive session that lays out UVs for one mesh object. Setup copies the object's
// mesh as the operator's source, hides the object and shows a preview in its place. Edits to the
// layout settings invalidate the computed result, while display options only change materials and
// line overlays. OnTick drives the background compute, and Shutdown ends it, writing the result
// back on accept. The builder has to fill in the target and world before Setup runs.
#define LOCTEXT_NAMESPACE "UQKAutoUVTool"

using namespace UE::Geometry;

IMPLEMENT_ENUM(EQKAutoUVVisualizationMode, "QelmarkAppCore", Shaded, UVs)

BEGIN_OBJECT_CLASS(UQKAutoUVToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(bRegenerateUnsetOnly, CPF_Edit)
    OBJECT_PROPERTY(TargetPatchCount, CPF_Edit)
    OBJECT_PROPERTY(PatchNormalWeight, CPF_Edit)
    OBJECT_PROPERTY(SmoothingSteps, CPF_Edit)
    OBJECT_PROPERTY(SmoothingAlpha, CPF_Edit)
    OBJECT_PROPERTY(MergingDistortionThreshold, CPF_Edit)
    OBJECT_PROPERTY(MergingAngleThreshold, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKAutoUVTool_VisualizationOptions, "QelmarkAppCore")
    OBJECT_PROPERTY(VisualizationMode, CPF_Edit)
    OBJECT_PROPERTY(bShowBorders, CPF_Edit)
    OBJECT_PROPERTY(bShowUVSeams, CPF_Edit)
    OBJECT_PROPERTY(bShowNormalSeams, CPF_Edit)
    OBJECT_PROPERTY(CheckerDensity, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKAutoUVTool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(TargetMeshSO)
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(VisualizationOptions)
    OBJECT_PROPERTY(EditCompute)
    OBJECT_PROPERTY(CheckerMaterial)
    OBJECT_PROPERTY(OriginalMaterials)
    OBJECT_PROPERTY(MeshElementsDisplay)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKAutoUVToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
// A mesh with no attributes or no UV layer gives false, which sends it to the full layout instead
// of the unset-only one.
bool HasUnsetUVTriangle(const FDynamicMesh3& Mesh)
{
    const FDynamicMeshUVOverlay* UVs = Mesh.HasAttributes() ? Mesh.Attributes()->GetUVLayer(0) : nullptr;
    if (!UVs) return false;
    for (int32 Tid : Mesh.TriangleIndicesItr())
        if (!UVs->IsSetTriangle(Tid)) return true;
    return false;
}
} // namespace

UQKAutoUVTool::UQKAutoUVTool() { SetToolDisplayName(LOCTEXT("ToolName", "Auto UV")); }

UQKAutoUVTool::~UQKAutoUVTool() = default;

// Without a target it stops right after the base set-up and leaves the other members unset, which
// is why later methods test them for null.
void UQKAutoUVTool::Setup()
{
    UInteractiveTool::Setup();
    if (!TargetMeshSO) return;
    bMeshHasUnsetUVs = false;
    std::shared_ptr<FDynamicMesh3> Source;
    // A single visit yields both the unset flag and a full copy, so the background operator works
    // from that copy and not from the live object.
    TargetMeshSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        bMeshHasUnsetUVs = HasUnsetUVTriangle(Mesh);
        Source = std::make_shared<FDynamicMesh3>(Mesh);
    });

    Settings = NewObject<UQKAutoUVToolSettings>(this);
    Settings->RestoreProperties(this);
    // Has to follow RestoreProperties, or the saved value would replace the one chosen for this
    // mesh.
    Settings->bRegenerateUnsetOnly = bMeshHasUnsetUVs;
    AddToolPropertySource(Settings.Get());
    // The watchers are registered before EditCompute exists, and Shutdown clears it again, hence
    // the null test.
    const auto Recompute = [this](auto) { if (EditCompute) EditCompute->InvalidateResult(); };
    Settings->WatchProperty<bool>(Settings->bRegenerateUnsetOnly, Recompute);
    Settings->WatchProperty<int32>(Settings->TargetPatchCount, Recompute);
    Settings->WatchProperty<float>(Settings->PatchNormalWeight, Recompute);
    Settings->WatchProperty<int32>(Settings->SmoothingSteps, Recompute);
    Settings->WatchProperty<float>(Settings->SmoothingAlpha, Recompute);
    Settings->WatchProperty<float>(Settings->MergingDistortionThreshold, Recompute);
    Settings->WatchProperty<float>(Settings->MergingAngleThreshold, Recompute);

    const FTransform ObjectTransform = TargetMeshSO->GetTransform();
    // The factory keeps a pointer to this tool, and EditCompute receives only a raw pointer to the
    // factory, so the factory must outlive the compute.
    OperatorFactory = std::make_unique<FQKAutoUVOpFactory>(this, Source, FTransformSRT3d(ObjectTransform));
    EditCompute = NewObject<UMeshOpPreviewWithBackgroundCompute>(this);
    EditCompute->Setup(TargetWorld.Get(), OperatorFactory.get());
    ToolSetupUtil::ApplyRenderingConfigurationToPreview(EditCompute->GetPreviewMesh());
    EditCompute->GetPreviewMesh()->SetTransform(ObjectTransform);
    EditCompute->GetPreviewMesh()->SetShadowsEnabled(false);

    VisualizationOptions = NewObject<UQKAutoUVTool_VisualizationOptions>(this);
    VisualizationOptions->RestoreProperties(this);
    AddToolPropertySource(VisualizationOptions.Get());

    OriginalMaterials.clear();
    if (UDynamicMeshComponent* Component = TargetMeshSO->GetDynamicMeshComponent())
        for (int32 Slot = 0; Slot < Component->GetNumMaterials(); ++Slot) OriginalMaterials.push_back(Component->GetMaterial(Slot));
    // Keeps the list from being empty, so the shaded mode has at least one slot to pass on.
    if (OriginalMaterials.empty()) OriginalMaterials.push_back(ZV::GetSceneSelectedMaterial());

    // Uses the restored density, so the visualization options have to be loaded before the checker
    // is made.
    CheckerMaterial = ToolSetupUtil::GetUVCheckerboardMaterial(VisualizationOptions->CheckerDensity, this);
    EditCompute->SetVisibility(true);

    MeshElementsDisplay = NewObject<UZVAppMeshElementsVisualizerExt>(this);
    MeshElementsDisplay->CreateInWorld(TargetWorld.Get(), ObjectTransform);
    // The display reads the preview through this raw pointer, so it must be disconnected before
    // the compute is released, as Shutdown does.
    UMeshOpPreviewWithBackgroundCompute* Compute = EditCompute.Get();
    MeshElementsDisplay->SetMeshAccessFunction(
        [Compute](const std::function<void(const FDynamicMesh3&)>& Process) { Compute->ProcessCurrentMesh(Process); });
    if (MeshElementsDisplay->Settings)
    {
        MeshElementsDisplay->Settings->WireframeColor = FColor(0, 0, 0, 255);
        MeshElementsDisplay->Settings->BoundaryEdgeColor = FColor(15, 15, 200, 255);
    }
    // The line overlays are derived from the preview mesh, so they have to be told whenever a new
    // result replaces it.
    EditCompute->OnMeshUpdated.AddLambda([this](UMeshOpPreviewWithBackgroundCompute*) {
        if (MeshElementsDisplay) MeshElementsDisplay->NotifyMeshChanged();
    });

    const auto Redisplay = [this](auto) { UpdateVisualization(); };
    VisualizationOptions->WatchProperty<EQKAutoUVVisualizationMode>(VisualizationOptions->VisualizationMode, Redisplay);
    // Iterating over pointers passes the properties themselves to the watcher; a list of plain
    // bools would pass copies.
    for (bool* Flag : {&VisualizationOptions->bShowBorders, &VisualizationOptions->bShowUVSeams, &VisualizationOptions->bShowNormalSeams})
        VisualizationOptions->WatchProperty<bool>(*Flag, Redisplay);
    // Density is just a material parameter, so changing it needs neither a new layout nor another
    // call to UpdateVisualization.
    VisualizationOptions->WatchProperty<float>(VisualizationOptions->CheckerDensity, [this](float Density) {
        if (CheckerMaterial) CheckerMaterial->SetScalarParameterValue(FName("Density"), Density);
    });

    // Applies the restored options once by hand, so the first display does not depend on a watcher
    // firing.
    UpdateVisualization();
    // The preview stands in for the object from here on; Shutdown makes the object visible again.
    TargetMeshSO->SetVisible(false);
    EditCompute->InvalidateResult();
    GetToolManager()->DisplayMessage(
        LOCTEXT("StartupMessage", "Auto-generate UVs for the selected mesh. Adjust visualization options to inspect the result."),
        EToolMessageLevel::UserNotification);
}

// Pushes the display options to the line overlays and selects the preview's materials. The two
// halves are guarded separately, so the overlays are updated even when there is no compute.
void UQKAutoUVTool::UpdateVisualization()
{
    if (MeshElementsDisplay && MeshElementsDisplay->Settings && VisualizationOptions)
    {
        UMeshElementsVisualizerProperties& Display = *MeshElementsDisplay->Settings;
        Display.bShowWireframe = false;
        Display.bShowBorders = VisualizationOptions->bShowBorders;
        Display.bShowUVSeams = VisualizationOptions->bShowUVSeams;
        Display.bShowNormalSeams = VisualizationOptions->bShowNormalSeams;
    }
    if (!EditCompute || !VisualizationOptions) return;
    const EQKAutoUVVisualizationMode Mode = VisualizationOptions->VisualizationMode;
    if (Mode == EQKAutoUVVisualizationMode::UVs)
    {
        EditCompute->ConfigureMaterials(std::vector<UMaterialInterface*>{CheckerMaterial.Get()}, nullptr);
    }
    else
    {
        // Slot order is kept, so each material index on the mesh still finds its original
        // material.
        std::vector<UMaterialInterface*> Materials;
        for (const TObjectPtr<UMaterialInterface>& M : OriginalMaterials) Materials.push_back(M.Get());
        EditCompute->ConfigureMaterials(Materials, nullptr);
    }
    LastVisualizationMode = uint8(Mode);
}

// The compute ticks first, so a mesh update raised during its tick reaches the overlays in the
// same frame.
void UQKAutoUVTool::OnTick(float DeltaTime)
{
    if (EditCompute) EditCompute->Tick(DeltaTime);
    if (MeshElementsDisplay) MeshElementsDisplay->OnTick(DeltaTime);
}

bool UQKAutoUVTool::CanAccept() const { return EditCompute && EditCompute->HaveValidNonEmptyResult(); }

// Saves both property sets however the tool ends, then takes down the display before the compute
// it reads from. The object is changed only on accept with a valid result.
void UQKAutoUVTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (Settings) Settings->SaveProperties(this);
    if (VisualizationOptions) VisualizationOptions->SaveProperties(this);
    if (MeshElementsDisplay)
    {
        MeshElementsDisplay->Disconnect();
        MeshElementsDisplay = nullptr;
    }
    if (EditCompute)
    {
        // Only a finished result of the latest settings is written; one still computing is dropped.
        const bool bHaveResult = EditCompute->HaveValidNonEmptyResult();
        // Ends the compute and hands over its result, so validity had to be read beforehand.
        FDynamicMeshOpResult Result = EditCompute->Shutdown();
        EditCompute->OnMeshUpdated.Clear();
        EditCompute = nullptr;
        if (ShutdownType == EToolShutdownType::Accept && TargetMeshSO && bHaveResult && Result.Mesh)
        {
            // Groups the selection change and the mesh replacement, so one undo reverts both.
            BeginUndoTransaction(LOCTEXT("AutoUV", "Auto UV"));
            // The selection refers to elements of the old mesh, whose ids may not survive the
            // replacement, so it is cleared first. A null change means there is nothing to record.
            if (TargetMeshSO->HasElementSelection())
                if (std::unique_ptr<FToolCommandChange> Cleared = TargetMeshSO->ClearElementSelection())
                    AppendUndoChange(TargetMeshSO.Get(), std::move(Cleared), LOCTEXT("ClearSelection", "Clear Selection"), false);
            std::shared_ptr<FDynamicMesh3> Before, After;
            // Before must be copied ahead of the move. After is copied from the edited mesh
            // because Result.Mesh has been moved from by then.
            TargetMeshSO->EditMesh([&](FDynamicMesh3& Mesh) {
                Before = std::make_shared<FDynamicMesh3>(Mesh);
                Mesh = std::move(*Result.Mesh);
                After = std::make_shared<FDynamicMesh3>(Mesh);
            });
            AppendUndoChange(TargetMeshSO->GetDynamicMeshComponent(), std::make_unique<FMeshReplacementChange>(Before, After),
                             LOCTEXT("AutoUV", "Auto UV"), true);
            EndUndoTransaction();
        }
    }
    // Placed outside the accept branch so that the object hidden by Setup reappears after a cancel
    // or a missing result too.
    if (TargetMeshSO) TargetMeshSO->SetVisible(true);
    UInteractiveTool::Shutdown(ShutdownType);
}

// Only resets the values; recomputing and redisplaying are left to the watchers registered in
// Setup.
void UQKAutoUVTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Settings.Get());
    ZV::ResetPropertySetToDefaults(VisualizationOptions.Get());
}

bool UQKAutoUVToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

// Fetches the selected object again instead of keeping the one CanBuildTool found; if it has
// become null, Setup returns early.
UInteractiveTool* UQKAutoUVToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKAutoUVTool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    Tool->TargetMeshSO = QK::GetSingleSelectedMeshSO();
    return Tool;
}

// Needs the preview that Setup creates, so it can only take effect afterwards. A tool of another
// type, or one whose Setup stopped early, is passed over.
void UQKAutoUVToolBuilder::PostSetupTool(UInteractiveTool* Tool, const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    auto* AutoUV = Cast<UQKAutoUVTool>(Tool);
    UPreviewMesh* Preview = AutoUV && AutoUV->EditCompute ? AutoUV->EditCompute->GetPreviewMesh() : nullptr;
    if (Preview && Preview->GetRootComponent()) ConfigureDynamicMeshComponentDisplay(Preview->GetRootComponent(), false, false);
}
