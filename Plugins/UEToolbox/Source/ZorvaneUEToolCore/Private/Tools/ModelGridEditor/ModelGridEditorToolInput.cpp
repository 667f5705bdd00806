// How the ModelGrid editor receives pointer input and finds the cell under the pointer: the input
// targets, the choice of sub-tool, the host's ray tests (preview surface, chunk set, other objects
// of the world, ground plane), the hover searches and the camera focus.

#include "Tools/ModelGridEditor/ModelGridEditorTool.h"

#include "Components/DynamicMeshComponent.h"
#include "Engine/World.h"
#include "GridActor/ZVModelGridPreview.h"
#include "PreviewMesh.h"
#include "ToolSceneQueriesUtil.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"

#include "ModelGridEditSubTools.h"
#include "ModelGridEditorConversions.h"

#include <algorithm>
#include <cmath>

using namespace ModelGridEditorMath;
using UE::Geometry::FFrame3d;

namespace
{
// Finds the grid cell under a pointer ray and feeds pointer events to the active sub-tool. The
// modifier keys and settings choose that sub-tool, unless an edit is under way. The host's ray
// tests fill a hit with the cell key and with positions and normals in both grid and world space,
// and the hover searches combine them into a target. Targets and stroke cells come back to the
// tool through the host and are kept in its members. The distance here moves a surface point off
// the boundary between two cells before its key is looked up.
constexpr double PushDistance = 0.001;

FRay ToLocalRay(const FFrame3d& Frame, const FRay& WorldRay)
{
    FVector Direction = Frame.ToFrameVector(WorldRay.Direction);
    // A direction of almost no length is left as it is, since normalizing it has no meaningful
    // result. The frame holds a rotation and an origin but no scale, so distances along the local
    // ray equal world distances.
    if (Direction.SizeSquared() > 1e-8)
        Direction = Direction.GetSafeNormal();
    return FRay(Frame.ToFramePoint(WorldRay.Origin), Direction, true);
}

ZV::Ray3d ToZVRay(const FRay& Ray)
{
    return ZV::Ray3d{ToZV(Ray.Origin), ToZV(Ray.Direction)};
}

/** Rounds halves away from zero. */
int32 RoundAway(double Value)
{
    // Negative values are mirrored before rounding, so opposite normals give opposite steps: 0.5
    // becomes 1 and -0.5 becomes -1, where floor(-0.5 + 0.5) alone would give 0.
    return int32(Value < 0 ? -std::floor(-Value + 0.5) : std::floor(Value + 0.5));
}
}

// ---- Host ----------------------------------------------------------------------------------------

FFrame3d FModelGridEditorSubToolHost::GetGridFrame() const
{
    return Tool->EditorState->GridFrame;
}

FBox FModelGridEditorSubToolHost::GetCellBox(const FIntVector& Key) const
{
    return FromZV(Tool->EditorState->WorkingGrid.GetCellBox(ToZV(Key)));
}

// Replaces the face normals with that of the cell box side through which the ray enters, which can
// differ from the normal of the surface inside the cell. Hit.CellKey must be set beforehand. If
// the ray misses the box, the face normals stay unchanged.
void FModelGridEditorSubToolHost::SetEntryFace(const FRay& LocalRay, FModelGridEditorHit& Hit) const
{
    double Distance = 0.0;
    ZV::Vector3d Point, Normal;
    if (ZV::IntersectRayWithCellBox(Tool->EditorState->WorkingGrid, ToZVRay(LocalRay), ToZV(Hit.CellKey), Distance, Point, Normal))
    {
        Hit.LocalFaceNormal = FromZV(Normal);
        Hit.WorldFaceNormal = GetGridFrame().FromFrameVector(Hit.LocalFaceNormal).GetSafeNormal();
    }
}

