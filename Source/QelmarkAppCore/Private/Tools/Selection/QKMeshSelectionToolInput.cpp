// The selection tool's pointer input: hover places the brush, a left press opens one selection
// change that every drag step paints into (adding, or removing with Shift), a quick second press
// adds a boundary ring or a group, and the release records the whole stroke as one undo step.
// Drags that the tool declines (Lasso mode, off the object, on a back face) go to the lasso.

#include "Tools/Selection/QKMeshSelectionTool.h"

#include "InteractiveToolManager.h"
#include "Misc/DateTime.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/SceneObjectChanges.h"
#include "Tools/Selection/ZVMeshSelectionEdits.h"

#include <algorithm>

// Turns pointer rays into strokes of triangle selection on the target object. Hover and press both
// go through HitTarget; an accepted press opens one change on the target, DragStep stamps
// triangles into it for the press and for each later move, and the release closes it. bInStroke
// pairs the opening with the closing, so moves and releases outside a stroke do nothing. The
// remembered position, time and validity of the last press decide whether the next one counts as a
// double click.
#define LOCTEXT_NAMESPACE "UQKMeshSelectionTool"

namespace
{
constexpr double DoubleClickPixels = 2.5;
constexpr int64 DoubleClickTicks = 400 * 10000; // 400 ms in 100 ns ticks
} // namespace

// Undoes the object transform in reverse order: translation, then rotation, then scale. With
// translation (10,0,0), no rotation and scale 2, the world point (14,0,0) becomes (2,0,0). An axis
// with almost no scale yields 0 instead of a division by zero.
FVector3d UQKMeshSelectionTool::ToLocal(const FVector& WorldPoint) const
{
    const FTransform Transform = TargetSO->GetTransform();
    const FVector Unrotated = Transform.GetRotation().UnrotateVector(WorldPoint - Transform.GetTranslation());
    const FVector Scale = Transform.GetScale3D();
    const auto Divide = [](double Value, double By) { return std::abs(By) <= 1e-8 ? 0.0 : Value / By; };
    return FVector3d(Divide(Unrotated.X, Scale.X), Divide(Unrotated.Y, Scale.Y), Divide(Unrotated.Z, Scale.Z));
}

bool UQKMeshSelectionTool::HitTarget(const FRay& WorldRay, FZVHitResult& OutHit, bool bFrontFacingTest) const
{
    if (!TargetSO || !TargetSO->IntersectRay(WorldRay, OutHit) || !OutHit.bIsHit)
        return false;
    // A positive dot product means the normal points along the ray, so the face is turned away.
    // Both the caller and the setting must ask for this test; an edge-on face (0) still passes.
    return !(bFrontFacingTest && Settings->bFrontFacing && (OutHit.HitNormal | WorldRay.Direction) > 0.0);
}

FInputRayHit UQKMeshSelectionTool::BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos)
{
    FZVHitResult Hit;
    return HitTarget(PressPos.WorldRay, Hit, true) ? FInputRayHit(Hit.HitDistance) : FInputRayHit();
}

void UQKMeshSelectionTool::OnBeginHover(const FInputDeviceRay& DevicePos) { OnUpdateHover(DevicePos); }

bool UQKMeshSelectionTool::OnUpdateHover(const FInputDeviceRay& DevicePos)
{
    FZVHitResult Hit;
    if (HitTarget(DevicePos.WorldRay, Hit, true))
        BrushFrame = UE::Geometry::FFrame3d(Hit.HitPoint, Hit.HitNormal);
    // A miss also returns true, and the brush frame stays at the last surface point.
    return true;
}

FInputRayHit UQKMeshSelectionTool::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    if (Settings->BrushType == EQKMeshSelectionBrushMode::Lasso)
        return FInputRayHit();
    FZVHitResult Hit;
    return HitTarget(PressPos.WorldRay, Hit, true) ? FInputRayHit(Hit.HitDistance) : FInputRayHit();
}

