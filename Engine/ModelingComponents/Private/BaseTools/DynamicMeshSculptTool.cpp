/*
 * Sculpts a mesh with brush strokes. A press begins a stroke, dragging lays stamps along the path,
 * and release closes the stroke and commits it as one change. Stamp asks MakeStamp to describe the
 * brush, lets the stamper edit the mesh in place and tells the component what to redraw. Stroke
 * positions are in the mesh's local space, while BrushRadius is in world units. KnownChangeStamp
 * records the mesh state the stamper's spatial index matches; SyncWithMesh compares it before a
 * stroke starts. Finished strokes are kept in Strokes so that cancelling can take them back.
 */
#include "BaseTools/DynamicMeshSculptTool.h"

#include "BaseTools/ToolBuilderUtil.h"
#include "Changes/MeshRegionChange.h"
#include "Components/DynamicMeshComponent.h"
#include "InputState.h"
#include "InteractiveToolManager.h"
#include "SculptStrokeChange.h"
#include "Sculpting/MeshSculptStamper.h"
#include "TargetInterfaces/DynamicMeshCommitter.h"
#include "TargetInterfaces/DynamicMeshProvider.h"
#include "TargetInterfaces/PersistentDynamicMeshSource.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_ENUM(EDynamicMeshSculptBrushType, "ModelingComponents", Move, PullKelvin, PullSharpKelvin, Smooth, Offset,
               SculptView, SculptMax, Inflate, ScaleKelvin, Pinch, TwistKelvin, Flatten, Plane, PlaneViewAligned,
               FixedPlane, Resample, LastValue)
IMPLEMENT_ENUM(EBrushToolSizeType, "ModelingComponents", Adaptive, World)

BEGIN_OBJECT_CLASS(UDynamicMeshBrushProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(BrushFalloffAmount, CPF_Edit)
    OBJECT_PROPERTY(Depth, CPF_Edit)
    OBJECT_PROPERTY(bHitBackFaces, CPF_Edit)
    OBJECT_PROPERTY(Spacing, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UDynamicMeshBrushSculptProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(PrimaryBrushType, CPF_Edit)
    OBJECT_PROPERTY(PrimaryBrushSpeed, CPF_Edit)
    OBJECT_PROPERTY(bPreserveUVFlow, CPF_Edit)
    OBJECT_PROPERTY(bFreezeTarget, CPF_Edit)
    OBJECT_PROPERTY(SmoothBrushSpeed, CPF_Edit)
    OBJECT_PROPERTY(bDetailPreservingSmooth, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UBrushRemeshProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bEnableRemeshing, CPF_Edit)
    OBJECT_PROPERTY(TriangleSize, CPF_Edit)
    OBJECT_PROPERTY(PreserveDetail, CPF_Edit)
    OBJECT_PROPERTY(SmoothingStrength, CPF_Edit)
    OBJECT_PROPERTY(bFlips, CPF_Edit)
    OBJECT_PROPERTY(bSplits, CPF_Edit)
    OBJECT_PROPERTY(bCollapses, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UDynamicMeshSculptTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(BrushProperties)
    OBJECT_PROPERTY(SculptProperties)
    OBJECT_PROPERTY(RemeshProperties)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UDynamicMeshSculptToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bEnableRemeshing)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

// World sizes are used as given. Adaptive sizes become a share of the object's largest dimension:
// 0 gives 1 percent, 1 gives 50 percent, and larger values half of themselves, so the two formulas
// meet at 1. Size 0.5 on an object 200 wide gives 0.255 * 200 = 51. The lower bound keeps the
// radius above zero.
double FBrushToolRadius::GetWorldSpaceRadius(double BoundsMaxDim) const
{
    if (SizeType == EBrushToolSizeType::World)
        return std::max(double(WorldRadius), 1e-6);
    const double Size = std::max(double(AdaptiveSize), 0.0);
    const double Share = Size <= 1.0 ? 0.01 + 0.49 * Size : 0.5 * Size;
    return std::max(BoundsMaxDim * Share, 1e-6);
}

// ---- Builder -----------------------------------------------------------------------------------------

const FToolTargetTypeRequirements& UDynamicMeshSculptToolBuilder::GetTargetRequirements()
{
    // Setup reads the world transform through the first of these interfaces; GetComponent and the
    // commits go through the last.
    static const FToolTargetTypeRequirements Requirements{
        UPrimitiveComponentBackedTarget::StaticClass(), UDynamicMeshProvider::StaticClass(),
        UDynamicMeshCommitter::StaticClass(), UPersistentDynamicMeshSource::StaticClass()};
    return Requirements;
}

bool UDynamicMeshSculptToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    return UE::ToolBuilderUtil::CanBuildSingleTarget(SceneState, GetTargetRequirements());
}

UInteractiveTool* UDynamicMeshSculptToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    // CreateNewTool already gave the tool a world; a subclass may have chosen another one.
    return UE::ToolBuilderUtil::WithFirstSelectedTarget(CreateNewTool(SceneState), SceneState, GetTargetRequirements(),
                                                        UE::ToolBuilderUtil::EWorldHandOver::OnlyWhenUnset);
}