// Shared end of the preview, world and ground tests. The pushed point serves just to find the
// cell, while the unpushed point is stored as the hit position. Outside the grid it returns false
// and leaves OutHit untouched.
bool FModelGridEditorSubToolHost::FinishHit(const FRay& WorldRay, const FVector& WorldPoint, const FVector& PushedWorldPoint,
                                            const FVector& WorldNormal, EModelGridEditorHitKind Kind, FModelGridEditorHit& OutHit) const
{
    const FFrame3d Frame = GetGridFrame();
    bool bInside = false;
    const FIntVector Key = PointToCellKey(PushedWorldPoint, true, bInside);
    if (!bInside)
        return false;
    OutHit.HitKind = Kind;
    OutHit.CellKey = Key;
    OutHit.LocalPosition = Frame.ToFramePoint(WorldPoint);
    OutHit.WorldPosition = Frame.FromFramePoint(OutHit.LocalPosition);
    OutHit.WorldNormal = WorldNormal;
    OutHit.LocalNormal = Frame.ToFrameVector(WorldNormal).GetSafeNormal();
    // Has to follow the assignment of CellKey, because the box to intersect is looked up by that
    // key.
    SetEntryFace(ToLocalRay(Frame, WorldRay), OutHit);
    return true;
}

bool FModelGridEditorSubToolHost::FindPreviewHit(const FRay& WorldRay, FModelGridEditorHit& OutHit)
{
    FZVPreviewRayHit PreviewHit;
    if (!Tool->PreviewGeometry || !Tool->PreviewGeometry->FindRayHit(WorldRay, PreviewHit))
        return false;
    // Pushed into the surface, the point lies in the cell the surface belongs to.
    const FVector Pushed = PreviewHit.Location + WorldRay.Direction * PushDistance;
    return FinishHit(WorldRay, PreviewHit.Location, Pushed, PreviewHit.Normal, EModelGridEditorHitKind::PreviewSurface, OutHit);
}

bool FModelGridEditorSubToolHost::FindGridMeshHit(const FRay& WorldRay, FModelGridEditorHit& OutHit)
{
    const FFrame3d Frame = GetGridFrame();
    const FRay LocalRay = ToLocalRay(Frame, WorldRay);
    double T = 0.0;
    ZV::Vector3d Normal;
    ZV::Vector3i Key;
    // The chunk set names the cell it hit, so unlike the other tests this one needs no pushed
    // point and no lookup by position. The surface normal also serves as the face normal here.
    if (!Tool->EditorState->ChunkSet.FindNearestRayHit(ToZVRay(LocalRay), T, Normal, Key))
        return false;
    OutHit.HitKind = EModelGridEditorHitKind::GridMesh;
    OutHit.CellKey = FromZV(Key);
    OutHit.LocalPosition = LocalRay.PointAt(T);
    OutHit.LocalNormal = FromZV(Normal);
    OutHit.WorldPosition = Frame.FromFramePoint(OutHit.LocalPosition);
    OutHit.WorldNormal = Frame.FromFrameVector(OutHit.LocalNormal);
    OutHit.LocalFaceNormal = OutHit.LocalNormal;
    OutHit.WorldFaceNormal = OutHit.WorldNormal.GetSafeNormal();
    return true;
}

bool FModelGridEditorSubToolHost::FindWorldHit(const FRay& WorldRay, FModelGridEditorHit& OutHit)
{
    FHitResult EngineHit;
    if (!ToolSceneQueriesUtil::FindNearestVisibleObjectHit(Tool->TargetWorld.Get(), EngineHit, WorldRay, Tool->GetOwnPreviewObjects()))
        return false;
    // Pushed along the ray, so the key belongs to the cell just behind the struck surface rather
    // than to either side of a shared boundary.
    const FVector Pushed = EngineHit.Location + WorldRay.Direction * PushDistance;
    return FinishHit(WorldRay, EngineHit.Location, Pushed, EngineHit.Normal, EModelGridEditorHitKind::World, OutHit);
}

bool FModelGridEditorSubToolHost::FindGroundPlaneHit(const FRay& WorldRay, FModelGridEditorHit& OutHit)
{
    const FFrame3d Frame = GetGridFrame();
    const FVector Normal = Frame.Z();
    const double Along = WorldRay.Direction | Normal;
    // A ray almost parallel to the plane has no usable intersection, and the division below would
    // blow up.
    if (std::abs(Along) < 1e-12)
        return false;
    // Distance along the ray to the plane through the grid origin. From 200 above, looking
    // straight down, it is -200 / -1 = 200. A negative value means that the plane lies behind the
    // ray's start.
    const double T = ((Frame.Origin - WorldRay.Origin) | Normal) / Along;
    if (T < 0.0)
        return false;
    const FVector Point = WorldRay.PointAt(T);
    // Pushed along the plane normal and not along the ray, so the cell above the ground is chosen
    // even when the plane is seen from below.
    return FinishHit(WorldRay, Point, Point + Normal * PushDistance, Normal, EModelGridEditorHitKind::GroundPlane, OutHit);
}

