/*
 * Cuts one or more meshes with a single world-space plane and shows the result live before
 * anything is written. Setup copies each target's mesh and transform and gives each target a
 * factory and a background preview; these lists share one index, which must stay aligned. Moving
 * the gizmo reaches OnPlaneMoved through the proxy, which stores the plane and invalidates the
 * previews, and each new operator then reads the plane and settings afresh. The Cut action only
 * replaces the tool's working copies, while Shutdown with Accept commits to the targets and may
 * create new objects for the other halves.
 */
#include "BaseTools/PlaneCutTool.h"

#include "BaseGizmos/CombinedTransformGizmo.h"
#include "BaseGizmos/TransformGizmoUtil.h"
#include "BaseGizmos/TransformProxy.h"
#include "BaseTools/ToolBuilderUtil.h"
#include "InteractiveGizmoManager.h"
#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "ModelingObjectsCreationAPI.h"
#include "Operations/PlaneCutOp.h"
#include "TargetInterfaces/DynamicMeshCommitter.h"
#include "TargetInterfaces/DynamicMeshProvider.h"
#include "TargetInterfaces/MaterialProvider.h"
#include "ToolSetupUtil.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "UObject/Reflection.h"

IMPLEMENT_ENUM(EPlaneCutToolActions, "ModelingComponents", NoAction, Cut, FlipPlane)

BEGIN_OBJECT_CLASS(UPlaneCutToolProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bKeepBothHalves, CPF_Edit)
    OBJECT_PROPERTY(SpacingBetweenHalves, CPF_Edit)
    OBJECT_PROPERTY(bExportSeparatedPiecesAsNewMeshAssets, CPF_Edit)
    OBJECT_PROPERTY(bShowPreview, CPF_Edit)
    OBJECT_PROPERTY(bFillCutHole, CPF_Edit)
    OBJECT_PROPERTY(bFillSpans, CPF_Edit)
    OBJECT_PROPERTY(bSimplifyAlongCut, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UPlaneCutTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(BasicProperties)
    OBJECT_PROPERTY(PlaneTransformGizmo)
    OBJECT_PROPERTY(PlaneTransformProxy)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UPlaneCutToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

// ---- Builder -----------------------------------------------------------------------------------------

const FToolTargetTypeRequirements& UPlaneCutToolBuilder::GetTargetRequirements()
{
    return UE::ToolBuilderUtil::MeshEditingRequirements();
}

bool UPlaneCutToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    return UE::ToolBuilderUtil::CanBuildMultipleTargets(SceneState, GetTargetRequirements(), 1);
}

UInteractiveTool* UPlaneCutToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    return UE::ToolBuilderUtil::WithAllSelectedTargets(CreateNewTool(SceneState), SceneState, GetTargetRequirements());
}

UPlaneCutTool* UPlaneCutToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UPlaneCutTool>(SceneState.ToolManager);
}

// ---- Operators ---------------------------------------------------------------------------------------

std::unique_ptr<FDynamicMeshOperator> UPlaneCutTool::FCutOperatorFactory::MakeNewOperator()
{
    // Takes a snapshot of the plane and settings for one computation, so later changes reach the
    // preview only through a new operator after InvalidatePreviews. The Cut action puts a new mesh
    // in OriginalMeshes instead of editing the old one, so an operator still running keeps its
    // input intact.
    auto Op = std::make_unique<FPlaneCutOp>();
    Op->OriginalMesh = Tool->OriginalMeshes[size_t(TargetIndex)];
    Tool->GetLocalPlane(TargetIndex, Op->LocalPlaneOrigin, Op->LocalPlaneNormal);
    const UPlaneCutToolProperties& Settings = *Tool->BasicProperties;
    Op->bFillCutHole = Settings.bFillCutHole;
    Op->bFillSpans = Settings.bFillSpans;
    Op->bSimplifyAlongCut = Settings.bSimplifyAlongCut;
    // The preview shows what accept makes: with new objects the other half is split off on accept.
    Op->bKeepBothHalves = Settings.bKeepBothHalves;
    // The spacing is set in world units but the operator works in the mesh's own space, so it is
    // divided by the mean scale. With scale (2, 2, 2) a spacing of 10 becomes 5 locally and 10
    // again once transformed. Absolute values keep mirrored axes from cancelling out, and the
    // lower bound prevents a division by zero.
    const FVector Scale = Tool->TargetTransforms[size_t(TargetIndex)].GetScale3D();
    const double MeanScale = std::max((std::abs(Scale.X) + std::abs(Scale.Y) + std::abs(Scale.Z)) / 3.0, 1e-8);
    Op->SpacingBetweenHalves = double(Settings.SpacingBetweenHalves) / MeanScale;
    Op->SetResultTransform(UE::Geometry::FTransformSRT3d(Tool->TargetTransforms[size_t(TargetIndex)]));
    return Op;
}

