// The texture paint stroke: press, drag, per-tick sampling with spacing and gap filling, stamps
// turned to follow the stroke, stamping (round brush or image stamp) into the surface-cache texels
// with the stroke accumulator, tile uploads, the undo record, and cancellation.

#include "Tools/TexturePaint/QKRuntimeTexturePaintTool.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "InteractiveToolManager.h"
#include "PreviewMesh.h"
#include "Tools/TexturePaint/QKBrushStamp.h"
#include "Tools/TexturePaint/QKPaintColorUtil.h"
#include "Tools/TexturePaint/QKTextureEditChanges.h"

#include <algorithm>
#include <cmath>

// Turns a press and drag into painted texels. The drag only stores the pointer ray; on each tick
// SampleStroke projects it onto the mesh, drops samples closer than the spacing, and PlaceStamp
// fills gaps and queues stamps. Stamps that follow the stroke wait in AlignQueue until their
// direction is known, then join PendingStamps. ApplyPendingStamps paints that queue and uploads
// the touched tiles. The accumulator keeps each painted texel's base colour, from which release
// builds the undo record and CancelStroke restores the texture.
#define LOCTEXT_NAMESPACE "UQKRuntimeTexturePaintTool"

using UE::Geometry::FFrame3d;

namespace
{
ZV::Frame3d ToZV(const FFrame3d& Frame)
{
    return {ZV::Vector3d(Frame.Origin.X, Frame.Origin.Y, Frame.Origin.Z),
            ZV::Quaterniond{Frame.Rotation.X, Frame.Rotation.Y, Frame.Rotation.Z, Frame.Rotation.W}};
}

double SegmentDistanceSquared(const FVector3d& P, const FVector3d& A, const FVector3d& B)
{
    const FVector3d AB = B - A;
    const double LengthSquared = AB.Dot(AB);
    // The clamp keeps the nearest point on the segment: a P that lies beyond B gets T = 1 and is
    // measured to B itself. A segment of zero length gets T = 0, so the distance is the one to A.
    const double T = LengthSquared > 0.0 ? std::clamp((P - A).Dot(AB) / LengthSquared, 0.0, 1.0) : 0.0;
    const FVector3d D = A + AB * T - P;
    return D.Dot(D);
}
} // namespace

FQuat UQKRuntimeTexturePaintTool::FrameRotationForNormal(const FVector& LocalNormal) const
{
    FFrame3d Frame(FVector(0, 0, 0), LocalNormal);
    // The stamp's X axis follows the screen's horizontal.
    FVector Right = TargetTransform.GetRotation().UnrotateVector(CachedCameraState.Orientation.RotateVector(FVector(0, 1, 0)));
    // After the rotation, the scale is undone too, which completes the way to local space: with X
    // scaled by 2, Right.X is halved. A flattened axis adds nothing, which avoids a division by
    // zero.
    const FVector Scale = TargetTransform.GetScale3D();
    Right = FVector(std::abs(Scale.X) > 1e-8 ? Right.X / Scale.X : 0.0, std::abs(Scale.Y) > 1e-8 ? Right.Y / Scale.Y : 0.0,
                    std::abs(Scale.Z) > 1e-8 ? Right.Z / Scale.Z : 0.0);
    // The alignment turns the frame about its own Z only, so the stamp stays flat on the surface.
    // If no usable direction is left, the frame keeps the X axis it got from the normal.
    if (Right.SizeSquared() > 1e-16)
        Frame.ConstrainedAlignAxis(0, Right.GetSafeNormal(), Frame.Z());
    return Frame.Rotation;
}

