// The indicator's drawing: rings are polylines of SampleStepCount segments in the plane of the
// brush frame, drawn in front of the surface (foreground depth group) so they stay visible where
// the brush dips into the mesh.

#include "BaseGizmos/BrushStampIndicator.h"

#include "Components/SceneComponent.h"
#include "InteractiveGizmoManager.h"
#include "PrimitiveDrawInterface.h"
#include "UObject/Reflection.h"

#include <cmath>

BEGIN_OBJECT_CLASS(UBrushStampIndicator, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(AttachedComponent)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UBrushStampIndicatorBuilder, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

namespace
{
constexpr uint8 ForegroundDepthGroup = 1;

// Replaces Out with Steps + 1 points around the frame's location. The last point repeats the first
// up to rounding, which lets DrawPolyline close the ring without a special case: with Steps = 4
// the angles are 0, 90, 180, 270 and 360 degrees. Steps is a divisor and must be positive; both
// callers raise it to at least 3.
void MakeRing(const FTransform& Frame, double Radius, int32 Steps, std::vector<FVector>& Out)
{
    Out.clear();
    const FVector X = Frame.GetUnitAxis(EAxis::X);
    const FVector Y = Frame.GetUnitAxis(EAxis::Y);
    for (int32 Step = 0; Step <= Steps; ++Step)
    {
        const double Angle = 2.0 * UE_DOUBLE_PI * double(Step) / double(Steps);
        Out.push_back(Frame.GetLocation() + (X * std::cos(Angle) + Y * std::sin(Angle)) * Radius);
    }
}

void DrawPolyline(FPrimitiveDrawInterface& PDI, const std::vector<FVector>& Points, const FLinearColor& Color, float Thickness)
{
    // Starts at 1 because each line joins a point to its predecessor; an empty or single-point
    // list draws nothing.
    for (size_t Index = 1; Index < Points.size(); ++Index)
        PDI.DrawLine(Points[Index - 1], Points[Index], Color, ForegroundDepthGroup, Thickness, 0.0f, true);
}
} // namespace

// Stores the brush state that Render reads and rebuilds the outer ring. The outer ring therefore
// follows a changed SampleStepCount only at the next Update, while the inner ring is built anew on
// each draw.
void UBrushStampIndicator::Update(float Radius, const FTransform& WorldTransform, float Falloff)
{
    BrushRadius = Radius;
    BrushFalloff = Falloff;
    // The incoming scale is dropped, so the size of the stamp comes from the radius alone.
    BrushTransform = FTransform(WorldTransform.GetRotation(), WorldTransform.GetLocation());
    BrushPosition = WorldTransform.GetLocation();
    BrushNormal = WorldTransform.GetUnitAxis(EAxis::Z);
    MakeRing(BrushTransform, BrushRadius, std::max(SampleStepCount, 3), RadiusCircle);
    // The radius becomes a uniform scale, so a component modelled with radius 1 matches the ring;
    // a radius of 25 scales it by 25.
    if (AttachedComponent)
        AttachedComponent->SetWorldTransform(
            FTransform(WorldTransform.GetRotation(), WorldTransform.GetLocation(), FVector(Radius, Radius, Radius)));
}

void UBrushStampIndicator::Render(IToolsContextRenderAPI* RenderAPI)
{
    FPrimitiveDrawInterface* PDI = RenderAPI ? RenderAPI->GetPrimitiveDrawInterface() : nullptr;
    if (!bVisible || !bDrawIndicatorLines || !PDI)
        return;
    if (bDrawRadiusCircle)
        DrawPolyline(*PDI, RadiusCircle, LineColor, LineThickness);
    if (bDrawSecondaryLines)
    {
        std::vector<FVector> Inner;
        // The inner ring marks the falloff as a fraction of the radius: radius 50 with falloff 0.4
        // gives a ring of radius 20, and the normal line below is 25 long.
        MakeRing(BrushTransform, BrushRadius * BrushFalloff, std::max(SampleStepCount, 3), Inner);
        DrawPolyline(*PDI, Inner, SecondaryLineColor, SecondaryLineThickness);
        PDI->DrawLine(BrushPosition, BrushPosition + BrushNormal * (BrushRadius * 0.5), SecondaryLineColor,
                      ForegroundDepthGroup, SecondaryLineThickness, 0.0f, true);
    }
}

UInteractiveGizmo* UBrushStampIndicatorBuilder::BuildGizmo(const FToolBuilderState& SceneState) const
{
    return NewObject<UBrushStampIndicator>(SceneState.GizmoManager);
}