// ---- Tool --------------------------------------------------------------------------------------------

void UPlaneCutTool::Setup()
{
    UMultiSelectionTool::Setup();
    BasicProperties = NewObject<UPlaneCutToolProperties>(this);
    BasicProperties->RestoreProperties(this);
    AddToolPropertySource(BasicProperties.Get());

    // The bounds are gathered in world space from the transformed vertices of all targets, because
    // one plane cuts them all wherever they stand.
    UE::Geometry::FAxisAlignedBox3d Bounds = UE::Geometry::FAxisAlignedBox3d::Empty();
    for (const TObjectPtr<UToolTarget>& Target : Targets)
    {
        auto Mesh = std::make_shared<FDynamicMesh3>(Cast<IDynamicMeshProvider>(Target.Get())->GetDynamicMesh());
        const FTransform Transform = Cast<IPrimitiveComponentBackedTarget>(Target.Get())->GetWorldTransform();
        for (int32 VertexID : Mesh->VertexIndicesItr())
            Bounds.Contain(Transform.TransformPosition(Mesh->GetVertex(VertexID)));
        OriginalMeshes.push_back(std::move(Mesh));
        TargetTransforms.push_back(Transform);
    }
    // Without any vertices the plane keeps its default origin and draw size. The minimum of 1
    // keeps the grid visible when the bounds have no extent.
    if (!Bounds.IsEmpty())
    {
        CutPlaneOrigin = Bounds.Center();
        PlaneDrawSize = std::max(Bounds.MaxDim(), 1.0);
    }

    PlaneTransformProxy = NewObject<UTransformProxy>(this);
    // The proxy is placed before the callback is bound, so this first placement does not come back
    // as a plane move.
    PlaneTransformProxy->SetTransform(FTransform(CutPlaneOrientation, CutPlaneOrigin));
    PlaneTransformProxy->OnTransformChanged.AddLambda(
        [this](UTransformProxy*, FTransform Transform) { OnPlaneMoved(Transform); });
    PlaneTransformGizmo = UE::TransformGizmoUtil::CreateCustomTransformGizmo(
        GetToolManager(), ETransformGizmoSubElements::StandardTranslateRotate, this);
    if (PlaneTransformGizmo)
    {
        // Moving the plane is part of this tool's work: it records no step of its own in the scene
        // history, which would outlive the tool and mark a cancelled session as a change.
        PlaneTransformGizmo->bRecordUndoTransactions = false;
        PlaneTransformGizmo->SetActiveTarget(PlaneTransformProxy.Get(), GetToolManager());
    }

    for (int32 Index = 0; Index < NumTargets(); ++Index)
    {
        // The tool owns the factory and the preview gets a plain pointer to it. Growth of the
        // vector moves only the owning pointers, so the factory's address stays valid.
        Factories.push_back(std::make_unique<FCutOperatorFactory>(this, Index));
        UMeshOpPreviewWithBackgroundCompute* Preview = NewObject<UMeshOpPreviewWithBackgroundCompute>(this);
        Preview->Setup(GetWorld(), Factories.back().get());
        FComponentMaterialSet Materials;
        Cast<IMaterialProvider>(Targets[size_t(Index)].Get())->GetMaterialSet(Materials);
        Preview->ConfigureMaterials(Materials.Materials, ToolSetupUtil::GetDefaultWorkingMaterial(this));
        Preview->PreviewMesh->SetTransform(TargetTransforms[size_t(Index)]);
        // Shows the uncut mesh until the first background result arrives.
        Preview->PreviewMesh->UpdatePreview(OriginalMeshes[size_t(Index)].get());
        Preview->OnOpCompleted.AddUObject(this, &UPlaneCutTool::OnCutCompleted);
        Previews.push_back(Preview);
    }
    UpdateVisibility();
    // Requests the first cut, now that every preview is set up.
    InvalidatePreviews();
}