// Builds a stamp sample in the mesh's local space from a world ray. It fails on a miss, on a
// triangle without UVs and on a UV outside the texture. OutUV may already be written when the last
// of these fails, so callers should use it only on true.
bool UQKRuntimeTexturePaintTool::FindHitSample(const FRay& WorldRay, FQKPaintStampSample& OutSample, FVector2f* OutUV)
{
    FPreviewMeshRayHit Hit;
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    if (!Mesh || !FindPreviewHit(WorldRay, Hit))
        return false;
    const FVector3d Local = TargetTransform.InverseTransformPosition(Hit.WorldPosition);
    FVector2f UV;
    if (!QK::FindHitUV(*Mesh, Hit.TriangleID, Local, UV))
        return false;
    if (OutUV)
        *OutUV = UV;
    // A UV maps to a pixel by truncation: 0.5 on a width of 1024 is pixel 512. A UV of exactly 1.0
    // gives 1024, one past the last pixel, and is refused.
    const int32 X = int32(std::trunc(TextureWidth * double(UV.X)));
    const int32 Y = int32(std::trunc(TextureHeight * double(UV.Y)));
    if (X < 0 || X >= TextureWidth || Y < 0 || Y >= TextureHeight)
        return false;
    OutSample.WorldRay = WorldRay;
    OutSample.TriangleID = Hit.TriangleID;
    OutSample.Frame = FFrame3d(Local, FrameRotationForNormal(Mesh->GetTriNormal(Hit.TriangleID)));
    return true;
}

// ---- Press, drag, release -------------------------------------------------------------------------

FInputRayHit UQKRuntimeTexturePaintTool::CanBeginClickDragSequence(const FInputDeviceRay& Ray)
{
    FPreviewMeshRayHit Hit;
    // No stroke is claimed until the surface cache is installed, so a first press during the
    // background build does not paint.
    if (!IsPaintTextureReady() || !SurfaceCache || !FindPreviewHit(Ray.WorldRay, Hit))
        return FInputRayHit();
    return FInputRayHit(float(Hit.Distance));
}

void UQKRuntimeTexturePaintTool::OnClickPress(const FInputDeviceRay& Ray)
{
    if (!IsPaintTextureReady() || !SurfaceCache || SurfaceCache->NumTexels() == 0 || !TexelColors || !Settings)
        return;
    // A new accumulator for each stroke means its records hold the colours from before this stroke
    // only, which undo and cancel rely on.
    StrokeAccumulator = std::make_shared<ZV::TexelStampAccumulator>();
    StrokeAccumulator->ChannelMask = Settings->ChannelFilter.AsMask();
    bRestrictIsland = bRestrictGroup = false;
    RestrictIsland = RestrictGroup = -1;
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    // The island and group are taken from the triangle hovered at the press and hold for the whole
    // stroke, even when the pointer moves onto another island. Without a hovered triangle the
    // stroke is not restricted.
    if (HoverTriangleID >= 0 && Mesh && Mesh->IsTriangle(HoverTriangleID))
    {
        RestrictGroup = Mesh->GetTriangleGroup(HoverTriangleID);
        RestrictIsland = size_t(HoverTriangleID) < SurfaceCache->TriangleIslandIDs.size()
                             ? SurfaceCache->TriangleIslandIDs[size_t(HoverTriangleID)]
                             : 0;
        bRestrictIsland = Settings->bRestrictToUVIsland;
        bRestrictGroup = Settings->bRestrictToGroup;
    }
    StrokeAccumulator->BeginStroke();
    bInStroke = true;
    StrokeTime = 0.0;
    // A time below zero marks that nothing has been sampled yet, so SampleStroke skips the spacing
    // test for the first sample.
    LastSampleTime = -99999.0;
    CurrentDeviceRay = LastUsedDeviceRay = Ray;
    DistanceSinceLastStamp = 0.0;
    StrokeStamps.clear();
    AlignQueue.clear();
    // Only an image stamp is turned to follow the stroke; when the index yields no stamp,
    // alignment stays off.
    bAlignStampsToStroke = Settings->bAlignToStroke && StampLibrary && StampLibrary->GetStamp(Settings->ActiveStampIndex);
    // The anchor is the first stamp of an aligned stroke, held back until there is a direction to
    // turn it to. State 0 waits for that sample, 1 and above means it is held, and -1 means there
    // is none to wait for.
    AlignAnchorState = bAlignStampsToStroke ? 0 : -1;
}

