// The "AutoRepair" tool in a real window under Xvfb, with no .NET runtime installed: starting it on
// an object shows, below the menu bar, the tool's help and the line that says the
// built-in repair ran (the messages' window is a line taller than with the help alone). The
// captures are kept in Screenshots/.

#include "ToolWindowTest.h"

#include "Application/EngineApplication.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "MeshScene/DynamicMeshSO.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class FAutoRepairWindowTest : public FToolWindowTest
{
protected:
    FAutoRepairWindowTest() : FToolWindowTest("autorepair", 5) {}

    /** Rows of the band under the menu bar, around the middle, that differ from Background. */
    int32 ChangedRows(const std::vector<FColor>& Pixels, const std::vector<FColor>& Background) const
    {
        int32 Rows = 0;
        const int32 Band = 160, HalfWidth = 300;
        for (int32 Y = 0; Y < CaptureSize.Y; ++Y)
        {
            const bool bNearTop = Y < Band || Y >= CaptureSize.Y - Band;
            if (!bNearTop)
                continue;
            bool bChanged = false;
            for (int32 X = std::max(0, CaptureSize.X / 2 - HalfWidth); X < std::min(CaptureSize.X, CaptureSize.X / 2 + HalfWidth) && !bChanged; ++X)
            {
                const FColor &A = Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)], &B = Background[size_t(Y) * size_t(CaptureSize.X) + size_t(X)];
                bChanged = std::abs(int(A.R) - int(B.R)) + std::abs(int(A.G) - int(B.G)) + std::abs(int(A.B) - int(B.B)) > 24;
            }
            Rows += bChanged ? 1 : 0;
        }
        return Rows;
    }
};
} // namespace

TEST_F(FAutoRepairWindowTest, StartingTheToolSaysTheBuiltInRepairRan)
{
    // A small box in the middle of the view: the band under the menu bar stays clear.
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(5, 5, 5));
    const UE::Geometry::FDynamicMesh3 Mesh(&Box.Generate());
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Mesh); });
    Scene->SetSelected(Object, false, true);
    FZVToolMessages::Get().Clear();
    const std::vector<FColor> Background = Capture("autorepair_background.png");

    FZVToolMessages::Get().Post(FText::FromString("Autorepair the mesh"), EToolMessageLevel::UserNotification);
    const int32 OneLine = ChangedRows(Capture("autorepair_one_line.png"), Background);
    FZVToolMessages::Get().Clear();
    App->RunFrames(2);

    ASSERT_NE(Tools->BeginToolByName("AutoRepair"), nullptr);
    App->RunFrames(4);
    bool bSaid = false;
    for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
        bSaid |= Message.Text.find("the built-in repair ran") != std::string::npos;
    EXPECT_TRUE(bSaid);
    const int32 TwoLines = ChangedRows(Capture("autorepair_started.png"), Background);
    EXPECT_GT(OneLine, 8) << "a message shows under the menu bar";
    EXPECT_GT(TwoLines, OneLine + OneLine / 4) << "and the built-in repair's line below the help";
    ASSERT_TRUE(Tools->AcceptActiveTool());
    Object->ProcessMesh([](const UE::Geometry::FDynamicMesh3& Result) { EXPECT_TRUE(Result.IsClosed()); });
}
