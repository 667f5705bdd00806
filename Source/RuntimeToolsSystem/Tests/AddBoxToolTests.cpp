// The "Add Box" tool end to end: the preview follows the cursor, a click places a box object of
// the set size as one undo step, the settings panel drives the tool, and the reset restores it.

#include "ToolsFrameworkFixture.h"
#include "PanelTestUtils.h"

#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "MeshScene/SceneHistoryManager.h"
#include "PreviewMesh.h"
#include "Tools/ZVAddBoxPrimitiveTool.h"
#include "Tools/ZVAddBoxPrimitiveToolUI.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"

#include <set>

namespace
{
using UE::Geometry::FAxisAlignedBox3d;
using UE::Geometry::FDynamicMesh3;

// Compares the six coordinates one by one with EXPECT checks, so a failure names the side that is
// off and still reports the others. The 1e-3 tolerance leaves room for rounding.
void ExpectBounds(const FAxisAlignedBox3d& Bounds, const FVector& Min, const FVector& Max)
{
    EXPECT_NEAR(Bounds.Min.X, Min.X, 1e-3);
    EXPECT_NEAR(Bounds.Min.Y, Min.Y, 1e-3);
    EXPECT_NEAR(Bounds.Min.Z, Min.Z, 1e-3);
    EXPECT_NEAR(Bounds.Max.X, Max.X, 1e-3);
    EXPECT_NEAR(Bounds.Max.Y, Max.Y, 1e-3);
    EXPECT_NEAR(Bounds.Max.Z, Max.Z, 1e-3);
}

// Measures the preview in the mesh's own space: the preview's transform is not applied, so the
// result depends on the size and pivot settings and not on where the cursor last was.
FAxisAlignedBox3d PreviewBounds(const UZVAddBoxPrimitiveTool* Tool)
{
    FAxisAlignedBox3d Bounds = FAxisAlignedBox3d::Empty();
    Tool->PreviewMesh->ProcessMesh([&](const FDynamicMesh3& Mesh) { Bounds = Mesh.GetBounds(); });
    return Bounds;
}

// Starts the tool under a fixed camera and keeps pointers to it and its box settings. Tests write
// those settings directly and then call NotifySettingsModified, or go through the panel's widgets.
class FAddBoxToolFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // Each test starts from the class defaults, not from an earlier test's settings.
        GetMutableDefault<UProceduralBoxToolProperties>()->CachedPropertiesMap.clear();
        GetMutableDefault<UNewMeshMaterialProperties>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVAddBoxPrimitiveTool>(), "Add Box",
                                                          NewObject<UZVAddBoxPrimitiveToolBuilder>(GetTransientPackage()));
        // 200 units up, looking along +X: the ray through BelowCenter, (1, 0, -0.5), meets the
        // ground at x = -100.
        Actor->SetCameraTransform(FTransform(FQuat::Identity, FVector(-500, 0, 200)));
        Frame();
        Tool = Cast<UZVAddBoxPrimitiveTool>(Tools->BeginToolByName("Add Box"));
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests use
        // Tool and Box without checking them again.
        ASSERT_NE(Tool, nullptr);
        Box = Cast<UProceduralBoxToolProperties>(Tool->ShapeSettings.Get());
        ASSERT_NE(Box, nullptr);
    }

    UDynamicMeshSO* LastObject() const
    {
        // Relies on the scene listing its newest object last. Gives null for an empty scene, and
        // also when the last object is not a dynamic mesh, so callers assert before use.
        const std::vector<UZVSceneObject*> Objects = Scene->GetAllObjects();
        return Objects.empty() ? nullptr : Cast<UDynamicMeshSO>(Objects.back());
    }
    static FAxisAlignedBox3d LocalBounds(const UDynamicMeshSO* Object)
    {
        FAxisAlignedBox3d Bounds = FAxisAlignedBox3d::Empty();
        Object->ProcessMesh([&](const FDynamicMesh3& Mesh) { Bounds = Mesh.GetBounds(); });
        return Bounds;
    }

    // The pixel whose ray drops 0.5 per unit of X. From a height of 200 it reaches the ground
    // after 400 units, at x = -500 + 400 = -100, which is the X the placement tests expect.
    const FVector2D BelowCenter = FVector2D(400, 500);
    UZVAddBoxPrimitiveTool* Tool = nullptr;
    UProceduralBoxToolProperties* Box = nullptr;
};
} // namespace