void UQKRuntimeTexturePaintTool::OnClickDrag(const FInputDeviceRay& Ray)
{
    // Sampling happens in OnTick, so several drag events between two ticks leave only the latest
    // ray.
    CurrentDeviceRay = Ray;
}

void UQKRuntimeTexturePaintTool::OnClickRelease(const FInputDeviceRay& Ray)
{
    (void)Ray;
    if (!bInStroke)
        return;
    if (bAlignStampsToStroke)
    {
        if (AlignAnchorState < 0)
            FlushAlignQueue(true);
        else if (AlignAnchorState >= 1)
            PendingStamps.push_back(AlignAnchorStamp); // the pointer never moved 5 pixels: one stamp, screen-aligned
    }
    bInStroke = false;
    bAlignStampsToStroke = false;
    AlignAnchorState = -1;
    // The last stamps are painted before the undo record is built, because its after colours are
    // read from TexelColors as they stand.
    ApplyPendingStamps();
    if (StrokeAccumulator && TexelColors)
    {
        // The undo record pairs each touched texel's base colour from the accumulator with its
        // final colour. The records are read before EndStroke and the reset that discards them.
        auto Change = std::make_unique<FQKTexturePaint_BrushColorChange>();
        Change->Opacity = Settings ? Settings->Alpha : 1.0;
        Change->Changes.reserve(size_t(StrokeAccumulator->NumRecords()));
        StrokeAccumulator->ForEachRecord([&](const ZV::StampChangeRecord& Record) {
            QK::AddTexelChange(Change->Changes, Record.ElementIndex, QK::ToLinearColor(Record.BaseColor),
                               QK::ToLinearColor((*TexelColors)[size_t(Record.ElementIndex)]));
        });
        StrokeAccumulator->EndStroke();
        StrokeAccumulator.reset();
        // A stroke that painted nothing leaves no step in the history.
        if (!Change->Changes.empty())
            if (UInteractiveToolManager* Manager = GetToolManager())
                Manager->EmitObjectChange(this, std::move(Change), LOCTEXT("PaintStroke", "Paint Stroke"));
    }
    StrokeStamps.clear();
    if (Settings)
        QK::AddRecentPaletteColor(Settings->Palette, Settings->PaintColor);
}

void UQKRuntimeTexturePaintTool::OnTerminateDragSequence()
{
    if (bInStroke)
        CancelStroke();
}

// Takes the stroke back as if it had not happened: queued stamps are dropped, painted texels
// return to their base colours, and no undo step is emitted. ReleasePaintSurface and
// ApplyBrushColorChange also call this while a stroke is running.
void UQKRuntimeTexturePaintTool::CancelStroke()
{
    PendingStamps.clear();
    if (StrokeAccumulator && TexelColors && SurfaceCache)
    {
        // Both copies of a texel are restored, the linear one used for blending and the pixel one
        // used for upload, since later stamps and picks read them separately.
        StrokeAccumulator->ForEachRecord([&](const ZV::StampChangeRecord& Record) {
            (*TexelColors)[size_t(Record.ElementIndex)] = Record.BaseColor;
            const FQKSurfaceTexel& Texel = SurfaceCache->Texels[size_t(Record.ElementIndex)];
            TexturePixels[size_t(Texel.Y) * size_t(TextureWidth) + size_t(Texel.X)] = LinearToTexelColor(Record.BaseColor);
        });
        StrokeAccumulator->EndStroke();
        StrokeAccumulator.reset();
    }
    UpdateTextureFull();
    bInStroke = false;
    bAlignStampsToStroke = false;
    AlignAnchorState = -1;
    StrokeStamps.clear();
    AlignQueue.clear();
}

