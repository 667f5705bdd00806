// The "AI Select" settings panel against the running tool: which widgets a mode offers, what the
// main button reads and when it can be pressed, the stream buttons, the result line, and the
// download dialog handed to the panel host.

#include "MeshSegmentFixture.h"

#include "Tools/Segmentation/QKMeshSegmentToolUI.h"
#include "Weights/QKWeightsDownloadDialog.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

namespace
{
// Flattens the panel in section and row order and skips empty slots. The lookups below return the
// first match, so this order decides between candidates.
std::vector<std::shared_ptr<ZV::Widget>> AllWidgets(const ZV::ControlPanel& Panel)
{
    std::vector<std::shared_ptr<ZV::Widget>> Result;
    Panel.ForEachSection([&](int Section, const std::string&) {
        Panel.ForEachRow(Section, [&](int, const ZV::ControlPanel::Row& Row) {
            for (const auto& Widget : Row)
                if (Widget)
                    Result.push_back(Widget);
        });
    });
    return Result;
}

/** The button whose label reads one of Labels now. */
std::shared_ptr<ZV::ActionButton> ButtonReading(const ZV::ControlPanel& Panel, std::initializer_list<const char*> Labels)
{
    // Matches the start of the label, not the whole of it. "Add" therefore also fits "Add
    // Capture", and the button that comes first in the panel wins.
    for (const auto& Widget : AllWidgets(Panel))
        if (auto Button = std::dynamic_pointer_cast<ZV::ActionButton>(Widget))
            for (const char* Label : Labels)
                if (Button->GetLabel().rfind(Label, 0) == 0)
                    return Button;
    return nullptr;
}

// Needs both the widget type and the exact label to match, and returns null otherwise.
template <typename T>
std::shared_ptr<T> Named(const ZV::ControlPanel& Panel, const std::string& Label)
{
    for (const auto& Widget : AllWidgets(Panel))
        if (auto Typed = std::dynamic_pointer_cast<T>(Widget); Typed && Typed->GetLabel() == Label)
            return Typed;
    return nullptr;
}
} // namespace

class FMeshSegmentPanelTest : public FMeshSegmentFixture
{
protected:
    // Keeps the UI object in PanelObject so that a test can reach its dialog, and returns the
    // panel it filled.
    std::shared_ptr<ZV::ControlPanel> Open(UQKMeshSegmentTool* Tool)
    {
        PanelObject = NewObject<UQKMeshSegmentToolUI>(GetTransientPackage());
        auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
        PanelObject->InitializeUI(Tool, Panel);
        return Panel;
    }
    UQKMeshSegmentToolUI* PanelObject = nullptr;
};