UDynamicMeshSculptTool* UDynamicMeshSculptToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    UDynamicMeshSculptTool* Tool = NewObject<UDynamicMeshSculptTool>(SceneState.ToolManager);
    Tool->SetEnableRemeshing(bEnableRemeshing);
    Tool->SetWorld(SceneState.World);
    return Tool;
}

UDynamicMeshSculptTool::UDynamicMeshSculptTool() : StrokeRecorder(std::make_unique<FMeshRegionChangeRecorder>()) {}
// Defined here, where the types held by unique_ptr are complete, as deleting them requires.
UDynamicMeshSculptTool::~UDynamicMeshSculptTool() = default;

// ---- Set-up ------------------------------------------------------------------------------------------

void UDynamicMeshSculptTool::Setup()
{
    USingleSelectionTool::Setup();
    BrushProperties = NewObject<UDynamicMeshBrushProperties>(this);
    BrushProperties->RestoreProperties(this);
    AddToolPropertySource(BrushProperties.Get());
    SculptProperties = NewObject<UDynamicMeshBrushSculptProperties>(this);
    SculptProperties->RestoreProperties(this);
    AddToolPropertySource(SculptProperties.Get());
    RemeshProperties = NewObject<UBrushRemeshProperties>(this);
    RemeshProperties->RestoreProperties(this);
    AddToolPropertySource(RemeshProperties.Get());
    // The settings object exists even when remeshing is not allowed, so Shutdown can save it
    // without a check; only its panel is switched off.
    SetToolPropertySourceEnabled(RemeshProperties.Get(), bRemeshingAllowed);

    UClickDragInputBehavior* DragBehavior = NewObject<UClickDragInputBehavior>(this);
    DragBehavior->Initialize(this);
    // Registered under the ID that OnUpdateModifierState looks for; holding Shift turns the brush
    // into a smoothing one.
    DragBehavior->Modifiers.RegisterModifier(ShiftModifierID, &FInputDeviceState::IsShiftKeyDown);
    AddInputBehavior(DragBehavior);

    // Read once here; later conversions between world and local space use this copy.
    if (auto* Backed = Cast<IPrimitiveComponentBackedTarget>(Target.Get()))
        TargetTransform = Backed->GetWorldTransform();
    if (UDynamicMeshComponent* Component = GetComponent(); Component && Component->GetMesh())
    {
        FDynamicMesh3* Mesh = Component->GetMesh();
        Stamper = std::make_unique<FMeshSculptStamper>(Mesh);
        // Marks the new stamper as matching the mesh, so the first SyncWithMesh does not rebuild
        // its index without need.
        KnownChangeStamp = Mesh->GetChangeStamp();
        if (UDynamicMesh* Container = Component->GetDynamicMesh())
        {
            WatchedMesh = Container;
            // The lambda captures this, so Shutdown has to remove it before the tool goes away.
            WatchedMeshHandle = Container->OnMeshChanged.AddLambda(
                [this](UDynamicMesh* Changed, const FDynamicMeshChangeInfo& Change) { OnTargetMeshChanged(Changed, Change); });
        }
        UE::Geometry::FAxisAlignedBox3d Bounds = UE::Geometry::FAxisAlignedBox3d::Empty();
        // Vertices are measured in world space, so the object's scale counts towards the adaptive
        // brush size. A mesh without vertices falls back to a size of 1.
        for (int32 VertexID : Mesh->VertexIndicesItr())
            Bounds.Contain(TargetTransform.TransformPosition(Mesh->GetVertex(VertexID)));
        BoundsMaxDim = Bounds.IsEmpty() ? 1.0 : std::max(Bounds.MaxDim(), 1e-6);
    }
    // Has to follow the bounds, from which adaptive sizes are computed.
    CalculateBrushRadius();
}

