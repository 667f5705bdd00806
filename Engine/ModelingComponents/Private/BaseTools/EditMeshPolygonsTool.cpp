/*
 * Runs an interactive tool that selects a mesh's triangle groups by clicking and extrudes, insets,
 * outsets or plane-cuts them. Setup copies the target's mesh into EditedMesh, shows it through a
 * preview and hides the source object; Shutdown reverses that and writes the mesh back only on
 * Accept with edits made. Clicks feed SelectedGroups, and OnTick runs the pending action on the
 * triangles of those groups. Edits are made on a fresh copy, and CommitEdit swaps in that copy,
 * refreshes the preview and emits an undo step holding the meshes before and after. Cutting spans
 * several calls: the action only arms it, and the next two clicks define the plane.
 */
#include "BaseTools/EditMeshPolygonsTool.h"

#include "BaseTools/ToolBuilderUtil.h"
#include "InteractiveToolManager.h"
#include "Materials/MaterialInterface.h"
#include "Operations/MeshRegionEdits.h"
#include "PreviewMesh.h"
#include "TargetInterfaces/DynamicMeshCommitter.h"
#include "TargetInterfaces/DynamicMeshProvider.h"
#include "TargetInterfaces/MaterialProvider.h"
#include "ToolSetupUtil.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "UObject/Reflection.h"

IMPLEMENT_ENUM(EEditMeshPolygonsToolActions, "ModelingComponents", NoAction, Extrude, Inset, Outset, CutFaces)

BEGIN_OBJECT_CLASS(UPolyEditExtrudeProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Distance, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UPolyEditInsetProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Distance, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UPolyEditOutsetProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Distance, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UEditMeshPolygonsTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(ExtrudeProperties)
    OBJECT_PROPERTY(InsetProperties)
    OBJECT_PROPERTY(OutsetProperties)
    OBJECT_PROPERTY(PreviewMesh)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UEditMeshPolygonsToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
// Ties the Shift key registered in Setup to the check in OnUpdateModifierState; both must use the
// same ID.
constexpr int ShiftModifierID = 1;

/** A step of the tool's own editing: it means nothing once the tool has finished. */
class FPolyEditMeshChange : public FMeshChange
{
public:
    using FMeshChange::FMeshChange;
    bool HasExpired(UObject* Object) const override
    {
        // The cast gives null for a null object or one of another type, and both count as expired.
        // A tool that has shut down counts too, since its EditedMesh is no longer displayed or
        // committed.
        const UEditMeshPolygonsTool* Tool = Cast<UEditMeshPolygonsTool>(Object);
        return !Tool || Tool->IsShutDown();
    }
    FString ToString() const override { return "FPolyEditMeshChange"; }
};
} // namespace

// ---- Builder -----------------------------------------------------------------------------------------

const FToolTargetTypeRequirements& UEditMeshPolygonsToolBuilder::GetTargetRequirements()
{
    // CanBuildTool and BuildTool both read these requirements, so the check and the choice of
    // target cannot disagree.
    return UE::ToolBuilderUtil::MeshEditingRequirements();
}

bool UEditMeshPolygonsToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    return UE::ToolBuilderUtil::CanBuildSingleTarget(SceneState, GetTargetRequirements());
}

UInteractiveTool* UEditMeshPolygonsToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    return UE::ToolBuilderUtil::WithFirstSelectedTarget(CreateNewTool(SceneState), SceneState, GetTargetRequirements());
}

UEditMeshPolygonsTool* UEditMeshPolygonsToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    // The tool manager is the outer object of the new tool.
    return NewObject<UEditMeshPolygonsTool>(SceneState.ToolManager);
}

// ---- Tool --------------------------------------------------------------------------------------------

