/*
 * Draws lines, points, circles and boxes through a render API's primitive drawing interface, with
 * a stack of transforms for the coordinates. BeginFrame fetches the interface and resets the
 * stack, the draw calls follow, and EndFrame drops the interface. After that, or with a null
 * render API, PDI is null and the draw calls do nothing.
 */
#include "ToolDataVisualizer.h"

#include <cmath>

void FToolDataVisualizer::BeginFrame(IToolsContextRenderAPI* RenderAPI)
{
    BeginFrame(RenderAPI, RenderAPI ? RenderAPI->GetCameraState() : FViewCameraState());
}

void FToolDataVisualizer::BeginFrame(IToolsContextRenderAPI* RenderAPI, const FViewCameraState& InCameraState)
{
    PDI = RenderAPI ? RenderAPI->GetPrimitiveDrawInterface() : nullptr;
    CameraState = InCameraState;
    PopAllTransforms();
}

void FToolDataVisualizer::EndFrame()
{
    PDI = nullptr;
    PopAllTransforms();
}

void FToolDataVisualizer::PushTransform(const FTransform& Transform)
{
    TransformStack.push_back(Transform);
    // The newest transform goes on the left, so it applies first and the older ones after it.
    TotalTransform = Transform * TotalTransform;
}

void FToolDataVisualizer::PopTransform()
{
    if (TransformStack.empty())
    {
        return;
    }
    TransformStack.pop_back();
    // Rebuilt from the remaining entries in push order, which avoids inverting a transform.
    TotalTransform = FTransform::Identity;
    for (const FTransform& Transform : TransformStack)
    {
        TotalTransform = Transform * TotalTransform;
    }
}

void FToolDataVisualizer::PopAllTransforms()
{
    TransformStack.clear();
    TotalTransform = FTransform::Identity;
}

void FToolDataVisualizer::DrawLine(const FVector& A, const FVector& B, const FLinearColor& Color, float Thickness,
                                   bool bDepthTestedIn)
{
    if (PDI)
    {
        PDI->DrawLine(ToWorld(A), ToWorld(B), Color, DepthGroup(bDepthTestedIn), Thickness, 0.0f, true);
    }
}

void FToolDataVisualizer::DrawPoint(const FVector& Position, const FLinearColor& Color, float Size, bool bDepthTestedIn)
{
    if (PDI)
    {
        PDI->DrawPoint(ToWorld(Position), Color, Size, DepthGroup(bDepthTestedIn));
    }
}

void FToolDataVisualizer::DrawCircle(const FVector& Center, const FVector& Normal, double Radius, int32 Steps,
                                     const FLinearColor& Color, float Thickness, bool bDepthTestedIn)
{
    if (!PDI || Steps < 3)
    {
        return;
    }
    const FVector Axis = Normal.GetSafeNormal(UE_DOUBLE_SMALL_NUMBER, FVector(0, 0, 1));
    // Any vector not parallel to the normal gives the circle's plane.
    const FVector Helper = std::abs(Axis.X) < 0.9 ? FVector(1, 0, 0) : FVector(0, 1, 0);
    const FVector U = (Axis ^ Helper).GetSafeNormal();
    // Axis and U are perpendicular unit vectors, so V has unit length without normalizing.
    const FVector V = Axis ^ U;
    FVector Previous = ToWorld(Center + U * Radius);
    for (int32 Step = 1; Step <= Steps; ++Step)
    {
        // With 4 steps the angles are 90, 180, 270 and 360 degrees; the last one closes the loop.
        const double Angle = 2.0 * UE_DOUBLE_PI * Step / Steps;
        const FVector Next = ToWorld(Center + (U * std::cos(Angle) + V * std::sin(Angle)) * Radius);
        PDI->DrawLine(Previous, Next, Color, DepthGroup(bDepthTestedIn), Thickness, 0.0f, true);
        Previous = Next;
    }
}

void FToolDataVisualizer::DrawWireBox(const FBox& Box, const FLinearColor& Color, float Thickness, bool bDepthTestedIn)
{
    if (!PDI || !Box.IsValid)
    {
        return;
    }
    FVector Corners[8];
    for (int32 Index = 0; Index < 8; ++Index)
    {
        // Bits 1, 2 and 4 of the index choose the maximum on X, Y and Z: index 5 is (Max.X, Min.Y,
        // Max.Z).
        Corners[Index] = FVector((Index & 1) ? Box.Max.X : Box.Min.X, (Index & 2) ? Box.Max.Y : Box.Min.Y,
                                 (Index & 4) ? Box.Max.Z : Box.Min.Z);
    }
    for (int32 From = 0; From < 8; ++From)
    {
        for (int32 Bit : {1, 2, 4})
        {
            // Goes only from a clear bit to a set one, so each of the 12 edges is drawn once:
            // corner 1 leads to 3 and 5, not back to 0.
            if (!(From & Bit))
            {
                DrawLine(Corners[From], Corners[From | Bit], Color, Thickness, bDepthTestedIn);
            }
        }
    }
}
