// The panels of the object tools and the example tool as the settings panel finds them (through
// their tool class): their widgets bound to the settings, nothing for a tool of another class, and
// "Reset to Defaults"; the example tool's SuperQ action and watchers change nothing; the busy label and
// tint of long-running buttons.

#include "MeshUtilityToolFixture.h"

#include "Misc/App.h"
#include "Tools/Common/UIAnim.h"
#include "Tools/Example/QKEXAMPLETool.h"
#include "Tools/Example/QKEXAMPLEToolUI.h"
#include "Tools/MaterialUtility/QKMaterialUtilityToolUI.h"
#include "Tools/MeshOps/QKCombineMeshesToolUI.h"
#include "Tools/MeshOps/QKSplitMeshesToolUI.h"
#include "Tools/MeshOps/QKWeldEdgesToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/ColorPicker.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

namespace
{
// Adds the reading of labels to the tool fixture, so that a whole panel can be compared with a
// plain list of strings.
class MeshUtilityPanels : public FMeshUtilityToolFixture
{
protected:
    std::shared_ptr<ZV::ControlPanel> PanelFor(UInteractiveTool* Tool) { return OpenPanel(Tool); }
    /** The label a user reads on a widget of the kinds these panels use; empty for a separator. */
    static std::string LabelOf(const std::shared_ptr<ZV::Widget>& Widget)
    {
        // Each kind of widget is asked through its own type. A kind that is not listed here falls
        // through to the empty string and looks like a separator, so a panel that uses a new kind
        // needs a line for it.
        if (auto Typed = std::dynamic_pointer_cast<ZV::Checkbox>(Widget)) return Typed->GetLabel();
        if (auto Typed = std::dynamic_pointer_cast<ZV::EnumComboSelector>(Widget)) return Typed->GetLabel();
        if (auto Typed = std::dynamic_pointer_cast<ZV::IntSlider>(Widget)) return Typed->GetLabel();
        if (auto Typed = std::dynamic_pointer_cast<ZV::RealSlider>(Widget)) return Typed->GetLabel();
        if (auto Typed = std::dynamic_pointer_cast<ZV::TextView>(Widget)) return Typed->GetLabel();
        if (auto Typed = std::dynamic_pointer_cast<ZV::TextEntry>(Widget)) return Typed->GetLabel();
        if (auto Typed = std::dynamic_pointer_cast<ZV::ColorPicker>(Widget)) return Typed->GetLabel();
        if (auto Typed = std::dynamic_pointer_cast<ZV::ActionButton>(Widget)) return Typed->GetLabel();
        return "";
    }
    // Collects the labels section by section, row by row and then along the row, so an expected
    // list has to be in this order.
    static std::vector<std::string> Labels(const ZV::ControlPanel& Panel)
    {
        std::vector<std::string> Result;
        Panel.ForEachSection([&](int Section, const std::string&) {
            Panel.ForEachRow(Section, [&](int, const ZV::ControlPanel::Row& Row) {
                for (const auto& Widget : Row)
                    Result.push_back(LabelOf(Widget));
            });
        });
        return Result;
    }
};

// Begins the four tools in turn on the same two objects and compares the full list of labels, so
// an added, missing or moved widget fails the case.
TEST_F(MeshUtilityPanels, EachToolFindsItsPanelAndItsResetRestoresTheDefaults)
{
    UDynamicMeshSO* A = AddObject(MakeShells(2));
    UDynamicMeshSO* B = AddObject(MakeBox(FVector3d(10, 10, 10)), FTransform(FVector(0, 100, 0)));
    struct FCase
    {
        const char* Tool;
        std::vector<UDynamicMeshSO*> Selection;
        // In the order of Labels(); the empty entry of "Mat Util" stands for its separator.
        std::vector<std::string> Labels;
    };
    const FCase Cases[] = {
        {"Combine", {A, B}, {"Delete Inputs"}},
        {"Split", {A}, {"Split By", "New Pivots", "Delete Inputs"}},
        {"Weld", {A}, {"Fix T-Junctions", "Conservative", "TolScale"}},
        {"Mat Util", {A}, {"Current", "Operation", "Type", "Base Color", "Alpha", "Resolution", "", "Apply"}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Tool);
        // Removes the objects of the previous case, since the loop below sets its objects one at a
        // time.
        Scene->ClearSelection();
        for (UDynamicMeshSO* Object : Case.Selection)
            Scene->SetSelected(Object, false, false);
        UInteractiveTool* Tool = Tools->BeginToolByName(Case.Tool);
        ASSERT_NE(Tool, nullptr);
        const std::shared_ptr<ZV::ControlPanel> Panel = PanelFor(Tool);
        EXPECT_EQ(Labels(*Panel), Case.Labels);
        // Here the menu entry has to be present and run; the restored values are compared in the
        // next test for Split and Weld.
        ResetFromMenu(*Panel);
        Tools->CancelOrCompleteActiveTool(true);
    }
}

// Writes through the widgets and reads the settings object, which shows the binding; then resets
// and reads the settings again.
TEST_F(MeshUtilityPanels, WidgetsWriteTheSettingsAndResetBringsBackTheDefaults)
{
    UDynamicMeshSO* A = AddObject(MakeShells(2));
    Select({A});
    UQKSplitMeshesTool* Split = Cast<UQKSplitMeshesTool>(Tools->BeginToolByName("Split"));
    ASSERT_NE(Split, nullptr);
    std::shared_ptr<ZV::ControlPanel> Panel = PanelFor(Split);
    // The combo boxes take the index of an item: 1 is ByGroup here and 2 is Base below. All three
    // values differ from the defaults, so the reset has something to undo.
    FindWidget<ZV::EnumComboSelector>(*Panel, "Split By")->SetValue(1);
    FindWidget<ZV::EnumComboSelector>(*Panel, "New Pivots")->SetValue(2);
    FindWidget<ZV::Checkbox>(*Panel, "Delete Inputs")->SetValue(false);
    EXPECT_EQ(Split->Settings->SplitMode, EQKSplitMeshesMode::ByGroup);
    EXPECT_EQ(Split->Settings->PivotMode, EQKSplitMeshesNewPivots::Base);
    EXPECT_FALSE(Split->Settings->bDeleteExisting);
    ResetFromMenu(*Panel);
    EXPECT_EQ(Split->Settings->SplitMode, EQKSplitMeshesMode::ByComponent);
    EXPECT_EQ(Split->Settings->PivotMode, EQKSplitMeshesNewPivots::FromSource);
    EXPECT_TRUE(Split->Settings->bDeleteExisting);
    Tools->CancelOrCompleteActiveTool(true);

    UQKWeldEdgesTool* Weld = Cast<UQKWeldEdgesTool>(Tools->BeginToolByName("Weld"));
    ASSERT_NE(Weld, nullptr);
    Panel = PanelFor(Weld);
    // 40 is above the upper limit, and the slider must store 25 instead of passing it on or
    // ignoring it.
    FindWidget<ZV::IntSlider>(*Panel, "TolScale")->SetValue(40);
    EXPECT_EQ(Weld->Settings->ToleranceScale, 25) << "limited to 1..25";
    // This box is bound to bOnlyUnique, which is expected to be false again after the reset.
    FindWidget<ZV::Checkbox>(*Panel, "Conservative")->SetValue(true);
    ResetFromMenu(*Panel);
    EXPECT_EQ(Weld->Settings->ToleranceScale, 1);
    EXPECT_FALSE(Weld->Settings->bOnlyUnique);
    EXPECT_TRUE(Weld->Settings->bResolveTJunctions);
    Tools->CancelOrCompleteActiveTool(true);
}

// Follows the "Current" label from an object without a texture to the one that Apply makes.
TEST_F(MeshUtilityPanels, TheMaterialPanelShowsTheCurrentTextureAndAppliesWhenItCan)
{
    UDynamicMeshSO* Object = AddObject(MakeBox(FVector3d(10, 10, 10)));
    Select({Object});
    UQKMaterialUtilityTool* Tool = Cast<UQKMaterialUtilityTool>(Tools->BeginToolByName("Mat Util"));
    ASSERT_NE(Tool, nullptr);
    const std::shared_ptr<ZV::ControlPanel> Panel = PanelFor(Tool);
    const auto Current = FindWidget<ZV::TextView>(*Panel, "Current");
    ASSERT_TRUE(Current);
    EXPECT_EQ(Current->GetValue(), "(none)");
    const auto Resolution = FindWidget<ZV::EnumComboSelector>(*Panel, "Resolution");
    ASSERT_TRUE(Resolution);
    EXPECT_EQ(Resolution->GetItemCount(), 8);
    // Item 0 of the eight sizes is 64, so the setting must hold the size itself and not the index.
    Resolution->SetValue(0);
    EXPECT_EQ(Tool->Settings->TextureSize, 64);
    const auto Apply = FindWidget<ZV::ActionButton>(*Panel, "Apply");
    // Checks the pointer before the state, as a missing button must not be dereferenced.
    ASSERT_TRUE(Apply && Apply->IsEnabled());
    Apply->Execute();
    // The label is read after a frame has run, so that the tool and the panel can take up the
    // applied texture.
    Frame();
    EXPECT_EQ(Current->GetValue(), "64 x 64");
    Tools->CancelOrCompleteActiveTool(true);
}

// Hands a running Weld tool to the panels of four other tools. Each has to notice the wrong class,
// add no widget and keep no control panel.
TEST_F(MeshUtilityPanels, ThePanelOfAnotherToolBuildsNothing)
{
    UDynamicMeshSO* A = AddObject(MakeBox(FVector3d(10, 10, 10)));
    Select({A});
    UInteractiveTool* Weld = Tools->BeginToolByName("Weld");
    ASSERT_NE(Weld, nullptr);
    // The list type is spelled out because the elements are pointers to different classes, from
    // which the loop could not deduce a common type.
    for (UZVInteractiveToolUI* PanelObject : std::initializer_list<UZVInteractiveToolUI*>{
             NewObject<UQKCombineMeshesToolUI>(GetTransientPackage()), NewObject<UQKSplitMeshesToolUI>(GetTransientPackage()),
             NewObject<UQKMaterialUtilityToolUI>(GetTransientPackage()), NewObject<UQKEXAMPLEToolUI>(GetTransientPackage())})
    {
        auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
        PanelObject->InitializeUI(Weld, Panel);
        EXPECT_TRUE(Labels(*Panel).empty());
        EXPECT_EQ(PanelObject->GetControlPanel(), nullptr);
    }
    Tools->CancelOrCompleteActiveTool(true);
}

TEST_F(MeshUtilityPanels, TheExampleToolRunsWithItsPanelAndChangesNothing)
{
    // Values saved by an earlier run would come up in this one, so they are cleared before the
    // tool is first begun.
    GetMutableDefault<UQKEXAMPLEToolSettings>()->CachedPropertiesMap.clear();
    Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UQKEXAMPLETool>(), "Example",
                                                      NewObject<UQKEXAMPLEToolBuilder>(GetTransientPackage()));
    UQKEXAMPLETool* Tool = Cast<UQKEXAMPLETool>(Tools->BeginToolByName("Example"));
    ASSERT_NE(Tool, nullptr);
    const std::shared_ptr<ZV::ControlPanel> Panel = PanelFor(Tool);
    EXPECT_EQ(Labels(*Panel), (std::vector<std::string>{"Toggle", "Parameter"}));
    FindWidget<ZV::Checkbox>(*Panel, "Toggle")->SetValue(true);
    FindWidget<ZV::RealSlider>(*Panel, "Parameter")->SetValue(0.25);
    // Counted after the widgets have been used, so that the comparison covers the action alone.
    const int32 Transactions = NumTransactions();
    // The action reports that it was handled, yet it must add no transaction and leave the
    // settings as they are.
    EXPECT_TRUE(Tool->ExecuteAction(10100));
    EXPECT_EQ(NumTransactions(), Transactions);
    EXPECT_TRUE(Tool->Settings->bToggle);
    Tools->CancelOrCompleteActiveTool(true);