void UDynamicMeshSculptTool::Shutdown(EToolShutdownType ShutdownType)
{
    // An open stroke is closed first, which turns it into a record that RevertStrokes can take
    // back along with the others.
    if (bInStroke)
        EndStroke();
    if (ShutdownType == EToolShutdownType::Cancel)
        RevertStrokes();
    Strokes.clear();
    BrushProperties->SaveProperties(this);
    SculptProperties->SaveProperties(this);
    RemeshProperties->SaveProperties(this);
    if (UDynamicMesh* Container = WatchedMesh.Get())
        Container->OnMeshChanged.Remove(WatchedMeshHandle);
    WatchedMesh = nullptr;
    Stamper.reset();
}

// Takes back the strokes the mesh still holds and commits that as a change of its own. Strokes
// already undone have bApplied unset and are left out, since reverting them twice would write
// stale data.
void UDynamicMeshSculptTool::RevertStrokes()
{
    std::vector<std::shared_ptr<FSculptStrokeRecord>> Held;
    // Newest first, because each record restores the state its own stroke found. With strokes 1,
    // 2, 3 and the third undone, the order is 2, 1.
    for (auto It = Strokes.rbegin(); It != Strokes.rend(); ++It)
        if ((*It)->bApplied)
            Held.push_back(*It);
    UDynamicMeshComponent* Component = GetComponent();
    auto* Source = Cast<IPersistentDynamicMeshSource>(Target.Get());
    if (Held.empty() || !Component || !Source)
        return;
    auto Cancel = std::make_unique<FSculptCancelChange>(std::move(Held));
    // Applied before it is committed, just as a stroke is already in the mesh when EndStroke
    // commits it.
    Cancel->Apply(Component);
    Source->CommitDynamicMeshChange(std::move(Cancel), NSLOCTEXT("UDynamicMeshSculptTool", "CancelSculpt", "Cancel Sculpt"));
}

// Lets the stamper patch its index after an edit that names the vertices and triangles it touched,
// which spares a full rebuild at the next press.
void UDynamicMeshSculptTool::OnTargetMeshChanged(UDynamicMesh* Container, const FDynamicMeshChangeInfo& Change)
{
    // Any other edit, or one after an edit the stamper missed, leaves the rebuild to SyncWithMesh.
    if (bInStroke || !Stamper || !Container || !Change.RegionVertices || !Change.RegionTriangles)
        return;
    FDynamicMesh3* Mesh = Container->GetMeshPtr();
    // The edit must start from the very state the index matches. If an earlier one was missed,
    // KnownChangeStamp stays behind on purpose, so that SyncWithMesh sees the difference and
    // rebuilds.
    if (Stamper->GetMesh() != Mesh || Change.ChangeStampBefore != KnownChangeStamp)
        return;
    Stamper->NoteRegionEdited(*Change.RegionVertices, *Change.RegionTriangles);
    KnownChangeStamp = Mesh->GetChangeStamp();
}

void UDynamicMeshSculptTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    // Sizes set by value (panels, scripts) apply at once; the watchers of subclasses do the same.
    CalculateBrushRadius();
}

void UDynamicMeshSculptTool::CalculateBrushRadius()
{
    BrushRadius = BrushProperties ? BrushProperties->BrushSize.GetWorldSpaceRadius(BoundsMaxDim) : 1.0;
}

UDynamicMeshComponent* UDynamicMeshSculptTool::GetComponent() const
{
    auto* Source = Cast<IPersistentDynamicMeshSource>(Target.Get());
    return Source ? Source->GetDynamicMeshComponent() : nullptr;
}

// ---- Input -------------------------------------------------------------------------------------------

bool UDynamicMeshSculptTool::HitInLocalSpace(const FRay& WorldRay, FVector3d& PositionOut, FVector3d& NormalOut,
                                             FRay& LocalRayOut) const
{
    if (!Stamper)
        return false;
    // Two points are transformed and subtracted, not the direction itself. That applies rotation
    // and scale to the direction, while the translation cancels out.
    const FVector3d Origin = TargetTransform.InverseTransformPosition(WorldRay.Origin);
    const FVector3d Ahead = TargetTransform.InverseTransformPosition(WorldRay.Origin + WorldRay.Direction);
    LocalRayOut = FRay(Origin, Ahead - Origin);
    return Stamper->FindHit(LocalRayOut, BrushProperties->bHitBackFaces, PositionOut, NormalOut);
}