// Ends the session in a fixed order: save the settings, remove the gizmo, show the targets again,
// stop the previews, and only then commit. On any ending other than Accept the collected results
// are dropped and the targets keep their meshes.
void UPlaneCutTool::Shutdown(EToolShutdownType ShutdownType)
{
    BasicProperties->SaveProperties(this);
    if (UInteractiveGizmoManager* Gizmos = GetToolManager()->GetPairedGizmoManager())
        Gizmos->DestroyAllGizmosByOwner(this);
    PlaneTransformGizmo = nullptr;
    if (PlaneTransformProxy)
        PlaneTransformProxy->OnTransformChanged.Clear();  // nothing may call back into a finished tool
    for (const TObjectPtr<UToolTarget>& Target : Targets)
        Cast<IPrimitiveComponentBackedTarget>(Target.Get())->SetOwnerVisibility(true);

    std::vector<FDynamicMeshOpResult> Results;
    for (const TObjectPtr<UMeshOpPreviewWithBackgroundCompute>& Preview : Previews)
    {
        // Validity is read before the preview is shut down and gives up its result. An invalid
        // result loses its mesh but still takes its place in the list, so that Results[Index]
        // keeps matching Targets[Index].
        const bool bValid = Preview->HaveValidResult();
        FDynamicMeshOpResult Result = Preview->Shutdown();
        if (!bValid)
            Result.Mesh.reset();
        Results.push_back(std::move(Result));
    }
    Previews.clear();
    if (ShutdownType == EToolShutdownType::Accept)
        CommitResults(Results);
}

void UPlaneCutTool::CommitResults(std::vector<FDynamicMeshOpResult>& Results)
{
    // New objects need both options: exporting pieces has no effect unless both halves are kept.
    const bool bNewObjects = BasicProperties->bKeepBothHalves && BasicProperties->bExportSeparatedPiecesAsNewMeshAssets;
    // Several records go in one named step; a single mesh update is its own "Update Mesh" step.
    const bool bGroup = bNewObjects || Targets.size() > 1;
    UInteractiveToolManager* Manager = GetToolManager();
    if (bGroup)
        Manager->BeginUndoTransaction(NSLOCTEXT("UPlaneCutTool", "PlaneCutToolTransactionName", "Cut Mesh with Plane"));
    for (size_t Index = 0; Index < Results.size(); ++Index)
    {
        // A target without a usable result is skipped and keeps its present mesh.
        if (!Results[Index].Mesh || Results[Index].Mesh->TriangleCount() == 0)
            continue;
        if (bNewObjects)
        {
            // The preview holds both halves; the target keeps only its own.
            FDynamicMesh3 KeptHalf = *OriginalMeshes[Index];
            // The target's half is cut again from the working copy with the same plane and fill
            // settings, this time without the spacing.
            FVector3d Origin, Normal;
            GetLocalPlane(int32(Index), Origin, Normal);
            if (FPlaneCutOp::CutMesh(KeptHalf, Origin, Normal, BasicProperties->bFillCutHole, BasicProperties->bFillSpans, BasicProperties->bSimplifyAlongCut))
                *Results[Index].Mesh = std::move(KeptHalf);
        }
        Cast<IDynamicMeshCommitter>(Targets[Index].Get())->CommitDynamicMesh(*Results[Index].Mesh);
    }
    // The new objects are made before the transaction ends, so one undo takes back both them and
    // the mesh updates.
    if (bNewObjects)
        CreateOtherHalfObjects();
    if (bGroup)
        Manager->EndUndoTransaction();
}

// Makes one new object per target from the side that the target gives up. It repeats the cut on
// the working copy with the normal reversed, so the opposite half survives.
void UPlaneCutTool::CreateOtherHalfObjects()
{
    for (int32 Index = 0; Index < NumTargets(); ++Index)
    {
        FDynamicMesh3 OtherHalf = *OriginalMeshes[size_t(Index)];
        FVector3d Origin, Normal;
        GetLocalPlane(Index, Origin, Normal);
        // No object is made when the cut fails or leaves nothing on this side.
        if (!FPlaneCutOp::CutMesh(OtherHalf, Origin, -Normal, BasicProperties->bFillCutHole, BasicProperties->bFillSpans, BasicProperties->bSimplifyAlongCut) || OtherHalf.TriangleCount() == 0)
            continue;
        FCreateMeshObjectParams Params;
        Params.TargetWorld = GetWorld();
        FTransform Transform = TargetTransforms[size_t(Index)];
        // The translation of the transform is in world space, so the spacing is used as it is,
        // without the division by scale made for the operator. With normal (0, 0, 1) and spacing
        // 10 the new object stands 10 units higher in Z.
        Transform.SetTranslation(Transform.GetTranslation() + GetCutPlaneNormal() * BasicProperties->SpacingBetweenHalves);
        Params.Transform = Transform;
        Params.BaseName = "CutPart";
        FComponentMaterialSet Materials;
        Cast<IMaterialProvider>(Targets[size_t(Index)].Get())->GetMaterialSet(Materials);
        Params.Materials = Materials.Materials;
        Params.SetMesh(std::move(OtherHalf));
        UE::Modeling::CreateMeshObject(GetToolManager(), std::move(Params));
    }
}

