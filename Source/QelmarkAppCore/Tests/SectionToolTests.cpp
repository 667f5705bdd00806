// The "Section" tool end to end: it needs exactly one mesh object, sections on the tick after the
// plane moves, picks inscribed circles only on caps, draws no labels without caps, follows its
// panel's settings, and leaves the scene and its history as they were.

#include "MeasureToolsFixture.h"

#include "BaseGizmos/CombinedTransformGizmo.h"
#include "Engine/Canvas.h"
#include "PreviewMesh.h"
#include "SceneView.h"
#include "ToolContextInterfaces.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/RangeWidgets.h"

namespace
{
/** A render interface with a camera at (-500, 0, 0) looking along +X over an 800 × 600 view. */
class FTestRenderAPI : public IToolsContextRenderAPI
{
public:
    FTestRenderAPI()
    {
        FSceneViewDesc Desc;
        Desc.Location = FVector(-500, 0, 0);
        Desc.ViewportSize = FIntPoint(800, 600);
        View = FSceneView(Desc);
    }
    FPrimitiveDrawInterface* GetPrimitiveDrawInterface() override { return nullptr; }
    const FSceneView* GetSceneView() override { return &View; }
    FViewCameraState GetCameraState() override
    {
        FViewCameraState State;
        State.Position = FVector(-500, 0, 0);
        return State;
    }
    EViewInteractionState GetViewInteractionState() override { return EViewInteractionState::None; }

    FSceneView View;
};

class FSectionToolTest : public FMeasureToolsFixture
{
protected:
    /** Labels the tool puts on a fresh canvas. */
    std::vector<std::string> Labels(UQKSectionTool* Tool)
    {
        FCanvas Canvas;
        FTestRenderAPI RenderAPI;
        Tool->DrawHUD(&Canvas, &RenderAPI);
        std::vector<std::string> Texts;
        for (const FCanvas::FItem& Item : Canvas.GetItems())
            if (!Item.bTile && Item.Color.R > 0.5f) // the white text, not its shadow
                Texts.push_back(Item.Text);
        return Texts;
    }
};
} // namespace

TEST_F(FSectionToolTest, NeedsExactlyOneMeshObject)
{
    UDynamicMeshSO* First = AddObject(MakeBox(FVector3d(20, 20, 20)));
    UDynamicMeshSO* Second = AddObject(MakeBox(FVector3d(20, 20, 20)), FTransform(FVector(0, 100, 0)));
    Select({First, Second});
    EXPECT_EQ(Tools->BeginToolByName("Section"), nullptr);
    Scene->ClearSelection();
    Select({First});
    EXPECT_NE(Begin<UQKSectionTool>("Section"), nullptr);
}

TEST_F(FSectionToolTest, SectionsPicksAndLabelsACap)
{
    UDynamicMeshSO* Object = AddObject(MakeBox(FVector3d(30, 30, 30)));
    Select({Object});
    auto* Tool = Begin<UQKSectionTool>("Section");
    ASSERT_NE(Tool, nullptr);
    EXPECT_FALSE(Object->IsVisible()) << "the preview stands in for the object";
    ASSERT_TRUE(Tool->GetSectionResult());
    ASSERT_EQ(Tool->GetSectionResult()->Curves.size(), 1u) << "the first plane runs through the middle";
    EXPECT_NEAR(Tool->GetSectionResult()->Curves[0]->Area, 3600.0, 1e-6);

    // Turn the plane to face the camera, so the cap at x = 0 is what the camera sees.
    Tool->SetCutPlane(UE::Geometry::FFrame3d(FVector3d(0, 0, 0), FVector3d(-1, 0, 0)));
    EXPECT_NEAR(Tool->GetSectionResult()->Curves[0]->Area, 3600.0, 1e-6) << "nothing changes before the tick";
    Frame();
    ASSERT_EQ(Tool->GetSectionResult()->Curves.size(), 1u);
    EXPECT_EQ(Labels(Tool), (std::vector<std::string>{"Diam: 84.9 mm", "Area: 3600.0 mm\xC2\xB2", "Perim: 240.0 mm"}));

    // Without the gizmo in the way, presses reach the cap (at 0.8 pixels per unit at x = 0).
    Tool->Settings->bShowGizmo = false;
    Frame();
    Click(Empty);
    EXPECT_EQ(Tool->GetSelectedCurveIndex(), -1) << "beside the mesh nothing is picked";
    Click(FVector2D(400 - 16, 300 + 16));
    EXPECT_EQ(Tool->GetSelectedCurveIndex(), 0);
    ASSERT_GE(Tool->GetSelectedCircleIndex(), 0);
    EXPECT_EQ(Labels(Tool).back(), "D: 60.0 mm") << "the largest circle in the square cap";

    Tool->Settings->NumDecimals = 9;
    EXPECT_EQ(Labels(Tool).front(), "Diam: 84.85281 mm") << "decimals stop at five";

    // A plane that misses the mesh leaves no caps and no labels.
    Tool->SetCutPlane(UE::Geometry::FFrame3d(FVector3d(0, 0, 500)));
    Frame();
    EXPECT_TRUE(Tool->GetSectionResult()->Curves.empty());
    EXPECT_TRUE(Labels(Tool).empty());
    EXPECT_EQ(Tool->GetSelectedCurveIndex(), -1);

    const int32 Steps = NumTransactions();
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
    EXPECT_TRUE(Object->IsVisible());
    EXPECT_EQ(NumTransactions(), Steps);
    EXPECT_EQ(MeshOf(Object).TriangleCount(), MakeBox(FVector3d(30, 30, 30)).TriangleCount());
}

TEST_F(FSectionToolTest, PanelSettingsAndReset)
{
    UDynamicMeshSO* Object = AddObject(MakeBox(FVector3d(30, 30, 30)));
    Select({Object});
    auto* Tool = Begin<UQKSectionTool>("Section");
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    ZV::ControlPanel& Panel = *Settings->Panel;
    const auto ShowGizmo = FindWidget<ZV::Checkbox>(Panel, "Show Gizmo");
    const auto ShowHoles = FindWidget<ZV::Checkbox>(Panel, "Show Holes");
    ASSERT_TRUE(ShowGizmo && ShowHoles && FindWidget<ZV::IntSlider>(Panel, "Decimals"));
    ASSERT_TRUE(Tool->PlaneGizmo);
    ShowGizmo->SetValue(false);
    ShowHoles->SetValue(false);
    Frame();
    EXPECT_FALSE(Tool->PlaneGizmo->IsVisible());
    Tool->Settings->NumDecimals = 4;
    ResetFromMenu(Panel);
    EXPECT_EQ(Tool->Settings->NumDecimals, 1);
    EXPECT_TRUE(Tool->Settings->bShowHoles);
    EXPECT_TRUE(Tool->Settings->bShowGizmo);
}
