/*
 * Selects triangles of a mesh with brush strokes or whole-part picks and keeps the edited mesh and
 * selection in one State value. A press saves State, stamps turn the ray into a hit, a list of
 * triangles and changed flags, and the release emits an undo step if the selection was replaced.
 * Undo and redo swap whole states through RestoreState, which is cheap because meshes and
 * selections are held by shared pointers; shared data must therefore be copied before it is
 * written. What is drawn is a display copy of the mesh, and the target object is written only in
 * Shutdown, on accept.
 */
#include "BaseTools/MeshSelectionTool.h"

#include "MeshSelectionFloodFill.h"

#include "BaseTools/ToolBuilderUtil.h"
#include "Components/DynamicMeshComponent.h"
#include "Drawing/MeshElementsVisualizer.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "InteractiveToolManager.h"
#include "Materials/MaterialInterface.h"
#include "ModelingObjectsCreationAPI.h"
#include "PreviewMesh.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "TargetInterfaces/DynamicMeshCommitter.h"
#include "TargetInterfaces/DynamicMeshProvider.h"
#include "TargetInterfaces/MaterialProvider.h"
#include "ToolSetupUtil.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "UObject/Reflection.h"

#include <cmath>

IMPLEMENT_ENUM(EMeshSelectionToolPrimaryMode, "ModelingComponents", Brush, VolumetricBrush, AngleFiltered, Visible,
               AllConnected, AllInGroup, ByUVIsland, AllWithinAngle)
IMPLEMENT_ENUM(EMeshFacesColorMode, "ModelingComponents", None, ByGroup, ByMaterialID, ByUVIsland)
IMPLEMENT_ENUM(EMeshSelectionToolActions, "ModelingComponents", NoAction, SelectAll, ClearSelection, InvertSelection,
               GrowSelection, ShrinkSelection, ExpandToConnected, OptimizeSelection, DeleteSelected,
               DisconnectSelected, SeparateSelected, FlipSelected, CreateGroup, SmoothBoundary)

BEGIN_OBJECT_CLASS(UMeshSelectionToolProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(SelectionMode, CPF_Edit)
    OBJECT_PROPERTY(AngleTolerance, CPF_Edit)
    OBJECT_PROPERTY(bHitBackFaces, CPF_Edit)
    OBJECT_PROPERTY(FaceColorMode, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMeshSelectionTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(SelectionProps)
    OBJECT_PROPERTY(BrushProperties)
    OBJECT_PROPERTY(PreviewMesh)
    OBJECT_PROPERTY(MeshElementsDisplay)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMeshSelectionToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;
using namespace UE::MeshSelection;

namespace
{
// Ties the registration in Setup to the test in OnUpdateModifierState; both must use the same
// number.
constexpr int CtrlModifierID = 2;

// One undo step, holding the complete states before and after it. Copying a state copies pointers,
// so a step shares its mesh and flags with neighbouring steps and with the tool.
class FMeshSelectionToolChange : public FToolCommandChange
{
public:
    FMeshSelectionToolChange(FMeshSelectionToolState InBefore, FMeshSelectionToolState InAfter)
        : Before(std::move(InBefore)), After(std::move(InAfter))
    {
    }
    void Apply(UObject* Object) override
    {
        if (auto* Tool = Cast<UMeshSelectionTool>(Object))
            Tool->RestoreState(After);
    }
    void Revert(UObject* Object) override
    {
        if (auto* Tool = Cast<UMeshSelectionTool>(Object))
            Tool->RestoreState(Before);
    }
    // Once the tool has shut down there is no preview or selection left for the step to act on, so
    // the step counts as expired.
    bool HasExpired(UObject* Object) const override
    {
        const auto* Tool = Cast<UMeshSelectionTool>(Object);
        return !Tool || Tool->IsShutDown();
    }
    FString ToString() const override { return "FMeshSelectionToolChange"; }

private:
    FMeshSelectionToolState Before;
    FMeshSelectionToolState After;
};

} // namespace

// ---- Builder -----------------------------------------------------------------------------------------

const FToolTargetTypeRequirements& UMeshSelectionToolBuilder::GetTargetRequirements()
{
    return UE::ToolBuilderUtil::MeshEditingRequirements();
}

bool UMeshSelectionToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    return UE::ToolBuilderUtil::CanBuildSingleTarget(SceneState, GetTargetRequirements());
}

UInteractiveTool* UMeshSelectionToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    return UE::ToolBuilderUtil::WithFirstSelectedTarget(CreateNewTool(SceneState), SceneState, GetTargetRequirements());
}

