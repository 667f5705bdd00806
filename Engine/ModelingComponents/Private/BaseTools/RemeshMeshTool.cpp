// The remesh tool: its settings turned into remesh options, the background preview with its edge
// display, and the accept that replaces the target's mesh.

#include "BaseTools/RemeshMeshTool.h"

#include "BaseTools/ToolBuilderUtil.h"
#include "Drawing/MeshElementsVisualizer.h"
#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Operations/RemeshMeshOp.h"
#include "TargetInterfaces/DynamicMeshCommitter.h"
#include "TargetInterfaces/DynamicMeshProvider.h"
#include "TargetInterfaces/MaterialProvider.h"
#include "ToolSetupUtil.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "UObject/Reflection.h"

// ToRemeshOptions converts these enums to their geometry counterparts by number, not by name, so
// the values on both sides must stay equal when an entry is added or moved.
IMPLEMENT_ENUM(EMeshBoundaryConstraint, "ModelingComponents", Free, Refine, Fixed)
IMPLEMENT_ENUM(EGroupBoundaryConstraint, "ModelingComponents", Ignore, Free, Refine, Fixed)
IMPLEMENT_ENUM(ERemeshType, "ModelingComponents", Fast, FullPass)
IMPLEMENT_ENUM(ERemeshSmoothingType, "ModelingComponents", Uniform, Cotangent, MeanValue)