TEST_F(FMeshSegmentPanelTest, TheModeDecidesWhatTheMainButtonDoesAndWhichWidgetsShow)
{
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::Prompt);
    ASSERT_NE(Tool, nullptr);
    const auto Panel = Open(Tool);
    ASSERT_EQ(PanelObject->GetControlPanel(), Panel);
    // The widgets are looked up once and held by pointer, because the main button's label changes
    // with mode and state and a later search for "Segment" would miss it.
    const auto Main = ButtonReading(*Panel, {"Segment"});
    const auto Add = ButtonReading(*Panel, {"Add"});
    const auto Capture = ButtonReading(*Panel, {"Add Capture"});
    const auto Prompt = Named<ZV::TextEntry>(*Panel, "Prompt");
    const auto Track = Named<ZV::EnumComboSelector>(*Panel, "Track Model");
    const auto Result = Named<ZV::TextView>(*Panel, "SegmentResult");
    ASSERT_TRUE(Main && Add && Capture && Prompt && Track && Result);

    EXPECT_FALSE(Main->IsEnabled()) << "an empty prompt";
    Prompt->SetValue("mug");
    EXPECT_EQ(Tool->Settings->Prompt, "mug");
    EXPECT_TRUE(Main->IsEnabled());
    EXPECT_FALSE(Add->IsEnabled()) << "nothing selected to add to";
    EXPECT_FALSE(Track->ShouldDraw());
    EXPECT_FALSE(Result->IsVisible()) << "no result yet";

    Fake->NumTextMasks = 1;
    Fake->TextScores[0] = 0.8f;
    Main->Execute();
    // No frame runs between the press and this check, so the button must show the busy state at
    // once. Only the start of the label is compared, which allows for text after it.
    EXPECT_EQ(Main->GetLabel().rfind("Computing", 0), 0u);
    ZV::Vector4<float> Tint{0, 0, 0, 0};
    EXPECT_TRUE(Main->Tint && Main->Tint(Tint));
    ASSERT_TRUE(PumpUntil([&] { return !Tool->bSegmentInFlight; }));
    EXPECT_EQ(Main->GetLabel(), "Segment");
    EXPECT_TRUE(Result->IsVisible());
    EXPECT_EQ(Result->GetValue(), "1 masks");
    // The mask has selected triangles, so there is now something to add to.
    EXPECT_TRUE(Add->IsEnabled());

    Tool->Settings->MainMode = EQKMeshSegmentMode::StreamManual;
    Frame();
    EXPECT_FALSE(Add->IsVisible()) << "add and subtract belong to one-shot requests";
    EXPECT_TRUE(Track->ShouldDraw());
    EXPECT_FALSE(Prompt->ShouldDraw());
    EXPECT_EQ(Main->GetLabel(), "Start");
    // The selection left by the one-shot request above is what enables the button here.
    EXPECT_TRUE(Main->IsEnabled()) << "the selection can seed a stream";
    EXPECT_FALSE(Capture->ShouldDraw()) << "no stream yet";

    // Drops that selection so that the dragged box is what starts the stream. It spans 80 by 80
    // units, four by four cells of the grid.
    Tool->ClearSelection();
    DragBox(-40, 40, 40, -40);
    Main->Execute();
    // Waits for both conditions: an active stream may still be working on a capture, and the
    // button checks below need it idle.
    ASSERT_TRUE(PumpUntil([&] { return Tool->bStreamActive && !Tool->bStreamBusy; }));
    EXPECT_EQ(Main->GetLabel(), "Stop");
    EXPECT_TRUE(Capture->ShouldDraw());
    Capture->Execute();
    EXPECT_EQ(Capture->GetLabel().rfind("Capturing", 0), 0u);
    EXPECT_TRUE(Capture->Tint(Tint));
    ASSERT_TRUE(PumpUntil([&] { return !Tool->bStreamBusy; }));
    EXPECT_EQ(Capture->GetLabel(), "Add Capture");

    // "Clear" in a stream mode ends the stream before clearing.
    const auto Clear = ButtonReading(*Panel, {"Clear"});
    ASSERT_TRUE(Clear);
    Clear->Execute();
    // Checked without running a frame, so Clear has to end the session and empty the selection
    // before it returns; -1 means no session.
    EXPECT_FALSE(Tool->bStreamActive);
    EXPECT_EQ(Tool->SessionId, -1);
    EXPECT_TRUE(Tool->SelectedTriangles.empty());
    EXPECT_EQ(Main->GetLabel(), "Start");
}

TEST_F(FMeshSegmentPanelTest, ThePanelHandsItsDownloadDialogToTheHostAndIgnoresOtherTools)
{
    UQKMeshSegmentTool* Tool = BeginSegment(EQKMeshSegmentMode::Bounds);
    ASSERT_NE(Tool, nullptr);
    Open(Tool);
    // The dialog depends on the segmentation service, which the fixture has started.
    ASSERT_NE(PanelObject->DownloadDialog, nullptr) << "the segmentation service runs";
    int32 Added = 0;
    // Counts only dialogs that are not null, so handing over an empty pointer would fail the
    // check.
    PanelObject->AddExtraPanels([&](std::shared_ptr<ZV::Widget> Dialog, const ZV::PanelPlacement&) { Added += Dialog ? 1 : 0; });
    EXPECT_EQ(Added, 1);

    auto* Other = NewObject<UQKMeshSegmentToolUI>(GetTransientPackage());
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    // A tool of another class must leave the given panel without widgets and must not be taken up
    // as this UI's own panel.
    Other->InitializeUI(NewObject<UQKMeshSelectionTool>(GetTransientPackage()), Panel);
    EXPECT_TRUE(AllWidgets(*Panel).empty());
    EXPECT_EQ(Other->GetControlPanel(), nullptr);
}