ToolSceneQueriesUtil::FVisibleObjectQueryIgnore UModelGridEditorTool::GetOwnPreviewObjects() const
{
    // The one-cell preview stands at the hovered target and would otherwise be hit in front of it.
    ToolSceneQueriesUtil::FVisibleObjectQueryIgnore Ignore;
    // The grid's own surface is tested through the chunk set, so its components are kept out of
    // the query for other objects in the world.
    if (PreviewGeometry)
        for (const TObjectPtr<UDynamicMeshComponent>& Chunk : PreviewGeometry->GetChunkComponents())
            Ignore.Components.push_back(Chunk.Get());
    if (DrawPreviewMesh && DrawPreviewMesh->GetActor())
        Ignore.Actors.push_back(DrawPreviewMesh->GetActor());
    return Ignore;
}

FIntVector FModelGridEditorSubToolHost::PointToCellKey(const FVector& Point, bool bPointIsWorld, bool& bInside) const
{
    const FVector Local = bPointIsWorld ? GetGridFrame().ToFramePoint(Point) : Point;
    return FromZV(Tool->EditorState->WorkingGrid.GetCellKeyAtPoint(ToZV(Local), bInside));
}

// A key outside the grid yields false for both flags. Read bInside first: bEmpty being false does
// not by itself mean that the cell is filled.
void FModelGridEditorSubToolHost::QueryCell(const FIntVector& Key, bool& bInside, bool& bEmpty) const
{
    const ZV::ModelGrid& Grid = Tool->EditorState->WorkingGrid;
    bInside = Grid.IsValidKey(ToZV(Key));
    bEmpty = bInside && Grid.IsCellEmpty(ToZV(Key));
}

bool FModelGridEditorSubToolHost::CanEditCell(const FIntVector& Key) const
{
    return Tool->CanEditCell(Key);
}

// Turns the setting into an axis index: 0 becomes -1, meaning no fixed plane, and 1 to 3 become 0
// to 2 for X, Y and Z. Callers check for a value of at least 0 before they use ProjectToWorkPlane,
// which passes the index on to GetAxis.
int32 FModelGridEditorSubToolHost::GetWorkPlaneAxis() const
{
    return int32(Tool->ModelSettings->WorkPlane) - 1;
}

void FModelGridEditorSubToolHost::GetHitTargetSettings(bool& bHitWorkPlane, bool& bHitWorld) const
{
    bHitWorkPlane = Tool->ModelSettings->bHitWorkPlane;
    bHitWorld = Tool->ModelSettings->bHitWorld;
}

EModelGridStrokeMode FModelGridEditorSubToolHost::GetStrokeMode() const
{
    return Tool->GetStrokeMode();
}

void FModelGridEditorSubToolHost::SetHoverTarget(bool bHasTarget, const FIntVector& Key, const FFrame3d& LocalFrame)
{
    Tool->SetHoverTarget(bHasTarget, Key, LocalFrame);
}

void FModelGridEditorSubToolHost::BeginStrokeAnchor(const FIntVector& Key, const FVector& LocalPoint, const FVector& LocalNormal)
{
    Tool->ClearSelection();
    Tool->EditorState->EditMachine.SetStartHit(ToZV(Key), ToZV(LocalPoint), ToZV(LocalNormal));
}

void FModelGridEditorSubToolHost::AppendStrokeCell(const FIntVector& Key, const FVector& LocalPoint, const FVector& LocalNormal)
{
    Tool->AppendStrokeCell(Key, LocalPoint, LocalNormal);
}

void FModelGridEditorSubToolHost::SelectCell(const FIntVector& Key)
{
    Tool->SelectCell(Key);
}

void FModelGridEditorSubToolHost::ClearSelection()
{
    Tool->ClearSelection();
}

void FModelGridEditorSubToolHost::VisitEditState(const std::function<void(FModelGridEditorState&)>& Callback)
{
    Callback(*Tool->EditorState);
}