UMeshSelectionTool* UMeshSelectionToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UMeshSelectionTool>(SceneState.ToolManager);
}

// ---- Set-up and shutdown -----------------------------------------------------------------------------

void UMeshSelectionTool::Setup()
{
    USingleSelectionTool::Setup();
    SelectionProps = NewObject<UMeshSelectionToolProperties>(this);
    SelectionProps->RestoreProperties(this);
    AddToolPropertySource(SelectionProps.Get());
    BrushProperties = NewObject<UBrushBaseProperties>(this);
    BrushProperties->RestoreProperties(this);
    AddToolPropertySource(BrushProperties.Get());

    auto Mesh = std::make_shared<FDynamicMesh3>(Cast<IDynamicMeshProvider>(Target.Get())->GetDynamicMesh());
    // Done while the mesh is still private to this function, before State shares it. Picking by
    // group and the colour modes, which write group numbers into a display copy, both need groups
    // to exist.
    if (!Mesh->HasTriangleGroups())
        Mesh->EnableTriangleGroups();
    State.Mesh = Mesh;
    // One flag per possible triangle id, not per existing triangle: ids may have gaps, so the size
    // is MaxTriangleID and the id itself is the index.
    State.Selected = std::make_shared<std::vector<uint8>>(size_t(Mesh->MaxTriangleID()), uint8(0));
    const auto* Backed = Cast<IPrimitiveComponentBackedTarget>(Target.Get());
    TargetTransform = Backed->GetWorldTransform();

    PreviewMesh = NewObject<UPreviewMesh>(this);
    PreviewMesh->bBuildSpatialDataStructure = true;
    PreviewMesh->CreateInWorld(GetWorld(), TargetTransform);
    ToolSetupUtil::ApplyRenderingConfigurationToPreview(PreviewMesh.Get());
    FComponentMaterialSet Materials;
    Cast<IMaterialProvider>(Target.Get())->GetMaterialSet(Materials);
    PreviewMesh->SetMaterials(Materials.Materials);
    // The preview asks this for each triangle to decide which ones get the selection material. It
    // reads State at call time, so a changed selection needs only a notification, not a new mesh.
    PreviewMesh->EnableSecondaryTriangleBuffers(
        [this](const FDynamicMesh3*, int32 TriangleID) { return IsTriangleSelected(TriangleID); });
    PreviewMesh->SetSecondaryRenderMaterial(ToolSetupUtil::GetDefaultWorkingMaterial(this));
    UpdateDisplay();
    Backed->SetOwnerVisibility(false);

    MeshElementsDisplay = NewObject<UMeshElementsVisualizer>(this);
    MeshElementsDisplay->CreateInWorld(GetWorld(), TargetTransform);
    // Looks up State.Mesh on each call instead of capturing the mesh, so after SetMesh or
    // RestoreState has swapped the pointer the visualizer gets the current one.
    MeshElementsDisplay->SetMeshAccessFunction(
        [this](const UMeshElementsVisualizer::ProcessDynamicMeshFunc& Process) { Process(*State.Mesh); });
    AddToolPropertySource(MeshElementsDisplay->Settings.Get());

    SelectionProps->WatchProperty<EMeshFacesColorMode>(SelectionProps->FaceColorMode,
                                                       [this](EMeshFacesColorMode) { UpdateDisplay(); });
    // Needs the mesh, the target transform and the brush settings, so it cannot move further up.
    RecalculateBrushRadius();

    UClickDragInputBehavior* Drag = NewObject<UClickDragInputBehavior>(this);
    Drag->Initialize(this);
    Drag->Modifiers.RegisterModifier(CtrlModifierID, &FInputDeviceState::IsCtrlKeyDown);
    AddInputBehavior(Drag);
}

