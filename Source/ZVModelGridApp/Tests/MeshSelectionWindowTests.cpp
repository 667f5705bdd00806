// The mesh selection tool in a real window under Xvfb: a brush stroke dragged across a grid facing
// the camera selects a band of it, and the window shows that band in the selection highlight while
// the rest of the grid looks as before. The pictures are kept in Screenshots/.

#include "ToolWindowTest.h"
#include "XTestClient.h"
#include "XvfbDisplay.h"
#include "Application/EngineApplication.h"
#include "Engine/GameViewportClient.h"
#include "GameFramework/PlayerController.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "Tools/Selection/QKMeshSelectionTool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <filesystem>

namespace
{
constexpr double Distance = 800.0;
constexpr double HalfSize = 100.0;
constexpr int32 Cells = 20;

/** A square grid of Cells × Cells cells in the plane spanned by Right and Up. */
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

int32 ColorDistance(const FColor& A, const FColor& B) { return std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B); }

class FMeshSelectionWindowTest : public FToolWindowTest
{
protected:
    FMeshSelectionWindowTest() : FToolWindowTest("meshselection") {}
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
    {
        SendWindowInput(Type, Key, Pixel);
    }
    /** Pixels in the window rectangle whose colour moved by more than a small tolerance. */
    size_t CountChanged(const std::vector<FColor>& Before, const std::vector<FColor>& After, FIntPoint Min, FIntPoint Max) const
    {
        size_t Count = 0;
        for (int32 Y = std::max(Min.Y, 0); Y < std::min(Max.Y, CaptureSize.Y); ++Y)
            for (int32 X = std::max(Min.X, 0); X < std::min(Max.X, CaptureSize.X); ++X)
            {
                const size_t Index = size_t(Y) * size_t(CaptureSize.X) + size_t(X);
                Count += ColorDistance(Before[Index], After[Index]) > 30 ? 1 : 0;
            }
        return Count;
    }

    /** The grid facing the camera, selected, with the selection tool on it; the brush a sphere of
        radius 30. */
    UDynamicMeshSO* StartSelectingOnGrid()
    {
        const FTransform Camera = Tools->ContextActor->GetCameraTransform();
        const FQuat Q = Camera.GetRotation();
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
            Created->InitializeFromMesh(App->GetWorld(), MakeGrid(Q.GetAxisY(), Q.GetAxisZ()));
            Created->SetTransform(FTransform(Camera.GetLocation() + Q.GetAxisX() * Distance));
        });
        Scene->SetSelected(Object, false, true);
        App->RunFrames(2);
        auto* Tool = Cast<UQKMeshSelectionTool>(Tools->BeginToolByName("Select"));
        if (!Tool)
            return nullptr;
        Tool->Settings->BrushType = EQKMeshSelectionBrushMode::Sphere;
        Tool->Settings->BrushSize.AdaptiveSize = 1.0f;
        return Object;
    }
    /** Window pixels per grid unit at the grid's distance. */
    double PixelsPerUnit() const
    {
        APlayerController* Player = App->GetWorld()->GetFirstPlayerController();
        const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
        const double TanHalf = std::tan(Player->PlayerCameraManager->GetFOVAngle() * 0.5 * UE_DOUBLE_PI / 180.0);
        return 0.5 * Size.X / (Distance * TanHalf);
    }
};
} // namespace

TEST_F(FMeshSelectionWindowTest, ABrushStrokeShowsTheSelectedBandInTheHighlight)
{
    APlayerController* Player = App->GetWorld()->GetFirstPlayerController();
    ASSERT_TRUE(Player && Player->PlayerCameraManager);
    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    const FQuat Q = Camera.GetRotation();
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
        Created->InitializeFromMesh(App->GetWorld(), MakeGrid(Q.GetAxisY(), Q.GetAxisZ()));
        Created->SetTransform(FTransform(Camera.GetLocation() + Q.GetAxisX() * Distance));
    });
    Scene->SetSelected(Object, false, true);
    App->RunFrames(2);
    auto* Tool = Cast<UQKMeshSelectionTool>(Tools->BeginToolByName("Select"));
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->BrushType = EQKMeshSelectionBrushMode::Sphere;
    Tool->Settings->BrushSize.AdaptiveSize = 1.0f; // radius 30 on the 200-unit grid
    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const double TanHalf = std::tan(Player->PlayerCameraManager->GetFOVAngle() * 0.5 * UE_DOUBLE_PI / 180.0);
    const double PixelsPerUnit = 0.5 * Size.X / (Distance * TanHalf);
    const FVector2D Centre(0.5 * Size.X, 0.5 * Size.Y);
    // A stroke along the grid's middle row from x = -60 to +60. The pointer first rests where the
    // stroke will end, so the brush sphere stands at the same place in both pictures.
    const FVector2D From = Centre - FVector2D(60 * PixelsPerUnit, 0);
    const FVector2D To = From + FVector2D(120 * PixelsPerUnit, 0);
    Send(EApplicationInputEventType::MouseMove, "", To);
    App->RunFrames(3);
    const std::vector<FColor> Before = Capture("selection_before.png");

    Send(EApplicationInputEventType::MouseMove, "", From);
    App->RunFrames(2);
    Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", From);
    App->RunFrames(1);
    for (int32 Step = 1; Step <= 12; ++Step)
    {
        Send(EApplicationInputEventType::MouseMove, "", From + FVector2D(Step * 10 * PixelsPerUnit, 0));
        App->RunFrames(1);
    }
    Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", To);
    App->RunFrames(2);

    std::vector<int32> Selected;
    ASSERT_TRUE(Object->GetSelectedTriangles(Selected));
    EXPECT_GT(Selected.size(), 40u);
    const std::vector<FColor> After = Capture("selection_brushed.png");
    ASSERT_EQ(After.size(), Before.size());

    // Inside the band (within 15 units of the row, 15 to 45 from the stroke's ends) nearly every
    // pixel changed; the grid's rows far above and below the band did not.
    const auto Pixel = [&](double X, double Y) { return FIntPoint(int32(Centre.X + X * PixelsPerUnit), int32(Centre.Y - Y * PixelsPerUnit)); };
    const FIntPoint BandMin = Pixel(-45, 15), BandMax = Pixel(45, -15);
    const size_t BandPixels = size_t(BandMax.X - BandMin.X) * size_t(BandMax.Y - BandMin.Y);
    EXPECT_GT(CountChanged(Before, After, BandMin, BandMax), BandPixels * 8 / 10);
    EXPECT_LT(CountChanged(Before, After, Pixel(-90, 95), Pixel(90, 50)), BandPixels / 50);
    EXPECT_LT(CountChanged(Before, After, Pixel(-90, -50), Pixel(90, -95)), BandPixels / 50);
}

