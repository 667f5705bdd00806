// Automatic placement of the import preview, which this application's builder turns off: a builder
// that leaves it on makes the read move the preview's origin onto the ground ahead of the camera.

#include "ImportMeshTestFixture.h"

#include "UObject/Reflection.h"

#include <cmath>

namespace
{
// Builds the tool as its base class does and switches automatic placement on before handing it
// over, so the flag is set before any frame runs.
class UAutoPlacingImportBuilder : public UZVAppImportMeshToolBuilder
{
    OBJECT_BODY(UAutoPlacingImportBuilder, UZVAppImportMeshToolBuilder)

    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override
    {
        auto* Tool = Cast<UZVAppImportMeshTool>(UZVAppImportMeshToolBuilder::BuildTool(SceneState));
        if (Tool) Tool->SetAutoPlaceOnLoad(true);
        return Tool;
    }
};
} // namespace

BEGIN_OBJECT_CLASS(UAutoPlacingImportBuilder, "RuntimeToolsSystemTests")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

TEST_F(FImportMeshFixture, AutomaticPlacementPutsThePreviewOnTheGroundAheadOfTheCamera)
{
    // With no yaw the camera looks along +X. Pitched down 20 degrees from a height of 300, its
    // centre line meets the ground about 300 / tan(20°) = 824 units ahead, near X = 324.
    Actor->SetCameraTransform(FTransform(FRotator(-20, 0, 0).Quaternion(), FVector(-500, 0, 300)));
    Frame();
    ASSERT_NE(StartImport(DataFile("box.glb"), true), nullptr);
    ASSERT_TRUE(FramesUntilAcceptable());
    // The standard builder gives the reference position, with the preview left at the origin.
    const FVector AtOrigin = Tool->GetWorldSpaceFocusBox().GetCenter();
    Tools->CancelOrCompleteActiveTool(true);
    Frame();

    Tools->GetToolManager()->RegisterToolType("Import Placed", NewObject<UAutoPlacingImportBuilder>(GetTransientPackage()));
    // StartImport would begin the standard tool, so the request is made by hand. The result goes
    // into the fixture's Tool because FramesUntilAcceptable polls that member.
    PendingImportFilePath = DataFile("box.glb");
    Tool = Cast<UZVAppImportMeshTool>(Tools->BeginToolByName("Import Placed"));
    ASSERT_NE(Tool, nullptr);
    ASSERT_TRUE(FramesUntilAcceptable());
    Frame();
    const FVector Placed = Tool->GetWorldSpaceFocusBox().GetCenter();
    // Moving along the ground leaves the box centre's height alone, and a camera without yaw
    // leaves Y alone, so only X may differ.
    EXPECT_NEAR(Placed.Z, AtOrigin.Z, 1e-6) << "the origin moved on the ground plane";
    EXPECT_GT(std::abs(Placed.X - AtOrigin.X), 1.0) << "moved from the origin";
    EXPECT_GT(Placed.X, -500.0) << "ahead of the camera";
    EXPECT_NEAR(Placed.Y, AtOrigin.Y, 1e-6);
    EXPECT_TRUE(Tools->GetCurrentViewInfo().IsWorldPointInViewport(Placed));
}