TEST_F(FAddBoxToolFixture, AClickPlacesABoxOfTheSetSizeWhereTheCursorPointsAsOneUndoStep)
{
    // Three different sizes, so that a swapped axis shows up in the bounds: half of Depth gives
    // 100 along X, half of Width gives 50 along Y, and Height gives 50 along Z.
    Box->Width = 100;
    Box->Depth = 200;
    Box->Height = 50;
    Tool->NotifySettingsModified();
    Move(BelowCenter);
    ASSERT_TRUE(Tool->PreviewMesh->IsVisible());
    EXPECT_NEAR(Tool->PreviewMesh->GetTransform().GetTranslation().X, -100.0, 1.0);

    // Both counts are taken just before the click, so the checks below measure only what the click
    // adds.
    const int32 Objects = Scene->GetNumObjects();
    const int32 Transactions = NumTransactions();
    Click(BelowCenter);
    ASSERT_EQ(Scene->GetNumObjects(), Objects + 1);
    UDynamicMeshSO* Created = LastObject();
    ASSERT_NE(Created, nullptr);
    const FVector Location = Created->GetTransform().GetTranslation();
    EXPECT_NEAR(Location.X, -100.0, 1.0);
    EXPECT_NEAR(Location.Y, 0.0, 1.0);
    EXPECT_NEAR(Location.Z, 0.0, 1e-6);
    // Depth runs along X, Width along Y; the default pivot puts the box on the ground.
    ExpectBounds(LocalBounds(Created), FVector(-100, -50, 0), FVector(100, 50, 50));
    EXPECT_EQ(Created->GetName().BaseName, "Box");
    EXPECT_EQ(NumTransactions(), Transactions + 1);
    EXPECT_EQ(Tools->GetActiveTool(), Tool) << "the tool stays for the next box";

    // After the redo the box is looked up again with LastObject instead of through Created, so the
    // test does not depend on redo bringing back the same object.
    History()->Undo();
    EXPECT_EQ(Scene->GetNumObjects(), Objects);
    History()->Redo();
    ASSERT_EQ(Scene->GetNumObjects(), Objects + 1);
    ExpectBounds(LocalBounds(LastObject()), FVector(-100, -50, 0), FVector(100, 50, 50));
}

TEST_F(FAddBoxToolFixture, PivotAndPlacementDecideWhereTheBoxStands)
{
    struct FCase
    {
        const char* Name;
        EMakeMeshPivotLocation Pivot;
        EMakeMeshPlacementType Placement;
        double ExpectedX;
        double MinZ;
    };
    // The box keeps its default size of 100 on every side. Centred, it runs from -50 to 50 in Z;
    // with the pivot on top it hangs below the ground, from -100 to 0. MinZ is in the object's own
    // space, while ExpectedX is its place in the world.
    const FCase Cases[] = {
        {"CentredAtOrigin", EMakeMeshPivotLocation::Centered, EMakeMeshPlacementType::AtOrigin, 0.0, -50.0},
        {"TopOnGround", EMakeMeshPivotLocation::Top, EMakeMeshPlacementType::GroundPlane, -100.0, -100.0},
    };
    // Both cases use the same running tool, and the boxes pile up in the scene. LastObject picks
    // the one just placed.
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Box->PivotLocation = Case.Pivot;
        Box->TargetSurface = Case.Placement;
        Tool->NotifySettingsModified();
        Click(BelowCenter);
        UDynamicMeshSO* Created = LastObject();
        ASSERT_NE(Created, nullptr);
        EXPECT_NEAR(Created->GetTransform().GetTranslation().X, Case.ExpectedX, 1.0);
        ExpectBounds(LocalBounds(Created), FVector(-50, -50, Case.MinZ), FVector(50, 50, Case.MinZ + 100));
    }
}

TEST_F(FAddBoxToolFixture, OnSceneTheBoxStandsOnTheObjectUnderTheCursor)
{
    // TargetSurface is left at its default here, unlike in the test above, so this also pins what
    // the default placement does.
    AddSquare(FVector(0, 0, 100));
    // The ray through this pixel, (5, 0, -1), meets the square's centre.
    const FVector2D OnSquare(400, 380);
    Move(OnSquare);
    // The square faces the camera, so the box stands on it sideways, its base at x = 0.
    Click(OnSquare);
    UDynamicMeshSO* Created = LastObject();
    ASSERT_NE(Created, nullptr);
    EXPECT_NEAR(Created->GetTransform().GetTranslation().X, 0.0, 1e-3);
    EXPECT_NEAR(Created->GetTransform().GetTranslation().Z, 100.0, 1.0);
    // The box's up axis must lie along world X. The absolute value accepts either direction, since
    // only the tilt matters here.
    EXPECT_NEAR(std::abs(Created->GetTransform().GetRotation().GetAxisZ().X), 1.0, 1e-6);
}