namespace
{
/** How a test has the X server click: while the application runs frames, or with none running. */
enum class EClickTiming
{
    DuringFrames,
    BetweenFrames,
};
} // namespace

class FMeshSelectionXClickTest : public FMeshSelectionWindowTest, public ::testing::WithParamInterface<EClickTiming>
{
};

TEST_P(FMeshSelectionXClickTest, AClickFromTheXServerNearACornerSelectsThere)
{
    FXTestClient User;
    if (!User.Open())
        GTEST_SKIP() << "No X libraries or XTEST";
    UDynamicMeshSO* Object = StartSelectingOnGrid();
    ASSERT_NE(Object, nullptr);
    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const double Scale = PixelsPerUnit();
    // Up and to the right of the centre, well inside the grid's corner cell block.
    const FIntPoint Target(int32(0.5 * Size.X + 70 * Scale), int32(0.5 * Size.Y - 70 * Scale));
    const FIntPoint Opposite(int32(0.5 * Size.X - 70 * Scale), int32(0.5 * Size.Y + 70 * Scale));
    const bool bDuringFrames = GetParam() == EClickTiming::DuringFrames;
    const std::vector<FColor> Before = Capture(bDuringFrames ? "selection_click_before.png" : "selection_tap_before.png");

    if (GetParam() == EClickTiming::DuringFrames)
    {
        // The user clicks while the application runs its frames, as a person at the window would.
        std::atomic<bool> bClicked{false};
        std::thread Clicker([&] {
            User.Click(Window, Target);
            bClicked = true;
        });
        while (!bClicked)
            App->RunFrames(1);
        Clicker.join();
    }
    else
    {
        // The motion, the press and the release all wait in the X queue for one frame to read them,
        // as a quick tap does while a frame takes long.
        User.Click(Window, Target);
    }
    App->RunFrames(6);

    std::vector<int32> Selected;
    ASSERT_TRUE(Object->GetSelectedTriangles(Selected));
    ASSERT_FALSE(Selected.empty()) << "the click reached the tool through the window";
    const FQuat Q = Tools->ContextActor->GetCameraTransform().GetRotation();
    Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) {
        for (int32 Triangle : Selected)
        {
            const FVector Centroid = Mesh.GetTriCentroid(Triangle);
            EXPECT_GT(Centroid | Q.GetAxisY(), 20.0) << "right of the centre";
            EXPECT_GT(Centroid | Q.GetAxisZ(), 20.0) << "above the centre";
        }
    });
    const std::vector<FColor> After = Capture(bDuringFrames ? "selection_click_after.png" : "selection_tap_after.png");
    const FIntPoint Half(int32(10 * Scale), int32(10 * Scale));
    const size_t Area = size_t(4 * Half.X * Half.Y);
    EXPECT_GT(CountChanged(Before, After, Target - Half, Target + Half), Area / 2) << "the highlight shows under the pointer";
    EXPECT_LT(CountChanged(Before, After, Opposite - Half, Opposite + Half), Area / 20) << "the opposite corner is unchanged";
}

INSTANTIATE_TEST_SUITE_P(Timing, FMeshSelectionXClickTest, ::testing::Values(EClickTiming::DuringFrames, EClickTiming::BetweenFrames),
                         [](const ::testing::TestParamInfo<EClickTiming>& Info) {
                             return Info.param == EClickTiming::DuringFrames ? "DuringFrames" : "BetweenFrames";
                         });
