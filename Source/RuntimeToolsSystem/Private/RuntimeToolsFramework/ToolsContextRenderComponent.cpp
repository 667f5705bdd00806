/*
 * Collects lines and points under a lock and hands them to the OpenGL renderer's line batch in one
 * go. Drawing code reaches the lists through a small adapter that implements the primitive draw
 * interface; submitting empties them, so shapes must be drawn again for each submit. The ground
 * grid is separate: it sizes a square around the camera from its height and view direction, then
 * draws through whichever interface the render API supplies.
 */
#include "RuntimeToolsFramework/ToolsContextRenderComponent.h"

#include "OpenGLRenderer.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>

BEGIN_OBJECT_CLASS(UToolsContextRenderComponent, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
// Keeps a plain pointer, so the component must outlive every interface made from it.
class FRenderComponentDrawInterface : public FPrimitiveDrawInterface
{
public:
    explicit FRenderComponentDrawInterface(UToolsContextRenderComponent* InComponent) : Component(InComponent) {}
    void DrawLine(const FVector& Start, const FVector& End, const FLinearColor& Color, uint8 DepthPriority,
                  float Thickness, float DepthBias, bool bScreenSpace) override
    {
        Component->DrawLine(Start, End, Color, DepthPriority, Thickness, DepthBias, bScreenSpace);
    }
    void DrawPoint(const FVector& Position, const FLinearColor& Color, float Size, uint8 DepthPriority) override
    {
        Component->DrawPoint(Position, Color, Size, DepthPriority);
    }

private:
    UToolsContextRenderComponent* Component;
};
}

void UToolsContextRenderComponent::DrawLine(const FVector& Start, const FVector& End, const FLinearColor& Color,
                                            uint8 DepthPriority, float Thickness, float DepthBias, bool bScreenSpace)
{
    FScopeLock Lock(&ListLock);
    Lines.push_back({Start, End, Color, DepthPriority, Thickness, DepthBias, bScreenSpace});
}

void UToolsContextRenderComponent::DrawPoint(const FVector& Position, const FLinearColor& Color, float Size,
                                             uint8 DepthPriority)
{
    FScopeLock Lock(&ListLock);
    Points.push_back({Position, Color, Size, DepthPriority});
}

std::shared_ptr<FPrimitiveDrawInterface> UToolsContextRenderComponent::MakeDrawInterface()
{
    return std::make_shared<FRenderComponentDrawInterface>(this);
}

// The lock covers only the swap, so threads that add shapes need not wait while the batch is
// filled.
void UToolsContextRenderComponent::TakeLists(std::vector<FLine>& OutLines, std::vector<FPoint>& OutPoints)
{
    FScopeLock Lock(&ListLock);
    OutLines.clear();
    OutPoints.clear();
    OutLines.swap(Lines);
    OutPoints.swap(Points);
}

void UToolsContextRenderComponent::SubmitToRenderer()
{
    // Swapping with the kept vectors reuses their storage, so a steady frame allocates nothing.
    TakeLists(TakenLines, TakenPoints);
    FOpenGLRenderer* Renderer = FOpenGLRenderer::Get();
    // The lists are already taken at this point, so without a renderer the shapes are dropped
    // instead of piling up.
    if (!Renderer)
    {
        return;
    }
    FRenderLineBatch& Batch = Renderer->GetLineBatch();
    for (const FLine& Line : TakenLines)
    {
        Batch.DrawLine(Line.Start, Line.End, Line.Color.ToFColor(true), Line.DepthPriority, std::max(Line.Thickness, 1.0f));
    }
    for (const FPoint& Point : TakenPoints)
    {
        Batch.DrawPoint(Point.Position, Point.Color.ToFColor(true), Point.Size, Point.DepthPriority);
    }
}

// Follows the view ray to the plane Z = 0. From height 3000 with direction (0.8, 0, -0.6), T is
// 5000, the distance 5000 and the half extent (3000 + 5000) / 2 = 4000. A ray that is level or
// points away from the plane leaves V at 0, which becomes a distance of 1.
void ZV::ComputeGroundGridExtent(const FVector& C, const FVector& D, double& OutHalfExtent, double& OutViewDistance)
{
    double V = 0.0;
    if (std::abs(D.Z) >= 1e-8)
    {
        const double T = -C.Z / D.Z;
        if (T >= 0)
        {
            V = (D * T).Size();
        }
    }
    OutViewDistance = V > 5000.0 ? 5000.0 : (V >= 1.0 ? V : 1.0);
    OutHalfExtent = std::max((std::abs(C.Z) + OutViewDistance) * 0.5, 1000.0);
}

void ZV::DrawToolsContextGroundGrid(IToolsContextRenderAPI& RenderAPI)
{
    constexpr double BaseCellSize = 50.0;
    constexpr int32 Levels = 3;
    constexpr int32 MaxLinesPerSide = 100;
    const FLinearColor Color = FLinearColor(FColor(112, 112, 112, 32));
    const FViewCameraState Camera = RenderAPI.GetCameraState();
    FPrimitiveDrawInterface* PDI = RenderAPI.GetPrimitiveDrawInterface();
    double E = 0.0, W = 0.0;
    ComputeGroundGridExtent(Camera.Position, Camera.Forward(), E, W);
    const double MinX = Camera.Position.X - E, MaxX = Camera.Position.X + E;
    const double MinY = Camera.Position.Y - E, MaxY = Camera.Position.Y + E;
    // Each level doubles the cell; levels too dense to read are left out.
    for (int32 Level = 0; Level < Levels; ++Level)
    {
        const double Cell = BaseCellSize * std::pow(2.0, Level);
        // With E = 6000 the side is 12000: cell 50 would need 240 lines and is skipped, while cell
        // 100 needs 120 and is drawn.
        if ((MaxX - MinX) / Cell > 2 * MaxLinesPerSide)
        {
            continue;
        }
        // Starting on a multiple of the cell keeps lines fixed in the world as the camera moves:
        // MinX = -1030 with cell 50 starts at -1000.
        for (double X = std::ceil(MinX / Cell) * Cell; X <= MaxX; X += Cell)
        {
            PDI->DrawLine(FVector(X, MinY, 0), FVector(X, MaxY, 0), Color, SDPG_World, 2.0f, 0.0f, true);
        }
        for (double Y = std::ceil(MinY / Cell) * Cell; Y <= MaxY; Y += Cell)
        {
            PDI->DrawLine(FVector(MinX, Y, 0), FVector(MaxX, Y, 0), Color, SDPG_World, 2.0f, 0.0f, true);
        }
    }
}
