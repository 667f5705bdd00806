// The "AI Select" overlay in a real window under Xvfb: in Bounds mode a box dragged over a grid is
// drawn as a green outline, and a Shift+click leaves a green marker with a black cross where it hit
// the mesh; pixels away from both look as before. The pictures are kept in Screenshots/.

#include "ToolWindowTest.h"
#include "XvfbDisplay.h"
#include "Application/EngineApplication.h"
#include "Engine/GameViewportClient.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "Tools/Segmentation/QKMeshSegmentTool.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
constexpr double Distance = 800.0;
constexpr double HalfSize = 100.0;
constexpr int32 Cells = 10;

UE::Geometry::FDynamicMesh3 MakeGrid(const FVector& Right, const FVector& Up)
{
    UE::Geometry::FDynamicMesh3 Mesh;
    const double Step = 2.0 * HalfSize / Cells;
    for (int32 Row = 0; Row <= Cells; ++Row)
        for (int32 Column = 0; Column <= Cells; ++Column)
            Mesh.AppendVertex(Right * (-HalfSize + Step * Column) + Up * (-HalfSize + Step * Row));
    for (int32 Row = 0; Row < Cells; ++Row)
        for (int32 Column = 0; Column < Cells; ++Column)
        {
            const int32 A = Row * (Cells + 1) + Column;
            Mesh.AppendTriangle(A, A + 1, A + Cells + 2);
            Mesh.AppendTriangle(A, A + Cells + 2, A + Cells + 1);
        }
    return Mesh;
}

bool IsColor(const FColor& Pixel, uint8 R, uint8 G, uint8 B)
{
    return std::abs(Pixel.R - R) < 40 && std::abs(Pixel.G - G) < 40 && std::abs(Pixel.B - B) < 40;
}

class FMeshSegmentWindowTest : public FToolWindowTest
{
protected:
    FMeshSegmentWindowTest() : FToolWindowTest("meshsegment") {}
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
    {
        SendWindowInput(Type, Key, Pixel);
        App->RunFrames(1);
    }
    const FColor& At(const std::vector<FColor>& Pixels, FIntPoint P) const
    {
        return Pixels[size_t(P.Y) * size_t(CaptureSize.X) + size_t(P.X)];
    }
    /** Some pixel within one pixel of P has the colour; the overlay's edges may land half a pixel off. */
    bool NearColor(const std::vector<FColor>& Pixels, FIntPoint P, uint8 R, uint8 G, uint8 B) const
    {
        for (int32 DY = -1; DY <= 1; ++DY)
            for (int32 DX = -1; DX <= 1; ++DX)
                if (IsColor(At(Pixels, FIntPoint(P.X + DX, P.Y + DY)), R, G, B))
                    return true;
        return false;
    }
};
} // namespace

TEST_F(FMeshSegmentWindowTest, ABoxAndAMarkerAreDrawnOverTheView)
{
    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    const FQuat Q = Camera.GetRotation();
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
        Created->InitializeFromMesh(App->GetWorld(), MakeGrid(Q.GetAxisY(), Q.GetAxisZ()));
        Created->SetTransform(FTransform(Camera.GetLocation() + Q.GetAxisX() * Distance));
    });
    Scene->SetSelected(Object, false, true);
    App->RunFrames(2);
    auto* Tool = Cast<UQKMeshSegmentTool>(Tools->BeginToolByName("AI Select"));
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->MainMode = EQKMeshSegmentMode::Bounds;
    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const FVector2D Centre(0.5 * Size.X, 0.5 * Size.Y);
    const FVector2D From = Centre - FVector2D(40, 30), To = Centre + FVector2D(40, 30);
    Send(EApplicationInputEventType::MouseMove, "", Centre + FVector2D(0, 200));
    const std::vector<FColor> Before = Capture("segment_before.png");

    Send(EApplicationInputEventType::MouseMove, "", From);
    Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", From);
    App->RunFrames(1);  // a hand's press and drag span frames
    for (int32 Step = 1; Step <= 8; ++Step)
        Send(EApplicationInputEventType::MouseMove, "", From + (To - From) * (Step / 8.0));
    Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", To);
    App->RunFrames(2);
    ASSERT_TRUE(Tool->bHasBox);

    // A positive marker inside the box, to the right of its centre.
    const FVector2D MarkerAt = Centre + FVector2D(20, 0);
    Send(EApplicationInputEventType::MouseMove, "", MarkerAt);
    Send(EApplicationInputEventType::KeyDown, "LeftShift", MarkerAt);
    App->RunFrames(2);
    Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", MarkerAt);
    App->RunFrames(2);
    Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", MarkerAt);
    App->RunFrames(2);
    Send(EApplicationInputEventType::KeyUp, "LeftShift", MarkerAt);
    App->RunFrames(2);
    ASSERT_EQ(Tool->PositiveMarkers.size(), 1u);
    Send(EApplicationInputEventType::MouseMove, "", Centre + FVector2D(0, 200));
    const std::vector<FColor> After = Capture("segment_overlay.png");
    ASSERT_EQ(After.size(), Before.size());
    ASSERT_EQ(CaptureSize, Size);

    // The box outline is green along all four sides; just inside it the grid is unchanged.
    const auto P = [](double X, double Y) { return FIntPoint(int32(X), int32(Y)); };
    for (const FIntPoint Edge : {P(Centre.X, From.Y + 0.5), P(Centre.X - 20, To.Y + 0.5), P(From.X + 0.5, Centre.Y - 15),
                                 P(To.X + 0.5, Centre.Y + 15)})
        EXPECT_TRUE(NearColor(After, Edge, 0, 255, 0)) << "box edge at " << Edge.X << ", " << Edge.Y;
    const FIntPoint Inside = P(Centre.X - 20, Centre.Y - 15);
    EXPECT_TRUE(IsColor(At(After, Inside), At(Before, Inside).R, At(Before, Inside).G, At(Before, Inside).B));

    // The marker: a green square around the click with a black cross through it.
    EXPECT_TRUE(NearColor(After, P(MarkerAt.X + 2, MarkerAt.Y + 2), 26, 217, 26));
    EXPECT_TRUE(NearColor(After, P(MarkerAt.X, MarkerAt.Y), 0, 0, 0));
    const FIntPoint Away = P(Centre.X + 150, Centre.Y + 120);
    EXPECT_TRUE(IsColor(At(After, Away), At(Before, Away).R, At(Before, Away).G, At(Before, Away).B));
}