bool UQKMeshSelectionTool::IsDoubleClick(const FVector2D& ScreenPosition) const
{
    // Distance is inclusive and time is strict: 2 px away after 300 ms counts, while exactly 400
    // ms does not.
    return bLastPressValid && FVector2D::Distance(ScreenPosition, LastPressScreenPosition) <= DoubleClickPixels &&
           FDateTime::Now().GetTicks() - LastPressTime < DoubleClickTicks;
}

void UQKMeshSelectionTool::OnClickPress(const FInputDeviceRay& PressPos)
{
    if (!TargetSO)
        return;
    // Opened before the double-click edits, so the ring or group lands in the same record as the
    // painting. Those edits therefore get true for their no-undo argument.
    TargetSO->BeginElementSelectionChange();
    bInStroke = true;
    if (IsDoubleClick(PressPos.ScreenPosition))
    {
        FZVHitResult Hit;
        // The ring is tried first; groups are used only when the triangle has no corner on a
        // boundary.
        if (HitTarget(PressPos.WorldRay, Hit, false) &&
            !ZV::MeshSelectionEdits::SelectBoundaryRing(TargetSO.Get(), Hit.HitElementID, true))
            ZV::MeshSelectionEdits::ExpandToGroups(TargetSO.Get(), Hit.HitElementID, true);
        // Uses up the pair, so a quick third press starts as a single one.
        bLastPressValid = false;
    }
    else
        bLastPressValid = true;
    // Must be stored before DragStep, which measures from this position; with the old one, a press
    // far from the last would cancel its own validity.
    LastPressScreenPosition = PressPos.ScreenPosition;
    LastPressTime = FDateTime::Now().GetTicks();
    DragStep(PressPos);
}

void UQKMeshSelectionTool::OnClickDrag(const FInputDeviceRay& DragPos)
{
    if (bInStroke)
        DragStep(DragPos);
}

void UQKMeshSelectionTool::DragStep(const FInputDeviceRay& Ray)
{
    if (FVector2D::Distance(Ray.ScreenPosition, LastPressScreenPosition) > DoubleClickPixels)
        bLastPressValid = false;
    FZVHitResult Hit;
    if (!HitTarget(Ray.WorldRay, Hit, false))
        return;
    BrushFrame = UE::Geometry::FFrame3d(Hit.HitPoint, Hit.HitNormal);
    // The hit triangle is always in the stamp, so a brush of size 0 still paints one triangle.
    std::unordered_set<int32> StampSet{Hit.HitElementID};
    if (Settings->BrushSize.AdaptiveSize > 0.0f)
    {
        if (Settings->BrushType == EQKMeshSelectionBrushMode::Sphere)
            ApplySphereStamp(Hit, StampSet);
        else
            ApplyUnwrapStamp(Hit, StampSet);
    }
    TargetSO->ModifyTriangleSelectionFromSet(StampSet, bShiftDown);
}

void UQKMeshSelectionTool::OnClickRelease(const FInputDeviceRay& ReleasePos)
{
    (void)ReleasePos;
    if (!bInStroke)
        return;
    bInStroke = false;
    std::unique_ptr<FDynamicMeshSOSelectionChange> Change = TargetSO->EndElementSelectionChange();
    // Sorted so that the comparison ignores order: {3,1} and {1,3} are equal and leave no undo
    // entry.
    std::sort(Change->Before.begin(), Change->Before.end());
    std::sort(Change->After.begin(), Change->After.end());
    IToolsContextTransactionsAPI* Transactions = GetToolManager() ? GetToolManager()->GetContextTransactionsAPI() : nullptr;
    if (Change->Before != Change->After && Transactions)
        Transactions->AppendChange(TargetSO.Get(), std::move(Change), LOCTEXT("SelectionChange", "Edit Mesh Selection"));
}

// An interrupted drag keeps and records what it has painted so far; the empty ray is fine because
// the release ignores its position.
void UQKMeshSelectionTool::OnTerminateDragSequence() { OnClickRelease(FInputDeviceRay()); }

#undef LOCTEXT_NAMESPACE
