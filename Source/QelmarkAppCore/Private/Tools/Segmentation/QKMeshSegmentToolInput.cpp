// The segmentation tool's pointer input and overlay. Shift+click puts a positive marker on the mesh
// and Ctrl+click a negative one; a plain drag draws the box of Bounds mode (and of a stream about to
// start). The overlay shows the stream's crop square, the box and the markers that the camera sees.

#include "Tools/Segmentation/QKMeshSegmentTool.h"

#include "Engine/Canvas.h"
#include "MeshScene/DynamicMeshSO.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <cmath>
#include <limits>

namespace
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshAABBTree3;

const FLinearColor CropColor(0.3f, 0.7f, 1.0f, 1.0f);
const FLinearColor DraggingColor(1.0f, 1.0f, 0.0f, 1.0f);
// Used for a finished box while a stream is active; DrawHUD shows it in BoxColor otherwise.
const FLinearColor StreamBoxColor(0.95f, 0.55f, 0.1f, 1.0f);
const FLinearColor BoxColor(0.0f, 1.0f, 0.0f, 1.0f);
const FLinearColor PositiveColor(0.1f, 0.85f, 0.1f, 1.0f);
const FLinearColor NegativeColor(0.95f, 0.15f, 0.15f, 1.0f);
// In canvas units, so it is applied after the division by the DPI scale.
constexpr double MarkerSize = 6.0;

/** The outline of Min..Max as four tiles of the given thickness, in canvas units. */
void DrawRectangle(FCanvas& Canvas, FVector2D Min, FVector2D Max, double Thickness, const FLinearColor& Color)
{
    // A drag can run up or to the left, so the corners are put in order first.
    const FVector2D Lo(std::min(Min.X, Max.X), std::min(Min.Y, Max.Y));
    const FVector2D Hi(std::max(Min.X, Max.X), std::max(Min.Y, Max.Y));
    const double W = Hi.X - Lo.X;
    const double H = Hi.Y - Lo.Y;
    // The extra thickness closes the corners, because the bottom and right tiles start at Hi and
    // lie outside it. For (10,10) to (50,30) at thickness 2, the bottom tile covers x 10 to 52 and
    // the right one y 10 to 32, so they meet at the lower right.
    Canvas.DrawTile(Lo, FVector2D(W + Thickness, Thickness), Color);
    Canvas.DrawTile(FVector2D(Lo.X, Hi.Y), FVector2D(W + Thickness, Thickness), Color);
    Canvas.DrawTile(Lo, FVector2D(Thickness, H + Thickness), Color);
    Canvas.DrawTile(FVector2D(Hi.X, Lo.Y), FVector2D(Thickness, H + Thickness), Color);
}

bool IsStreamMode(EQKMeshSegmentMode Mode)
{
    return Mode == EQKMeshSegmentMode::StreamAuto || Mode == EQKMeshSegmentMode::StreamManual;
}
} // namespace

// Undoes the object's transform in reverse order: translation, rotation, scale. With a translation
// of (10,0,0), no rotation and a scale of 2, the world point (14,0,0) becomes (2,0,0). An axis
// scaled to nearly zero gives 0 instead of infinity. TargetSO must be set; OnClicked checks it
// first.
FVector3d UQKMeshSegmentTool::ToLocal(const FVector& WorldPoint) const
{
    const FTransform Transform = TargetSO->GetTransform();
    const FVector Unrotated = Transform.GetRotation().UnrotateVector(WorldPoint - Transform.GetTranslation());
    const FVector Scale = Transform.GetScale3D();
    const auto Divide = [](double Value, double By) { return std::abs(By) <= 1e-8 ? 0.0 : Value / By; };
    return FVector3d(Divide(Unrotated.X, Scale.X), Divide(Unrotated.Y, Scale.Y), Divide(Unrotated.Z, Scale.Z));
}

// As ToLocal but without the translation, which does not affect a direction. The result is not
// unit length under scale: (1,0,0) with an X scale of 2 becomes (0.5,0,0), so the caller
// normalises it.
FVector3d UQKMeshSegmentTool::ToLocalDirection(const FVector& WorldDirection) const
{
    const FTransform Transform = TargetSO->GetTransform();
    const FVector Unrotated = Transform.GetRotation().UnrotateVector(WorldDirection);
    const FVector Scale = Transform.GetScale3D();
    const auto Divide = [](double Value, double By) { return std::abs(By) > 1e-8 ? Value / By : 0.0; };
    return FVector3d(Divide(Unrotated.X, Scale.X), Divide(Unrotated.Y, Scale.Y), Divide(Unrotated.Z, Scale.Z));
}