void UQKRuntimeTexturePaintTool::ApplyBrushColorChange(const FQKTexturePaint_BrushColorChange& Change, bool bRevert)
{
    // A running stroke is cancelled first, since its recorded base colours would no longer match
    // once the history step has changed the same texels.
    if (bInStroke)
        CancelStroke();
    // The record's texel indices name texels of the surface being built; without it the step would
    // pass over the texels while the history moves on.
    FinishPaintSurfaceBuild();
    if (!TexelColors || !SurfaceCache)
        return;
    for (const FQKTexelColorChange& Element : Change.Changes)
    {
        // Indices outside the present surface are skipped, so such a record cannot write past the
        // arrays.
        if (Element.TexelIndex < 0 || Element.TexelIndex >= SurfaceCache->NumTexels())
            continue;
        const FLinearColor& Color = bRevert ? Element.Before : Element.After;
        (*TexelColors)[size_t(Element.TexelIndex)] = QK::ToVector(Color);
        const FQKSurfaceTexel& Texel = SurfaceCache->Texels[size_t(Element.TexelIndex)];
        TexturePixels[size_t(Texel.Y) * size_t(TextureWidth) + size_t(Texel.X)] = LinearToTexelColor(Color);
    }
    UpdateTextureFull();
}

// ---- Sampling -------------------------------------------------------------------------------------

void UQKRuntimeTexturePaintTool::SampleStroke(const FVector2D& ScreenPosition, const FRay& WorldRay)
{
    FQKPaintStampSample Sample;
    FVector2f UV;
    // Off the mesh there is no hovered triangle and no stamp. LastSampleFrame stays as it was, so
    // when the pointer comes back the distance counts the straight jump across the gap.
    HoverTriangleID = -1;
    if (!FindHitSample(WorldRay, Sample, &UV))
        return;
    Sample.ScreenPosition = ScreenPosition;
    HoverTriangleID = Sample.TriangleID;
    HoverUV = UV;
    // The indicator works in world space. The position takes the full transform, while the normal
    // is turned without the scale.
    BrushWorldFrame = FFrame3d(TargetTransform.TransformPosition(Sample.Frame.Origin),
                               TargetTransform.TransformVectorNoScale(Sample.Frame.Z()));
    if (bAlignStampsToStroke && !AlignSampleToStroke(Sample))
        return;
    const FVector3d P = Sample.Frame.Origin;
    const double S = GetBrushSize();
    if (LastSampleTime > 0.0)
    {
        // Distance adds up along the path from sample to sample. With a brush of 10 and Spacing 25
        // the threshold is 2.5, so steps of 1 unit place a stamp on the third step. PlaceStamp
        // then sets the sum back to zero.
        DistanceSinceLastStamp += (P - LastSampleFrame.Origin).Size();
        if (DistanceSinceLastStamp < S * Settings->Spacing * 0.01)
        {
            LastSampleFrame = Sample.Frame;
            return;
        }
    }
    LastSampleFrame = Sample.Frame;
    PlaceStamp(Sample);
}

// Turns a sample's X axis toward the stroke's direction and returns false when the sample should
// not go on to PlaceStamp. The first sample is kept as the anchor and released once the pointer
// has moved far enough to give a direction.
bool UQKRuntimeTexturePaintTool::AlignSampleToStroke(FQKPaintStampSample& Sample)
{
    const FVector3d P = Sample.Frame.Origin;
    if (AlignAnchorState == 0)
    {
        AlignAnchorStamp = Sample;
        AlignAnchorState = 1;
        // Spacing of the next sample is measured from here, not from an older stroke's last sample.
        LastSampleFrame = Sample.Frame;
        return false;
    }
    if (AlignAnchorState >= 1)
    {
        // The comparison is in squared pixels, so 25 stands for a move of 5 pixels. Shorter moves
        // are too jittery to give a steady direction.
        if ((Sample.ScreenPosition - AlignAnchorStamp.ScreenPosition).SizeSquared() < 25.0)
        {
            ++AlignAnchorState;
            return false;
        }
        const FVector3d ToSample = P - AlignAnchorStamp.Frame.Origin;
        if (ToSample.SizeSquared() > 1e-8)
            AlignAnchorStamp.Frame.AlignAxis(0, ToSample.GetSafeNormal());
        // The released anchor already has its direction, so it goes straight to PendingStamps and
        // not through AlignQueue. It also becomes the last stamp, from which gap filling measures
        // and blends rotation.
        StrokeStamps.push_back(AlignAnchorStamp);
        PendingStamps.push_back(AlignAnchorStamp);
        LastStampFrame = AlignAnchorStamp.Frame;
        AlignAnchorState = -1;
    }
    if (StrokeStamps.empty())
        return true;
    const FVector3d Direction = P - StrokeStamps.back().Frame.Origin;
    // A sample on the same spot as the last stamp has no direction and is dropped.
    if (Direction.SizeSquared() <= 1e-8)
        return false;
    Sample.Frame.ConstrainedAlignAxis(0, Direction.GetSafeNormal(), Sample.Frame.Z());
    return true;
}

