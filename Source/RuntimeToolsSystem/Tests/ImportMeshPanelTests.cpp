// The import tool's settings panel: sections, the format widgets shown for the loaded file, and the
// ranges its widgets enforce.

#include "ImportMeshTestFixture.h"
#include "PanelTestUtils.h"

#include "Tools/ZVAppImportMeshToolUI.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/RangeWidgets.h"

using ImportMeshPanelTest = FImportMeshFixture;

namespace
{
std::shared_ptr<ZV::ControlPanel> BuildPanel(UInteractiveTool* Tool)
{
    // Every call fills a new panel, so its layout reflects the tool's state at that moment.
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    GetMutableDefault<UZVAppImportMeshToolUI>()->InitializeUI(Tool, Panel);
    return Panel;
}
} // namespace

TEST_F(ImportMeshPanelTest, TheFormatWidgetsOfTheLoadedFileAloneAreShown)
{
    EXPECT_EQ(GetDefault<UZVAppImportMeshToolUI>()->GetToolClass(), UZVAppImportMeshTool::StaticClass());
    ASSERT_NE(StartImport(DataFile("box.glb"), true), nullptr);
    // Each entry pairs a section title with the visibility of its widgets in order. Widgets of the
    // other formats are present but hidden, so they count as false instead of being absent.
    const std::vector<std::pair<std::string, std::vector<bool>>> Expected = {
        {"Transform", {true, true, true, true, true, true}},
        {"OBJ Options", {false, false, false}},
        {"STL Options", {false}},
        {"GLTF Options", {true, true, true, true}},
        {"Visualization", {true, true}},
    };
    EXPECT_EQ(PanelLayout(*BuildPanel(Tool)), Expected);
    Tools->CancelOrCompleteActiveTool(true);

    // No file is pending and the dialog has no scripted answer, so it reports a cancel and nothing
    // is loaded. The panel is built before another frame runs.
    ASSERT_NE(StartImport("", true), nullptr);
    const auto NothingLoaded = PanelLayout(*BuildPanel(Tool));
    ASSERT_EQ(NothingLoaded.size(), 5u) << "the format headers stay";
    // Sections 1 to 3 are the OBJ, STL and GLTF options; Transform and Visualization are left out
    // of the check.
    for (size_t Section = 1; Section <= 3; ++Section)
    {
        for (bool bVisible : NothingLoaded[Section].second) EXPECT_FALSE(bVisible) << NothingLoaded[Section].first;
    }
}

TEST_F(ImportMeshPanelTest, ScaleEntryClampsAndAnotherToolGetsNoWidgets)
{
    ASSERT_NE(StartImport(DataFile("block.stl"), true), nullptr);
    const auto Panel = BuildPanel(Tool);
    auto* Scale = dynamic_cast<ZV::RealTextEntry*>(Panel->Sections[0].Rows[1][0].get());
    // The cast gives null if the panel's rows are reordered, which stops the test here instead of
    // crashing below.
    ASSERT_NE(Scale, nullptr);
    // The entry writes through to the tool's options, so the clamp is checked on the stored value:
    // 0 becomes 0.0001 and 1e9 becomes 100000.
    Scale->SetValue(0.0);
    EXPECT_DOUBLE_EQ(Tool->TransformOptions->Scale, 0.0001);
    Scale->SetValue(1e9);
    EXPECT_DOUBLE_EQ(Tool->TransformOptions->Scale, 100000.0);

    auto Other = std::make_shared<ZV::ControlPanel>("Tool Settings");
    GetMutableDefault<UZVAppImportMeshToolUI>()->InitializeUI(NewObject<UInteractiveTool>(GetTransientPackage()), Other);
    EXPECT_TRUE(Other->Sections.empty());
}