BEGIN_OBJECT_CLASS(URemeshProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(SmoothingStrength, CPF_Edit)
    OBJECT_PROPERTY(bFlips, CPF_Edit)
    OBJECT_PROPERTY(bSplits, CPF_Edit)
    OBJECT_PROPERTY(bCollapses, CPF_Edit)
    OBJECT_PROPERTY(bReproject, CPF_Edit)
    OBJECT_PROPERTY(bReprojectConstraints, CPF_Edit)
    OBJECT_PROPERTY(bPreventNormalFlips, CPF_Edit)
    OBJECT_PROPERTY(bPreventTinyTriangles, CPF_Edit)
    OBJECT_PROPERTY(MeshBoundaryConstraint, CPF_Edit)
    OBJECT_PROPERTY(GroupBoundaryConstraint, CPF_Edit)
    OBJECT_PROPERTY(bPreserveSharpEdges, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(URemeshMeshToolProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(TargetTriangleCount, CPF_Edit)
    OBJECT_PROPERTY(SmoothingType, CPF_Edit)
    OBJECT_PROPERTY(bDiscardAttributes, CPF_Edit)
    OBJECT_PROPERTY(RemeshType, CPF_Edit)
    OBJECT_PROPERTY(RemeshIterations, CPF_Edit)
    OBJECT_PROPERTY(MaxRemeshIterations, CPF_Edit)
    OBJECT_PROPERTY(bUseTargetEdgeLength, CPF_Edit)
    OBJECT_PROPERTY(TargetEdgeLength, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(URemeshMeshTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(BasicProperties)
    OBJECT_PROPERTY(Preview)
    OBJECT_PROPERTY(MeshElementsDisplay)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(URemeshMeshToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
// Sums the triangle areas in the mesh's own space, without the target's scale. A mesh without
// triangles gives 0.
double SurfaceArea(const FDynamicMesh3& Mesh)
{
    double Area = 0.0;
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
        Area += Mesh.GetTriArea(TriangleID);
    return Area;
}

// Copies the tool settings into the plain options that an operator carries, so the background work
// does not read the settings object. Values outside the usable range are corrected here, not in
// the settings.
UE::Geometry::FRemeshOptions ToRemeshOptions(const URemeshMeshToolProperties& Settings)
{
    UE::Geometry::FRemeshOptions Options;
    Options.bUseTargetEdgeLength = Settings.bUseTargetEdgeLength;
    Options.TargetEdgeLength = Settings.TargetEdgeLength;
    // A target count of 0 or less becomes 1.
    Options.TargetTriangleCount = std::max(Settings.TargetTriangleCount, 1);
    Options.RemeshType = UE::Geometry::ERemeshType(uint8(Settings.RemeshType));
    Options.RemeshIterations = Settings.RemeshIterations;
    Options.MaxRemeshIterations = Settings.MaxRemeshIterations;
    // The strength is held between 0 and 1, so 1.5 is passed on as 1.
    Options.SmoothingStrength = std::clamp(Settings.SmoothingStrength, 0.0f, 1.0f);
    Options.SmoothingType = UE::Geometry::ERemeshSmoothingType(uint8(Settings.SmoothingType));
    Options.bFlips = Settings.bFlips;
    Options.bSplits = Settings.bSplits;
    Options.bCollapses = Settings.bCollapses;
    Options.bReproject = Settings.bReproject;
    Options.bReprojectConstraints = Settings.bReprojectConstraints;
    Options.bPreventNormalFlips = Settings.bPreventNormalFlips;
    Options.bPreventTinyTriangles = Settings.bPreventTinyTriangles;
    Options.bDiscardAttributes = Settings.bDiscardAttributes;
    // The constraint values are the edge refine flags themselves.
    Options.Constraints.MeshBoundary = UE::Geometry::EEdgeRefineFlags(uint8(Settings.MeshBoundaryConstraint));
    Options.Constraints.GroupBoundary = UE::Geometry::EEdgeRefineFlags(uint8(Settings.GroupBoundaryConstraint));
    Options.Constraints.bPreserveSharpEdges = Settings.bPreserveSharpEdges;
    return Options;
}
} // namespace

// ---- Builder -----------------------------------------------------------------------------------------

const FToolTargetTypeRequirements& URemeshMeshToolBuilder::GetTargetRequirements()
{
    return UE::ToolBuilderUtil::MeshEditingRequirements();
}

bool URemeshMeshToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    // Asks for a single target, since the tool reads and commits only the first one.
    return UE::ToolBuilderUtil::CanBuildSingleTarget(SceneState, GetTargetRequirements());
}

UInteractiveTool* URemeshMeshToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    return UE::ToolBuilderUtil::WithAllSelectedTargets(CreateNewTool(SceneState), SceneState, GetTargetRequirements());
}

URemeshMeshTool* URemeshMeshToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<URemeshMeshTool>(SceneState.ToolManager);
}

// ---- Tool --------------------------------------------------------------------------------------------

std::unique_ptr<FDynamicMeshOperator> URemeshMeshTool::FRemeshOperatorFactory::MakeNewOperator()
{
    // Each computation gets its own copy of the options, so a changed setting takes effect only
    // with the next operator, after InvalidatePreview.
    auto Op = std::make_unique<FRemeshMeshOp>();
    Op->OriginalMesh = Tool->OriginalMesh;
    Op->Options = ToRemeshOptions(*Tool->BasicProperties);
    Op->SetResultTransform(UE::Geometry::FTransformSRT3d(Tool->TargetTransform));
    return Op;
}

void URemeshMeshTool::Setup()
{
    UMultiSelectionTool::Setup();
    // Without a target the settings, preview and display are never created, which is why the other
    // methods test them for null.
    if (Targets.empty())
        return;
    UToolTarget* Target = Targets.front().Get();
    // The tool works from its own copy of the mesh, so the target's mesh stays untouched until an
    // accept commits.
    OriginalMesh = std::make_shared<FDynamicMesh3>(Cast<IDynamicMeshProvider>(Target)->GetDynamicMesh());
    TargetTransform = Cast<IPrimitiveComponentBackedTarget>(Target)->GetWorldTransform();
    InitialMeshArea = SurfaceArea(*OriginalMesh);

    BasicProperties = NewObject<URemeshMeshToolProperties>(this);
    // Saved settings are restored before the first computation is requested, so the first preview
    // already uses them.
    BasicProperties->RestoreProperties(this);
    AddToolPropertySource(BasicProperties.Get());

    // The factory must exist before the preview is set up, as the preview receives only a plain
    // pointer to it.
    Factory = std::make_unique<FRemeshOperatorFactory>(this);
    Preview = NewObject<UMeshOpPreviewWithBackgroundCompute>(this);
    Preview->Setup(GetWorld(), Factory.get());
    FComponentMaterialSet Materials;
    Cast<IMaterialProvider>(Target)->GetMaterialSet(Materials);
    Preview->ConfigureMaterials(Materials.Materials, ToolSetupUtil::GetDefaultWorkingMaterial(this));
    Preview->PreviewMesh->SetTransform(TargetTransform);
    // The original mesh is shown until the first remesh is done.
    Preview->PreviewMesh->UpdatePreview(OriginalMesh.get());
    Preview->OnOpCompleted.AddUObject(this, &URemeshMeshTool::OnRemeshCompleted);

    MeshElementsDisplay = NewObject<UMeshElementsVisualizer>(this);
    MeshElementsDisplay->CreateInWorld(GetWorld(), TargetTransform);
    if (MeshElementsDisplay->Settings)
        MeshElementsDisplay->Settings->bShowWireframe = true;
    // The wireframe display has no mesh of its own: it reads the current one through the preview
    // whenever it needs it. The next callback tells it when that mesh has changed.
    UMeshOpPreviewWithBackgroundCompute* Compute = Preview.Get();
    MeshElementsDisplay->SetMeshAccessFunction(
        [Compute](const std::function<void(const FDynamicMesh3&)>& Process) { Compute->ProcessCurrentMesh(Process); });
    UMeshElementsVisualizer* Display = MeshElementsDisplay.Get();
    Preview->OnMeshUpdated.AddLambda([Display](UMeshOpPreviewWithBackgroundCompute*) { Display->NotifyMeshChanged(); });

    // The target is hidden because the preview now stands in the same place.
    Cast<IPrimitiveComponentBackedTarget>(Target)->SetOwnerVisibility(false);
    InvalidatePreview();
}

// Restores the scene and commits the remeshed result only on Accept. It also copes with a Setup
// that returned early for lack of a target.
void URemeshMeshTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (BasicProperties)
        BasicProperties->SaveProperties(this);
    // The display reads its mesh through the preview, so it is disconnected before the preview
    // shuts down.
    if (MeshElementsDisplay)
        MeshElementsDisplay->Disconnect();
    for (const TObjectPtr<UToolTarget>& Target : Targets)
        Cast<IPrimitiveComponentBackedTarget>(Target.Get())->SetOwnerVisibility(true);
    if (!Preview)
        return;
    // Has to be asked before the preview is shut down and hands over its result.
    const bool bValid = Preview->HaveValidNonEmptyResult();
    FDynamicMeshOpResult Result = Preview->Shutdown();
    Preview = nullptr;
    // A missing, unfinished or empty result is not committed, so the target keeps its mesh even on
    // Accept.
    if (ShutdownType == EToolShutdownType::Accept && bValid && Result.Mesh)
        Cast<IDynamicMeshCommitter>(Targets.front().Get())->CommitDynamicMesh(*Result.Mesh);
}

void URemeshMeshTool::OnRemeshCompleted(const FDynamicMeshOperator* Operator)
{
    // The cast holds because the factory of this tool makes only FRemeshMeshOp; another operator
    // type there would break it. Results that did not fail return without a message.
    const auto* Op = static_cast<const FRemeshMeshOp*>(Operator);
    if (!Op || !Op->GetResultInfo().HasFailed())
        return;
    using UE::Geometry::ERemeshStatus;
    // The general message stands for any failure status not named below.
    FText Message = NSLOCTEXT("URemeshMeshTool", "RemeshFailed", "The mesh could not be remeshed with these settings.");
    if (Op->Status == ERemeshStatus::EmptyMesh)
        Message = NSLOCTEXT("URemeshMeshTool", "RemeshEmpty", "The mesh has no triangles to remesh.");
    else if (Op->Status == ERemeshStatus::InvalidInput)
        Message = NSLOCTEXT("URemeshMeshTool", "RemeshInvalid", "The mesh has no area or invalid coordinates.");
    GetToolManager()->DisplayMessage(Message, EToolMessageLevel::UserWarning);
}

void URemeshMeshTool::BeginDestroy()
{
    // The preview holds a plain pointer to the factory: stop it before the factory goes.
    if (Preview)
        Preview->Cancel();
    // After a normal Shutdown the preview is already null, so the cancel applies only to a tool
    // destroyed without one.
    Preview = nullptr;
    UMultiSelectionTool::BeginDestroy();
}

void URemeshMeshTool::OnTick(float DeltaTime)
{
    // The preview ticks before the display, so a mesh that arrives now is announced to the display
    // before the display's own tick.
    if (Preview)
        Preview->Tick(DeltaTime);
    if (MeshElementsDisplay)
        MeshElementsDisplay->OnTick(DeltaTime);
}

bool URemeshMeshTool::CanAccept() const
{
    // A remesh that is still running, failed or left no triangles cannot be accepted.
    return Preview && Preview->HaveValidNonEmptyResult();
}

// Asks for a new remesh with the current settings, and does nothing when the preview was never
// created or is already shut down.
void URemeshMeshTool::InvalidatePreview()
{
    if (Preview)
        Preview->InvalidateResult();
}
