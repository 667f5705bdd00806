#pragma once

// FToolDataVisualizer: draws lines, points, circles and boxes for a tool through the frame's
// primitive-draw interface, in the coordinates of a stack of pushed transforms. Depth-tested
// geometry is drawn with the scene; the rest is drawn on top of it.

#include "ToolContextInterfaces.h"

#include <vector>

class FToolDataVisualizer
{
public:
    FLinearColor LineColor = FLinearColor::White;
    float LineThickness = 1.0f;
    FLinearColor PointColor = FLinearColor::White;
    float PointSize = 1.0f;
    bool bDepthTested = true;

    /** Starts drawing for one frame; without a draw interface every call draws nothing. */
    void BeginFrame(IToolsContextRenderAPI* RenderAPI);
    void BeginFrame(IToolsContextRenderAPI* RenderAPI, const FViewCameraState& CameraState);
    /** Stops drawing and clears the transform stack. */
    void EndFrame();

    /** Later coordinates are given in Transform's space, inside any transform pushed before. */
    void PushTransform(const FTransform& Transform);
    void PopTransform();
    void PopAllTransforms();

    void DrawLine(const FVector& A, const FVector& B) { DrawLine(A, B, LineColor, LineThickness, bDepthTested); }
    void DrawLine(const FVector& A, const FVector& B, const FLinearColor& Color) { DrawLine(A, B, Color, LineThickness, bDepthTested); }
    void DrawLine(const FVector& A, const FVector& B, const FLinearColor& Color, float Thickness, bool bDepthTestedIn = true);
    void DrawPoint(const FVector& Position) { DrawPoint(Position, PointColor, PointSize, bDepthTested); }
    void DrawPoint(const FVector& Position, const FLinearColor& Color, float Size, bool bDepthTestedIn = true);
    /** A circle of Steps segments around Center, in the plane perpendicular to Normal. */
    void DrawCircle(const FVector& Center, const FVector& Normal, double Radius, int32 Steps, const FLinearColor& Color,
                    float Thickness, bool bDepthTestedIn = true);
    /** The twelve edges of Box; nothing for an invalid box. */
    void DrawWireBox(const FBox& Box, const FLinearColor& Color, float Thickness, bool bDepthTestedIn = true);
    void DrawWireBox(const FBox& Box) { DrawWireBox(Box, LineColor, LineThickness, bDepthTested); }

    /** The camera of the current frame. */
    FViewCameraState CameraState;

private:
    FVector ToWorld(const FVector& Point) const { return TotalTransform.TransformPosition(Point); }
    static uint8 DepthGroup(bool bDepthTestedIn) { return bDepthTestedIn ? SDPG_World : SDPG_Foreground; }

    FPrimitiveDrawInterface* PDI = nullptr;
    std::vector<FTransform> TransformStack;
    FTransform TotalTransform;
};