// ---- Markers --------------------------------------------------------------------------------------

FInputRayHit UQKMeshSegmentTool::BeginHoverSequenceHitTest(const FInputDeviceRay& DevicePos)
{
    // The hover exists to keep Shift and Ctrl current for the click test, and the input router
    // reports modifiers only to a hover it has begun: claim it, as far away as possible, so any
    // other hover target still wins.
    (void)DevicePos;
    return FInputRayHit(double(std::numeric_limits<float>::max()));
}

FInputRayHit UQKMeshSegmentTool::IsHitByClick(const FInputDeviceRay& ClickPos)
{
    (void)ClickPos;
    // Claims the click only with a modifier held. CanBeginClickDragSequence refuses the press in
    // exactly that case, so a marker click and a box drag never compete.
    return bShiftDown || bCtrlDown ? FInputRayHit(0.0) : FInputRayHit();
}

void UQKMeshSegmentTool::OnClicked(const FInputDeviceRay& ClickPos)
{
    if (!TargetSO || !TargetSO->GetActor())
        return;
    const FVector3d Origin = ToLocal(ClickPos.WorldRay.Origin);
    FVector3d Direction = ToLocalDirection(ClickPos.WorldRay.Direction);
    // Too short to normalise reliably. A uniform scale of 20000, for example, shrinks a unit axis
    // direction to 5e-5.
    if (std::abs(Direction.X) <= 1e-4 && std::abs(Direction.Y) <= 1e-4 && std::abs(Direction.Z) <= 1e-4)
        return;
    // Makes RayT a distance in the mesh's local units, which the marker position below depends on;
    // the ray is also built with the flag that says its direction is already normalised.
    Direction = Direction.GetSafeNormal();
    bool bHit = false;
    FQKSegmentMarker Marker;
    TargetSO->ProcessMeshWithSpatial([&](const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Spatial) {
        double RayT = 0.0;
        int32 Triangle = -1;
        if (!Spatial.FindNearestHitTriangle(UE::Geometry::FRay3d(Origin, Direction, true), RayT, Triangle) || !Mesh.IsTriangle(Triangle))
            return;
        bHit = true;
        // Stored in the mesh's local space. From (0,0,10) along (0,0,-1), a hit at 4 gives
        // (0,0,6).
        Marker.Position = Origin + Direction * RayT;
        Marker.Normal = Mesh.GetTriNormal(Triangle);
    });
    if (!bHit)
        return;
    // Shift wins when both keys are held.
    if (bShiftDown)
        PositiveMarkers.push_back(Marker);
    else if (bCtrlDown)
        NegativeMarkers.push_back(Marker);
}

// ---- Box ------------------------------------------------------------------------------------------

FInputRayHit UQKMeshSegmentTool::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    if (!Settings || !HasScreenPosition(PressPos) || bShiftDown || bCtrlDown || !IsBoxMode())
        return FInputRayHit();
    return FInputRayHit(0.0);
}

void UQKMeshSegmentTool::OnClickPress(const FInputDeviceRay& PressPos)
{
    if (!Settings || !IsBoxMode() || !HasScreenPosition(PressPos))
        return;
    // A new press discards the former box at once. Both corners start at the same point, so the
    // box is empty until the pointer moves.
    bHasBox = false;
    bDraggingBox = true;
    BoxStart = BoxEnd = FVector2f(PressPos.ScreenPosition);
}

void UQKMeshSegmentTool::OnClickDrag(const FInputDeviceRay& DragPos)
{
    // An event without a screen position leaves the last good corner in place.
    if (bDraggingBox && HasScreenPosition(DragPos))
        BoxEnd = FVector2f(DragPos.ScreenPosition);
}

