// The stamp-based edit panel.

#include "Tools/StampEdit/QKStampBasedEditToolUI.h"

#include "Tools/Common/UIAnim.h"
#include "Tools/StampEdit/QKStampBasedEditTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "Weights/QKWeightsDownloadDialog.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Builds the tool's side panel in three sections that follow the working order: place and capture,
// prompt and generate, blend and apply. Sliders and the prompt edit the tool's settings object
// directly, while buttons reach the tool through a weak pointer, so a click or an enabled test
// after the tool is gone does nothing or reports false. Button states are computed by callbacks
// that query the tool, so nothing here has to push updates to them.
BEGIN_OBJECT_CLASS(UQKStampBasedEditToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

namespace
{
using FWeakTool = TWeakObjectPtr<UQKStampBasedEditTool>;

/** A closure that runs Command on the tool while it exists. */
std::function<void()> CallTool(FWeakTool WeakTool, void (*Command)(UQKStampBasedEditTool&))
{
    // Command is a plain function pointer, so the lambdas passed in must not capture anything; the
    // tool reaches them as their argument.
    return [WeakTool, Command]() {
        if (UQKStampBasedEditTool* Tool = WeakTool.Get())
            Command(*Tool);
    };
}

std::shared_ptr<ZV::Widget> MakeGenerateButton(FWeakTool WeakTool)
{
    auto Label = ZV::UIAnim::MakeBusyLabel("Generate", "Generating", [WeakTool]() {
        const UQKStampBasedEditTool* Tool = WeakTool.Get();
        return Tool && Tool->IsGenerating();
    });
    auto Action = std::make_shared<ZV::ActionSource>();
    Action->Action = CallTool(WeakTool, [](UQKStampBasedEditTool& Tool) { Tool.Generate(); });
    // Generation needs a capture and no request under way. Generate tests the running request
    // itself but not the capture, so this condition is what keeps the start image from being sent
    // from the panel.
    Action->EnabledIf = [WeakTool]() {
        const UQKStampBasedEditTool* Tool = WeakTool.Get();
        return Tool && Tool->HasCapture() && !Tool->IsGenerating();
    };
    auto Button = std::make_shared<ZV::ActionButton>(Label, Action);
    Button->Tooltip = "Run a diffusion image-to-image edit on the captured stamp using the prompt";
    return Button;
}
} // namespace

UClass* UQKStampBasedEditToolUI::GetToolClass() const { return UQKStampBasedEditTool::StaticClass(); }

void UQKStampBasedEditToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    // Cast gives null for a tool of another class, and the panel is then left empty.
    auto* StampTool = Cast<UQKStampBasedEditTool>(Tool);
    if (!StampTool || !Panel || !StampTool->Settings)
        return;
    SetControlPanel(Panel);
    UQKStampBasedEditToolSettings* Settings = StampTool->Settings.Get();
    const FWeakTool WeakTool(StampTool);

    Panel->AddSection("Stamp");
    // The slider works on the address of the settings field, so the settings object has to outlive
    // the panel.
    Panel->AddWidget(SliderFloat("Radius", &Settings->StampRadius, {0.01, 0.4}, {0.01, 0.4}, {})
                         .SetTooltip("Radius of the stamp patch, as a fraction of the mesh's largest bbox axis")
                         .Get());
    Panel->AddWidget(SliderFloat("Rotation", &Settings->StampRotation, {-180.0, 180.0}, {-180.0, 180.0}, {})
                         .SetTooltip("Rotation of the stamp around the surface normal, in degrees")
                         .Get());
    // Passing true drops any earlier edit, so the preview shows the bare new capture until the
    // next generation.
    Panel->AddWidget(Button("Capture", CallTool(WeakTool, [](UQKStampBasedEditTool& T) { T.Capture(true); }), {})
                         .SetTooltip("Capture the texture under the stamp rectangle into the stamp preview")
                         .Get());

    Panel->AddSection("Prompt");
    // The prompt goes through a getter and setter pair because the widget's text and the settings
    // string need converting in each direction.
    std::shared_ptr<ZV::Widget> Prompt = PromptEntry("Prompt", QK::WidgetTextFromSettingsString(Settings, &Settings->PromptText),
                                                     QK::SetSettingsStringFromWidgetText(Settings, &Settings->PromptText), {})
                                             .SetTooltip("Text prompt for the diffusion image edit")
                                             .Get();
    Prompt->SetFlags(ZV::Widget::HideLabel);
    Panel->AddWidget(Prompt);
    Panel->AddWidget(MakeGenerateButton(WeakTool));

    Panel->AddSection("Apply");
    // Distances are measured from the blend centre in units of half the image's shorter side. With
    // a centred blend a corner of a square stamp lies at about 1.41, so even at 1.0 with no
    // falloff the corners keep the capture.
    Panel->AddWidget(SliderFloat("Blend Inner", &Settings->BlendInnerRadius, {0.0, 1.0}, {0.0, 1.0}, {})
                         .SetTooltip("Inside this radius (fraction of stamp half-size) the blend is 100% generated image")
                         .Get());
    // With inner 0.5 and width 0.25, a pixel at distance 0.6 is 0.4 of the way through the falloff
    // and takes 1 - (0.48 - 0.128) = 0.648 of the edited image. A width of 0 gives a hard edge at
    // the inner radius.
    Panel->AddWidget(SliderFloat("Falloff Width", &Settings->BlendFalloffWidth, {0.0, 1.0}, {0.0, 1.0}, {})
                         .SetTooltip("Width of the smoothstep falloff past the inner radius; the blend reaches 100% captured image at "
                                     "InnerRadius + FalloffWidth")
                         .Get());
    // Needs a capture but no edited result, so the button is also live before the first generation
    // and while one is running.
    Panel->AddWidget(Button("Apply Stamp", CallTool(WeakTool, [](UQKStampBasedEditTool& T) { T.ApplyStamp(); }),
                            [WeakTool]() {
                                const UQKStampBasedEditTool* T = WeakTool.Get();
                                return T && T->HasCapture();
                            })
                         .SetTooltip("Composite the stamp preview onto the underlying mesh texture")
                         .Get());
    Panel->AddWidget(Button("Reset", CallTool(WeakTool, [](UQKStampBasedEditTool& T) { T.ResetStamp(); }), {})
                         .SetTooltip("Discard the current capture and generated result; revert to the initial preview")
                         .Get());

    ZV::SetResetToDefaultsMenu(*Panel, StampTool);
    DownloadDialog = QK::CreateDiffusionWeightsDialog(this);
}