// Saves settings, takes down the display and shows the source object again on every kind of
// shutdown. Only an accept with an edited mesh goes on to write; a session that merely changed the
// selection leaves the target alone.
void UMeshSelectionTool::Shutdown(EToolShutdownType ShutdownType)
{
    bShutDown = true;
    SelectionProps->SaveProperties(this);
    BrushProperties->SaveProperties(this);
    if (MeshElementsDisplay)
    {
        MeshElementsDisplay->Disconnect();
        MeshElementsDisplay = nullptr;
    }
    if (PreviewMesh)
    {
        PreviewMesh->Disconnect();
        PreviewMesh = nullptr;
    }
    if (Target)
        Cast<IPrimitiveComponentBackedTarget>(Target.Get())->SetOwnerVisibility(true);
    // bMeshEdited is part of State, so undoing the mesh edits also brings back the flag's earlier
    // value and with it the decision not to commit.
    if (ShutdownType != EToolShutdownType::Accept || !State.bMeshEdited || !Target)
        return;

    UInteractiveToolManager* Manager = GetToolManager();
    // With separated parts, the commit and the new objects are wrapped together so that one undo
    // takes back all of them.
    const bool bGroup = !State.Separated.empty();
    if (bGroup)
        Manager->BeginUndoTransaction(NSLOCTEXT("UMeshSelectionTool", "MeshSelectionToolTransactionName", "Edit Mesh Selection"));
    Cast<IDynamicMeshCommitter>(Target.Get())->CommitDynamicMesh(*State.Mesh);
    FComponentMaterialSet Materials;
    Cast<IMaterialProvider>(Target.Get())->GetMaterialSet(Materials);
    // Each part gets the target's transform and materials, so it appears where it was in the
    // original object.
    for (const std::shared_ptr<const FDynamicMesh3>& Part : State.Separated)
    {
        FCreateMeshObjectParams Params;
        Params.TargetWorld = GetWorld();
        Params.Transform = TargetTransform;
        Params.BaseName = "Separated";
        Params.Materials = Materials.Materials;
        Params.SetMesh(*Part);
        UE::Modeling::CreateMeshObject(Manager, std::move(Params));
    }
    if (bGroup)
        Manager->EndUndoTransaction();
}

void UMeshSelectionTool::OnTick(float DeltaTime)
{
    // The request is taken and cleared before it is applied, so it runs once, and a request made
    // during ApplyAction is kept for the next tick.
    const EMeshSelectionToolActions Action = PendingAction;
    PendingAction = EMeshSelectionToolActions::NoAction;
    if (Action != EMeshSelectionToolActions::NoAction)
        ApplyAction(Action);
    if (bFullMeshInvalidationPending)
    {
        bFullMeshInvalidationPending = false;
        UpdateDisplay();
    }
    if (MeshElementsDisplay)
        MeshElementsDisplay->OnTick(DeltaTime);
}

// Works out the brush radius in world units from the mesh's largest local dimension times the
// largest axis scale: a mesh 50 units wide at scale 2 passes 100 to the brush settings. The lower
// bounds keep the radius above zero for a mesh that is empty or a single point.
void UMeshSelectionTool::RecalculateBrushRadius()
{
    const double MaxDimension = std::max(State.Mesh->GetBounds(true).MaxDim() * TargetTransform.GetMaximumAxisScale(), 1e-6);
    BrushRadius = std::max(BrushProperties->GetBrushRadius(MaxDimension), 1e-6);
}

// ---- State -------------------------------------------------------------------------------------------

bool UMeshSelectionTool::IsTriangleSelected(int32 TriangleID) const
{
    // A negative id becomes a huge number when cast to size_t, so the one range check rejects it
    // along with ids past the end.
    return State.Selected && size_t(TriangleID) < State.Selected->size() && (*State.Selected)[size_t(TriangleID)] != 0;
}

// Walks the triangles that exist in the mesh, so a flag left on an unused id is not returned and
// the result follows the mesh's own iteration order.
std::vector<int32> UMeshSelectionTool::GetSelectedTriangles() const
{
    std::vector<int32> Triangles;
    for (int32 TriangleID : State.Mesh->TriangleIndicesItr())
        if (IsTriangleSelected(TriangleID))
            Triangles.push_back(TriangleID);
    return Triangles;
}