// Refines the direction of queued stamps and passes them on. A stamp between two queued neighbours
// is turned along the line from one to the other, which smooths corners.
void UQKRuntimeTexturePaintTool::FlushAlignQueue(bool bFinal)
{
    // The newest stamp has no follower yet, so it is held back until the next flush. Only the
    // final flush on release lets it go, with the direction it was given when sampled.
    if (AlignQueue.empty() || (AlignQueue.size() == 1 && !bFinal))
        return;
    for (size_t Index = 0; Index + 1 < AlignQueue.size(); ++Index)
    {
        FQKPaintStampSample& Stamp = AlignQueue[Index];
        const FQKPaintStampSample& Previous = Index == 0 ? LastAppliedStamp : AlignQueue[Index - 1];
        const FVector3d Direction = AlignQueue[Index + 1].Frame.Origin - Previous.Frame.Origin;
        if (Direction.SizeSquared() > 1e-8)
            Stamp.Frame.ConstrainedAlignAxis(0, Direction.GetSafeNormal(), Stamp.Frame.Z());
        PendingStamps.push_back(Stamp);
    }
    if (bFinal)
    {
        PendingStamps.push_back(AlignQueue.back());
        AlignQueue.clear();
    }
    else
        AlignQueue.erase(AlignQueue.begin(), AlignQueue.end() - 1);
}

void UQKRuntimeTexturePaintTool::PlaceStamp(const FQKPaintStampSample& Sample)
{
    // Filled stamps and the sample go to the same queue, in stroke order, as FlushAlignQueue takes
    // its directions from neighbouring entries.
    std::vector<FQKPaintStampSample>& Target = bAlignStampsToStroke ? AlignQueue : PendingStamps;
    const FVector3d P = Sample.Frame.Origin;
    if (!StrokeStamps.empty() && CachedViewInfo.IsValid())
    {
        const FQKPaintStampSample& Last = StrokeStamps.back();
        const double J = (P - Last.Frame.Origin).Size();
        // The floor of 2 percent keeps a Spacing of 0 from making the step zero and the number of
        // filled stamps unbounded.
        const double K = GetBrushSize() * std::max(Settings->Spacing, 2) * 0.01;
        const double Steps = K > 0.0 ? J / K : 0.0;
        // Gaps are filled when the jump is nearly two steps or more. A brush of 10 with Spacing 25
        // has K = 2.5, so a jump of 10 gives N = 4 and three filled stamps at 0.25, 0.5 and 0.75.
        // The upper test on Steps keeps the cast to int32 in range, and N is capped at 1000.
        if (J > 1.9 * K && Steps < 2147483647.0)
        {
            const int32 N = std::min(int32(Steps), 1000);
            for (int32 Step = 1; Step < N; ++Step)
            {
                const double Lambda = double(Step) / N;
                const FVector2D Screen = Last.ScreenPosition + (Sample.ScreenPosition - Last.ScreenPosition) * Lambda;
                FQKPaintStampSample Filled;
                // Positions are spaced evenly on the screen and cast onto the mesh again, so
                // filled stamps follow the surface and not a straight line through it. Points that
                // miss the mesh are left out.
                if (!FindHitSample(CachedViewInfo.PixelToWorldRay(Screen), Filled, nullptr))
                    continue;
                Filled.ScreenPosition = Screen;
                FQuat Rotation = FQuat::Slerp(LastStampFrame.Rotation, Sample.Frame.Rotation, Lambda);
                const FVector Normal = Filled.Frame.Z();
                // The blended rotation need not agree with the surface here, so it is tilted by
                // the smallest turn that brings its Z axis onto the hit triangle's normal.
                Rotation = FQuat::FindBetweenNormals(Rotation.GetAxisZ(), Normal) * Rotation;
                Filled.Frame = FFrame3d(Filled.Frame.Origin, Rotation);
                Target.push_back(Filled);
            }
        }
    }
    // Only the sample itself is recorded, not the filled stamps, so the next gap is measured from
    // the last sampled position.
    StrokeStamps.push_back(Sample);
    Target.push_back(Sample);
    DistanceSinceLastStamp = 0.0;
    LastStampFrame = Sample.Frame;
}

