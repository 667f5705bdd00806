// The projection edit panel.

#include "Tools/ProjectionEdit/QKProjectionBasedTexEditToolUI.h"

#include "Tools/Common/UIAnim.h"
#include "Tools/ProjectionEdit/QKProjectionBasedTexEditTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "Weights/QKWeightsDownloadDialog.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Builds the tool's control panel in one pass and connects its widgets to the tool and its
// settings. Buttons and the source list reach the tool through a weak pointer that is resolved
// again on each call, so a closure that outlives the tool does nothing or reports false. The
// sliders, the checkbox, the prompt and the resolution list work on the settings object itself
// through a plain pointer. Availability is not stored here: the predicates ask the tool for its
// current state whenever they run.
BEGIN_OBJECT_CLASS(UQKProjectionBasedTexEditToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

namespace
{
using FWeakTool = TWeakObjectPtr<UQKProjectionBasedTexEditTool>;
using FToolTest = bool (*)(const UQKProjectionBasedTexEditTool&);

/** A closure that runs Command on the tool while it exists. */
std::function<void()> CallTool(FWeakTool WeakTool, void (*Command)(UQKProjectionBasedTexEditTool&))
{
    // Captures the weak pointer by value, so a widget holding this closure does not keep the tool
    // alive. Command is a plain function pointer, so the lambdas passed in must not capture
    // anything.
    return [WeakTool, Command]() {
        if (UQKProjectionBasedTexEditTool* Tool = WeakTool.Get())
            Command(*Tool);
    };
}

/** A predicate over the tool; false once it is gone. */
std::function<bool()> AskTool(FWeakTool WeakTool, FToolTest Test)
{
    // The null test comes first, so Test is not run on a tool that is gone. A button enabled
    // through this predicate therefore turns off together with the tool.
    return [WeakTool, Test]() {
        const UQKProjectionBasedTexEditTool* Tool = WeakTool.Get();
        return Tool && Test(*Tool);
    };
}

/** A button whose label reads BusyText with cycling dots and pulses orange while Busy holds. */
std::shared_ptr<ZV::Widget> MakeBusyButton(const std::string& IdleText, const std::string& BusyText, std::function<bool()> Busy,
                                           std::function<void()> Command, std::function<bool()> Enabled, const std::string& Tooltip)
{
    // Busy is copied into both the label and the tint, so the two switch together; moving it into
    // the first call would leave the second one empty. Busy does not disable the button by itself:
    // a caller that wants no second click during the work has to say so in Enabled.
    auto Action = std::make_shared<ZV::ActionSource>();
    Action->Action = std::move(Command);
    Action->EnabledIf = std::move(Enabled);
    auto Button = std::make_shared<ZV::ActionButton>(ZV::UIAnim::MakeBusyLabel(IdleText, BusyText, Busy), Action);
    Button->Tint = ZV::UIAnim::MakeBusyPulseTint(Busy);
    Button->Tooltip = Tooltip;
    return Button;
}

// The keys are the edge lengths themselves and go into CaptureResolution unchanged. Capture clamps
// that value to 64 to 2048, so a larger entry added here would be offered but cut down when the
// capture runs.
const EnumItems CaptureResolutions = {{512, "512"}, {1024, "1024"}, {2048, "2048"}};
// The keys are cast directly to and from EQKProjectionEditSource, so they must stay equal to that
// enum's numeric values. Reordering the rows only moves the entries, while renumbering them would
// select another backend.
const EnumItems EditSources = {{0, "Local: Flux Klein 4B"},
                               {1, "Local: Flux Kontext Dev"},
                               {2, "fal.ai: NanoBanana Pro"},
                               {3, "fal.ai: NanoBanana 2"}};
} // namespace

UClass* UQKProjectionBasedTexEditToolUI::GetToolClass() const { return UQKProjectionBasedTexEditTool::StaticClass(); }

void UQKProjectionBasedTexEditToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* ProjectionTool = Cast<UQKProjectionBasedTexEditTool>(Tool);
    // With a tool of another class, no panel or no settings, the function leaves before adding
    // anything, so no half-built panel results.
    if (!ProjectionTool || !Panel || !ProjectionTool->Settings)
        return;
    SetControlPanel(Panel);
    // The lambdas and sliders below keep this pointer or the addresses of its fields, so the
    // settings object has to stay in place for as long as the widgets are used.
    UQKProjectionBasedTexEditToolSettings* Settings = ProjectionTool->Settings.Get();
    const FWeakTool WeakTool(ProjectionTool);
    const auto Generating = AskTool(WeakTool, [](const UQKProjectionBasedTexEditTool& T) { return T.IsGenerating(); });
    const auto Removing = AskTool(WeakTool, [](const UQKProjectionBasedTexEditTool& T) { return T.IsRemovingBackground(); });

    Panel->AddSection("Capture");
    // Capture reads the value when it runs. At 1024, a 400 x 200 drag gives 1024 x 512 pixels of
    // content, centred in a 1024 x 1024 image.
    Panel->AddWidget(EnumDropDown(
                         "Resolution", [Settings]() { return int(Settings->CaptureResolution); },
                         [Settings](int Value) { Settings->CaptureResolution = Value; }, CaptureResolutions, {})
                         .SetTooltip("Longest edge of the captured stamp image, in pixels. The other edge follows the drag-rect aspect ratio.")
                         .Get());
    Panel->AddWidget(Button("Capture", CallTool(WeakTool, [](UQKProjectionBasedTexEditTool& T) { T.Capture(); }),
                            AskTool(WeakTool, [](const UQKProjectionBasedTexEditTool& T) { return T.HasRect(); }))
                         .SetTooltip("Raycast through each pixel of the drag rectangle to capture the visible texture into the stamp")
                         .Get());

    Panel->AddSection("Prompt");
    std::shared_ptr<ZV::Widget> Prompt = PromptEntry("Prompt", QK::WidgetTextFromSettingsString(Settings, &Settings->PromptText),
                                                     QK::SetSettingsStringFromWidgetText(Settings, &Settings->PromptText), {})
                                             .SetTooltip("Text prompt for the diffusion image edit")
                                             .Get();
    Prompt->SetFlags(ZV::Widget::HideLabel);
    Panel->AddWidget(Prompt);
    // Needs a capture to work on and refuses a second run while one is in progress. The same
    // IsGenerating test drives the label and the pulse, so the button looks busy exactly while
    // that test blocks it.
    Panel->AddWidget(MakeBusyButton("Generate", "Generating", Generating,
                                    CallTool(WeakTool, [](UQKProjectionBasedTexEditTool& T) { T.Generate(); }),
                                    AskTool(WeakTool, [](const UQKProjectionBasedTexEditTool& T) { return T.HasCapture() && !T.IsGenerating(); }),
                                    "Run a diffusion image-to-image edit on the captured rect using the prompt"));
    Panel->AddWidget(MakeBusyButton(
        "Remove Background", "Removing", Removing, CallTool(WeakTool, [](UQKProjectionBasedTexEditTool& T) { T.RemoveBackground(); }),
        AskTool(WeakTool,
                [](const UQKProjectionBasedTexEditTool& T) {
                    // A new Capture empties the edited image, so this button stays off until
                    // ApplyEditedImage has stored a result for that capture.
                    return !T.IsGenerating() && !T.IsRemovingBackground() && T.GetEditedImage().SizeX >= 1 && T.GetEditedImage().SizeY >= 1;
                }),
        "Key out the background of the generated image with RMBG-1.4 (model downloads on first use). Background pixels become "
        "transparent and are skipped when painting."));
    Panel->AddWidget(Button("Reset", CallTool(WeakTool, [](UQKProjectionBasedTexEditTool& T) { T.Reset(); }), {})
                         .SetTooltip("Discard the current capture / paint cache so you can draw a new rectangle. Painted strokes stay on the "
                                     "texture (use Undo to revert them).")
                         .Get());

    Panel->AddSection("Brush");
    // The radius is in the same pixels as the samples' PixelPos, so how many texels a dab covers
    // depends on the captured view, not on the texture size.
    Panel->AddWidget(SliderInt32("Radius", &Settings->BrushRadiusPx, {1, 200}, {1, 500}, {}).SetTooltip("Brush radius in viewport pixels").Get());
    // The value is the share of the radius that fades. With radius 50 and falloff 0.4, the inner
    // 30 pixels paint at full strength and the outer 20 fade to nothing.
    Panel->AddWidget(SliderFloat("Falloff", &Settings->BrushFalloff, {0.0, 1.0}, {0.0, 1.0}, {})
                         .SetTooltip("0 = hard disk, 1 = fully smooth falloff from center to edge")
                         .Get());
    // A dab raises a texel's weight to at most this value and does not add to it, so going over a
    // spot repeatedly at 0.5 leaves it at 0.5.
    Panel->AddWidget(SliderFloat("Opacity", &Settings->BrushOpacity, {0.0, 1.0}, {0.0, 1.0}, {})
                         .SetTooltip("Saturating per-stroke alpha cap. Shift+drag erases.")
                         .Get());

    Panel->AddSection("Preview");
    Panel->AddWidget(Checkbox("Show Preview", &Settings->bShowPreview, {})
                         .SetTooltip("Overlay the captured/generated stamp on the captured rect ('V' hotkey)")
                         .Get());
    Panel->AddWidget(SliderFloat("Opacity", &Settings->PreviewOpacity, {0.0, 1.0}, {0.0, 1.0}, {})
                         .SetTooltip("Opacity of the captured-stamp HUD overlay")
                         .Get());
    Panel->AddWidget(Button("Recall Camera", CallTool(WeakTool, [](UQKProjectionBasedTexEditTool& T) { T.RecallCaptureCamera(); }),
                            AskTool(WeakTool, [](const UQKProjectionBasedTexEditTool& T) { return T.HasCapture(); }))
                         .SetTooltip("Move the viewport camera back to where it was when Capture ran")
                         .Get());

    Panel->AddSection("Editing Model");
    std::shared_ptr<ZV::Widget> Source =
        EnumDropDown(
            "Source",
            [WeakTool]() {
                const UQKProjectionBasedTexEditTool* T = WeakTool.Get();
                // EditSource lives on the tool and not in the settings, so both closures go
                // through the weak pointer. Without a tool, the list falls back to key 0, its
                // first entry, and a selection is dropped.
                return T ? int(uint8(T->EditSource)) : 0;
            },
            [WeakTool](int Value) {
                if (UQKProjectionBasedTexEditTool* T = WeakTool.Get())
                    T->EditSource = EQKProjectionEditSource(uint8(Value));
            },
            EditSources, {})
            .SetTooltip("The backend that runs Generate. The Local entries run on this machine and download their weights on first "
                        "use; the fal.ai entries run on the fal.ai service and need its API key set in the app settings (API Keys).")
            .Get();
    Source->SetFlags(ZV::Widget::HideLabel);
    Panel->AddWidget(Source);

    ZV::SetResetToDefaultsMenu(*Panel, ProjectionTool);
    DownloadDialog = QK::CreateDiffusionWeightsDialog(this);
}
