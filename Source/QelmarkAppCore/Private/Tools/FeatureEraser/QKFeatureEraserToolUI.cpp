// The "Feature Eraser" panel's widgets. Commands reach the tool through a weak reference, so a
// button pressed after the tool ended does nothing.

#include "Tools/FeatureEraser/QKFeatureEraserToolUI.h"

#include "Tools/Common/UIAnim.h"
#include "Tools/FeatureEraser/QKFeatureEraserTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "Weights/QKWeightsDownloadDialog.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Builds the panel that edits the eraser's settings and triggers its commands. InitializeUI binds
// the widgets straight to fields of the tool's settings object, and the tool reacts through the
// watchers it registered in Setup. Region widgets lead to a new fill build, while bleed and tone
// match only recomposite a stored answer. Model, context, mask growth and prompt are read when
// Generate Infill is pressed. The tool's Setup has to run first, since it creates the settings.
BEGIN_OBJECT_CLASS(UQKFeatureEraserToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
using namespace ZV::WidgetFactory;
using FWeakTool = TWeakObjectPtr<UQKFeatureEraserTool>;

constexpr const char* ModelTooltip =
    "Local: SD2 is commercially usable and prompt-driven (CFG 7.5). Local: Flux Fill gives higher quality but is non-commercial "
    "(FLUX.1-dev licence). Local: Klein 4B is a fast, commercially usable (Apache-2.0) mask-free image edit run locally. fal.ai: Qwen "
    "Inpaint, Bria GenFill and Flux Pro Fill run remotely on fal.ai as masked inpaints. fal.ai: Nano Banana 2 is a mask-free image edit "
    "on fal.ai: the fill region is painted orange and the model is asked to erase it; the prompt is ignored. Every fal.ai option needs "
    "a fal.ai API key set in the app settings.";

constexpr const char* GenerateTooltip =
    "Run a masked inpaint (local SD or Flux, or fal.ai Qwen) to fill the new island's texture region, using the surrounding texture as "
    "context";

// Takes a pointer to a parameterless tool method, so Grow and Shrink share one wrapper. The weak
// pointer is resolved at the moment of the click, not when the button is built.
std::shared_ptr<ZV::Widget> Command(const char* Label, const char* Tooltip, FWeakTool Tool, void (UQKFeatureEraserTool::*Run)())
{
    return Button(Label, [Tool, Run]() { if (UQKFeatureEraserTool* Live = Tool.Get()) (Live->*Run)(); }, {}).SetTooltip(Tooltip).Get();
}

// The hole-fill and UV sliders are given addresses inside S, so the settings object has to outlive
// the panel's widgets. The tool watches each of these fields, and a change discards the current
// working texture along with the fill.
void AddRegionWidgets(ZV::ControlPanel& Panel, UQKFeatureEraserToolSettings& S, FWeakTool Tool)
{
    Panel.AddSection("Selection");
    // Both buttons change the tool's own copy of the selection by one ring, so three presses of
    // Grow add three rings.
    Panel.AddRow(Command("Grow", "Grow the erased region outward by one ring of triangles, then auto-optimize the selection border", Tool,
                         &UQKFeatureEraserTool::GrowSelection),
                 Command("Shrink", "Shrink the erased region inward by one ring of triangles, then auto-optimize the selection border", Tool,
                         &UQKFeatureEraserTool::ShrinkSelection),
                 nullptr);
    Panel.AddSection("Hole Fill");
    // Dragging produces many values in a row; the tool folds those that arrive during a build into
    // one follow-up build.
    Panel.AddWidget(SliderFloat("Smoothness", &S.FillSmoothness, {0.0, 1.0}, {0.0, 1.0}, {})
                        .SetTooltip("Smoothness of the hole-fill surface; larger values produce a flatter, smoother patch")
                        .Get());
    Panel.AddWidget(SliderFloat("Density", &S.FillDensity, {0.25, 4.0}, {0.25, 4.0}, {})
                        .SetTooltip("Density of the hole-fill triangulation; larger values produce a finer fill mesh")
                        .Get());
    Panel.AddSection("UV Island");
    Panel.AddWidget(SliderInt32("Normal Smooth", &S.NormalSmoothingRounds, {0, 25}, {0, 50}, {})
                        .SetTooltip("Number of normal-smoothing rounds applied before exponential-map UV flattening")
                        .Get());
    // A multiplier on the matched density, so 1.0 keeps the density of the existing UVs and 2.0
    // doubles it.
    Panel.AddWidget(SliderFloat("UV Density", &S.UVDensityScale, {0.1, 4.0}, {0.1, 4.0}, {})
                        .SetTooltip("Extra multiplier on the matched UV density of the new island, relative to the existing UVs")
                        .Get());
    // Measured in UV units, so its width in pixels depends on the texture: 0.01 is about 5 pixels
    // on a 512 texture and about 20 on a 2048 one.
    Panel.AddWidget(SliderFloat("Margin", &S.IslandMargin, {0.0, 0.1}, {0.0, 0.25}, {})
                        .SetTooltip("Gap, in UV units, left between the existing UV islands and the newly placed island")
                        .Get());
}

void AddInfillWidgets(ZV::ControlPanel& Panel, UQKFeatureEraserToolSettings& S, FWeakTool Tool)
{
    Panel.AddSection("Infill");
    // The numbers are the enum's values, not positions in the list. Klein 4B is shown third, next
    // to the other local models, but keeps the value 6; renumbering by position would select the
    // wrong model.
    Panel.AddWidget(EnumDropDown("Model", &S.InfillModel,
                                 {{0, "Local: SD2", ""},
                                  {1, "Local: Flux Fill", ""},
                                  {6, "Local: Klein 4B", ""},
                                  {2, "fal.ai: Qwen Inpaint", ""},
                                  {3, "fal.ai: Nano Banana 2", ""},
                                  {4, "fal.ai: Bria GenFill", ""},
                                  {5, "fal.ai: Flux Pro Fill", ""}},
                                 {})
                        .SetTooltip(ModelTooltip)
                        .Get());
    // Not watched by the tool: a new value takes effect with the next generated infill and leaves
    // the present one alone. The same holds for the mask growth below.
    Panel.AddWidget(SliderFloat("Context", &S.ContextRadiusScale, {1.25, 8.0}, {1.25, 8.0}, {})
                        .SetTooltip("Radius of surrounding texture captured for inpainting, as a multiple of the fill region's geodesic radius")
                        .Get());
    Panel.AddWidget(SliderInt32("Mask Grow", &S.MaskExpansion, {0, 32}, {0, 32}, {})
                        .SetTooltip("Pixels by which the inpaint mask is expanded past the fill region, so the generated fill blends into the "
                                    "surrounding texture")
                        .Get());
    // Watched by the tool, so moving this slider blends the stored answer again without another
    // request to the model.
    Panel.AddWidget(SliderInt32("Bleed", &S.TextureBleedDistance, {0, 64}, {0, 128}, {})
                        .SetTooltip("Distance (in working-image pixels) over which the generated fill is bled outward into the surrounding kept "
                                    "triangles \xE2\x80\x94 including those in other UV islands \xE2\x80\x94 so the texture transitions "
                                    "smoothly at the fill boundary instead of meeting the original texture with a hard seam. 0 disables.")
                        .Get());
    Panel.AddWidget(Checkbox("Tone Match", &S.bToneMatchInfill, {})
                        .SetTooltip("Match the generated fill to the surrounding texture. The model (especially mask-free Nano Banana) "
                                    "re-exposes and white-balances the whole image, so its fill comes back lighter/shifted; this matches each "
                                    "channel's mean and spread from the unchanged context pixels and remaps the fill so it blends in")
                        .Get());
    // The text goes through a getter and setter pair rather than a plain field address, because
    // the settings string and the widget's text need converting both ways.
    auto Prompt = PromptEntry("Prompt", QK::WidgetTextFromSettingsString(&S, &S.PromptText),
                              QK::SetSettingsStringFromWidgetText(&S, &S.PromptText), {})
                      .SetTooltip("Optional text prompt guiding the diffusion inpaint of the fill region");
    // Adds the flag to those already set, so the entry keeps its other behaviour and loses just
    // its visible label.
    Prompt.WidgetPtr->SetFlags(uint8(Prompt.WidgetPtr->GetFlags() | ZV::Widget::HideLabel));
    Panel.AddWidget(Prompt.Get());

    // Asks the tool each time it is called, so label and tint follow the request without being
    // told. Once the tool is gone it reports not busy, which ends the animation.
    const auto IsBusy = [Tool]() { UQKFeatureEraserTool* Live = Tool.Get(); return Live && Live->IsInfillRunning(); };
    // The second callback reports the button as available only while the tool lives and no request
    // is running. GenerateInfill repeats the running test itself, so it does not depend on the
    // button.
    auto Generate = Button("Generate Infill", [Tool]() { if (UQKFeatureEraserTool* Live = Tool.Get()) Live->GenerateInfill(); },
                           [Tool]() { UQKFeatureEraserTool* Live = Tool.Get(); return Live && !Live->IsInfillRunning(); })
                        .SetTooltip(GenerateTooltip);
    // The fixed label is replaced by one that switches to the busy text while IsBusy is true; the
    // tint below follows the same test.
    Generate.WidgetPtr->Label = ZV::UIAnim::MakeBusyLabel("Generate Infill", "Generating", IsBusy);
    Generate.WidgetPtr->Tint = ZV::UIAnim::MakeBusyPulseTint(IsBusy);
    Panel.AddWidget(Generate.Get());
}
} // namespace

