#pragma once

// FZVRenderComponentPDI: the primitive draw interface of one pass over the tools framework's render
// component. Lines (opaque and translucent alike) and points go straight to the component, which
// guards its lists; everything else the interface offers does nothing.

#include "PrimitiveDrawInterface.h"

class FSceneView;
class UToolsContextRenderComponent;

class FZVRenderComponentPDI : public FPrimitiveDrawInterface
{
public:
    /** Neither the view nor the component is owned; both must outlive the pass. */
    FZVRenderComponentPDI(const FSceneView* InView, UToolsContextRenderComponent* InComponent)
        : View(InView), Component(InComponent)
    {
    }

    void DrawLine(const FVector& Start, const FVector& End, const FLinearColor& Color, uint8 DepthPriority,
                  float Thickness, float DepthBias, bool bScreenSpace) override;
    /** Recorded exactly like an opaque line. */
    void DrawTranslucentLine(const FVector& Start, const FVector& End, const FLinearColor& Color, uint8 DepthPriority,
                             float Thickness, float DepthBias, bool bScreenSpace) override;
    void DrawPoint(const FVector& Position, const FLinearColor& Color, float PointSize, uint8 DepthPriority) override;

    const FSceneView* GetView() const { return View; }

private:
    const FSceneView* View = nullptr;
    UToolsContextRenderComponent* Component = nullptr;
};