void UQKMeshSegmentTool::OnClickRelease(const FInputDeviceRay& ReleasePos)
{
    if (!bDraggingBox)
        return;
    // Takes the release point as the final corner. This must run before the flag is cleared,
    // because OnClickDrag ignores events when no drag is on.
    OnClickDrag(ReleasePos);
    bDraggingBox = false;
    // Both sides must span at least one unit, so a plain click, or a drag of 40 by 0.5, leaves no
    // box.
    bHasBox = std::abs(BoxEnd.X - BoxStart.X) >= 1.0f && std::abs(BoxEnd.Y - BoxStart.Y) >= 1.0f;
}

// The press already cleared bHasBox, so an interrupted drag leaves no box behind.
void UQKMeshSegmentTool::OnTerminateDragSequence() { bDraggingBox = false; }

// ---- Overlay --------------------------------------------------------------------------------------

void UQKMeshSegmentTool::DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
{
    (void)RenderAPI;
    if (!Settings || !Canvas || IsCapturePending())
        return;
    const bool bHasMarkers = !PositiveMarkers.empty() || !NegativeMarkers.empty();
    if (Settings->MainMode == EQKMeshSegmentMode::Prompt && !bHasMarkers)
        return;
    const FIntRect ViewRect = CurrentView.ViewRect;
    if (!bViewValid || ViewRect.Width() <= 0 || ViewRect.Height() <= 0)
        return;
    // View pixels are divided by this to get canvas units: pixel 300 at a scale of 1.5 is drawn at
    // 200. A scale that is not positive falls back to 1.
    const double Scale = Canvas->GetDPIScale() > 0.0f ? Canvas->GetDPIScale() : 1.0;
    const auto ToCanvas = [Scale](FVector2D Pixel) { return Pixel / Scale; };

    const bool bStream = IsStreamMode(Settings->MainMode);
    FIntRect Crop;
    if (bStream && ComputeStreamCropRect(ViewRect.Width(), ViewRect.Height(), Crop))
        DrawRectangle(*Canvas, ToCanvas(FVector2D(Crop.Min.X, Crop.Min.Y)), ToCanvas(FVector2D(Crop.Max.X, Crop.Max.Y)), 1.0, CropColor);

    if (bDraggingBox || bHasBox)
    {
        // A running stream's box belongs to its first view; once the camera turns it no longer marks anything.
        const bool bStale = bStream && bStreamActive &&
                            std::acos(std::clamp(GetCameraForward() | StreamStartDirection, -1.0, 1.0)) * 57.29577951308232 > 1.0;
        if (!bStale)
        {
            const FLinearColor& Color = bDraggingBox ? DraggingColor : (bStreamActive ? StreamBoxColor : BoxColor);
            DrawRectangle(*Canvas, ToCanvas(FVector2D(BoxStart.X, BoxStart.Y)), ToCanvas(FVector2D(BoxEnd.X, BoxEnd.Y)), 2.0, Color);
        }
    }
    if (TargetSO && bHasMarkers)
        DrawMarkers(*Canvas, Scale);
}

void UQKMeshSegmentTool::DrawMarkers(FCanvas& Canvas, double Scale) const
{
    // Half the length of the black cross: 3.3 for a size of 6, so each arm sticks out 0.3 beyond
    // the coloured square.
    const double Arm = 0.55 * MarkerSize;
    const auto Draw = [&](const std::vector<FQKSegmentMarker>& Markers, const FLinearColor& Color) {
        for (const FQKSegmentMarker& Marker : Markers)
        {
            FVector2f Pixel;
            // A marker that does not project into the current view is skipped, not drawn at a
            // stale position.
            if (!ProjectMarker(Marker, CurrentView, Pixel))
                continue;
            const FVector2D Centre = FVector2D(Pixel.X, Pixel.Y) / Scale;
            Canvas.DrawTile(Centre - FVector2D(MarkerSize, MarkerSize) * 0.5, FVector2D(MarkerSize, MarkerSize), Color);
            const FLinearColor Black(0, 0, 0, 1);
            Canvas.DrawTile(Centre - FVector2D(Arm, 0.5), FVector2D(2 * Arm, 1.0), Black);
            Canvas.DrawTile(Centre - FVector2D(0.5, Arm), FVector2D(1.0, 2 * Arm), Black);
        }
    };
    Draw(PositiveMarkers, PositiveColor);
    Draw(NegativeMarkers, NegativeColor);
}
