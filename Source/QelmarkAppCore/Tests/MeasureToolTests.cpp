// The "Measure" tool end to end on the headless application: presses and drags on a box and a
// sphere in each mode, the running statistics (steps that find nothing do not count), saving under
// names, the panel found through the tool-UI registry with its texts and enabled states, and the
// CSV export through the save dialog, read back from disk.

#include "MeasureToolsFixture.h"

#include "Tools/Measure/QKMeasureToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/TextWidgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
class FMeasureToolTest : public FMeasureToolsFixture
{
protected:
    void SetUp() override
    {
        FMeasureToolsFixture::SetUp();
        // A box 40 deep facing the camera: its front face at x = -20 spans y, z in [-50, 50].
        Box = AddObject(MakeBox(FVector3d(20, 50, 50)));
        Tool = Begin<UQKMeasureTool>("Measure");
        ASSERT_NE(Tool, nullptr);
    }
    /** The pixel of the point (-20, Y, Z) on the box's front face. */
    static FVector2D FacePixel(double Y, double Z) { return FVector2D(400 + Y * 400.0 / 480.0, 300 - Z * 400.0 / 480.0); }
    void SetMode(EQKMeasureToolMode Mode)
    {
        Tool->Settings->MeasureMode = Mode;
        Frame();
    }

    UDynamicMeshSO* Box = nullptr;
    UQKMeasureTool* Tool = nullptr;
};
} // namespace

TEST_F(FMeasureToolTest, ThicknessAndStatisticsSkipStepsThatMissTheMesh)
{
    EXPECT_EQ(Tool->GetCurrentText(), "--");
    const int32 Steps = NumTransactions();
    // From the centre, every drag step lies beside the box: only the press measures.
    Drag("LeftMouseButton", Center, Empty, 4);
    ASSERT_TRUE(Tool->HasCurrentMeasurement());
    EXPECT_NEAR(Tool->GetCurrentMeasurement().Value, 40.0, 1e-6);
    EXPECT_EQ(Tool->GetStats().Count, 1);
    EXPECT_EQ(Tool->GetCurrentText(), "Cur:  40.0 mm");
    EXPECT_EQ(Tool->GetAverageText(), "Avg:  40.0 mm");
    EXPECT_EQ(Tool->GetMinMaxText(false), "Min:  40.0 mm");
    EXPECT_EQ(Tool->GetMinMaxText(true), "Max:  40.0 mm");
    EXPECT_EQ(NumTransactions(), Steps) << "measuring records nothing";

    // Switching the mode hides the measurement until the next press.
    SetMode(EQKMeasureToolMode::PointToPoint);
    EXPECT_FALSE(Tool->HasCurrentMeasurement());
    EXPECT_EQ(Tool->GetMinMaxText(true), "--");
}

TEST_F(FMeasureToolTest, PointToPointWithAndWithoutAnAxis)
{
    struct FCase
    {
        const char* Name;
        EQKMeasureToolDirection Direction;
        double Expected;
    };
    // The second point lies 30 to the right of and 30 above the first.
    for (const FCase& Case : {FCase{"free", EQKMeasureToolDirection::Normal, 30.0 * std::sqrt(2.0)},
                              FCase{"vertical only", EQKMeasureToolDirection::AxisZ, 30.0},
                              FCase{"along X: nothing", EQKMeasureToolDirection::AxisX, 0.0}})
    {
        SCOPED_TRACE(Case.Name);
        Tool->Settings->Direction = Case.Direction;
        SetMode(EQKMeasureToolMode::MinThickness);
        SetMode(EQKMeasureToolMode::PointToPoint);
        Click(FacePixel(0, 0));
        ASSERT_TRUE(Tool->HasCurrentMeasurement());
        EXPECT_NEAR(Tool->GetCurrentMeasurement().Value, 0.0, 1e-9) << "the first press places both ends";
        KeyDown("LeftShift");
        Frame();
        Click(FacePixel(30, 30));
        KeyUp("LeftShift");
        Frame();
        EXPECT_NEAR(Tool->GetCurrentMeasurement().Value, Case.Expected, 1e-6);
        const FQKMeasurement& Measurement = Tool->GetCurrentMeasurement();
        EXPECT_NEAR(Measurement.PointC.Z - Measurement.PointA.Z, 30.0, 1e-6) << "the unconstrained end is kept";
    }
}

TEST_F(FMeasureToolTest, PartDiameterOfASphere)
{
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
    Scene->DeleteSceneObject(Box);
    const double Radius = 50.0;
    AddObject(MakeSphere(Radius));
    Tool = Begin<UQKMeasureTool>("Measure");
    ASSERT_NE(Tool, nullptr);
    SetMode(EQKMeasureToolMode::EnclosingCircle);
    Click(Center);
    ASSERT_TRUE(Tool->HasCurrentMeasurement());
    const FQKMeasurement& Measurement = Tool->GetCurrentMeasurement();
    EXPECT_EQ(Measurement.Type, 2);
    // The sphere's equator, cut horizontally through the hit on the side facing the camera.
    EXPECT_NEAR(Measurement.Value, 2 * Radius, 0.02 * Radius);
    EXPECT_NEAR(std::abs(Measurement.Frame.Z().Z), 1.0, 1e-6);
    EXPECT_FALSE(Measurement.Segments.empty());
}

