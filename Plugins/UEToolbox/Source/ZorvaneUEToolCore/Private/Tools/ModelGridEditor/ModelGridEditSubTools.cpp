// The draw sub-tools: hover targets, stroke starts and the continuation of a stroke in its three
// modes (every new cell, sliding along the start normal, sliding on the start plane), and the
// boxes they draw at the target.

#include "ModelGridEditSubTools.h"

#include "ToolDataVisualizer.h"

namespace
{
// Turns pointer rays into cell samples queued on the host. UpdateHover stores the hit, its frame
// and its flags; BeginStroke fixes the stroke mode and start key and queues the first sample;
// ContinueStroke then follows the mode fixed at the press. Free strokes look up a new hit for each
// ray, while the two sliding modes move along the stored hit frame. Rays come in world space, but
// hit frames, sample points and boxes are local to the grid. The host must be set before any of
// this runs.
const FLinearColor Gray(0.5f, 0.5f, 0.5f, 1.0f);

/** The point of the line through Origin along Direction nearest to the ray. */
FVector NearestLinePointToRay(const FVector& Origin, const FVector& Direction, const FRay& Ray)
{
    // Closed-form nearest points of two lines; neither direction needs unit length. For a vertical
    // axis through the origin and a ray from (5, 0, 3) along (-1, 0, 0), D is -3, E is 5 and the
    // denominator is 1, so S is 3 and the result is (0, 0, 3). The ray counts as an endless line,
    // so a nearest point behind its start is accepted too.
    const FVector W = Origin - Ray.Origin;
    const double A = Direction | Direction;
    const double B = Direction | Ray.Direction;
    const double C = Ray.Direction | Ray.Direction;
    const double D = Direction | W;
    const double E = Ray.Direction | W;
    const double Denominator = A * C - B * B;
    // A ray parallel to the line: any point serves, take the line origin.
    const double S = std::abs(Denominator) < 1e-12 ? 0.0 : (B * E - C * D) / Denominator;
    return Origin + Direction * S;
}
}

namespace ModelGridStrokeSlide
{
bool SlideAlongNormal(const IModelGridEditSubToolHost& Host, const FRay& WorldRay, const UE::Geometry::FFrame3d& Frame,
                      FIntVector& OutKey, FVector& OutPoint)
{
    // The frame is grid-local and the ray is in world space, so the axis goes out to world for the
    // nearest-point search and the result comes back to local.
    const UE::Geometry::FFrame3d GridFrame = Host.GetGridFrame();
    const FVector WorldOrigin = GridFrame.FromFramePoint(Frame.Origin);
    const FVector WorldAxis = GridFrame.FromFrameVector(Frame.Z());
    const FVector WorldPoint = NearestLinePointToRay(WorldOrigin, WorldAxis, WorldRay);
    OutPoint = GridFrame.ToFramePoint(WorldPoint);
    bool bInside = false;
    // The key and point are filled in even when the point lies outside the grid, so callers must
    // check the result before using them.
    OutKey = Host.PointToCellKey(OutPoint, false, bInside);
    return bInside;
}

bool SlideOnPlane(const IModelGridEditSubToolHost& Host, const FRay& WorldRay, const UE::Geometry::FFrame3d& Frame,
                  FIntVector& OutKey, FVector& OutPoint)
{
    const UE::Geometry::FFrame3d GridFrame = Host.GetGridFrame();
    const FVector PlaneOrigin = GridFrame.FromFramePoint(Frame.Origin);
    const FVector Normal = GridFrame.FromFrameVector(Frame.Z());
    const double Along = WorldRay.Direction | Normal;
    // A ray almost parallel to the plane would divide by nearly zero and throw the point far away.
    // This exit and the next leave both outputs unset.
    if (std::abs(Along) < 1e-8)
        return false;
    // Signed distance along the ray: from height 10 straight down to a plane at height 0, -10 / -1
    // gives 10. A negative value means the plane lies behind the ray's start.
    const double T = ((PlaneOrigin - WorldRay.Origin) | Normal) / Along;
    if (T < 0.0)
        return false;
    OutPoint = GridFrame.ToFramePoint(WorldRay.PointAt(T));
    bool bInside = false;
    OutKey = Host.PointToCellKey(OutPoint, false, bInside);
    return bInside;
}
}

// ---- Existing-cell sub-tools ----------------------------------------------------------------------

bool FModelGridExistingCellSubTool::UpdateHover(const FRay& WorldRay, double& OutDistance)
{
    Host->UpdateExistingCellHover(WorldRay, Hit, bHasHit, bHitIsCell, HitFrame);
    Host->SetHoverTarget(bHasHit, Hit.CellKey, HitFrame);
    // Computed without looking at bHasHit, so the distance means something only when the method
    // returns true.
    OutDistance = (Hit.WorldPosition - WorldRay.Origin).Size();
    return bHasHit;
}