TEST_F(FAddBoxToolFixture, ThePanelDrivesTheToolAndItsResetRestoresTheDefaults)
{
    // The "Tool Settings" panel pairs the tool with its panel class.
    UZVToolSettingsPanel* Settings = NewObject<UZVToolSettingsPanel>(GetTransientPackage());
    // The test supplies the panel before OnToolStarted, which fills it with the widgets looked up
    // below.
    Settings->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    Settings->OnToolStarted(Tool);
    ASSERT_NE(Cast<UZVAddBoxPrimitiveToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    const std::shared_ptr<ZV::ControlPanel> Panel = Settings->Panel;

    auto Width = FindWidget<ZV::RealSlider>(*Panel, "X Width");
    auto Steps = FindWidget<ZV::IntSlider>(*Panel, "X Steps");
    auto Pivot = FindWidget<ZV::EnumComboSelector>(*Panel, "Pivot");
    ASSERT_TRUE(Width && Steps && Pivot);
    Width->SetValue(250.0);
    EXPECT_FLOAT_EQ(Box->Depth, 250.0f);
    // X Width widens the box along X.
    ExpectBounds(PreviewBounds(Tool), FVector(-125, -50, 0), FVector(125, 50, 100));
    Steps->SetValue(300);
    EXPECT_EQ(Box->DepthSubdivisions, 300) << "typed values may leave the slider's range";
    // Goes past the hard limit: 300 was taken as typed, but 600 is cut to 512.
    Steps->SetValue(600);
    EXPECT_EQ(Box->DepthSubdivisions, 512);
    // Entry 1 of the list is Centered. The height of 100 now runs from -50 to 50, while the 250
    // set earlier stays along X.
    Pivot->SetValue(1);
    EXPECT_EQ(Box->PivotLocation, EMakeMeshPivotLocation::Centered);
    ExpectBounds(PreviewBounds(Tool), FVector(-125, -50, -50), FVector(125, 50, 50));

    ASSERT_TRUE(Panel->TitleBarMenu);
    ASSERT_EQ(Panel->TitleBarMenu->Items.size(), 1u);
    EXPECT_EQ(Panel->TitleBarMenu->Items[0].Label, "Reset to Defaults");
    // Runs the menu item's action as a click on it would. Both the settings and the preview's
    // bounds are checked, so a reset that changed the values without rebuilding the preview would
    // fail.
    Panel->TitleBarMenu->Items[0].Action();
    EXPECT_FLOAT_EQ(Box->Depth, 100.0f);
    EXPECT_EQ(Box->DepthSubdivisions, 1);
    EXPECT_EQ(Box->PivotLocation, EMakeMeshPivotLocation::Base);
    ExpectBounds(PreviewBounds(Tool), FVector(-50, -50, 0), FVector(50, 50, 100));
}

TEST_F(FAddBoxToolFixture, GroupModesGiveOneGroupPerBoxFaceOrQuad)
{
    struct FCase
    {
        EMakeMeshPolygroupMode Mode;
        size_t ExpectedGroups;
    };
    Box->WidthSubdivisions = 2;  // two quads along Y on four of the sides
    // Per quad, four sides have two quads each and the other two sides have one: 4 * 2 + 2 * 1 =
    // 10 groups.
    const FCase Cases[] = {{EMakeMeshPolygroupMode::PerShape, 1}, {EMakeMeshPolygroupMode::PerFace, 6}, {EMakeMeshPolygroupMode::PerQuad, 10}};
    for (const FCase& Case : Cases)
    {
        Box->PolygroupMode = Case.Mode;
        FDynamicMesh3 Mesh;
        // Builds straight into a fresh mesh, so no notification or preview update is needed
        // between modes.
        Tool->GenerateMesh(Mesh);
        // Counts distinct group numbers, so neither their values nor gaps between them matter.
        std::set<int32> Groups;
        for (int32 TriangleID : Mesh.TriangleIndicesItr())
            Groups.insert(Mesh.GetTriangleGroup(TriangleID));
        EXPECT_EQ(Groups.size(), Case.ExpectedGroups) << int(Case.Mode);
    }
}
