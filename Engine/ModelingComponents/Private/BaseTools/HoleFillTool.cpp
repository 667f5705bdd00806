// The hole fill tool: hole selection by clicks and actions, the settings turned into fill options,
// the background preview with its statistics, and the accept that writes the filled mesh back.

#include "BaseTools/HoleFillTool.h"

#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "ModelingToolTargetUtil.h"
#include "Operations/HoleFillOp.h"
#include "PreviewMesh.h"
#include "ToolSetupUtil.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <limits>

// Lets the user pick open boundary loops of a mesh, computes a filled copy in the background and
// writes it back on accept. Setup copies the target mesh, finds its loops, builds a ray tree over
// it and hands the preview an operator factory. Clicks, pending actions and setting changes end in
// InvalidatePreview, and the factory packs the current selection and options into a new operator.
// OnFillCompleted stores that operator's counts, which OnShutdown reads when deciding whether to
// commit. Selected holes are indices into BoundaryLoops, so they refer to the input mesh and not
// to a filled result.
IMPLEMENT_ENUM(EHoleFillOpFillType, "ModelingComponents", TriangleFan, PolygonEarClipping, Planar, Minimal, Smooth)
IMPLEMENT_ENUM(EHoleFillToolActions, "ModelingComponents", NoAction, SelectAll, ClearSelection)

BEGIN_OBJECT_CLASS(UHoleFillToolProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(FillType, CPF_Edit)
    OBJECT_PROPERTY(bRemoveIsolatedTriangles, CPF_Edit)
    OBJECT_PROPERTY(bQuickFillSmallHoles, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(USmoothHoleFillProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bConstrainToHoleInterior, CPF_Edit)
    OBJECT_PROPERTY(RemeshingExteriorRegionWidth, CPF_Edit)
    OBJECT_PROPERTY(SmoothingExteriorRegionWidth, CPF_Edit)
    OBJECT_PROPERTY(SmoothingInteriorRegionWidth, CPF_Edit)
    OBJECT_PROPERTY(InteriorSmoothness, CPF_Edit)
    OBJECT_PROPERTY(FillDensityScalar, CPF_Edit)
    OBJECT_PROPERTY(bProjectDuringRemesh, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UHoleFillStatisticsProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(InitialHoles)
    OBJECT_PROPERTY(SelectedHoles)
    OBJECT_PROPERTY(SuccessfulFills)
    OBJECT_PROPERTY(FailedFills)
    OBJECT_PROPERTY(RemainingHoles)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UHoleFillTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Properties)
    OBJECT_PROPERTY(SmoothHoleFillProperties)
    OBJECT_PROPERTY(Statistics)
    OBJECT_PROPERTY(Preview)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UHoleFillToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
// Projects P onto the line AB and clamps to the segment; the | operator is the dot product. With A
// (0,0,0), B (4,0,0) and P (6,1,0), T is 24/16 = 1.5, clamped to 1, so the closest point is B and
// the result is 4 + 1 = 5. A zero-length segment takes T = 0, which avoids the division and
// measures to A.
double DistanceToSegmentSquared(const FVector3d& P, const FVector3d& A, const FVector3d& B)
{
    const FVector3d AB = B - A;
    const double Length2 = AB | AB;
    const double T = Length2 > 0.0 ? std::clamp(((P - A) | AB) / Length2, 0.0, 1.0) : 0.0;
    const FVector3d Closest = A + AB * T;
    return (P - Closest) | (P - Closest);
}
} // namespace

USingleSelectionMeshEditingTool* UHoleFillToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UHoleFillTool>(SceneState.ToolManager);
}

// Takes a snapshot of the tool for one run: options and loop vertices are copied, so clicks made
// while the operator works do not reach it. They take effect through the next operator, after
// InvalidatePreview.
std::unique_ptr<FDynamicMeshOperator> UHoleFillTool::FHoleFillOperatorFactory::MakeNewOperator()
{
    auto Op = std::make_unique<FHoleFillOp>();
    Op->OriginalMesh = Tool->OriginalMesh;
    Op->Options = Tool->MakeFillOptions();
    for (int32 Hole : Tool->SelectedHoles)
        Op->LoopVertices.push_back((*Tool->BoundaryLoops)[Hole].Vertices);
    Op->SetResultTransform(UE::Geometry::FTransformSRT3d(Tool->TargetTransform));
    return Op;
}