void FModelGridExistingCellSubTool::BeginStroke(const FRay&)
{
    // Read once here, so a change of the mode setting during a drag takes effect with the next
    // stroke.
    StrokeMode = Host->GetStrokeMode();
    StrokeStartKey = Hit.CellKey;
    // CanBeginStroke asks only for a hit, so a press on something other than a cell still opens a
    // stroke, just without a first sample. The start key is stored before this exit because a free
    // stroke may need it later.
    if (!bHitIsCell)
        return;
    if (StrokeMode != EModelGridStrokeMode::Free)
        Host->BeginStrokeAnchor(Hit.CellKey, Hit.LocalPosition, Hit.LocalNormal);
    Host->AppendStrokeCell(Hit.CellKey, Hit.LocalPosition, Hit.LocalNormal);
}

void FModelGridExistingCellSubTool::ContinueStroke(const FRay& WorldRay)
{
    switch (StrokeMode)
    {
    case EModelGridStrokeMode::AlongNormal:
        ContinueAlongNormalStroke(WorldRay);
        break;
    case EModelGridStrokeMode::OnPlane:
        ContinueOnPlaneStroke(WorldRay);
        break;
    default:
        ContinueFreeStroke(WorldRay);
        break;
    }
}

void FModelGridExistingCellSubTool::ContinueFreeStroke(const FRay& WorldRay)
{
    Host->UpdateExistingCellHover(WorldRay, Hit, bHasHit, bHitIsCell, HitFrame);
    FIntVector Key = Hit.CellKey;
    FVector Point = Hit.LocalPosition;
    FVector Normal = Hit.LocalNormal;
    const int32 Axis = Host->GetWorkPlaneAxis();
    // With work plane axis 2 and a start key of (4, 4, 1), a hit on (5, 4, 1) is used as it is,
    // while one on (5, 4, 2) has left the layer and is projected back.
    if (Axis >= 0 && Key[Axis] != StrokeStartKey[Axis])
    {
        // Keep the stroke in the work plane through its start cell.
        FIntVector Projected;
        bool bInside = false, bEmpty = true;
        if (Host->ProjectToWorkPlane(WorldRay, StrokeStartKey, Projected, bInside, bEmpty, HitFrame) && bInside)
        {
            bHasHit = true;
            Key = Projected;
            Point = HitFrame.Origin;
            Normal = HitFrame.Z();
            if (!bEmpty)
                bHitIsCell = true;
        }
        else
        {
            bHasHit = false;
        }
    }
    Host->SetHoverTarget(bHasHit, Key, HitFrame);
    if (bHitIsCell)
        Host->AppendStrokeCell(Key, Point, Normal);
}

void FModelGridExistingCellSubTool::ContinueAlongNormalStroke(const FRay& WorldRay)
{
    FIntVector Key;
    FVector Point;
    // HitFrame is not refreshed here, which keeps the line in place while the pointer moves. Rays
    // that lead outside the grid add nothing.
    if (ModelGridStrokeSlide::SlideAlongNormal(*Host, WorldRay, HitFrame, Key, Point))
        Host->AppendStrokeCell(Key, Point, HitFrame.Z());
}

void FModelGridExistingCellSubTool::ContinueOnPlaneStroke(const FRay& WorldRay)
{
    FIntVector Key;
    FVector Point;
    // Uses the stored HitFrame as the fixed plane, in the same way as the sliding along the
    // normal.
    if (ModelGridStrokeSlide::SlideOnPlane(*Host, WorldRay, HitFrame, Key, Point))
        Host->AppendStrokeCell(Key, Point, HitFrame.Z());
}

void FModelGridExistingCellSubTool::Render(FToolDataVisualizer& Visualizer, const FTransform& GridTransform, int32 Phase)
{
    if (Phase == 0)
        return;
    // Cell boxes are grid-local, so the grid's transform has to be in force while they are drawn,
    // and popped again afterwards.
    Visualizer.PushTransform(GridTransform);
    const FBox Box = Host->GetCellBox(Hit.CellKey);
    if (bHitIsCell)
        Visualizer.DrawWireBox(Box, GetBoxColor(), GetBoxThickness(), true);
    else
        Visualizer.DrawWireBox(Box, Gray, 0.5f, true);
    Visualizer.PopTransform();
}

void FModelGridSelectSubTool::BeginStroke(const FRay&)
{
    // Replaces the base version entirely, so a press changes the selection at once and queues no
    // samples.
    if (bHitIsCell)
        Host->SelectCell(Hit.CellKey);
    else
        Host->ClearSelection();
}