// ---- Stamping -------------------------------------------------------------------------------------

void UQKRuntimeTexturePaintTool::FindConnectedArea(const FQKPaintStampSample& Sample, double Radius)
{
    // Grows a set of triangles outward from the hit triangle across shared edges. If that triangle
    // is not valid the set stays empty, which FilterBrushTexel reads as no limit.
    ConnectedTriangles.clear();
    ConnectedGrowQueue.clear();
    const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
    if (!Mesh || !Mesh->IsTriangle(Sample.TriangleID))
        return;
    const FVector3d RayDirection = TargetTransform.InverseTransformVector(Sample.WorldRay.Direction).GetSafeNormal();
    const FVector3d Origin = Sample.Frame.Origin;
    const double RadiusSquared = Radius * Radius;
    auto InBrushArea = [&](int32 Triangle) {
        FVector3d A, B, C;
        Mesh->GetTriVertices(Triangle, A, B, C);
        // A triangle whose normal points along the view ray faces away from the viewer. It is left
        // out and growth does not pass through it, so paint doesn't wrap round to the back.
        if (RayDirection.Dot((C - A).Cross(B - A)) > 0.0)
            return false;
        // The test measures to the three edges, not to the triangle's inside. The hit triangle is
        // added without a test, so a triangle much larger than the brush still receives paint when
        // the hit is far from its edges.
        return SegmentDistanceSquared(Origin, A, B) < RadiusSquared || SegmentDistanceSquared(Origin, B, C) < RadiusSquared ||
               SegmentDistanceSquared(Origin, C, A) < RadiusSquared;
    };
    ConnectedTriangles.insert(Sample.TriangleID);
    ConnectedGrowQueue.push_back(Sample.TriangleID);
    while (!ConnectedGrowQueue.empty())
    {
        const int32 Triangle = ConnectedGrowQueue.back();
        ConnectedGrowQueue.pop_back();
        const UE::Geometry::FIndex3i Neighbours = Mesh->GetTriNeighbourTris(Triangle);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const int32 Neighbour = Neighbours[Corner];
            // Mesh borders give a negative neighbour. A part that lies near in space but is joined
            // only through triangles outside the brush is not reached, for instance a second
            // finger beside the first.
            if (Neighbour >= 0 && !ConnectedTriangles.count(Neighbour) && InBrushArea(Neighbour))
            {
                ConnectedTriangles.insert(Neighbour);
                ConnectedGrowQueue.push_back(Neighbour);
            }
        }
    }
}

// Decides whether the brush may paint a texel; every active limit must agree. An empty triangle
// set means that the area type sets no limit.
bool UQKRuntimeTexturePaintTool::FilterBrushTexel(const FQKSurfaceTexel& Texel) const
{
    if (!ConnectedTriangles.empty() && !ConnectedTriangles.count(Texel.TriangleID))
        return false;
    if (bRestrictIsland && SurfaceCache->GetIslandID(Texel) != RestrictIsland)
        return false;
    if (bRestrictGroup)
    {
        const UE::Geometry::FDynamicMesh3* Mesh = PreviewMesh ? PreviewMesh->GetMesh() : nullptr;
        if (!Mesh || Mesh->GetTriangleGroup(Texel.TriangleID) != RestrictGroup)
            return false;
    }
    return true;
}