// Without a target this stops early and leaves the settings, the loops and the preview unset,
// which is why the other methods test those members before use. The loops and the tree are both
// built from the raw OriginalMesh pointer, so that mesh has to exist first.
void UHoleFillTool::Setup()
{
    USingleSelectionMeshEditingTool::Setup();
    if (!Target)
        return;
    OriginalMesh = std::make_shared<FDynamicMesh3>(UE::ToolTarget::GetDynamicMeshCopy(Target));
    TargetTransform = UE::ToolTarget::GetLocalToWorldTransform(Target);
    BoundaryLoops = std::make_unique<UE::Geometry::FMeshBoundaryLoops>(OriginalMesh.get(), true);
    InputTree = std::make_unique<UE::Geometry::FDynamicMeshAABBTree3>(OriginalMesh.get(), true);

    Properties = NewObject<UHoleFillToolProperties>(this);
    Properties->RestoreProperties(this);
    AddToolPropertySource(Properties.Get());
    SmoothHoleFillProperties = NewObject<USmoothHoleFillProperties>(this);
    SmoothHoleFillProperties->RestoreProperties(this);
    AddToolPropertySource(SmoothHoleFillProperties.Get());
    Statistics = NewObject<UHoleFillStatisticsProperties>(this);
    AddToolPropertySource(Statistics.Get());

    // The generic parameter lets one callback serve enum, bool, int32, float and double settings;
    // the new value is ignored because MakeFillOptions reads the settings afresh.
    const auto Invalidate = [this](auto) { InvalidatePreview(); };
    Properties->WatchProperty<EHoleFillOpFillType>(Properties->FillType, Invalidate);
    Properties->WatchProperty<bool>(Properties->bRemoveIsolatedTriangles, Invalidate);
    Properties->WatchProperty<bool>(Properties->bQuickFillSmallHoles, Invalidate);
    USmoothHoleFillProperties& Smooth = *SmoothHoleFillProperties;
    Smooth.WatchProperty<bool>(Smooth.bConstrainToHoleInterior, Invalidate);
    Smooth.WatchProperty<bool>(Smooth.bProjectDuringRemesh, Invalidate);
    Smooth.WatchProperty<int32>(Smooth.RemeshingExteriorRegionWidth, Invalidate);
    Smooth.WatchProperty<int32>(Smooth.SmoothingExteriorRegionWidth, Invalidate);
    Smooth.WatchProperty<int32>(Smooth.SmoothingInteriorRegionWidth, Invalidate);
    Smooth.WatchProperty<float>(Smooth.InteriorSmoothness, Invalidate);
    Smooth.WatchProperty<double>(Smooth.FillDensityScalar, Invalidate);

    USingleClickInputBehavior* Click = NewObject<USingleClickInputBehavior>(this);
    Click->Initialize(this);
    AddInputBehavior(Click);

    // Created before the preview because Setup below receives only a raw pointer to it.
    Factory = std::make_unique<FHoleFillOperatorFactory>(this);
    Preview = NewObject<UMeshOpPreviewWithBackgroundCompute>(this);
    Preview->Setup(GetWorld(), Factory.get());
    Preview->ConfigureMaterials(UE::ToolTarget::GetMaterialSet(Target).Materials,
                                ToolSetupUtil::GetDefaultWorkingMaterial(this));
    Preview->PreviewMesh->SetTransform(TargetTransform);
    // Shows the unfilled input until the first result arrives; the source object is hidden below,
    // so otherwise there would be nothing to see.
    Preview->PreviewMesh->UpdatePreview(OriginalMesh.get());
    Preview->OnOpCompleted.AddUObject(this, &UHoleFillTool::OnFillCompleted);

    UE::ToolTarget::SetSourceObjectVisible(Target, false);
    UpdateStatistics(0, 0);
    GetToolManager()->DisplayMessage(
        NSLOCTEXT("UHoleFillTool", "ToolHelpMessage", "Click a boundary edge to select or deselect its hole."),
        EToolMessageLevel::UserNotification);
    InvalidatePreview();
}

// Clamps only the copy given to the operator; the settings keep what the user typed. A region
// width of -3 goes out as 0, and a density of 0 goes out as 0.001.
UE::Geometry::FMeshHoleFillOptions UHoleFillTool::MakeFillOptions() const
{
    UE::Geometry::FMeshHoleFillOptions Options;
    // Converts by number, so both enums must list their fill types in the same order and with the
    // same values.
    Options.FillType = UE::Geometry::EHoleFillType(uint8(Properties->FillType));
    Options.bRemoveIsolatedTriangles = Properties->bRemoveIsolatedTriangles;
    Options.bQuickFillSmallHoles = Properties->bQuickFillSmallHoles;
    const USmoothHoleFillProperties& Smooth = *SmoothHoleFillProperties;
    Options.Smooth.bConstrainToHoleInterior = Smooth.bConstrainToHoleInterior;
    Options.Smooth.RemeshingExteriorRegionWidth = std::max(Smooth.RemeshingExteriorRegionWidth, 0);
    Options.Smooth.SmoothingExteriorRegionWidth = std::max(Smooth.SmoothingExteriorRegionWidth, 0);
    Options.Smooth.SmoothingInteriorRegionWidth = std::max(Smooth.SmoothingInteriorRegionWidth, 0);
    Options.Smooth.InteriorSmoothness = std::max(Smooth.InteriorSmoothness, 0.0f);
    Options.Smooth.FillDensityScalar = std::max(Smooth.FillDensityScalar, 0.001);
    Options.Smooth.bProjectDuringRemesh = Smooth.bProjectDuringRemesh;
    return Options;
}