// Puts in a new vector instead of writing to the old one, because undo steps may still point to
// it. The caller emits the step.
void UMeshSelectionTool::SetSelection(std::vector<uint8> Selected)
{
    State.Selected = std::make_shared<std::vector<uint8>>(std::move(Selected));
    UpdateSelectionDisplay();
}

void UMeshSelectionTool::SetMesh(std::shared_ptr<const FDynamicMesh3> Mesh, std::vector<uint8> Selected)
{
    // Fits the flags to the new mesh's id range: triangles added at the end start unselected, and
    // flags past the end are cut off.
    Selected.resize(size_t(Mesh->MaxTriangleID()), 0);
    State.Mesh = std::move(Mesh);
    State.Selected = std::make_shared<std::vector<uint8>>(std::move(Selected));
    State.bMeshEdited = true;
    UpdateDisplay();
    if (MeshElementsDisplay)
        MeshElementsDisplay->NotifyMeshChanged();
}

// Compares mesh pointers, not contents. Steps that changed only the selection share the same mesh,
// so undoing a brush stroke skips the costly rebuild of the display.
void UMeshSelectionTool::RestoreState(const FMeshSelectionToolState& Restored)
{
    const bool bMeshChanged = Restored.Mesh != State.Mesh;
    State = Restored;
    if (bMeshChanged)
    {
        UpdateDisplay();
        if (MeshElementsDisplay)
            MeshElementsDisplay->NotifyMeshChanged();
    }
    else
    {
        UpdateSelectionDisplay();
    }
}

// Call this after State has been changed: Before is the caller's saved copy, and the after side is
// taken from State as it is now.
void UMeshSelectionTool::EmitStep(const FMeshSelectionToolState& Before, const FText& Description)
{
    GetToolManager()->EmitObjectChange(this, std::make_unique<FMeshSelectionToolChange>(Before, State), Description);
}

// Rebuilds the whole preview from State.Mesh, which is costly on large meshes; when only flags
// changed, UpdateSelectionDisplay is enough. A mode whose material ids or UVs are absent falls
// through to the mesh's own groups.
void UMeshSelectionTool::UpdateDisplay()
{
    if (!PreviewMesh)
        return;
    // Colours by material or UV island show through the group colours of a display copy, so the
    // edited mesh keeps its own groups.
    FDynamicMesh3 Display = *State.Mesh;
    const EMeshFacesColorMode Mode = SelectionProps ? SelectionProps->FaceColorMode : EMeshFacesColorMode::None;
    const UE::Geometry::FDynamicMeshAttributeSet* Attributes = Display.Attributes();
    if (Mode == EMeshFacesColorMode::ByMaterialID && Attributes && Attributes->HasMaterialID())
    {
        for (int32 TriangleID : Display.TriangleIndicesItr())
            Display.SetTriangleGroup(TriangleID, Attributes->GetMaterialID()->GetValue(TriangleID));
    }
    else if (Mode == EMeshFacesColorMode::ByUVIsland && Attributes && Attributes->PrimaryUV())
    {
        const UE::Geometry::FDynamicMeshUVOverlay* UVs = Attributes->PrimaryUV();
        // Each triangle not yet reached starts a new island, and the fill marks all it reaches.
        // Two islands are numbered 0 and 1, and every triangle is filled from only once.
        std::vector<uint8> Done(size_t(Display.MaxTriangleID()), 0);
        int32 Island = 0;
        for (int32 Seed : Display.TriangleIndicesItr())
        {
            if (Done[size_t(Seed)])
                continue;
            // Crossing an edge is allowed unless the UVs are split there, so an island ends at
            // seams and at open borders. From and J name the edge being crossed.
            for (int32 TriangleID : FloodFill(Display, Seed, [&](int32 From, int32, int32 J) {
                     return !UVs->IsSeamEdge(Display.GetTriEdge(From, J));
                 }))
            {
                Done[size_t(TriangleID)] = 1;
                Display.SetTriangleGroup(TriangleID, Island);
            }
            ++Island;
        }
    }
    // Display is moved away here, and Attributes points into it, so neither may be used below this
    // line.
    PreviewMesh->UpdatePreview(std::move(Display));
    if (UDynamicMeshComponent* Component = PreviewMesh->GetRootComponent())
    {
        Component->SetColorOverrideMode(Mode == EMeshFacesColorMode::None ? EDynamicMeshComponentColorOverrideMode::None
                                                                          : EDynamicMeshComponentColorOverrideMode::Polygroups);
    }
    UpdateSelectionDisplay();
}