void UQKRuntimeTexturePaintTool::ApplyPendingStamps()
{
    if (PendingStamps.empty())
        return;
    // Without the surface or the accumulator the stamps are dropped, not kept, so they cannot turn
    // up later in another stroke.
    if (!SurfaceCache || !TexelColors || !StrokeAccumulator || !DirtyTiles || !Settings)
    {
        PendingStamps.clear();
        return;
    }
    FQKBrushStampParams Params;
    Params.Color = (bShiftDown || bCtrlDown) ? Settings->EraseColor : Settings->PaintColor;
    Params.Falloff = Settings->Falloff * 0.01f;
    // The fourth power makes low Flow values very gentle: Flow 50 gives 0.55^4, about 0.09. Full
    // strength is reached at 95, and the clamp holds it at 1 above that.
    Params.Strength = std::clamp(float(std::pow(Settings->Flow * 0.01 + 0.05, 4.0)), 0.0f, 1.0f);
    Params.Opacity = Settings->Alpha;
    Params.bSRGB = bTextureSRGB;
    // Held here so that the stamp outlives the batch even if the library is rescanned meanwhile.
    const std::shared_ptr<FQKStamp> Stamp = StampLibrary ? StampLibrary->GetStamp(Settings->ActiveStampIndex) : nullptr;
    Params.Stamp = Stamp.get();
    Params.bApplyFalloff = !Settings->bIgnoreFalloff;
    const double RotationRadians = Settings->Rotation * (3.14159265358979323846 / 180.0);
    ZV::ImageTileMask& Tiles = *DirtyTiles;
    bBatchChanged = false;
    for (const FQKPaintStampSample& Sample : PendingStamps)
    {
        const double Radius = GetBrushSize() * 0.5;
        // Cleared for each stamp, so that a set left from the stamp before, or from the Connected
        // area type, does not limit this one.
        ConnectedTriangles.clear();
        if (Settings->AreaType == EQKTexturePaintBrushAreaType::Connected)
            FindConnectedArea(Sample, Radius);
        std::function<bool(const FQKSurfaceTexel&)> Filter;
        if (!ConnectedTriangles.empty() || bRestrictIsland || bRestrictGroup)
            Filter = [this](const FQKSurfaceTexel& Texel) { return FilterBrushTexel(Texel); };
        // The user's rotation is applied to a copy. LastAppliedStamp keeps the unrotated sample.
        FFrame3d Frame = Sample.Frame;
        if (Settings->Rotation != 0)
            Frame.Rotate(FQuat(Frame.Z(), RotationRadians));
        bBatchChanged |= QK::PaintBrushStamp(*SurfaceCache, *TexelColors, *StrokeAccumulator, TexturePixels, TextureWidth, Tiles,
                                             ToZV(Frame), Radius, Params, Filter, StampTexels);
        LastAppliedStamp = Sample;
    }
    PendingStamps.clear();
    if (!bBatchChanged)
        return;
    // Rectangles include their last pixel, hence the + 1: columns 64 to 127 are 64 pixels wide.
    // Only these parts are uploaded, not the whole texture.
    Tiles.EnumerateMarkedRects(
        [&](const ZV::ImagePixelRect& Rect) { UpdateTextureRegion(Rect.MinX, Rect.MinY, Rect.MaxX - Rect.MinX + 1, Rect.MaxY - Rect.MinY + 1); },
        255);
    // The marks are cleared once uploaded; otherwise each later batch would send the same tiles
    // again.
    std::fill(Tiles.Flags.begin(), Tiles.Flags.end(), std::uint8_t(0));
}

#undef LOCTEXT_NAMESPACE