void UEditMeshPolygonsTool::Setup()
{
    USingleSelectionTool::Setup();
    ExtrudeProperties = NewObject<UPolyEditExtrudeProperties>(this);
    // Pairs with SaveProperties in Shutdown, which carries the distances over from one run of the
    // tool to the next.
    ExtrudeProperties->RestoreProperties(this);
    AddToolPropertySource(ExtrudeProperties.Get());
    InsetProperties = NewObject<UPolyEditInsetProperties>(this);
    InsetProperties->RestoreProperties(this);
    AddToolPropertySource(InsetProperties.Get());
    OutsetProperties = NewObject<UPolyEditOutsetProperties>(this);
    OutsetProperties->RestoreProperties(this);
    AddToolPropertySource(OutsetProperties.Get());

    // Editing works on this separate mesh, so a cancelled session leaves the target's own mesh as
    // it was.
    EditedMesh = std::make_shared<FDynamicMesh3>(Cast<IDynamicMeshProvider>(Target.Get())->GetDynamicMesh());
    // Selection, highlight and outline all go by triangle group, so groups must exist before any
    // of them reads the mesh.
    if (!EditedMesh->HasTriangleGroups())
        EditedMesh->EnableTriangleGroups();
    const auto* Backed = Cast<IPrimitiveComponentBackedTarget>(Target.Get());
    TargetTransform = Backed->GetWorldTransform();

    PreviewMesh = NewObject<UPreviewMesh>(this);
    // FindRayIntersection needs the spatial structure to pick faces in SelectFaceAtRay.
    PreviewMesh->bBuildSpatialDataStructure = true;
    PreviewMesh->CreateInWorld(GetWorld(), TargetTransform);
    ToolSetupUtil::ApplyRenderingConfigurationToPreview(PreviewMesh.Get());
    FComponentMaterialSet Materials;
    Cast<IMaterialProvider>(Target.Get())->GetMaterialSet(Materials);
    PreviewMesh->SetMaterials(Materials.Materials);
    // The selected faces draw a second time in the working material, so the selection shows.
    PreviewMesh->EnableSecondaryTriangleBuffers([this](const FDynamicMesh3* Mesh, int32 TriangleID) {
        // Reads SelectedGroups whenever the buffers are rebuilt, not once here. A changed
        // selection therefore shows only after the preview is notified, as SetSelectedGroups does.
        return SelectedGroups.count(Mesh->GetTriangleGroup(TriangleID)) > 0;
    });
    PreviewMesh->SetSecondaryRenderMaterial(ToolSetupUtil::GetDefaultWorkingMaterial(this));
    UpdatePreview();
    // The preview now stands in the same place, so the source is hidden to keep the two from
    // drawing over each other. Shutdown makes it visible again.
    Backed->SetOwnerVisibility(false);

    USingleClickInputBehavior* Click = NewObject<USingleClickInputBehavior>(this);
    Click->Initialize(this);
    Click->Modifiers.RegisterModifier(ShiftModifierID, &FInputDeviceState::IsShiftKeyDown);
    AddInputBehavior(Click);
}

void UEditMeshPolygonsTool::Shutdown(EToolShutdownType ShutdownType)
{
    // From here on, FPolyEditMeshChange::HasExpired reports this tool's undo steps as expired.
    bShutDown = true;
    ExtrudeProperties->SaveProperties(this);
    InsetProperties->SaveProperties(this);
    OutsetProperties->SaveProperties(this);
    if (PreviewMesh)
    {
        PreviewMesh->Disconnect();
        PreviewMesh = nullptr;
    }
    if (Target)
        Cast<IPrimitiveComponentBackedTarget>(Target.Get())->SetOwnerVisibility(true);
    // EditedMesh outlives the preview, so it can still be committed here. Cancelling, or accepting
    // without an edit, leaves the target unwritten.
    if (ShutdownType == EToolShutdownType::Accept && bHaveEdits && Target)
        Cast<IDynamicMeshCommitter>(Target.Get())->CommitDynamicMesh(*EditedMesh);
}

void UEditMeshPolygonsTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    // The request is taken and cleared before it runs, so one request gives one action rather than
    // one per tick, and a request made during ApplyAction is not wiped afterwards.
    const EEditMeshPolygonsToolActions Action = PendingAction;
    PendingAction = EEditMeshPolygonsToolActions::NoAction;
    if (Action != EEditMeshPolygonsToolActions::NoAction)
        ApplyAction(Action);
}

// Turns the selected groups into triangle IDs of the current mesh. The list is rebuilt for each
// operation because an edit can change which triangles exist, while the selection is held as group
// IDs.
std::vector<int32> UEditMeshPolygonsTool::SelectedTriangles() const
{
    std::vector<int32> Triangles;
    for (int32 TriangleID : EditedMesh->TriangleIndicesItr())
        if (SelectedGroups.count(EditedMesh->GetTriangleGroup(TriangleID)))
            Triangles.push_back(TriangleID);
    return Triangles;
}

// Returns true when the mesh was edited or, for CutFaces, when the tool has started waiting for
// the cut line. An empty selection or a failed operation shows a warning and returns false.
bool UEditMeshPolygonsTool::ApplyAction(EEditMeshPolygonsToolActions Action)
{
    if (Action == EEditMeshPolygonsToolActions::NoAction)
        return false;
    const std::vector<int32> Region = SelectedTriangles();
    if (Region.empty())
    {
        GetToolManager()->DisplayMessage(NSLOCTEXT("UEditMeshPolygonsTool", "NothingSelected",
                                                   "Select one or more faces first."),
                                         EToolMessageLevel::UserWarning);
        return false;
    }
    if (Action == EEditMeshPolygonsToolActions::CutFaces)
    {
        // The cut happens once the line's two ends have been clicked.
        bCutLinePending = true;
        // Asking for a cut again drops a first click already made, so the line starts over.
        CutLineStart.reset();
        return true;
    }
    // The operation runs on a copy, so a failure halfway leaves EditedMesh and the preview
    // untouched.
    auto Edited = std::make_shared<FDynamicMesh3>(*EditedMesh);
    UE::Geometry::FMeshRegionEditResult Result;
    bool bDone = false;
    FText Description;
    if (Action == EEditMeshPolygonsToolActions::Extrude)
    {
        bDone = UE::Geometry::ExtrudeMeshRegion(*Edited, Region, ExtrudeProperties->Distance, Result);
        Description = NSLOCTEXT("UEditMeshPolygonsTool", "Extrude", "Extrude");
    }
    else if (Action == EEditMeshPolygonsToolActions::Inset || Action == EEditMeshPolygonsToolActions::Outset)
    {
        const bool bInset = Action == EEditMeshPolygonsToolActions::Inset;
        // An outset is an inset with the sign turned: an outset Distance of 5 reaches
        // InsetMeshRegion as -5.
        const double Distance = bInset ? InsetProperties->Distance : -double(OutsetProperties->Distance);
        bDone = UE::Geometry::InsetMeshRegion(*Edited, Region, Distance, Result);
        Description = bInset ? NSLOCTEXT("UEditMeshPolygonsTool", "Inset", "Inset")
                             : NSLOCTEXT("UEditMeshPolygonsTool", "Outset", "Outset");
    }
    if (!bDone)
    {
        GetToolManager()->DisplayMessage(NSLOCTEXT("UEditMeshPolygonsTool", "ActionFailed",
                                                   "The selected faces cannot be edited this way."),
                                         EToolMessageLevel::UserWarning);
        return false;
    }
    CommitEdit(std::move(Edited), Description);
    return true;
}