void UHoleFillTool::OnTick(float DeltaTime)
{
    ApplyPendingAction();
    if (Preview)
        Preview->Tick(DeltaTime);
}

// Runs once per tick. The request is cleared before it is carried out so that it acts once, and
// NoAction returns before the invalidation, as otherwise each idle tick would restart the
// computation.
void UHoleFillTool::ApplyPendingAction()
{
    const EHoleFillToolActions Action = PendingAction;
    PendingAction = EHoleFillToolActions::NoAction;
    if (Action == EHoleFillToolActions::SelectAll)
    {
        for (int32 Hole = 0; Hole < GetHoleCount(); ++Hole)
            SelectedHoles.insert(Hole);
    }
    else if (Action == EHoleFillToolActions::ClearSelection)
        SelectedHoles.clear();
    else
        return;
    InvalidatePreview();
}

// Returns true only if the selection changed. Any edge of a loop stands for the whole hole, so
// clicking two different edges of one loop selects it and then deselects it.
bool UHoleFillTool::ToggleHoleAtEdge(int32 BoundaryEdgeID)
{
    if (!BoundaryLoops || BoundaryEdgeID < 0)
        return false;
    const int32 Hole = BoundaryLoops->FindLoopContainingEdge(BoundaryEdgeID);
    if (Hole < 0)
        return false;
    // The erase reports how many entries it removed: 1 means the hole was selected and is now out,
    // 0 means it was not and has to be added.
    if (!SelectedHoles.erase(Hole))
        SelectedHoles.insert(Hole);
    InvalidatePreview();
    return true;
}

// Returns the open edge nearest to the hit point on the triangle under the ray, or -1 when the ray
// misses or that triangle has no open edge. A click into the hole itself counts only if the ray
// meets a triangle behind it that has an open edge.
int32 UHoleFillTool::FindBoundaryEdgeHitByRay(const FRay& Ray) const
{
    if (!InputTree || !OriginalMesh)
        return -1;
    // The tree is in the mesh's local space, so the world ray is moved there. HitT belongs to this
    // local ray, and the hit point must be rebuilt from the same origin and direction.
    const FVector3d LocalOrigin = TargetTransform.InverseTransformPosition(Ray.Origin);
    const FVector3d LocalDirection = TargetTransform.InverseTransformVector(Ray.Direction);
    double HitT = 0.0;
    int32_t HitTriangle = -1;
    if (!InputTree->FindNearestHitTriangle(UE::Geometry::FRay3d(LocalOrigin, LocalDirection), HitT, HitTriangle) || HitTriangle < 0)
        return -1;
    // A hole is picked through the triangles along its border: the nearest of their open edges.
    const FVector3d HitPoint = UE::Geometry::FRay3d(LocalOrigin, LocalDirection).PointAt(HitT);
    const UE::Geometry::FIndex3i Edges = OriginalMesh->GetTriEdges(HitTriangle);
    int32 Best = -1;
    double BestDistance = std::numeric_limits<double>::max();
    for (int32 Corner = 0; Corner < 3; ++Corner)
    {
        const int32 Edge = Edges[Corner];
        if (!OriginalMesh->IsBoundaryEdge(Edge))
            continue;
        const UE::Geometry::FIndex2i Ends = OriginalMesh->GetEdgeV(Edge);
        const double Distance =
            DistanceToSegmentSquared(HitPoint, OriginalMesh->GetVertex(Ends.A), OriginalMesh->GetVertex(Ends.B));
        // Strict comparison: when two open edges are equally near, as at a shared corner, the
        // lower corner index wins.
        if (Distance < BestDistance)
        {
            BestDistance = Distance;
            Best = Edge;
        }
    }
    return Best;
}

FInputRayHit UHoleFillTool::IsHitByClick(const FInputDeviceRay& ClickPos)
{
    if (FindBoundaryEdgeHitByRay(ClickPos.WorldRay) < 0)
        return FInputRayHit();
    // Reports depth 0 instead of the real distance to the mesh.
    return FInputRayHit(0.0);
}