// Brings the stamper up to date before testing, so OnClickPress can test against the current mesh.
// A stroke in progress refuses a second one.
FInputRayHit UDynamicMeshSculptTool::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    FVector3d Position, Normal;
    FRay LocalRay;
    if (bInStroke || !SyncWithMesh() || !HitInLocalSpace(PressPos.WorldRay, Position, Normal, LocalRay))
        return FInputRayHit();
    // The hit is taken back to world space so that its distance is in world units; a local
    // distance would be off by the object's scale.
    const FVector World = TargetTransform.TransformPosition(Position);
    return FInputRayHit((World - PressPos.WorldRay.Origin).Size());
}

void UDynamicMeshSculptTool::OnClickPress(const FInputDeviceRay& PressPos)
{
    FVector3d Position, Normal;
    FRay LocalRay;
    // A press that misses starts nothing: bInStroke stays false and the following drag and release
    // return early.
    if (HitInLocalSpace(PressPos.WorldRay, Position, Normal, LocalRay))
        BeginStroke(Position, Normal, LocalRay);
}

void UDynamicMeshSculptTool::OnClickDrag(const FInputDeviceRay& DragPos)
{
    if (!bInStroke)
        return;
    FVector3d Position, Normal;
    FRay LocalRay;
    const bool bMove = SculptProperties->PrimaryBrushType == EDynamicMeshSculptBrushType::Move ||
                       SculptProperties->PrimaryBrushType == EDynamicMeshSculptBrushType::PullKelvin ||
                       SculptProperties->PrimaryBrushType == EDynamicMeshSculptBrushType::PullSharpKelvin;
    // With Shift held MakeStamp smooths instead, which needs a real hit on the surface, so that
    // case goes on to the test below.
    if (bMove && !bSmoothModifier)
    {
        // Moving drags the grabbed point in the view plane through it, off the surface if need be.
        const FVector3d Origin = TargetTransform.InverseTransformPosition(DragPos.WorldRay.Origin);
        const FVector3d Ahead = TargetTransform.InverseTransformPosition(DragPos.WorldRay.Origin + DragPos.WorldRay.Direction);
        LocalRay = FRay(Origin, Ahead - Origin);
        const double Facing = LocalRay.Direction.Dot(StrokePlaneNormal);
        // A ray nearly parallel to the plane has no usable intersection. This sample is dropped
        // and the stroke stays open.
        if (std::abs(Facing) < 1e-9)
            return;
        const double T = (StrokePlaneOrigin - LocalRay.Origin).Dot(StrokePlaneNormal) / Facing;
        ContinueStroke(LocalRay.Origin + LocalRay.Direction * T, StrokePlaneNormal, LocalRay);
        return;
    }
    // Off the surface no stamp is laid, yet the stroke goes on and continues from the last stamp
    // once the cursor is back over the mesh.
    if (HitInLocalSpace(DragPos.WorldRay, Position, Normal, LocalRay))
        ContinueStroke(Position, Normal, LocalRay);
}

void UDynamicMeshSculptTool::OnClickRelease(const FInputDeviceRay& ReleasePos)
{
    (void)ReleasePos;
    EndStroke();
}

void UDynamicMeshSculptTool::OnTerminateDragSequence()
{
    // An interrupted drag is kept as a finished stroke, not reverted.
    EndStroke();
}

void UDynamicMeshSculptTool::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    // MakeStamp reads the flag for each stamp, so Shift can switch smoothing on and off in the
    // middle of a stroke.
    if (ModifierID == ShiftModifierID)
        bSmoothModifier = bIsOn;
}

// ---- Strokes -----------------------------------------------------------------------------------------