bool UEditMeshPolygonsTool::CutSelectedFaces(const FVector& PlaneOrigin, const FVector& PlaneNormal)
{
    const std::vector<int32> Region = SelectedTriangles();
    // The plane goes into the mesh's own space (its transform may scale and rotate).
    const FVector LocalOrigin = TargetTransform.InverseTransformPosition(PlaneOrigin);
    // A normal does not transform like a point. With world = R(S * p) + T, the local normal is S *
    // (R^-1 * n), so the scale is multiplied in, not divided out. For scale (2,1,1) without
    // rotation, the world plane x + y = 0 has normal direction (1,1,0) and becomes 2x + y = 0
    // locally, with direction (2,1,0).
    const FVector LocalNormal = (TargetTransform.GetRotation().UnrotateVector(PlaneNormal) * TargetTransform.GetScale3D()).GetSafeNormal();
    auto Edited = std::make_shared<FDynamicMesh3>(*EditedMesh);
    UE::Geometry::FMeshRegionEditResult Result;
    // The selection is tested again because the mesh may have changed, through undo for instance,
    // since the cut was armed.
    if (Region.empty() || !UE::Geometry::CutMeshRegion(*Edited, Region, LocalOrigin, LocalNormal, Result))
    {
        GetToolManager()->DisplayMessage(NSLOCTEXT("UEditMeshPolygonsTool", "CutMissed",
                                                   "The cut line does not cross the selected faces."),
                                         EToolMessageLevel::UserWarning);
        return false;
    }
    CommitEdit(std::move(Edited), NSLOCTEXT("UEditMeshPolygonsTool", "CutFaces", "Cut Faces"));
    return true;
}

void UEditMeshPolygonsTool::CommitEdit(std::shared_ptr<FDynamicMesh3> Edited, const FText& Description)
{
    // The old mesh is kept by shared pointer, not copied. This relies on a mesh never being
    // modified in place once it has become EditedMesh.
    std::shared_ptr<const FDynamicMesh3> Before = EditedMesh;
    EditedMesh = Edited;
    bHaveEdits = true;
    UpdatePreview();
    GetToolManager()->EmitObjectChange(this, std::make_unique<FPolyEditMeshChange>(Before, Edited), Description);
}

void UEditMeshPolygonsTool::ApplyChange(const FMeshChange* Change, bool bRevert)
{
    // The current mesh may be the very object handed to an undo step, so the change is applied to
    // a copy and then swapped in. Writing into EditedMesh directly would alter that step's stored
    // state.
    auto Restored = std::make_shared<FDynamicMesh3>(*EditedMesh);
    Change->ApplyChangeToMesh(*Restored, bRevert);
    EditedMesh = std::move(Restored);
    bHaveEdits = true;
    UpdatePreview();
}

// Must follow every replacement of EditedMesh: the preview and the cached outline both derive from
// it.
void UEditMeshPolygonsTool::UpdatePreview()
{
    if (PreviewMesh)
        PreviewMesh->UpdatePreview(EditedMesh.get());
    UpdateSelectionOutline();
}

bool UEditMeshPolygonsTool::SelectFaceAtRay(const FRay& WorldRay, bool bAdd)
{
    FPreviewMeshRayHit Hit;
    // The ray is tested against the preview, so the triangle ID is checked against EditedMesh
    // before its group is read.
    if (!PreviewMesh || !PreviewMesh->FindRayIntersection(WorldRay, Hit) || !EditedMesh->IsTriangle(Hit.TriangleID))
    {
        // A plain click on empty space clears the selection, while a miss with Shift held keeps
        // it.
        if (!bAdd)
            SetSelectedGroups({});
        return false;
    }
    // Adding only ever grows the set: Shift-clicking a face that is already selected changes
    // nothing.
    std::set<int32> Groups = bAdd ? SelectedGroups : std::set<int32>();
    Groups.insert(EditedMesh->GetTriangleGroup(Hit.TriangleID));
    SetSelectedGroups(Groups);
    return true;
}

FInputRayHit UEditMeshPolygonsTool::IsHitByClick(const FInputDeviceRay& ClickPos)
{
    (void)ClickPos;
    // A click off the mesh clears the selection, so the tool wants every click.
    return FInputRayHit(std::numeric_limits<float>::max());
}