void UMeshSelectionTool::UpdateSelectionDisplay()
{
    if (PreviewMesh)
        PreviewMesh->FastNotifySecondaryTrianglesChanged();
}

// ---- Brush -------------------------------------------------------------------------------------------

std::optional<int32> UMeshSelectionTool::HitTriangle(const FRay& WorldRay, FVector& LocalHitOut) const
{
    // Finds the triangle under a world ray and gives the hit point in local space. The hit comes
    // from the preview, so its id is checked against the edited mesh before use; on any miss
    // LocalHitOut is left unset.
    FPreviewMeshRayHit Hit;
    if (!PreviewMesh || !PreviewMesh->FindRayIntersection(WorldRay, Hit) || !State.Mesh->IsTriangle(Hit.TriangleID))
        return std::nullopt;
    // A normal pointing the same way as the ray means the surface was hit from behind. For a ray
    // along (0,0,-1) and a normal of (0,0,-1) the dot product is 1, so the hit is dropped unless
    // back faces are allowed.
    if (!SelectionProps->bHitBackFaces && Hit.WorldNormal.Dot(WorldRay.Direction) > 0.0)
        return std::nullopt;
    LocalHitOut = TargetTransform.InverseTransformPosition(Hit.WorldPosition);
    return Hit.TriangleID;
}