TEST_F(FMeasureToolTest, PartDiameterOfAStretchedCubeIsMeasuredInTheWorld)
{
    // A cube of side 40 stretched to 80 along Y: the horizontal section through the face towards
    // the camera is a 40 by 80 rectangle, whose enclosing circle spans its diagonal.
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
    Scene->DeleteSceneObject(Box);
    AddObject(MakeBox(FVector3d(20, 20, 20)), FTransform(FQuat::Identity, FVector(0, 0, 0), FVector(1, 2, 1)));
    Tool = Begin<UQKMeasureTool>("Measure");
    ASSERT_NE(Tool, nullptr);
    SetMode(EQKMeasureToolMode::EnclosingCircle);
    Click(Center);
    ASSERT_TRUE(Tool->HasCurrentMeasurement());
    const FQKMeasurement& Measurement = Tool->GetCurrentMeasurement();
    EXPECT_NEAR(Measurement.Value, std::sqrt(40.0 * 40.0 + 80.0 * 80.0), 0.05);
    EXPECT_NEAR(2.0 * Measurement.Radius, Measurement.Value, 1e-6) << "the drawn circle is the measured one";
    EXPECT_NEAR(std::abs(Measurement.Frame.Z().Z), 1.0, 1e-6);
    double Reach = 0.0;
    for (const UE::Geometry::FSegment3d& Segment : Measurement.Segments)
        Reach = std::max({Reach, std::abs(Segment.StartPoint().Y), std::abs(Segment.EndPoint().Y)});
    EXPECT_NEAR(Reach, 40.0, 1e-6) << "the drawn section is the stretched one";
}

TEST_F(FMeasureToolTest, SavedMeasurementsAreNamedAndNumbered)
{
    Tool->SaveCurrentMeasurement("");
    EXPECT_EQ(Tool->GetSavedMeasurementCount(), 0) << "nothing to save before a measurement";
    Click(Center);
    for (const char* Name : {"", "", "Wall", "wall", "Wall"})
        Tool->SaveCurrentMeasurement(Name);
    std::vector<std::string> Names;
    Tool->ForEachSavedMeasurement([&](int32 Type, const FString& Name, double Value) {
        EXPECT_EQ(Type, 1);
        EXPECT_NEAR(Value, 40.0, 1e-6);
        Names.push_back(Name);
    });
    EXPECT_EQ(Names, (std::vector<std::string>{"Thickness", "Thickness_1", "Wall", "wall", "Wall_1"}));
    Tool->ClearSavedMeasurements();
    EXPECT_EQ(Tool->GetSavedMeasurementCount(), 0);
}

TEST_F(FMeasureToolTest, PanelTextsSavingAndCSVExport)
{
    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    ASSERT_TRUE(Settings->Panel);
    ZV::ControlPanel& Panel = *Settings->Panel;
    const auto Current = FindWidget<ZV::TextView>(Panel, "Current");
    const auto WorldAxes = FindWidget<ZV::Checkbox>(Panel, "World Axes");
    const auto ShowSaved = FindWidget<ZV::Checkbox>(Panel, "Show Saved");
    const auto Save = FindWidget<ZV::ActionButton>(Panel, "Save");
    const auto Export = FindWidget<ZV::ActionButton>(Panel, "Save Measurements to CSV");
    ASSERT_TRUE(Current && WorldAxes && ShowSaved && Save && Export) << "the registered panel serves the tool";
    EXPECT_EQ(Current->GetValue(), "--");
    EXPECT_FALSE(WorldAxes->IsEnabled()) << "the normal direction has no axes";
    EXPECT_FALSE(ShowSaved->IsEnabled());

    Export->Execute();
    EXPECT_TRUE(Dialog->Asked.empty()) << "nothing saved: no dialog";

    Click(Center);
    EXPECT_EQ(Current->GetValue(), "Cur:  40.0 mm");
    Save->Execute();
    Tool->Settings->SavedMeasureName = "Rib, left";
    Save->Execute();
    EXPECT_TRUE(ShowSaved->IsEnabled());

    const std::filesystem::path File = TempDir / "measurements.csv";
    Dialog->File = File.string();
    Export->Execute();
    ASSERT_EQ(Dialog->Asked.size(), 1u);
    EXPECT_EQ(Dialog->Asked[0], "Save Measurements As CSV...|measurements.csv|CSV File (*.csv)|*.csv");
    EXPECT_EQ(ReadFile(File), "Name,Type,Measurement\r\nThickness,MinThickness,40.000000\r\n\"Rib, left\",MinThickness,40.000000\r\n");

    ResetFromMenu(Panel);
    EXPECT_EQ(Tool->Settings->MeasureMode, EQKMeasureToolMode::MinThickness);
    EXPECT_EQ(Tool->Settings->Direction, EQKMeasureToolDirection::Normal);
}