void FModelGridEditorSubToolHost::UpdateExistingCellHover(const FRay& WorldRay, FModelGridEditorHit& OutHit, bool& bHasHit,
                                                          bool& bHitIsCell, FFrame3d& OutFrame)
{
    // The tests run in order of priority, not by distance: preview surface, then chunk set, then
    // ground plane. If none hits, both flags stay false and OutFrame keeps what the caller put in.
    bHasHit = bHitIsCell = false;
    if (FindPreviewHit(WorldRay, OutHit) || FindGridMeshHit(WorldRay, OutHit))
    {
        bHasHit = true;
        bool bInside = false, bEmpty = true;
        QueryCell(OutHit.CellKey, bInside, bEmpty);
        bHitIsCell = bInside && !bEmpty;
        // The normal of the surface is used just when the key names a filled cell. Otherwise the
        // frame points up along the grid's Z, as it does for a ground hit.
        const FVector Up = bHitIsCell ? ToVector(SnapToDominantAxis(OutHit.LocalNormal)) : FVector(0, 0, 1);
        OutFrame = FFrame3d(OutHit.LocalPosition, Up);
    }
    else if (FindGroundPlaneHit(WorldRay, OutHit))
    {
        bHasHit = true;
        OutFrame = FFrame3d(OutHit.LocalPosition, FVector(0, 0, 1));
    }
    else
    {
        return;
    }
    // With a fixed plane the frame alone is moved onto it. The projected key is discarded, so the
    // hit still names the cell under the pointer.
    if (GetWorkPlaneAxis() >= 0)
    {
        FIntVector Ignored;
        bool bInside = false, bEmpty = true;
        ProjectToWorkPlane(WorldRay, OutHit.CellKey, Ignored, bInside, bEmpty, OutFrame);
    }
}

void FModelGridEditorSubToolHost::UpdateAddHover(const FRay& WorldRay, FModelGridEditorHit& OutHit, bool& bHasHit,
                                                 FIntVector& OutTargetKey, bool& bTargetEditable, FFrame3d& OutFrame)
{
    bool bHitWorkPlane = false, bHitWorld = false;
    GetHitTargetSettings(bHitWorkPlane, bHitWorld);
    // Each test writes into the next free slot, and the count grows just on success, so whatever a
    // failed test left there is overwritten or ignored. Three slots match the three tests below.
    FModelGridEditorHit Candidates[3];
    int32 NumCandidates = 0;
    if (FindGridMeshHit(WorldRay, Candidates[NumCandidates]))
        ++NumCandidates;
    if (bHitWorld && FindWorldHit(WorldRay, Candidates[NumCandidates]))
        ++NumCandidates;
    // The ground plane takes part just for rays that point downwards in world space.
    if (bHitWorkPlane && WorldRay.Direction.Z < 0 && FindGroundPlaneHit(WorldRay, Candidates[NumCandidates]))
        ++NumCandidates;
    // Without a candidate bHasHit is the one output written, so callers must check it before they
    // read the others.
    if (NumCandidates == 0)
    {
        bHasHit = false;
        return;
    }
    // Distance along the ray, which makes hits from the different tests comparable. The sort is
    // stable, so at equal depth the grid surface wins over a world object, and that over the
    // ground plane.
    const auto Depth = [&WorldRay](const FModelGridEditorHit& Hit) { return (Hit.WorldPosition - WorldRay.Origin) | WorldRay.Direction; };
    std::stable_sort(Candidates, Candidates + NumCandidates,
                     [&Depth](const FModelGridEditorHit& A, const FModelGridEditorHit& B) { return Depth(A) < Depth(B); });
    OutHit = Candidates[0];
    OutFrame = FFrame3d(OutHit.LocalPosition, ToVector(SnapToDominantAxis(OutHit.LocalNormal)));
    OutTargetKey = OutHit.CellKey;
    // A hit on the grid names a filled cell, so the target steps along the normal: cell (2, 3, 0)
    // hit on top with normal (0, 0, 1) gives (2, 3, 1). World and ground hits already name their
    // target cell.
    if (OutHit.HitKind == EModelGridEditorHitKind::GridMesh)
    {
        // The empty neighbour across the hit face.
        OutTargetKey += FIntVector(RoundAway(OutHit.LocalNormal.X), RoundAway(OutHit.LocalNormal.Y), RoundAway(OutHit.LocalNormal.Z));
    }
    bHasHit = true;
    // Decided for the target key before the work plane is applied. The projection below changes
    // the frame but not the key, so the answer still holds.
    bTargetEditable = CanEditCell(OutTargetKey);
    if (GetWorkPlaneAxis() >= 0)
    {
        FIntVector Ignored;
        bool bInside = false, bEmpty = true;
        ProjectToWorkPlane(WorldRay, OutTargetKey, Ignored, bInside, bEmpty, OutFrame);
    }
}