// Turns one hit into the triangles the current mode selects. The flood-fill modes start from the
// hit triangle and do not test it, so a brush smaller than a triangle still picks the one under
// the cursor. VolumetricBrush and Visible test it like the others and may return nothing.
std::vector<int32> UMeshSelectionTool::PickTriangles(int32 HitTriangleID, const FVector& LocalHit) const
{
    const FDynamicMesh3& Mesh = *State.Mesh;
    const double Scale = std::max(TargetTransform.GetMaximumAxisScale(), 1e-12);
    // The radius is in world units while centroids are local. A radius of 10 at scale 2 becomes 5,
    // compared as 25 squared. With uneven scale, dividing by the largest axis keeps the brush from
    // reaching further than its world radius.
    const double RadiusSquared = (BrushRadius / Scale) * (BrushRadius / Scale);
    const auto InBrush = [&](int32 TriangleID) { return (Mesh.GetTriCentroid(TriangleID) - LocalHit).SquaredLength() <= RadiusSquared; };
    const FVector HitNormal = Mesh.GetTriNormal(HitTriangleID);
    // A smaller angle means a larger cosine, hence the >= below: a tolerance of 60 degrees gives
    // 0.5. Normals are compared with that of the hit triangle, not of the previous neighbour, so
    // the fill cannot creep around a gentle curve.
    const double MinDot = std::cos(double(SelectionProps->AngleTolerance) * 3.14159265358979323846 / 180.0);
    const auto WithinAngle = [&](int32 TriangleID) { return Mesh.GetTriNormal(TriangleID).Dot(HitNormal) >= MinDot; };
    switch (SelectionProps->SelectionMode)
    {
    case EMeshSelectionToolPrimaryMode::Brush:
        return FloodFill(Mesh, HitTriangleID, [&](int32, int32 To, int32) { return InBrush(To); });
    case EMeshSelectionToolPrimaryMode::AngleFiltered:
        return FloodFill(Mesh, HitTriangleID, [&](int32, int32 To, int32) { return InBrush(To) && WithinAngle(To); });
    case EMeshSelectionToolPrimaryMode::AllWithinAngle:
        return FloodFill(Mesh, HitTriangleID, [&](int32, int32 To, int32) { return WithinAngle(To); });
    case EMeshSelectionToolPrimaryMode::AllConnected:
        return FloodFill(Mesh, HitTriangleID, [](int32, int32, int32) { return true; });
    case EMeshSelectionToolPrimaryMode::AllInGroup:
    {
        // Scans the whole mesh instead of flooding, so parts of the group that are not connected
        // to the hit triangle are picked too.
        const int32 Group = Mesh.GetTriangleGroup(HitTriangleID);
        std::vector<int32> Found;
        for (int32 TriangleID : Mesh.TriangleIndicesItr())
            if (Mesh.GetTriangleGroup(TriangleID) == Group)
                Found.push_back(TriangleID);
        return Found;
    }
    case EMeshSelectionToolPrimaryMode::ByUVIsland:
    {
        const auto* UVs = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryUV() : nullptr;
        // Without UVs there are no seams to stop at, and this picks the same triangles as
        // AllConnected.
        return FloodFill(Mesh, HitTriangleID, [&](int32 From, int32, int32 J) {
            return !UVs || !UVs->IsSeamEdge(Mesh.GetTriEdge(From, J));
        });
    }
    case EMeshSelectionToolPrimaryMode::VolumetricBrush:
    {
        // The preview's tree holds the same triangles at the same places as the edited mesh.
        std::vector<int32> Candidates, Found;
        // The box search only narrows down the candidates; the centroid test below decides. No
        // connection to the hit triangle is needed, so nearby separate surfaces are picked as
        // well. Without a tree nothing is found.
        if (const UE::Geometry::FDynamicMeshAABBTree3* Tree = PreviewMesh ? PreviewMesh->GetSpatial() : nullptr)
            Tree->FindTrianglesInBox(UE::Geometry::FAxisAlignedBox3d(LocalHit, BrushRadius / Scale), Candidates);
        for (int32 TriangleID : Candidates)
            if (Mesh.IsTriangle(TriangleID) && InBrush(TriangleID))
                Found.push_back(TriangleID);
        return Found;
    }
    case EMeshSelectionToolPrimaryMode::Visible:
    {
        // Seen means the ray from the camera to the triangle's centre meets that triangle first.
        FViewCameraState Camera;
        GetToolManager()->GetContextQueriesAPI()->GetCurrentViewState(Camera);
        std::vector<int32> Found;
        // The connected brush area is taken first and then thinned out, so rays are cast only for
        // triangles inside the brush. The centre alone decides: a triangle with a hidden centre is
        // left out even if a corner shows.
        for (int32 TriangleID : FloodFill(Mesh, HitTriangleID, [&](int32, int32 To, int32) { return InBrush(To); }))
        {
            const FVector Centre = TargetTransform.TransformPosition(Mesh.GetTriCentroid(TriangleID));
            FPreviewMeshRayHit Hit;
            const FRay Ray(Camera.Position, (Centre - Camera.Position).GetSafeNormal());
            if (PreviewMesh->FindRayIntersection(Ray, Hit) && Hit.TriangleID == TriangleID)
                Found.push_back(TriangleID);
        }
        return Found;
    }
    }
    return {};
}

// Applies one brush stamp and returns whether the ray hit the mesh, not whether anything changed.
// A stamp over triangles that already have the wanted state copies nothing, so it leaves no trace
// in the history.
bool UMeshSelectionTool::StampAtRay(const FRay& WorldRay)
{
    FVector LocalHit;
    const std::optional<int32> Hit = HitTriangle(WorldRay, LocalHit);
    if (!Hit)
        return false;
    LastBrushPosition = TargetTransform.TransformPosition(LocalHit);
    bHaveBrushPosition = true;
    // Read for each stamp, so pressing or releasing Ctrl in the middle of a stroke switches
    // between adding and removing.
    const uint8 Value = bRemoving ? 0 : 1;
    bool bChanged = false;
    for (int32 TriangleID : PickTriangles(*Hit, LocalHit))
    {
        // This test comes before the copy below. The first real change of a stroke replaces the
        // vector, since StrokeStart also holds it; later changes write in place while nothing else
        // shares the new one.
        if ((*State.Selected)[size_t(TriangleID)] == Value)
            continue;
        // Steps of the history hold earlier selections: write into a copy of a shared one.
        if (State.Selected.use_count() > 1)
            State.Selected = std::make_shared<std::vector<uint8>>(*State.Selected);
        (*State.Selected)[size_t(TriangleID)] = Value;
        bChanged = true;
    }
    if (bChanged)
        UpdateSelectionDisplay();
    return true;
}