void UHoleFillTool::OnClicked(const FInputDeviceRay& ClickPos)
{
    // A miss passes -1 on, which ToggleHoleAtEdge rejects without touching the selection.
    ToggleHoleAtEdge(FindBoundaryEdgeHitByRay(ClickPos.WorldRay));
}

void UHoleFillTool::InvalidatePreview()
{
    if (Preview)
        Preview->InvalidateResult();
}

// The cast relies on the factory making nothing but FHoleFillOp. A cancelled run returns early and
// leaves the counts of the last finished run in place.
void UHoleFillTool::OnFillCompleted(const FDynamicMeshOperator* Operator)
{
    const auto* Op = static_cast<const FHoleFillOp*>(Operator);
    if (!Op || Op->GetResultInfo().WasCancelled())
        return;
    LastFillTriangles = Op->FillResult.NewTriangles;
    const bool bFailed = Op->GetResultInfo().HasFailed();
    // OnShutdown compares this with zero. A failed run sets it to 0, so accepting afterwards
    // writes nothing back.
    LastSuccessfulFills = bFailed ? 0 : Op->FillResult.FilledCount + Op->FillResult.QuickFilledHoles;
    // On failure every loop given to this operator counts as failed: three loops give 0 and 3. The
    // number comes from the operator because the tool's selection may have changed since it was
    // made.
    UpdateStatistics(bFailed ? 0 : Op->FillResult.FilledCount,
                     bFailed ? int32(Op->LoopVertices.size()) : Op->FillResult.FailedCount);
    if (bFailed)
        GetToolManager()->DisplayMessage(
            NSLOCTEXT("UHoleFillTool", "FillInvalid", "The holes could not be filled: the mesh or the settings are invalid."),
            EToolMessageLevel::UserWarning);
}

// Holes are counted on the input mesh, so InitialHoles stays the same while the selection changes.
// With 5 holes and 2 successful fills, 3 remain; the lower bound of 0 keeps the display from going
// negative.
void UHoleFillTool::UpdateStatistics(int32 Successful, int32 Failed)
{
    if (!Statistics)
        return;
    const int32 Holes = GetHoleCount();
    Statistics->InitialHoles = FText::AsNumber(int64(Holes));
    Statistics->SelectedHoles = FText::AsNumber(int64(SelectedHoles.size()));
    Statistics->SuccessfulFills = FText::AsNumber(int64(Successful));
    Statistics->FailedFills = FText::AsNumber(int64(Failed));
    Statistics->RemainingHoles = FText::AsNumber(int64(std::max(Holes - Successful, 0)));
}

bool UHoleFillTool::CanAccept() const
{
    // A result may still be there while a newer one is being computed; the last test stops the
    // older one from being accepted in its place.
    return Preview && Preview->HaveValidNonEmptyResult() && !Preview->IsComputing();
}

void UHoleFillTool::OnShutdown(EToolShutdownType ShutdownType)
{
    if (Properties)
        Properties->SaveProperties(this);
    if (SmoothHoleFillProperties)
        SmoothHoleFillProperties->SaveProperties(this);
    // Comes before the preview test so that the source object is shown again on cancel and accept
    // alike, even if there is no preview.
    if (Target)
        UE::ToolTarget::SetSourceObjectVisible(Target, true);
    if (!Preview)
        return;
    // Must be asked before the preview is shut down and cleared, because CanAccept reads Preview
    // and would then return false.
    const bool bValid = CanAccept();
    FDynamicMeshOpResult Result = Preview->Shutdown();
    Preview = nullptr;
    // A result that closed nothing would only add an undo step that changes nothing.
    if (ShutdownType == EToolShutdownType::Accept && bValid && Result.Mesh && LastSuccessfulFills > 0)
        CommitResult(*Result.Mesh, LastFillTriangles);
}

void UHoleFillTool::CommitResult(FDynamicMesh3& Result, const std::vector<int32>& FillTriangles)
{
    (void)FillTriangles;
    GetToolManager()->BeginUndoTransaction(NSLOCTEXT("UHoleFillTool", "HoleFillToolTransactionName", "Hole Fill"));
    UE::ToolTarget::CommitDynamicMeshUpdate(Target, Result, true);
    GetToolManager()->EndUndoTransaction();
}

void UHoleFillTool::BeginDestroy()
{
    // The preview holds a plain pointer to the factory: stop it before the factory goes.
    if (Preview)
        Preview->Cancel();
    Preview = nullptr;
    USingleSelectionMeshEditingTool::BeginDestroy();
}