void UDynamicMeshSculptTool::BeginStroke(const FVector3d& Position, const FVector3d& Normal, const FRay& LocalRay)
{
    UDynamicMeshComponent* Component = GetComponent();
    // Returning here leaves bInStroke false, which makes the rest of the gesture do nothing.
    if (!Component || !SyncWithMesh())
        return;
    CalculateBrushRadius();
    // The stamps save each vertex and triangle before they first change it: undo brings those back,
    // bit for bit, without a copy of the rest.
    StrokeRecorder->Begin(Component->GetMesh());
    // Attached anew for each stroke, because SyncWithMesh may have replaced the stamper.
    Stamper->SetChangeRecorder(StrokeRecorder.get());
    // Switched on, the freeze keeps the surface its first stroke met for every stroke after it.
    Stamper->SetFrozenTarget(SculptProperties->bFreezeTarget);
    bInStroke = true;
    // Set by Stamp as soon as one stamp changes triangles, and read by EndStroke to describe the
    // whole stroke.
    bStrokeTopologyChanged = false;
    StrokePlaneOrigin = Position;
    // Fixes the stroke's plane at the press. Grabbing and view-aligned brushes use the direction
    // back towards the viewer, FixedPlane uses world up, and the others the surface normal under
    // the cursor.
    switch (SculptProperties->PrimaryBrushType)
    {
    case EDynamicMeshSculptBrushType::Move:
    case EDynamicMeshSculptBrushType::PullKelvin:
    case EDynamicMeshSculptBrushType::PullSharpKelvin:
    case EDynamicMeshSculptBrushType::PlaneViewAligned:
    case EDynamicMeshSculptBrushType::SculptView: StrokePlaneNormal = -LocalRay.Direction; break;
    case EDynamicMeshSculptBrushType::FixedPlane:
        // World up is brought into local space by rotation alone, as the stamps work in the mesh's
        // own coordinates.
        StrokePlaneNormal = TargetTransform.GetRotation().UnrotateVector(FVector(0, 0, 1)).GetSafeNormal();
        break;
    default: StrokePlaneNormal = Normal; break;
    }
    // Has to precede the first stamp: MakeStamp measures movement from this point, so a move brush
    // starts with a zero delta.
    LastStampPosition = Position;
    Stamp(Position, Normal, LocalRay);
}

// Lays stamps at even distances between the last one and the new position. With Spacing 0.25 and
// radius 10 they are 2.5 apart, so a path of 6 gets stamps at 2.5 and 5. The remaining 1 is not
// lost, because the next call measures from the stamp at 5.
void UDynamicMeshSculptTool::ContinueStroke(const FVector3d& Position, const FVector3d& Normal, const FRay& LocalRay)
{
    const double Spacing = std::max(double(BrushProperties->Spacing), 0.01) * BrushRadius;
    const FVector3d Path = Position - LastStampPosition;
    const double Length = Path.Size();
    if (Length < Spacing)
        return;
    // The cap bounds the work of one input event. Any path left over is measured again from the
    // last stamp on the next call.
    const int32 Steps = std::min(int32(Length / Spacing), 1000);
    // Copied because Stamp moves LastStampPosition while the loop runs, which would shift the base
    // of later steps.
    const FVector3d Start = LastStampPosition;
    for (int32 Step = 1; Step <= Steps; ++Step)
        Stamp(Start + Path * (double(Step) * Spacing / Length), Normal, LocalRay);
}

// Release, interruption and Shutdown may each call this; once the stroke is closed further calls
// return at once.
void UDynamicMeshSculptTool::EndStroke()
{
    if (!bInStroke)
        return;
    bInStroke = false;
    UDynamicMeshComponent* Component = GetComponent();
    auto* Source = Cast<IPersistentDynamicMeshSource>(Target.Get());
    // The spatial index catches up with the stroke while its record is taken.
    std::unique_ptr<FMeshRegionChange> Change = Stamper ? Stamper->EndRecordedStroke(*StrokeRecorder) : StrokeRecorder->End();
    // Without a record there is nothing to undo, so the stroke is neither broadcast nor committed.
    if (!Component || !Component->GetMesh() || !Source || !Change)
        return;
    // Whoever watches the mesh (caches, spatial indices of the scene) learns of the stroke once, here;
    // the component drew every stamp as it came, so it redraws nothing.
    if (UDynamicMesh* Container = Component->GetDynamicMesh())
    {
        using EFlags = EDynamicMeshAttributeChangeFlags;
        FDynamicMeshChangeInfo StrokeEdit;
        // The edit may be narrowed to positions and normals only if no stamp changed the
        // triangles. Otherwise the change keeps its default type and flags.
        if (!bStrokeTopologyChanged)
        {
            StrokeEdit.Type = EDynamicMeshChangeType::DeformationEdit;
            StrokeEdit.Flags = EFlags(uint8(EFlags::VertexPositions) | uint8(EFlags::NormalsTangents));
        }
        StrokeEdit.DrawnBy = Component;
        Container->BroadcastChange(StrokeEdit);
    }
    // The tool keeps a share of the stroke so that a cancel knows whether the mesh still holds it.
    auto Stroke = std::make_shared<FSculptStrokeRecord>(FSculptStrokeRecord{std::move(Change), true});
    // The tool and the committed change share one record, which is how RevertStrokes sees whether
    // the stroke is applied. This copy has to come first, because the next statement moves the
    // pointer away.
    Strokes.push_back(Stroke);
    Source->CommitDynamicMeshChange(std::make_unique<FSculptStrokeChange>(std::move(Stroke)),
                                    NSLOCTEXT("UDynamicMeshSculptTool", "SculptStroke", "Sculpt Stroke"));
    // The index already includes this stroke, so the stamp is taken over as known; otherwise the
    // next press would rebuild it.
    KnownChangeStamp = Component->GetMesh()->GetChangeStamp();
}