// After a normal Shutdown the list is already empty, so the loop matters only for a tool destroyed
// without one.
void UPlaneCutTool::BeginDestroy()
{
    // The previews hold plain pointers to the factories: stop them before the factories go.
    for (const TObjectPtr<UMeshOpPreviewWithBackgroundCompute>& Preview : Previews)
        Preview->Cancel();
    Previews.clear();
    UMultiSelectionTool::BeginDestroy();
}

void UPlaneCutTool::OnTick(float DeltaTime)
{
    // The action runs first, so that previews it invalidates are ticked in the same frame.
    ApplyPendingAction();
    for (const TObjectPtr<UMeshOpPreviewWithBackgroundCompute>& Preview : Previews)
        Preview->Tick(DeltaTime);
}

void UPlaneCutTool::ApplyPendingAction()
{
    const EPlaneCutToolActions Action = PendingAction;
    // The request is cleared before it is carried out, so one request runs once and not on every
    // tick.
    PendingAction = EPlaneCutToolActions::NoAction;
    if (Action == EPlaneCutToolActions::FlipPlane)
    {
        // Turns the plane around in place: the origin stays and only the normal changes sign.
        SetCutPlane(CutPlaneOrigin, -GetCutPlaneNormal());
    }
    else if (Action == EPlaneCutToolActions::Cut)
    {
        // Each finished result becomes the input of the next cut, which allows several cuts in one
        // session. The targets themselves are not written here. A preview without a valid result
        // keeps its present input.
        for (size_t Index = 0; Index < Previews.size(); ++Index)
        {
            if (Previews[Index]->HaveValidResult())
                Previews[Index]->ProcessCurrentMesh(
                    [&](const FDynamicMesh3& Mesh) { OriginalMeshes[Index] = std::make_shared<FDynamicMesh3>(Mesh); });
        }
        InvalidatePreviews();
    }
}

void UPlaneCutTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    FPrimitiveDrawInterface* PDI = RenderAPI ? RenderAPI->GetPrimitiveDrawInterface() : nullptr;
    if (!PDI)
        return;
    // The plane as a square grid around its origin.
    const FVector AxisX = CutPlaneOrientation.GetAxisX() * PlaneDrawSize;
    const FVector AxisY = CutPlaneOrientation.GetAxisY() * PlaneDrawSize;
    const FLinearColor Color(0.9f, 0.6f, 0.1f, 1.0f);
    constexpr int32 Lines = 8;
    for (int32 Line = -Lines; Line <= Lines; ++Line)
    {
        // T runs from -1 to 1 in steps of 0.125, giving 17 lines each way. The cast matters, since
        // 3 / 8 in integers would be 0.
        const double T = double(Line) / Lines;
        PDI->DrawLine(CutPlaneOrigin + AxisX * T - AxisY, CutPlaneOrigin + AxisX * T + AxisY, Color, 0, 1.0f, 0.0f, true);
        PDI->DrawLine(CutPlaneOrigin + AxisY * T - AxisX, CutPlaneOrigin + AxisY * T + AxisX, Color, 0, 1.0f, 0.0f, true);
    }
}

// Every target must have a finished, non-empty cut. One preview still computing is enough to hold
// back the accept for all.
bool UPlaneCutTool::CanAccept() const
{
    if (Previews.empty())
        return false;
    // A cut that keeps nothing of a mesh would write an empty object: it is shown (and said), not accepted.
    for (const TObjectPtr<UMeshOpPreviewWithBackgroundCompute>& Preview : Previews)
    {
        if (!Preview->HaveValidNonEmptyResult())
            return false;
    }
    return true;
}