    // The values come back in the next run; the reset clears them.
    UQKEXAMPLETool* Again = Cast<UQKEXAMPLETool>(Tools->BeginToolByName("Example"));
    ASSERT_NE(Again, nullptr);
    EXPECT_TRUE(Again->Settings->bToggle);
    EXPECT_FLOAT_EQ(Again->Settings->Parameter, 0.25f);
    // Resets the second run, whose values came from the first, to show that restored values do not
    // become the new defaults.
    Again->ResetSettingsToDefaults();
    EXPECT_FALSE(Again->Settings->bToggle);
    EXPECT_FLOAT_EQ(Again->Settings->Parameter, 1.0f);
    Tools->CancelOrCompleteActiveTool(true);
}

// Drives the label and the tint with a settable clock and one shared predicate, so every expected
// text and colour is exact.
TEST(UIAnim, TheBusyLabelCyclesItsDotsAndTheTintPulsesOnlyWhileBusy)
{
    bool bBusy = false;
    int32 Asked = 0;
    // Captures by reference: both helpers see later changes of bBusy and add to the same counter,
    // and the two variables must outlive them.
    const auto IsBusy = [&]() {
        ++Asked;
        return bBusy;
    };
    const std::shared_ptr<ZV::TextAccessor> Label = ZV::UIAnim::MakeBusyLabel("Generate", "Generating", IsBusy);
    const auto Tint = ZV::UIAnim::MakeBusyPulseTint(IsBusy);
    // The application time is global, so it is kept here and put back at the end for the tests
    // that follow.
    const double Saved = FApp::GetCurrentTime();
    FApp::SetCurrentTime(0.0);
    EXPECT_EQ(Label->GetText(), "Generate");
    ZV::Vector4<float> Colour(0.1f, 0.2f, 0.3f, 0.4f);
    // While idle the tint returns false and leaves the colour as it was passed in.
    EXPECT_FALSE(Tint(Colour));
    EXPECT_FLOAT_EQ(Colour.x, 0.1f);

    bBusy = true;
    // The samples fit one more dot every half second, starting over after three: 0.6 is in the
    // second half second and shows two dots, 1.7 is in the fourth and shows one again.
    for (const auto& [Time, Text] : std::vector<std::pair<double, std::string>>{
             {0.1, "Generating."}, {0.6, "Generating.."}, {1.2, "Generating..."}, {1.7, "Generating."}})
    {
        FApp::SetCurrentTime(Time);
        EXPECT_EQ(Label->GetText(), Text) << Time;
    }
    // The pulse depends on the time, so it is set to a fixed point before the colour is compared.
    FApp::SetCurrentTime(0.0);
    ASSERT_TRUE(Tint(Colour));
    EXPECT_FLOAT_EQ(Colour.x, 0.83125f);
    EXPECT_FLOAT_EQ(Colour.y, 0.48125f);
    EXPECT_FLOAT_EQ(Colour.z, 0.0875f);
    // The alpha passed in was 0.4, so the tint writes all four components and does not keep the
    // old alpha.
    EXPECT_FLOAT_EQ(Colour.w, 1.0f);
    bBusy = false;
    EXPECT_EQ(Label->GetText(), "Generate");
    // One label and one tint call while idle, four labels and one tint while busy, and the last
    // label make 2 + 5 + 1 = 8. A remembered answer would give fewer.
    EXPECT_EQ(Asked, 8) << "both ask the predicate every time";
    FApp::SetCurrentTime(Saved);
}
} // namespace