// Meets the ray with a plane through the centre of the given cell, at right angles to the work
// plane axis. It needs an axis of 0 to 2. When it returns false no output has been written, so the
// caller's frame keeps the original surface hit.
bool FModelGridEditorSubToolHost::ProjectToWorkPlane(const FRay& WorldRay, const FIntVector& Key, FIntVector& OutTargetKey,
                                                     bool& bInside, bool& bEmpty, FFrame3d& InOutFrame)
{
    const FFrame3d Frame = GetGridFrame();
    const FVector Center = Frame.FromFramePoint(GetCellBox(Key).GetCenter());
    FVector Normal = Frame.GetAxis(GetWorkPlaneAxis());
    // Turned towards the viewer, so the frame's normal faces the pointer from either side of the
    // plane.
    if ((Normal | WorldRay.Direction) > 0)
        Normal = -Normal;
    const double Along = WorldRay.Direction | Normal;
    if (std::abs(Along) < 1e-12)
        return false;
    // For a cell from 0 to 100 on Z and a ray coming straight down from 250, the plane lies at 50
    // and T is (50 - 250) / -1 = 200.
    const double T = ((Center - WorldRay.Origin) | Normal) / Along;
    if (T < 0.0)
        return false;
    const FVector Pushed = WorldRay.PointAt(T) + Normal * 1e-4;
    OutTargetKey = PointToCellKey(Pushed, true, bInside);
    bool bInsideAgain = false;
    QueryCell(OutTargetKey, bInsideAgain, bEmpty);
    // Centre and normal were in world space for the intersection, while the frame handed out is
    // local to the grid like the one it replaces.
    InOutFrame = FFrame3d(Frame.ToFramePoint(Pushed), Frame.ToFrameVector(Normal));
    return true;
}

// ---- Tool side of the host ----------------------------------------------------------------------

void UModelGridEditorTool::UpdateActiveSubTool()
{
    // An edit under way keeps the sub-tool it began with, so pressing or releasing Shift or Ctrl
    // in the middle of a stroke does not swap it.
    if (EditorState && EditorState->EditMachine.IsModeActive())
        return;
    ActiveSubTool = nullptr;
    if (!Settings || !ModelSettings)
        return;
    // The order sets the priority: painting ignores both modifiers, Shift selects even while Ctrl
    // is held, and Ctrl erases whichever edit type is set.
    if (Settings->EditingMode == EModelGridEditorToolType::Paint)
        ActiveSubTool = PaintSubTool;
    else if (bShiftDown)
        ActiveSubTool = SelectSubTool;
    else if (ModelSettings->EditType == EModelGridDrawEditType::Erase || bCtrlDown)
        ActiveSubTool = EraseSubTool;
    else if (ModelSettings->EditType == EModelGridDrawEditType::Replace)
        ActiveSubTool = ReplaceSubTool;
    else
        ActiveSubTool = AddSubTool;
}

EModelGridStrokeMode UModelGridEditorTool::GetStrokeMode() const
{
    if (Settings->EditingMode == EModelGridEditorToolType::Paint)
        return PaintSettings->PaintMode == EModelGridPaintMode::Rect2D ? EModelGridStrokeMode::OnPlane : EModelGridStrokeMode::Free;
    switch (ModelSettings->DrawMode)
    {
    case EModelGridDrawMode::Connected:
        // The same mode works in two ways: a plain click runs with bInClickHandler set and is
        // free, while a drag follows the normal.
        return bInClickHandler ? EModelGridStrokeMode::Free : EModelGridStrokeMode::AlongNormal;
    case EModelGridDrawMode::Rect2D:
        return EModelGridStrokeMode::OnPlane;
    default:
        return EModelGridStrokeMode::Free;
    }
}

