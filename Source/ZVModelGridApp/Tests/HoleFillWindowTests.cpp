// The "Fill Holes" tool in a real window under Xvfb: the tool starts with its own settings panel, a
// click from the window on the inner border of a square ring facing the camera selects the ring's
// hole, and accept closes that hole (the outer border stays open), which the drawn view shows at
// the hole's centre; the smooth fill at its default settings closes a sphere's cut top with a cap
// that rounds up as the sphere did, where the view shows it above the cut.

#include "ToolWindowTest.h"
#include "XvfbDisplay.h"
#include "Application/EngineApplication.h"
#include "Engine/GameViewportClient.h"
#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "Generators/SphereGenerator.h"
#include "GameFramework/PlayerController.h"
#include "MeshBoundaryLoops.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "Operations/MeshPlaneCut.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "Tools/HoleFill/QKHoleFillTool.h"
#include "Tools/HoleFill/QKHoleFillToolUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace
{
constexpr double InnerHalf = 10.0;
constexpr double OuterHalf = 30.0;
constexpr double Distance = 800.0;

/** A square ring in the plane spanned by Right and Up: four trapezoids around a square hole. */
UE::Geometry::FDynamicMesh3 MakeRing(const FVector& Right, const FVector& Up)
{
    UE::Geometry::FDynamicMesh3 Mesh;
    const double Signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& S : Signs)
        Mesh.AppendVertex(Right * (S[0] * InnerHalf) + Up * (S[1] * InnerHalf));
    for (const auto& S : Signs)
        Mesh.AppendVertex(Right * (S[0] * OuterHalf) + Up * (S[1] * OuterHalf));
    for (int32 I = 0; I < 4; ++I)
    {
        const int32 J = (I + 1) % 4;
        Mesh.AppendTriangle(I, 4 + I, 4 + J);
        Mesh.AppendTriangle(I, 4 + J, J);
    }
    return Mesh;
}

class FHoleFillWindowTest : public FToolWindowTest
{
protected:
    FHoleFillWindowTest() : FToolWindowTest("holefill") {}
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
    {
        SendWindowInput(Type, Key, Pixel);
    }
    void Click(FVector2D Pixel)
    {
        Send(EApplicationInputEventType::MouseMove, "", Pixel);
        App->RunFrames(2);
        Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Pixel);
        App->RunFrames(1);
        Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Pixel);
        App->RunFrames(3);
    }
    /** The drawn colour at the middle of the viewport, Up pixels above it, after the next frames;
        none when nothing was captured. */
    std::optional<FColor> CentrePixel(int32 Up = 0)
    {
        App->RunFrames(3);
        std::optional<FColor> Centre;
        FOpenGLRenderer::Get()->RequestPixelCapture(FIntRect(0, 0, 1 << 16, 1 << 16),
                                                    [&](const std::vector<FColor>& Pixels, FIntPoint Size) {
                                                        if (!Pixels.empty())
                                                            Centre = Pixels[size_t(Size.Y / 2 - Up) * size_t(Size.X) + size_t(Size.X / 2)];
                                                    });
        App->RunFrames(1);
        return Centre;
    }
    /** Viewport pixels per world unit, across the view at Depth in front of the camera. */
    double PixelsPerUnit(double Depth) const
    {
        APlayerController* Player = App->GetWorld()->GetFirstPlayerController();
        const double TanHalf = std::tan(Player->PlayerCameraManager->GetFOVAngle() * 0.5 * UE_DOUBLE_PI / 180.0);
        return 0.5 * App->GetViewportClient()->GetViewportSizeXY().X / (Depth * TanHalf);
    }
    static int32 ColourDistance(const FColor& A, const FColor& B)
    {
        return std::abs(int32(A.R) - int32(B.R)) + std::abs(int32(A.G) - int32(B.G)) + std::abs(int32(A.B) - int32(B.B));
    }
};
} // namespace