// Makes the stamper fit the component's current mesh and returns false only if there is none. A
// different mesh object gets a new stamper, the same mesh with a different change stamp only a
// rebuilt index, and an unchanged one no work at all.
bool UDynamicMeshSculptTool::SyncWithMesh()
{
    UDynamicMeshComponent* Component = GetComponent();
    FDynamicMesh3* Mesh = Component ? Component->GetMesh() : nullptr;
    if (!Mesh)
    {
        Stamper.reset();
        return false;
    }
    // Undo, redo or another edit may have replaced the mesh since the last stroke.
    if (!Stamper || Stamper->GetMesh() != Mesh)
        Stamper = std::make_unique<FMeshSculptStamper>(Mesh);
    else if (Mesh->GetChangeStamp() != KnownChangeStamp)
        Stamper->RebuildSpatial();
    KnownChangeStamp = Mesh->GetChangeStamp();
    return true;
}

FMeshSculptStamp UDynamicMeshSculptTool::MakeStamp(const FVector3d& Position, const FVector3d& Normal,
                                                   const FRay& LocalRay) const
{
    FMeshSculptStamp Result;
    // Converts the world radius to local units by the largest scale, so the brush reaches no
    // further than the chosen radius along any axis. Radius 10 with scale (1, 2, 4) gives 2.5. The
    // lower bound avoids dividing by a zero scale.
    Result.Radius = BrushRadius / std::max(TargetTransform.GetScale3D().GetAbsMax(), 1e-9);
    Result.Falloff = BrushProperties->BrushFalloffAmount;
    Result.Direction = Normal;
    Result.PlaneOrigin = StrokePlaneOrigin;
    Result.PlaneNormal = StrokePlaneNormal;
    // Depth sinks the centre below the surface as a share of the radius: 0.5 with radius 2.5 moves
    // it 1.25 against the normal.
    Result.Center = Position - Normal * (double(BrushProperties->Depth) * Result.Radius);
    Result.Strength = std::clamp(double(SculptProperties->PrimaryBrushSpeed), 0.0, 1.0);
    using EType = EDynamicMeshSculptBrushType;
    const EType Type = bSmoothModifier ? EType::Smooth : SculptProperties->PrimaryBrushType;
    switch (Type)
    {
    case EType::Move:
    case EType::PullKelvin:
    case EType::PullSharpKelvin:
        Result.Kind = EMeshSculptStampKind::Move;
        // The grab is centred where the previous stamp left off and carries that region to the new
        // position. Depth therefore plays no part for these brushes.
        Result.Center = LastStampPosition;
        Result.MoveDelta = Position - LastStampPosition;
        break;
    case EType::Smooth:
        Result.Kind = EMeshSculptStampKind::Smooth;
        // Shift uses the smoothing speed; the Smooth brush chosen as the primary type uses the
        // primary speed.
        Result.Strength = std::clamp(double(bSmoothModifier ? SculptProperties->SmoothBrushSpeed : SculptProperties->PrimaryBrushSpeed), 0.0, 1.0);
        break;
    case EType::Offset: Result.Kind = EMeshSculptStampKind::Offset; break;
    case EType::SculptView:
        Result.Kind = EMeshSculptStampKind::Offset;
        // Pushes towards the viewer, not along the surface normal.
        Result.Direction = -LocalRay.Direction;
        break;
    case EType::SculptMax:
        Result.Kind = EMeshSculptStampKind::OffsetCapped;
        // The normal found at the press serves for the whole stroke, so later stamps do not change
        // direction as the surface bends.
        Result.Direction = StrokePlaneNormal;
        break;
    case EType::Inflate: Result.Kind = EMeshSculptStampKind::Inflate; break;
    case EType::ScaleKelvin: Result.Kind = EMeshSculptStampKind::Scale; break;
    case EType::Pinch: Result.Kind = EMeshSculptStampKind::Pinch; break;
    case EType::TwistKelvin: Result.Kind = EMeshSculptStampKind::Twist; break;
    case EType::Flatten: Result.Kind = EMeshSculptStampKind::Flatten; break;
    case EType::Plane:
    case EType::PlaneViewAligned:
    // The three plane brushes differ only in the normal that BeginStroke chose for them.
    case EType::FixedPlane: Result.Kind = EMeshSculptStampKind::Plane; break;
    // Resample has no case and lands here, so its stamp asks only for remeshing, through the edge
    // length set below.
    default: Result.Kind = EMeshSculptStampKind::None; break;
    }
    // Only smoothing passes true, which allows bDetailPreservingSmooth to switch remeshing off for
    // it.
    Result.RemeshEdgeLength = Type == EType::Resample ? RemeshEdgeLength(false) : RemeshEdgeLength(Type == EType::Smooth);
    if (RemeshProperties)
    {
        // Preserving detail damps the remesher's smoothing, which is what wears detail away.
        const double Preserve = std::clamp(RemeshProperties->PreserveDetail, 0, 5) / 5.0;
        // PreserveDetail 2 gives Preserve = 0.4 and leaves 60 percent of the smoothing strength; 5
        // leaves none.
        Result.RemeshSmoothing = RemeshProperties->SmoothingStrength * (1.0 - Preserve);
        Result.bRemeshFlips = RemeshProperties->bFlips;
        Result.bRemeshSplits = RemeshProperties->bSplits;
        Result.bRemeshCollapses = RemeshProperties->bCollapses;
    }
    return Result;
}

