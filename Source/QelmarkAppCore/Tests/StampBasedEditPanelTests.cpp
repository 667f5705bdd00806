// The "AI Stamp Edit" panel as the tool-UI subsystem builds it: its widgets in their sections,
// Generate and Apply Stamp enabled only once a capture exists (Generate also not while an edit
// runs, its label counting dots meanwhile), the prompt entry writing the settings at once, the
// buttons reaching the tool, "Reset to Defaults", and closures that outlive the tool.

#include "StampBasedEditFixture.h"

#include "FrameworkUI/ZVToolUISubsystem.h"
#include "PanelTestUtils.h"
#include "Tools/StampEdit/QKStampBasedEditToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

#include <gtest/gtest.h>

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class FStampBasedEditPanelTest : public FStampBasedEditFixture
{
};

TEST_F(FStampBasedEditPanelTest, ButtonsFollowTheCaptureAndTheRunningEdit)
{
    // Has to succeed before anything else: SetFakeDelayMs below looks up its export through the
    // library handle that this call opens.
    ASSERT_TRUE(StartImageService());
    UZVToolUISubsystem* UI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
    ASSERT_NE(UI, nullptr);
    // CreateToolUI finds the panel class by the tool's class, so the classes are registered first.
    UI->RegisterToolUIClasses();
    UDynamicMeshSO* Object = nullptr;
    UQKStampBasedEditTool* Tool = StartWithPlacedStamp(Object);
    ASSERT_NE(Tool, nullptr);
    UZVInteractiveToolUI* PanelUI = UI->CreateToolUI(UQKStampBasedEditTool::StaticClass(), GetTransientPackage());
    ASSERT_NE(PanelUI, nullptr);
    EXPECT_EQ(PanelUI->GetClass(), UQKStampBasedEditToolUI::StaticClass());
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    PanelUI->InitializeUI(Tool, Panel);
    EXPECT_TRUE(Cast<UQKStampBasedEditToolUI>(PanelUI)->DownloadDialog) << "the diffusion download dialog is ready";

    std::vector<std::string> Sections;
    Panel->ForEachSection([&](int, const std::string& Name) { Sections.push_back(Name); });
    // Compared as a list, so the order of the sections counts as well as their names.
    EXPECT_EQ(Sections, (std::vector<std::string>{"Stamp", "Prompt", "Apply"}));
    for (const char* Slider : {"Radius", "Rotation", "Blend Inner", "Falloff Width"})
        EXPECT_TRUE(FindWidget<ZV::RealSlider>(*Panel, Slider)) << Slider;
    auto Capture = FindWidget<ZV::ActionButton>(*Panel, "Capture");
    auto Generate = FindWidget<ZV::ActionButton>(*Panel, "Generate");
    auto Apply = FindWidget<ZV::ActionButton>(*Panel, "Apply Stamp");
    auto Reset = FindWidget<ZV::ActionButton>(*Panel, "Reset");
    auto Prompt = FindWidget<ZV::PromptEntry>(*Panel, "Prompt");
    ASSERT_TRUE(Capture && Generate && Apply && Reset && Prompt);
    EXPECT_NE(Prompt->GetFlags() & ZV::Widget::HideLabel, 0);

    EXPECT_TRUE(Capture->IsEnabled());
    EXPECT_TRUE(Reset->IsEnabled());
    EXPECT_FALSE(Generate->IsEnabled()) << "nothing to edit before a capture";
    EXPECT_FALSE(Apply->IsEnabled());

    Prompt->SetValue("make it moss");
    EXPECT_EQ(Tool->Settings->PromptText, "make it moss");
    EXPECT_EQ(Prompt->GetValue(), "make it moss");

    // No frame runs between this and the checks below, so the buttons must take their enabled
    // state from the tool at the moment they are asked.
    Capture->Execute();
    ASSERT_TRUE(Tool->HasCapture());
    EXPECT_TRUE(Generate->IsEnabled());
    EXPECT_TRUE(Apply->IsEnabled());

    // The delay keeps the edit running long enough for the next checks to see it in progress.
    SetFakeDelayMs(300);
    Generate->Execute();
    ASSERT_TRUE(Tool->IsGenerating());
    EXPECT_FALSE(Generate->IsEnabled());
    // The number of dots changes with time, so the test only asks for the prefix with one dot and,
    // on the next line, for no more than three.
    EXPECT_EQ(Generate->GetLabel().rfind("Generating.", 0), 0u) << Generate->GetLabel();
    EXPECT_LE(Generate->GetLabel().size(), std::string("Generating...").size());
    // Frames have to run for the result to reach the tool. FrameUntil gives up after 20 seconds,
    // so a stuck edit fails the test instead of hanging it.
    ASSERT_TRUE(FrameUntil([&] { return !Tool->IsGenerating(); }));
    EXPECT_EQ(Generate->GetLabel(), "Generate");
    EXPECT_TRUE(Generate->IsEnabled());

    // Counted just before applying, so the check shows that one stamp makes exactly one undo step.
    const int32 Steps = NumTransactions();
    Apply->Execute();
    EXPECT_EQ(NumTransactions(), Steps + 1);
    // This button drops the capture, which disables Apply Stamp again. The menu's reset further
    // down is a separate action that restores the settings.
    Reset->Execute();
    EXPECT_FALSE(Tool->HasCapture());
    EXPECT_FALSE(Apply->IsEnabled());

    // Moves some settings off their defaults so that the reset has work to do; the prompt was
    // already changed above.
    Tool->Settings->StampRadius = 0.3f;
    Tool->Settings->BlendInnerRadius = 0.1f;
    Tool->Settings->bShowCenter = false;
    ResetFromMenu(*Panel);
    EXPECT_FLOAT_EQ(Tool->Settings->StampRadius, 0.1f);
    EXPECT_FLOAT_EQ(Tool->Settings->StampRotation, 0.0f);
    EXPECT_EQ(Tool->Settings->PromptText, "(image-edit prompt goes here)");
    EXPECT_FLOAT_EQ(Tool->Settings->BlendInnerRadius, 0.5f);
    EXPECT_FLOAT_EQ(Tool->Settings->BlendFalloffWidth, 0.4f);
    EXPECT_TRUE(Tool->Settings->bShowCenter);

    // Once the tool is gone the buttons do nothing and read as disabled.
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
    // Stands for the tool object being gone while the panel still holds its closures. From here on
    // the test asks only the widgets and no longer touches Tool.
    Tool->MarkAsGarbage();
    EXPECT_FALSE(Generate->IsEnabled());
    EXPECT_FALSE(Apply->IsEnabled());
    EXPECT_EQ(Generate->GetLabel(), "Generate");
    // Nothing is checked after these two calls; it is enough that they return without reaching the
    // dead tool.
    Capture->Execute();
    Apply->Execute();

    // A panel built for another tool class creates nothing.
    auto Other = std::make_shared<ZV::ControlPanel>("Other");
    // The tool passed here is null, so InitializeUI must accept that and add no section.
    NewObject<UQKStampBasedEditToolUI>(GetTransientPackage())->InitializeUI(nullptr, Other);
    int32 Count = 0;
    Other->ForEachSection([&](int, const std::string&) { ++Count; });
    EXPECT_EQ(Count, 0);
}

TEST_F(FStampBasedEditPanelTest, PromptIsKeptBetweenRuns)
{
    // No image service is started, because this test never captures or generates.
    UDynamicMeshSO* Object = AddTexturedSquare({MakeRamp()});
    auto* Tool = Start<UQKStampBasedEditTool>("AI Stamp Edit");
    ASSERT_NE(Tool, nullptr);
    // Both values differ from the defaults, so finding them again cannot be the result of a fresh
    // settings object. SetUp empties the property cache, so they cannot come from another test
    // either.
    Tool->Settings->PromptText = "weathered bronze";
    Tool->Settings->BlendFalloffWidth = 0.2f;
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
    // Selected again so that the second run starts on the same square.
    Select({Object});
    Tool = Start<UQKStampBasedEditTool>("AI Stamp Edit");
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->Settings->PromptText, "weathered bronze");
    EXPECT_FLOAT_EQ(Tool->Settings->BlendFalloffWidth, 0.2f);
}