TEST_F(FHoleFillWindowTest, AClickOnAHoleBorderSelectsItAndAcceptFillsIt)
{
    APlayerController* Player = App->GetWorld()->GetFirstPlayerController();
    ASSERT_TRUE(Player && Player->PlayerCameraManager);
    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    const FQuat Q = Camera.GetRotation();
    const UE::Geometry::FDynamicMesh3 Ring = MakeRing(Q.GetAxisY(), Q.GetAxisZ());
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
        Created->InitializeFromMesh(App->GetWorld(), Ring);
        Created->SetTransform(FTransform(Camera.GetLocation() + Q.GetAxisX() * Distance));
    });
    Scene->SetSelected(Object, false, true);
    const std::optional<FColor> Open = CentrePixel();
    ASSERT_TRUE(Open);
    auto* Tool = Cast<UQKHoleFillTool>(Tools->BeginToolByName("Fill Holes"));
    ASSERT_NE(Tool, nullptr);
    App->RunFrames(2);
    UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance();
    ASSERT_TRUE(UI && UI->ToolSettingsPanel);
    EXPECT_TRUE(Cast<UQKHoleFillToolUI>(UI->ToolSettingsPanel->ActiveToolUI.Get()));

    // Just inside the ring, right of the hole: nearer the inner border than the outer one.
    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const double TanHalf = std::tan(Player->PlayerCameraManager->GetFOVAngle() * 0.5 * UE_DOUBLE_PI / 180.0);
    const double OffsetPixels = (InnerHalf + 4.0) / (Distance * TanHalf) * 0.5 * Size.X;
    Click(FVector2D(0.5 * Size.X + OffsetPixels, 0.5 * Size.Y));
    ASSERT_EQ(Tool->GetSelectedHoles().size(), 1u);
    for (int32 Attempt = 0; Attempt < 500 && !Tool->CanAccept(); ++Attempt)
        App->RunFrames(1);
    ASSERT_TRUE(Tools->AcceptActiveTool());
    const std::optional<FColor> Filled = CentrePixel();
    ASSERT_TRUE(Filled);
    EXPECT_GT(ColourDistance(*Filled, *Open), 30) << "the hole's centre shows the fill, not the background";

    Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) {
        UE::Geometry::FMeshBoundaryLoops Loops(&Mesh, true);
        ASSERT_EQ(Loops.GetLoopCount(), 1);
        const FVector3d Corner = Mesh.GetVertex(Loops[0].Vertices.front());
        EXPECT_NEAR(std::max(std::abs(Corner | FVector3d(Q.GetAxisY())), std::abs(Corner | FVector3d(Q.GetAxisZ()))),
                    OuterHalf, 1e-3);
    });
}

// A sphere in front of the camera with its top cut off flat at 0.6 of its radius above its centre.
// The line of sight 0.9 of the radius above the centre (at the centre's depth) meets the sphere only
// above the cut: through the open top it shows the background, and a flat fill (on the cut, which
// it does not cross) leaves it so; a fill that rounds up as the sphere did covers it.
TEST_F(FHoleFillWindowTest, TheSmoothFillRoundsACutSphereTopUpAsTheSphereWas)
{
    constexpr double Radius = 100.0;
    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    const FQuat Q = Camera.GetRotation();
    UE::Geometry::FSphereGenerator Generator;
    Generator.Radius = Radius;
    Generator.NumPhi = 40;
    Generator.NumTheta = 48;
    UE::Geometry::FDynamicMesh3 Sphere(&Generator.Generate());
    UE::Geometry::FMeshPlaneCut Cut(&Sphere, FVector3d(Q.GetAxisZ()) * (0.6 * Radius), FVector3d(Q.GetAxisZ()));
    ASSERT_TRUE(Cut.Cut());
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
        Created->InitializeFromMesh(App->GetWorld(), Sphere);
        Created->SetTransform(FTransform(Camera.GetLocation() + Q.GetAxisX() * Distance));
    });
    Scene->SetSelected(Object, false, true);
    const int32 AboveCut = int32(std::lround(0.9 * Radius * PixelsPerUnit(Distance)));
    const std::optional<FColor> Open = CentrePixel(AboveCut);
    ASSERT_TRUE(Open);

    auto* Tool = Cast<UQKHoleFillTool>(Tools->BeginToolByName("Fill Holes"));
    ASSERT_NE(Tool, nullptr);
    Tool->Properties->FillType = EHoleFillOpFillType::Smooth;
    Tool->RequestAction(EHoleFillToolActions::SelectAll);
    for (int32 Attempt = 0; Attempt < 500 && (Tool->GetSelectedHoles().empty() || !Tool->CanAccept()); ++Attempt)
        App->RunFrames(1);
    ASSERT_EQ(Tool->GetSelectedHoles().size(), 1u);
    ASSERT_TRUE(Tools->AcceptActiveTool());
    const std::optional<FColor> Capped = CentrePixel(AboveCut);
    ASSERT_TRUE(Capped);
    EXPECT_GT(ColourDistance(*Capped, *Open), 30) << "the cap shows above the cut, where the sphere was";
}
