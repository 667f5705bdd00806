/*
 * Forwards line and point drawing to a render component, passing the arguments on unchanged.
 * Component is used without a test, so it must be set before the first draw call.
 */
#include "FrameworkUI/ZVRenderComponentPDI.h"

#include "RuntimeToolsFramework/ToolsContextRenderComponent.h"

void FZVRenderComponentPDI::DrawLine(const FVector& Start, const FVector& End, const FLinearColor& Color,
                                     uint8 DepthPriority, float Thickness, float DepthBias, bool bScreenSpace)
{
    Component->DrawLine(Start, End, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
}

void FZVRenderComponentPDI::DrawTranslucentLine(const FVector& Start, const FVector& End, const FLinearColor& Color,
                                                uint8 DepthPriority, float Thickness, float DepthBias,
                                                bool bScreenSpace)
{
    // Makes the same call as DrawLine, so translucency has no separate path here and any
    // transparency can come only from the colour passed in.
    Component->DrawLine(Start, End, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
}

void FZVRenderComponentPDI::DrawPoint(const FVector& Position, const FLinearColor& Color, float PointSize,
                                      uint8 DepthPriority)
{
    Component->DrawPoint(Position, Color, PointSize, DepthPriority);
}
