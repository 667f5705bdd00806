// The "Label" tool in a real window under Xvfb: a label placed on the face of a box that the
// camera sees at an angle, accepted, changes the face's pixels (the raised letters' walls catch the
// light differently) and leaves the box closed. Both views are kept in Screenshots/.

#include "ToolWindowTest.h"
#include "XvfbDisplay.h"

#include "Application/EngineApplication.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "ScreenshotFiles.h"
#include "Tools/Label/QKMeshLabelTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
class FMeshLabelWindowTest : public FToolWindowTest
{
protected:
    FMeshLabelWindowTest() : FToolWindowTest("meshlabel", 5) {}
    void SetUp() override
    {
        FToolWindowTest::SetUp();
        if (!IsStarted())
            return;
        // Looking at the face x = -50 from the front left and above, so the letters' walls show.
        Renderer->ViewProvider = [](FSceneViewDesc& View) {
            View.Location = FVector(-170, -90, 60);
            View.Rotation = FRotator(-21.8, 36.87, 0);
            View.FOVDegrees = 60.0f;
            return true;
        };
    }
    std::vector<FColor> Capture(const char* Name, FIntPoint& Size)
    {
        App->RunFrames(3);
        std::vector<FColor> Pixels;
        Renderer->RequestPixelCapture(FIntRect(0, 0, 1 << 16, 1 << 16), [&](const std::vector<FColor>& Captured, FIntPoint CapturedSize) {
            Pixels = Captured;
            Size = CapturedSize;
        });
        App->RunFrames(1);
        std::filesystem::create_directories("Screenshots");
        SaveScreenshotPng(FString((std::filesystem::path("Screenshots") / Name).string()), Pixels, Size);
        return Pixels;
    }
};
} // namespace

TEST_F(FMeshLabelWindowTest, AnAcceptedLabelShowsOnTheFace)
{
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(50, 50, 50));
    Box.EdgeVertices = UE::Geometry::FIndex3i(51, 51, 51);
    const UE::Geometry::FDynamicMesh3 Mesh(&Box.Generate());
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Mesh); });
    Scene->SetSelected(Object, false, true);
    FIntPoint Size(0, 0);
    const std::vector<FColor> Before = Capture("label_before.png", Size);
    ASSERT_EQ(Before.size(), size_t(Size.X) * size_t(Size.Y));

    auto* Tool = Cast<UQKMeshLabelTool>(Tools->BeginToolByName("Label"));
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->Text = "Label";
    Tool->Settings->CharHeight = 25.0f;
    Tool->Settings->Height = 4.0f;
    App->RunFrames(4);
    // The press on the face's centre, as the viewport would send it.
    Tool->OnClickPress(FInputDeviceRay(FRay(FVector(-200, 0, 0), FVector(1, 0, 0))));
    App->RunFrames(3);
    ASSERT_TRUE(Tool->CanAccept());
    ASSERT_TRUE(Tools->AcceptActiveTool());
    const std::vector<FColor> After = Capture("label_after.png", Size);
    ASSERT_EQ(After.size(), Before.size());

    int32 Changed = 0;
    for (size_t Index = 0; Index < After.size(); ++Index)
    {
        const FColor &A = Before[Index], &B = After[Index];
        Changed += std::abs(int(A.R) - int(B.R)) + std::abs(int(A.G) - int(B.G)) + std::abs(int(A.B) - int(B.B)) > 24 ? 1 : 0;
    }
    EXPECT_GT(Changed, 300) << "the letters show on the face";
    Object->ProcessMesh([](const UE::Geometry::FDynamicMesh3& Result) { EXPECT_TRUE(Result.IsClosed()); });
}