// Returns the edge length the remesher should aim for, or 0 when the stamp is not to remesh.
double UDynamicMeshSculptTool::RemeshEdgeLength(bool bSmoothing) const
{
    if (!bRemeshingAllowed || !RemeshProperties || !RemeshProperties->bEnableRemeshing || !Stamper)
        return 0.0;
    if (bSmoothing && SculptProperties->bDetailPreservingSmooth)
        return 0.0;
    const double Size = std::clamp(RemeshProperties->TriangleSize, -5, 5);
    // Each step of TriangleSize changes the length by a factor of 1.25: 5 gives about 3.05 times
    // the mean, -5 about 0.33 times. Starting from the initial mean keeps the target from drifting
    // as strokes alter the mesh.
    return Stamper->GetInitialMeanEdgeLength() * std::pow(1.25, Size);
}

void UDynamicMeshSculptTool::Stamp(const FVector3d& Position, const FVector3d& Normal, const FRay& LocalRay)
{
    UDynamicMeshComponent* Component = GetComponent();
    if (!Component || !Stamper)
        return;
    // MakeStamp has to run before LastStampPosition is updated below, since a move's delta is the
    // distance from it.
    const FMeshSculptStampResult Result = Stamper->ApplyStamp(MakeStamp(Position, Normal, LocalRay));
    LastStampPosition = Position;
    if (Result.bTopologyChanged)
    {
        bStrokeTopologyChanged = true;
        std::vector<int32> ChangedTriangles = Result.TouchedTriangles;
        // Removed triangles are reported along with the touched ones, so the component also learns
        // which to stop drawing.
        ChangedTriangles.insert(ChangedTriangles.end(), Result.RemovedTriangles.begin(), Result.RemovedTriangles.end());
        Component->FastNotifyTrianglesUpdated(ChangedTriangles, Result.UpdatedVertices);
    }
    else if (!Result.MovedVertices.empty())
    {
        // With the triangles unchanged, only vertex data needs refreshing. A stamp that moved
        // nothing sends no notice.
        Component->FastNotifyVerticesUpdated(Result.UpdatedVertices, true);
    }
}