void UEditMeshPolygonsTool::OnClicked(const FInputDeviceRay& ClickPos)
{
    // While a cut line is pending, clicks place its ends and do not touch the selection.
    if (!bCutLinePending)
    {
        SelectFaceAtRay(ClickPos.WorldRay, bAddToSelection);
        return;
    }
    if (!CutLineStart)
    {
        CutLineStart = ClickPos.WorldRay;
        return;
    }
    // The cut plane holds both clicked view rays: it shows as the drawn line.
    const FRay Start = *CutLineStart;
    // Cleared before the cut is tried, so whatever the outcome, the next click selects faces
    // again.
    bCutLinePending = false;
    CutLineStart.reset();
    // In a perspective view both rays leave the eye, so the cross product of their directions is
    // normal to the plane through both.
    FVector Normal = Start.Direction.Cross(ClickPos.WorldRay.Direction);
    // Parallel rays, as in an orthographic view, give no usable cross product, so the offset
    // between their origins supplies the second direction. For directions (0,0,-1) and origins
    // (0,0,10) and (5,0,10), the normal is (0,-5,0), the plane y = 0.
    if (Normal.SizeSquared() < 1e-16)
        Normal = Start.Direction.Cross(ClickPos.WorldRay.Origin - Start.Origin);
    // Both clicks fell on the same view ray, which defines no plane, so the cut is dropped.
    if (Normal.SizeSquared() < 1e-16)
        return;
    CutSelectedFaces(Start.Origin, Normal.GetSafeNormal());
}

void UEditMeshPolygonsTool::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    if (ModifierID == ShiftModifierID)
        bAddToSelection = bIsOn;
}

void UEditMeshPolygonsTool::SetSelectedGroups(const std::set<int32>& Groups)
{
    SelectedGroups = Groups;
    UpdateSelectionOutline();
    if (PreviewMesh)
        PreviewMesh->FastNotifySecondaryTrianglesChanged();
}

// Rebuilds the cached line list as pairs of world-space points, which Render draws without
// touching the mesh.
void UEditMeshPolygonsTool::UpdateSelectionOutline()
{
    SelectionOutline.clear();
    if (!EditedMesh || SelectedGroups.empty())
        return;
    for (int32 EdgeID : EditedMesh->EdgeIndicesItr())
    {
        const UE::Geometry::FIndex2i Tris = EditedMesh->GetEdgeT(EdgeID);
        const bool bInA = SelectedGroups.count(EditedMesh->GetTriangleGroup(Tris.A)) > 0;
        // An edge on the mesh's open border has no second triangle, and its negative index counts
        // as unselected. The border of a selected face is therefore outlined.
        const bool bInB = Tris.B >= 0 && SelectedGroups.count(EditedMesh->GetTriangleGroup(Tris.B)) > 0;
        // Only edges with exactly one selected side are kept. Two neighbouring selected groups
        // thus share one outline, with no line between them.
        if (bInA == bInB)
            continue;
        const UE::Geometry::FIndex2i Ends = EditedMesh->GetEdgeV(EdgeID);
        SelectionOutline.push_back(TargetTransform.TransformPosition(EditedMesh->GetVertex(Ends.A)));
        SelectionOutline.push_back(TargetTransform.TransformPosition(EditedMesh->GetVertex(Ends.B)));
    }
}

void UEditMeshPolygonsTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    FPrimitiveDrawInterface* PDI = RenderAPI ? RenderAPI->GetPrimitiveDrawInterface() : nullptr;
    if (!PDI)
        return;
    const FLinearColor Color(1.0f, 0.6f, 0.1f, 1.0f);
    for (size_t I = 0; I + 1 < SelectionOutline.size(); I += 2)
        PDI->DrawLine(SelectionOutline[I], SelectionOutline[I + 1], Color, 1, 3.0f, 0.0f, true);
}