FInputRayHit UMeshSelectionTool::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    FVector LocalHit;
    if (!HitTriangle(PressPos.WorldRay, LocalHit))
        return FInputRayHit();
    // The distance is measured in world space, from the ray's origin to the hit moved back out of
    // local space.
    return FInputRayHit((TargetTransform.TransformPosition(LocalHit) - PressPos.WorldRay.Origin).Size());
}

void UMeshSelectionTool::OnClickPress(const FInputDeviceRay& PressPos)
{
    // Besides saving the state for undo, this shares the selection vector, which forces the first
    // change of the stroke to copy it. OnTerminateDragSequence relies on that to see that
    // something changed.
    StrokeStart = State;
    StampAtRay(PressPos.WorldRay);
}

void UMeshSelectionTool::OnClickDrag(const FInputDeviceRay& DragPos)
{
    // Modes that pick a whole part decide on the press; dragging only paints with the brushes.
    const EMeshSelectionToolPrimaryMode Mode = SelectionProps->SelectionMode;
    const bool bBrush = Mode == EMeshSelectionToolPrimaryMode::Brush || Mode == EMeshSelectionToolPrimaryMode::VolumetricBrush ||
                        Mode == EMeshSelectionToolPrimaryMode::AngleFiltered || Mode == EMeshSelectionToolPrimaryMode::Visible;
    if (bBrush)
        StampAtRay(DragPos.WorldRay);
}

// Ends the stroke the same way as an interrupted drag, so what was painted is kept and can be
// undone in both cases.
void UMeshSelectionTool::OnClickRelease(const FInputDeviceRay& ReleasePos)
{
    (void)ReleasePos;
    OnTerminateDragSequence();
}

void UMeshSelectionTool::OnTerminateDragSequence()
{
    // Compares pointers: they differ once StampAtRay has copied the vector, so a stroke that
    // changed nothing emits no step. A stroke that adds triangles and then removes them again
    // still emits one.
    if (StrokeStart && StrokeStart->Selected != State.Selected)
        EmitStep(*StrokeStart, NSLOCTEXT("UMeshSelectionTool", "SelectionChange", "Mesh Selection"));
    StrokeStart.reset();
}

void UMeshSelectionTool::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    if (ModifierID == CtrlModifierID)
        bRemoving = bIsOn;
}

// Draws nothing until a first stamp has hit the mesh. After that the circle stays at the last hit,
// also when the cursor has moved off the surface.
void UMeshSelectionTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    FPrimitiveDrawInterface* PDI = RenderAPI ? RenderAPI->GetPrimitiveDrawInterface() : nullptr;
    if (!PDI || !bHaveBrushPosition)
        return;
    // The brush as a circle facing the camera where it last touched the mesh.
    FViewCameraState Camera;
    GetToolManager()->GetContextQueriesAPI()->GetCurrentViewState(Camera);
    // The camera's Y and Z axes span the plane of the screen, so the circle is seen face on.
    // BrushRadius is already in world units, as is the position, and needs no scaling.
    const FVector AxisX = Camera.Orientation.GetAxisY() * BrushRadius;
    const FVector AxisY = Camera.Orientation.GetAxisZ() * BrushRadius;
    const FLinearColor Color(0.9f, 0.4f, 0.4f, 1.0f);
    constexpr int32 Segments = 32;
    for (int32 Segment = 0; Segment < Segments; ++Segment)
    {
        // Each segment covers 360 / 32 = 11.25 degrees. The last one ends at a full turn, which
        // closes the circle at the starting point.
        const double A0 = 2.0 * 3.14159265358979323846 * Segment / Segments;
        const double A1 = 2.0 * 3.14159265358979323846 * (Segment + 1) / Segments;
        PDI->DrawLine(LastBrushPosition + AxisX * std::cos(A0) + AxisY * std::sin(A0),
                      LastBrushPosition + AxisX * std::cos(A1) + AxisY * std::sin(A1), Color, 1, 1.0f, 0.0f, true);
    }
}
