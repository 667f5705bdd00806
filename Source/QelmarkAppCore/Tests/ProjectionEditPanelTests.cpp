// The "AI Project Edit" panel as the tool-UI subsystem builds it: its sections, Capture enabled once
// a rectangle was dragged, Generate and Recall Camera once a capture exists, Remove Background only
// with an edited image and while nothing runs, the busy label while the model works, the preview
// checkbox following the V action, the editing-model choice reaching the tool, "Reset to Defaults",
// and closures that outlive the tool.

#include "ProjectionEditFixture.h"

#include "FrameworkUI/ZVToolUISubsystem.h"
#include "PanelTestUtils.h"
#include "Tools/ProjectionEdit/QKProjectionBasedTexEditToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

#include <gtest/gtest.h>

// Takes one tool and its panel through a single run: build the panel, drag a rectangle, capture,
// generate, toggle the preview, reset, then end the tool. Widgets are looked up by label and
// driven as a user would drive them, while the assertions read the tool's settings and state, so
// the bindings are checked from both ends. The steps share that one tool and depend on their
// order, since the enabled states checked come from what earlier steps left behind.
class FProjectionEditPanelTest : public FProjectionEditFixture
{
};

TEST_F(FProjectionEditPanelTest, ButtonsFollowTheToolsStateAndReachTheTool)
{
    ASSERT_TRUE(StartImageService());
    UZVToolUISubsystem* UI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
    ASSERT_NE(UI, nullptr);
    // CreateToolUI is given only the tool's class, so the matching panel class has to come from
    // this registration.
    UI->RegisterToolUIClasses();
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    UZVInteractiveToolUI* PanelUI = UI->CreateToolUI(UQKProjectionBasedTexEditTool::StaticClass(), GetTransientPackage());
    ASSERT_NE(PanelUI, nullptr);
    EXPECT_EQ(PanelUI->GetClass(), UQKProjectionBasedTexEditToolUI::StaticClass());
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    PanelUI->InitializeUI(Tool, Panel);
    EXPECT_TRUE(Cast<UQKProjectionBasedTexEditToolUI>(PanelUI)->DownloadDialog);

    std::vector<std::string> Sections;
    Panel->ForEachSection([&](int, const std::string& Name) { Sections.push_back(Name); });
    EXPECT_EQ(Sections, (std::vector<std::string>{"Capture", "Prompt", "Brush", "Preview", "Editing Model"}));
    auto Capture = FindWidget<ZV::ActionButton>(*Panel, "Capture");
    auto Generate = FindWidget<ZV::ActionButton>(*Panel, "Generate");
    auto Remove = FindWidget<ZV::ActionButton>(*Panel, "Remove Background");
    auto Reset = FindWidget<ZV::ActionButton>(*Panel, "Reset");
    auto Recall = FindWidget<ZV::ActionButton>(*Panel, "Recall Camera");
    auto Prompt = FindWidget<ZV::PromptEntry>(*Panel, "Prompt");
    auto ShowPreview = FindWidget<ZV::Checkbox>(*Panel, "Show Preview");
    auto Source = FindWidget<ZV::EnumComboSelector>(*Panel, "Source");
    auto Resolution = FindWidget<ZV::EnumComboSelector>(*Panel, "Resolution");
    // A label that matches no widget stops the test here, since the pointers are dereferenced from
    // now on.
    ASSERT_TRUE(Capture && Generate && Remove && Reset && Recall && Prompt && ShowPreview && Source && Resolution);

    EXPECT_FALSE(Capture->IsEnabled()) << "no rectangle yet";
    EXPECT_FALSE(Generate->IsEnabled());
    EXPECT_FALSE(Remove->IsEnabled());
    EXPECT_FALSE(Recall->IsEnabled());
    EXPECT_TRUE(Reset->IsEnabled());

    // Entry 0 of the list stands for 512, so the widget's index is translated to a pixel size, not
    // stored as it is.
    Resolution->SetValue(0);
    EXPECT_EQ(Tool->Settings->CaptureResolution, 512);
    Drag("LeftMouseButton", FVector2D(350, 250), FVector2D(450, 350));
    EXPECT_TRUE(Capture->IsEnabled());
    Capture->Execute();
    ASSERT_TRUE(Tool->HasCapture());
    EXPECT_TRUE(Generate->IsEnabled());
    EXPECT_TRUE(Recall->IsEnabled());
    EXPECT_FALSE(Remove->IsEnabled()) << "nothing generated yet";

    Prompt->SetValue("rusty metal");
    EXPECT_EQ(Tool->Settings->PromptText, "rusty metal");
    Generate->Execute();
    ASSERT_TRUE(Tool->IsGenerating());
    EXPECT_FALSE(Generate->IsEnabled());
    EXPECT_FALSE(Remove->IsEnabled());
    // rfind from position 0 can match only at the start, so this is a prefix test and whatever
    // follows the first dot is left open.
    EXPECT_EQ(Generate->GetLabel().rfind("Generating.", 0), 0u) << Generate->GetLabel();
    ASSERT_TRUE(FrameUntil([&] { return !Tool->IsGenerating(); }));
    EXPECT_EQ(Generate->GetLabel(), "Generate");
    EXPECT_TRUE(Remove->IsEnabled()) << "an edited image exists";

    // The V action and the checkbox change the same setting.
    EXPECT_TRUE(ShowPreview->GetValue());
    const FInteractiveToolAction* Toggle = Tool->GetActionSet()->FindActionByID(11000);
    ASSERT_NE(Toggle, nullptr);
    EXPECT_EQ(Toggle->ActionName, "ToggleProjPreview");
    EXPECT_EQ(Toggle->DefaultKey, FKey("V"));
    ASSERT_TRUE(Tool->ExecuteAction(11000));
    EXPECT_FALSE(Tool->Settings->bShowPreview);
    EXPECT_FALSE(ShowPreview->GetValue());

    Source->SetValue(3);
    EXPECT_EQ(Tool->EditSource, EQKProjectionEditSource::HostedNanoBanana2) << "choosing a hosted source checks no key";

    // Values away from the defaults, 7 against 50 and an empty prompt, give the reset something to
    // restore; the preview was already switched off above.
    Tool->Settings->BrushRadiusPx = 7;
    Tool->Settings->PromptText = "";
    ResetFromMenu(*Panel);
    EXPECT_EQ(Tool->Settings->PromptText, "(image-edit prompt goes here)");
    EXPECT_EQ(Tool->Settings->BrushRadiusPx, 50);
    EXPECT_TRUE(Tool->Settings->bShowPreview);

    // Reset drops the capture but must leave the texture alone, so the texels are copied first for
    // comparison.
    const std::vector<FColor> Texels = Tool->GetTexturePixels();
    Reset->Execute();
    EXPECT_FALSE(Tool->HasCapture());
    EXPECT_TRUE(Capture->IsEnabled()) << "the rectangle stays for a new capture";
    EXPECT_EQ(Tool->GetTexturePixels(), Texels);

    Tools->CancelOrCompleteActiveTool(true);
    Frame();
    // The panel still holds its closures, so from here they run against a dead tool: Capture must
    // read as disabled, and Source must read 0 although 3 was chosen earlier.
    Tool->MarkAsGarbage();
    EXPECT_FALSE(Capture->IsEnabled());
    EXPECT_EQ(Source->GetValue(), 0);
    // No assertion follows these two calls; they pass by returning without a crash.
    Capture->Execute();
    Generate->Execute();
}