UClass* UQKFeatureEraserToolUI::GetToolClass() const { return UQKFeatureEraserTool::StaticClass(); }

// Called with a tool of another class, without a panel or before Setup has created the settings,
// it leaves the panel empty.
void UQKFeatureEraserToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* Eraser = Cast<UQKFeatureEraserTool>(Tool);
    if (!Eraser || !Panel || !Eraser->Settings)
        return;
    SetControlPanel(Panel);
    UQKFeatureEraserToolSettings& S = *Eraser->Settings;
    // The callbacks get this weak pointer instead of Eraser, because the widgets may outlast the
    // tool.
    const FWeakTool Weak(Eraser);
    AddRegionWidgets(*Panel, S, Weak);
    AddInfillWidgets(*Panel, S, Weak);
    Panel->AddSection("Visualization");
    // Shows the patch of the latest infill attempt, so the box has no visible effect until
    // Generate Infill has built one.
    Panel->AddWidget(Checkbox("Show ExpMap Patch", &S.bShowExpMapPreview, {})
                         .SetTooltip("Overlay a checkerboard-textured copy of the region exponential-map patch (the surrounding geometry "
                                     "parameterized for the infill), so the parameterization's UV distortion is visible in the viewport")
                         .Get());
    ZV::SetResetToDefaultsMenu(*Panel, Eraser);
    // Created with this panel object as its owner and kept in a member, so it stays available
    // after this function returns.
    DownloadDialog = QK::CreateDiffusionWeightsDialog(this);
}