FVector UPlaneCutTool::GetCutPlaneNormal() const
{
    // The plane lies in the local X and Y axes of its orientation, so local Z is its normal.
    return CutPlaneOrientation.GetAxisZ();
}

// Sets the plane from an origin and a normal of any length; a zero normal is ignored because it
// gives no direction. The orientation is the rotation from +Z to the normal, so an earlier spin of
// the grid about its normal is not kept.
void UPlaneCutTool::SetCutPlane(const FVector& Origin, const FVector& Normal)
{
    const FVector Unit = Normal.GetSafeNormal();
    if (Unit.SizeSquared() == 0.0)
        return;
    const FQuat Orientation = FQuat::FindBetweenNormals(FVector(0, 0, 1), Unit);
    // Going through the proxy keeps the gizmo on the plane, and its change callback brings the new
    // value to OnPlaneMoved. Without a proxy the same method is called directly.
    if (PlaneTransformProxy)
        PlaneTransformProxy->SetTransform(FTransform(Orientation, Origin));
    else
        OnPlaneMoved(FTransform(Orientation, Origin));
}

void UPlaneCutTool::OnCutCompleted(const FDynamicMeshOperator* Operator)
{
    const FDynamicMesh3* Mesh = Operator ? Operator->GetResultMesh() : nullptr;
    // The empty result is tested first and returns, so a cut that is both empty and partly filled
    // shows only the message that blocks the accept.
    if (Mesh && Operator->GetResultInfo().HasResult() && Mesh->TriangleCount() == 0)
    {
        GetToolManager()->DisplayMessage(NSLOCTEXT("UPlaneCutTool", "CutKeepsNothing",
                                                   "The cut keeps nothing of the mesh, so it cannot be accepted: move the plane or flip it."),
                                         EToolMessageLevel::UserWarning);
        return;
    }
    if (Operator && Operator->GetResultInfo().Result == EGeometryResultType::PartialResult)
    {
        GetToolManager()->DisplayMessage(NSLOCTEXT("UPlaneCutTool", "CutHoleNotFilled",
                                                   "Some openings of the cut could not be filled and are left open."),
                                         EToolMessageLevel::UserWarning);
    }
}

// Plane changes made after Setup end up here, so the stored plane and the previews stay in step.
// The scale of the transform is not used.
void UPlaneCutTool::OnPlaneMoved(const FTransform& Transform)
{
    CutPlaneOrigin = Transform.GetTranslation();
    CutPlaneOrientation = Transform.GetRotation();
    InvalidatePreviews();
}

void UPlaneCutTool::GetLocalPlane(int32 TargetIndex, FVector3d& OriginOut, FVector3d& NormalOut) const
{
    // With X = R(S x) + t, n . (X - O) = (S R^-1 n) . (x - o): the normal scales as S, not 1/S.
    const FTransform& Transform = TargetTransforms[size_t(TargetIndex)];
    OriginOut = Transform.InverseTransformPosition(CutPlaneOrigin);
    // Example: with scale (2, 1, 1), no rotation and a world normal along (1, 1, 0), the local
    // normal lies along (2, 1, 0). The world direction (1, -1, 0) in the plane is (0.5, -1, 0)
    // locally, and its dot product with (2, 1, 0) is 0, as it must be.
    NormalOut = (Transform.GetRotation().UnrotateVector(GetCutPlaneNormal()) * Transform.GetScale3D()).GetSafeNormal();
}

// Targets and previews are shown in turn, never together, since they would overlap. Without
// settings the targets are the ones shown.
void UPlaneCutTool::UpdateVisibility()
{
    const bool bShowPreview = BasicProperties && BasicProperties->bShowPreview;
    for (const TObjectPtr<UToolTarget>& Target : Targets)
        Cast<IPrimitiveComponentBackedTarget>(Target.Get())->SetOwnerVisibility(!bShowPreview);
    for (const TObjectPtr<UMeshOpPreviewWithBackgroundCompute>& Preview : Previews)
        Preview->SetVisibility(bShowPreview);
}

// Marks every preview as out of date, because all targets share the plane and settings. The new
// results come later, while OnTick drives the previews.
void UPlaneCutTool::InvalidatePreviews()
{
    for (const TObjectPtr<UMeshOpPreviewWithBackgroundCompute>& Preview : Previews)
        Preview->InvalidateResult();
}