// ---- Add sub-tool ---------------------------------------------------------------------------------

bool FModelGridAddSubTool::UpdateHover(const FRay& WorldRay, double& OutDistance)
{
    Host->UpdateAddHover(WorldRay, Hit, bHasHit, TargetKey, bTargetEditable, HitFrame);
    // Without a target to add to, the hover report falls back to the key of the hit itself.
    Host->SetHoverTarget(bHasHit, bHasHit ? TargetKey : Hit.CellKey, HitFrame);
    OutDistance = (Hit.WorldPosition - WorldRay.Origin).Size();
    return bHasHit;
}

void FModelGridAddSubTool::BeginStroke(const FRay&)
{
    StrokeMode = Host->GetStrokeMode();
    StrokeStartKey = TargetKey;
    // A press on a target that cannot be edited still opens the stroke but queues nothing; a free
    // drag can then start adding once it reaches an editable cell.
    if (!bHasHit || !bTargetEditable)
        return;
    if (StrokeMode != EModelGridStrokeMode::Free)
        Host->BeginStrokeAnchor(TargetKey, HitFrame.Origin, HitFrame.Z());
    Host->AppendStrokeCell(TargetKey, HitFrame.Origin, HitFrame.Z());
}

void FModelGridAddSubTool::ContinueStroke(const FRay& WorldRay)
{
    switch (StrokeMode)
    {
    case EModelGridStrokeMode::AlongNormal:
        ContinueAlongNormalStroke(WorldRay);
        break;
    case EModelGridStrokeMode::OnPlane:
        ContinueOnPlaneStroke(WorldRay);
        break;
    default:
        ContinueFreeStroke(WorldRay);
        break;
    }
}

void FModelGridAddSubTool::ContinueFreeStroke(const FRay& WorldRay)
{
    Host->UpdateAddHover(WorldRay, Hit, bHasHit, TargetKey, bTargetEditable, HitFrame);
    // With a work plane set, every ray is projected onto the start cell's layer, whereas the
    // existing-cell stroke projects only when the hit has left it.
    if (Host->GetWorkPlaneAxis() >= 0)
    {
        bool bInside = false, bEmpty = true;
        if (Host->ProjectToWorkPlane(WorldRay, StrokeStartKey, TargetKey, bInside, bEmpty, HitFrame) && bInside)
        {
            bHasHit = true;
            // The flag from the hover belongs to the cell found before projection, so it is asked
            // again for the projected one.
            bTargetEditable = Host->CanEditCell(TargetKey);
        }
        else
        {
            bHasHit = false;
        }
    }
    Host->SetHoverTarget(bHasHit, bHasHit ? TargetKey : Hit.CellKey, HitFrame);
    // A failed projection has cleared bHasHit, so the stroke pauses off the plane and resumes when
    // the pointer returns.
    if (bHasHit && bTargetEditable)
        Host->AppendStrokeCell(TargetKey, HitFrame.Origin, HitFrame.Z());
}

void FModelGridAddSubTool::ContinueAlongNormalStroke(const FRay& WorldRay)
{
    FIntVector Key;
    FVector Point;
    if (ModelGridStrokeSlide::SlideAlongNormal(*Host, WorldRay, HitFrame, Key, Point))
    {
        Host->AppendStrokeCell(Key, Point, HitFrame.Z());
        // Render draws its box at TargetKey, so this makes the box follow the slide.
        TargetKey = Key;
    }
}

void FModelGridAddSubTool::ContinueOnPlaneStroke(const FRay& WorldRay)
{
    FIntVector Key;
    FVector Point;
    if (ModelGridStrokeSlide::SlideOnPlane(*Host, WorldRay, HitFrame, Key, Point))
    {
        Host->AppendStrokeCell(Key, Point, HitFrame.Z());
        TargetKey = Key;
    }
}

void FModelGridAddSubTool::Render(FToolDataVisualizer& Visualizer, const FTransform& GridTransform, int32 Phase)
{
    if (Phase == 0 || !bHasHit)
        return;
    Visualizer.PushTransform(GridTransform);
    // A hit on the grid's own mesh also gets a gray box around the cell that was hit, next to the
    // green or red box of the target cell.
    if (Hit.HitKind == EModelGridEditorHitKind::GridMesh)
        Visualizer.DrawWireBox(Host->GetCellBox(Hit.CellKey), Gray, 0.5f, true);
    if (bTargetEditable)
        Visualizer.DrawWireBox(Host->GetCellBox(TargetKey), FLinearColor(0, 1, 0, 1), 1.0f, true);
    else
        Visualizer.DrawWireBox(Host->GetCellBox(TargetKey), FLinearColor(1, 0, 0, 1), 2.0f, true);
    Visualizer.PopTransform();
}