// Sets the hover fields together. The origin and the axis normal are derived from the frame, so
// assigning HoverFrame alone would leave them out of step.
void UModelGridEditorTool::SetHoverTarget(bool bHasTarget, const FIntVector& Key, const FFrame3d& LocalFrame)
{
    bHasHoverTarget = bHasTarget;
    HoverCellKey = Key;
    HoverFrame = LocalFrame;
    HoverOrigin = LocalFrame.Origin;
    HoverAxisNormal = SnapToDominantAxis(LocalFrame.Z());
}

void UModelGridEditorTool::AppendStrokeCell(const FIntVector& Key, const FVector& LocalPoint, const FVector& LocalNormal)
{
    ClearSelection();
    // Painting single faces needs several entries for one cell. A dot product below 0.99, about 8
    // degrees apart, counts as another face, so moving from the top to a side of the same cell
    // adds an entry.
    const bool bSingleFace = Settings->EditingMode == EModelGridEditorToolType::Paint &&
                             PaintSettings->PaintMode == EModelGridPaintMode::SingleFace;
    // A repeat is checked against the last entry alone: holding still adds nothing, while going
    // from A to B and back to A stores three entries.
    if (StrokeCells.empty() || StrokeCells.back().Key != Key ||
        (bSingleFace && (LocalNormal | StrokeCells.back().LocalNormal) < 0.99))
    {
        StrokeCells.push_back(FModelGridStrokeCell{Key, LocalPoint, LocalNormal});
    }
    NestedCancelCount = 0;
}

bool UModelGridEditorTool::CanEditCell(const FIntVector& Key) const
{
    // A brush covers a region of cells, so the state of the one under the pointer does not decide
    // whether it may act. In the other modes erasing asks for a filled cell, and otherwise the
    // cell must be empty.
    const EModelGridDrawMode Mode = ModelSettings->DrawMode;
    if (Mode == EModelGridDrawMode::Brush3D || Mode == EModelGridDrawMode::Brush2D)
        return true;
    const bool bEmpty = EditorState->WorkingGrid.IsCellEmpty(ToZV(Key));
    if (ModelSettings->EditType == EModelGridDrawEditType::Erase || bCtrlDown)
        return !bEmpty;
    return bEmpty;
}

// ---- Input targets ------------------------------------------------------------------------------

void UModelGridEditorTool::OnUpdateModifierState(int ModifierID, bool bIsOn)
{
    if (ModifierID == 1)
        bShiftDown = bIsOn;
    else if (ModifierID == 2)
        bCtrlDown = bIsOn;
    else
        return;
    // Both modifiers take part in choosing the sub-tool, so the choice is made anew as soon as one
    // of them changes.
    UpdateActiveSubTool();
}

FInputRayHit UModelGridEditorTool::IsHitByClick(const FInputDeviceRay&)
{
    // The ray itself is not tested here; the sub-tool answers from its own state. A distance of 0
    // claims the press as nearest, and a default result reports a miss.
    return ActiveSubTool && ActiveSubTool->CanBeginStroke() ? FInputRayHit(0.0) : FInputRayHit();
}

FInputRayHit UModelGridEditorTool::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    return IsHitByClick(PressPos);
}

void UModelGridEditorTool::OnClicked(const FInputDeviceRay& ClickPos)
{
    LastInputRay = ClickPos.WorldRay;
    // GetStrokeMode reads this flag while the stroke runs, so it has to surround all three calls.
    // A click is thus a complete stroke with a single update.
    bInClickHandler = true;
    OnStrokeBegin(ClickPos.WorldRay, ClickPos.ScreenPosition, true);
    OnStrokeUpdate(ClickPos.WorldRay, ClickPos.ScreenPosition);
    OnStrokeEnd(ClickPos.WorldRay, ClickPos.ScreenPosition);
    bInClickHandler = false;
}

void UModelGridEditorTool::OnClickPress(const FInputDeviceRay& PressPos)
{
    LastInputRay = PressPos.WorldRay;
    OnStrokeBegin(PressPos.WorldRay, PressPos.ScreenPosition, false);
}

