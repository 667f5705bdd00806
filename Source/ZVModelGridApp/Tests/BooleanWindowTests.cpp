// The "Boolean" tool in a real window under Xvfb on two cubes that share one edge only, whose union has
// no closed form: the preview draws the openings in red, the warning is drawn on screen, the window's
// Accept button is off, and pressing it leaves both objects as they were.

#include "ToolWindowTest.h"

#include "FrameworkUI/ZVAcceptCancelPanel.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/DynamicMeshSO.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "Tools/Boolean/ZVMeshBooleanTool.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Toolbar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
// The test drives the Boolean tool through its objects and checks it from outside, in the captured
// pixels, the message list and the Accept widget. Cubes come from AddCube, and AcceptButton finds
// the button that a user would press.
class FBooleanWindowTest : public FToolWindowTest
{
protected:
    FBooleanWindowTest() : FToolWindowTest("boolean") {}

    // The mesh is built around its own origin and Centre goes only into the transform. The box
    // takes half sizes, so a cube is 80 wide.
    UDynamicMeshSO* AddCube(const FVector& Centre)
    {
        UE::Geometry::FGridBoxMeshGenerator Box;
        Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(40, 40, 40));
        // Two vertices per edge make each face a single quad, so a cube has 12 triangles.
        Box.EdgeVertices = UE::Geometry::FIndex3i(2, 2, 2);
        const UE::Geometry::FDynamicMesh3 Mesh(&Box.Generate());
        return Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
            Created->InitializeFromMesh(App->GetWorld(), Mesh);
            Created->SetTransform(FTransform(Centre));
        });
    }
    /** Red or pink pixels (thin red lines blend with what is behind them), not orange. */
    static size_t CountReddish(const std::vector<FColor>& Pixels)
    {
        size_t Count = 0;
        // Each match adds one. Red (200, 60, 60) and pink (255, 180, 180) count; orange (230, 120,
        // 30) does not, because green and blue differ by 90, and grey fails as its channels are
        // equal.
        for (const FColor& P : Pixels)
            Count += P.R > 150 && int32(P.G) < int32(P.R) - 50 && int32(P.B) < int32(P.R) - 50 && std::abs(int32(P.G) - int32(P.B)) < 40;
        return Count;
    }
    // Returns null when the UI, its panel or the toolbar does not exist, or when no action button
    // is labelled "Accept", so the caller has to check before using it.
    std::shared_ptr<ZV::ActionButton> AcceptButton() const
    {
        UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance();
        std::shared_ptr<ZV::ActionButton> Found;
        if (UI && UI->AcceptCancelPanel && UI->AcceptCancelPanel->Toolbar)
            UI->AcceptCancelPanel->Toolbar->ForEachWidget(
                [&](int, const std::shared_ptr<ZV::Widget>& Widget) {
                    auto Button = std::dynamic_pointer_cast<ZV::ActionButton>(Widget);
                    if (Button && Button->GetLabel() == "Accept")
                        Found = Button;
                },
                false);
        return Found;
    }
};
} // namespace

TEST_F(FBooleanWindowTest, ABrokenUnionIsDrawnAndSaidAndAcceptStaysOff)
{
    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    const FQuat Q = Camera.GetRotation();
    const FVector Centre = Camera.GetLocation() + Q.GetAxisX() * 500.0;
    // The cubes touch along the vertical edge through the point the camera looks at.
    UDynamicMeshSO* First = AddCube(Centre + FVector(-40, -40, 0));
    // Relative to Centre, the first cube covers -80 to 0 in X and Y and this one 0 to 80, so they
    // meet only on the line X = 0, Y = 0. An offset of 39 would make them overlap and 41 would
    // leave a gap.
    UDynamicMeshSO* Second = AddCube(Centre + FVector(40, 40, 0));
    Scene->SetSelected(First, false, true);
    Scene->SetSelected(Second, false, false);
    const int32 Triangles = First->GetDynamicMeshComponent()->GetDynamicMesh()->GetMeshRef().TriangleCount();
    FZVToolMessages::Get().Clear();

    auto* Tool = Cast<UZVMeshBooleanTool>(Tools->BeginToolByName("Boolean"));
    ASSERT_NE(Tool, nullptr);
    Tool->RuntimeProperties->OperationType = EZVMeshBooleanOpType::Union;
    Tool->CSGProperties->bTryFixHoles = false;
    App->RunFrames(2);
    // The result is computed in the background. The loop waits for a partial result, not for
    // CanAccept, because this union is expected to stay unacceptable.
    for (int32 Attempt = 0; Attempt < 1000 && !Tool->Preview->HavePartialResult(); ++Attempt)
        App->RunFrames(1);
    ASSERT_TRUE(Tool->Preview->HavePartialResult());
    App->RunFrames(5);

    const std::vector<FColor> Shown = Capture("boolean-broken.png");
    Tool->CSGProperties->bShowNewBoundaries = false;
    const std::vector<FColor> Hidden = Capture("boolean-broken-no-boundaries.png");
    Tool->CSGProperties->bShowNewBoundaries = true;
    // Both captures differ only in the boundary switch, so red drawn elsewhere counts on both
    // sides and cancels out.
    EXPECT_GT(CountReddish(Shown), CountReddish(Hidden) + 20) << "the openings are drawn in red";
    bool bDrawn = false;
    // The text alone is not enough: a message whose ShownSince is still negative counts as not
    // drawn.
    for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
        bDrawn = bDrawn || (Message.Text.find("Accept is off") != FString::npos && Message.ShownSince >= 0.0);
    EXPECT_TRUE(bDrawn) << "the warning is on screen";

    const std::shared_ptr<ZV::ActionButton> Accept = AcceptButton();
    ASSERT_NE(Accept, nullptr);
    EXPECT_FALSE(Accept->IsEnabled());
    // Execute is called although the button is disabled, so the test covers the action itself and
    // not just the greyed state.
    Accept->Execute();
    App->RunFrames(3);
    EXPECT_EQ(Scene->GetAllObjects().size(), 2u) << "nothing is deleted";
    EXPECT_EQ(First->GetDynamicMeshComponent()->GetDynamicMesh()->GetMeshRef().TriangleCount(), Triangles);
}
