#pragma once

// UToolsContextRenderComponent: collects the lines and points that tools and gizmos draw during a
// frame; the renderer takes both lists once per draw, so what was queued is drawn once. Drawing
// goes through a primitive-draw adapter (MakeDrawInterface) or FZVToolsContextRenderAPI.

#include "Components/PrimitiveComponent.h"
#include "HAL/CriticalSection.h"
#include "ToolContextInterfaces.h"

#include <memory>
#include <vector>

class UToolsContextRenderComponent : public UPrimitiveComponent
{
    OBJECT_BODY(UToolsContextRenderComponent, UPrimitiveComponent)

    struct FLine
    {
        FVector Start;
        FVector End;
        FLinearColor Color;
        uint8 DepthPriority = 0;
        float Thickness = 0.0f;
        float DepthBias = 0.0f;
        bool bScreenSpace = false;
    };
    struct FPoint
    {
        FVector Position;
        FLinearColor Color;
        float Size = 1.0f;
        uint8 DepthPriority = 0;
    };

    /** Appends one entry under the component's lock; callable from any thread. */
    virtual void DrawLine(const FVector& Start, const FVector& End, const FLinearColor& Color, uint8 DepthPriority,
                          float Thickness, float DepthBias, bool bScreenSpace);
    virtual void DrawPoint(const FVector& Position, const FLinearColor& Color, float Size, uint8 DepthPriority);

    /** A draw adapter for one frame that appends to this component. */
    std::shared_ptr<FPrimitiveDrawInterface> MakeDrawInterface();

    /** Moves both lists out (they become empty here). */
    void TakeLists(std::vector<FLine>& OutLines, std::vector<FPoint>& OutPoints);
    /** Moves both lists into the renderer's line batch, when a renderer runs. */
    void SubmitToRenderer();

private:
    FCriticalSection ListLock;
    std::vector<FLine> Lines;
    std::vector<FPoint> Points;
    std::vector<FLine> TakenLines;
    std::vector<FPoint> TakenPoints;
};

/** One frame's render interface over the render component. */
class FZVToolsContextRenderAPI : public IToolsContextRenderAPI
{
public:
    /** View (may be null; not owned) is the frame's scene view, for tools that copy its matrices. */
    FZVToolsContextRenderAPI(std::shared_ptr<FPrimitiveDrawInterface> InPDI, const FViewCameraState& InCamera,
                             const FSceneView* InView = nullptr)
        : PDI(std::move(InPDI)), Camera(InCamera), View(InView)
    {
    }
    FPrimitiveDrawInterface* GetPrimitiveDrawInterface() override { return PDI.get(); }
    const FSceneView* GetSceneView() override { return View; }
    FViewCameraState GetCameraState() override { return Camera; }
    EViewInteractionState GetViewInteractionState() override { return EViewInteractionState::Focused; }

private:
    std::shared_ptr<FPrimitiveDrawInterface> PDI;
    FViewCameraState Camera;
    const FSceneView* View = nullptr;
};

namespace ZV
{
/** The ground grid for the camera of RenderAPI, drawn through its draw interface. */
void DrawToolsContextGroundGrid(IToolsContextRenderAPI& RenderAPI);
/** The grid's half extent and clamped view distance W for a camera (exposed for the grid's callers). */
void ComputeGroundGridExtent(const FVector& CameraPosition, const FVector& ViewDirection, double& OutHalfExtent,
                             double& OutViewDistance);
}