void UModelGridEditorTool::OnClickDrag(const FInputDeviceRay& DragPos)
{
    LastInputRay = DragPos.WorldRay;
    OnStrokeUpdate(DragPos.WorldRay, DragPos.ScreenPosition);
}

void UModelGridEditorTool::OnClickRelease(const FInputDeviceRay& ReleasePos)
{
    LastInputRay = ReleasePos.WorldRay;
    OnStrokeEnd(ReleasePos.WorldRay, ReleasePos.ScreenPosition);
}

void UModelGridEditorTool::OnTerminateDragSequence()
{
    // No release position exists when a drag is cut short, so the stroke ends at the last ray
    // seen, with a zero screen position.
    OnStrokeEnd(LastInputRay, FVector2D(0, 0));
}

FInputRayHit UModelGridEditorTool::BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos)
{
    LastInputRay = PressPos.WorldRay;
    double Distance = 0.0;
    if (ActiveSubTool && ActiveSubTool->UpdateHover(PressPos.WorldRay, Distance))
        return FInputRayHit(Distance);
    return FInputRayHit();
}

void UModelGridEditorTool::OnBeginHover(const FInputDeviceRay&)
{
    bHovering = true;
}

bool UModelGridEditorTool::OnUpdateHover(const FInputDeviceRay& DevicePos)
{
    double Distance = 0.0;
    if (ActiveSubTool)
        ActiveSubTool->UpdateHover(DevicePos.WorldRay, Distance);
    // Returns true even when the sub-tool finds no target, which keeps the hover alive while the
    // pointer crosses empty space.
    return true;
}

void UModelGridEditorTool::OnEndHover()
{
    // The hover key and frame keep their last values, which is why code that uses them as the cell
    // under the pointer checks bHovering.
    bHovering = false;
}

// ---- Camera focus -------------------------------------------------------------------------------

FBox UModelGridEditorTool::GetWorldSpaceFocusBox()
{
    const ZV::ModelGrid& Grid = EditorState->WorkingGrid;
    FBox LocalBox;
    // A selected cell comes first, then the hover target; without either the focus covers the
    // modified part of the grid.
    if (bCellSelected || bHasHoverTarget)
    {
        const FBox Cell = FromZV(Grid.GetCellBox(ToZV(bCellSelected ? SelectedKey : HoverCellKey)));
        // Two cells are added on each side so that the surroundings stay in view: with a size of
        // 50 the box becomes 50 + 2 * 100 = 250 wide.
        const FVector Grow = FromZV(Grid.CellDimensions) * 2.0;
        LocalBox = FBox(Cell.Min - Grow, Cell.Max + Grow);
    }
    else
    {
        const ZV::AxisBox3i Keys = Grid.GetModifiedKeyBounds(4);
        const ZV::Vector3d& D = Grid.CellDimensions;
        LocalBox = FBox(FVector(Keys.Min.x * D.x, Keys.Min.y * D.y, Keys.Min.z * D.z),
                        FVector((Keys.Max.x + 1) * D.x, (Keys.Max.y + 1) * D.y, (Keys.Max.z + 1) * D.z));
    }
    const FFrame3d& Frame = EditorState->GridFrame;
    // Starts as an empty box, so the first corner added defines it. All eight corners are needed
    // because the grid may be rotated, and then the two extreme local corners no longer bound it
    // in world space.
    FBox WorldBox(ForceInit);
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        const FVector Point((Corner & 1) ? LocalBox.Max.X : LocalBox.Min.X, (Corner & 2) ? LocalBox.Max.Y : LocalBox.Min.Y,
                            (Corner & 4) ? LocalBox.Max.Z : LocalBox.Min.Z);
        WorldBox += Frame.FromFramePoint(Point);
    }
    return WorldBox;
}

bool UModelGridEditorTool::GetWorldSpaceFocusPoint(const FRay& WorldRay, FVector& PointOut)
{
    FModelGridEditorHit Hit;
    // Just the preview surface and the chunk set count, the preview first. A ray that meets
    // nothing but the ground returns false and leaves PointOut unchanged.
    if (SubToolHost->FindPreviewHit(WorldRay, Hit) || SubToolHost->FindGridMeshHit(WorldRay, Hit))
    {
        PointOut = Hit.WorldPosition;
        return true;
    }
    return false;
}
