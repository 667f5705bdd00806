// The "Mat Util" panel's widgets.

#include "Tools/MaterialUtility/QKMaterialUtilityToolUI.h"

#include "Tools/MaterialUtility/QKMaterialUtilityTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

#include <string>

// Lays out the material utility panel: a line for the current material, the creation settings, and
// the Apply button. Widgets write to the tool's settings object, and the Apply button calls
// ApplyOperation, which reads those settings. Visibility, the current-material text and the
// button's enabled state are callbacks, so they follow the tool's state after the panel has been
// built. The tool must have finished Setup first, since both Settings and the list of texture
// sizes come from there.
BEGIN_OBJECT_CLASS(UQKMaterialUtilityToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

UClass* UQKMaterialUtilityToolUI::GetToolClass() const { return UQKMaterialUtilityTool::StaticClass(); }

namespace
{
namespace WF = ZV::WidgetFactory;

// Tells three cases apart from the tool's cached fields: no material set, a set whose first
// material has no image, and a size such as "1024 x 1024". The set is tested first because the
// width is 0 in both of the first two cases.
std::string CurrentMaterialText(const UQKMaterialUtilityTool* Tool)
{
    if (!Tool->bHasMaterialSet)
        return "(none)";
    if (Tool->CurrentTextureWidth < 1)
        return "(no texture)";
    return std::to_string(Tool->CurrentTextureWidth) + " x " + std::to_string(Tool->CurrentTextureHeight);
}
} // namespace

void UQKMaterialUtilityToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* Utility = Cast<UQKMaterialUtilityTool>(Tool);
    // Settings stays null when the tool had no target mesh at Setup, and the panel is then left
    // without widgets.
    if (!Utility || !Panel || !Utility->Settings)
        return;
    SetControlPanel(Panel);
    UQKMaterialUtilityToolSettings* Settings = Utility->Settings.Get();
    const auto IsCreateNew = [Settings]() { return Settings->Operation == EQKMaterialUtilityOperation::CreateNew; };
    // Includes IsCreateNew, so the colour, alpha and resolution rows hide together with the type
    // row when another operation is chosen.
    const auto IsBaseColor = [Settings, IsCreateNew]() {
        return IsCreateNew() && Settings->NewMaterialType == EQKNewMaterialType::BaseColor;
    };
    Panel->AddSection("Material");
    Panel->AddWidget(WF::TextView("Current", [Utility]() { return CurrentMaterialText(Utility); }, false).Get());
    // The leading number of an item is the enum value it stands for, so the items must be kept in
    // step with the enum.
    Panel->AddWidget(WF::EnumDropDown("Operation", &Settings->Operation,
                                      {{0, "Create New", "Create a new material and assign it to the selected object"}}, {})
                         .SetTooltip("Choose what the tool does when Apply is pressed.")
                         .Get());
    Panel->AddWidget(WF::EnumDropDown("Type", &Settings->NewMaterialType,
                                      {{0, "Base Color", "A base-color (albedo) material backed by a flat-filled texture"}}, {})
                         .SetTooltip("Kind of material to create.")
                         .SetVisibleIf(IsCreateNew)
                         .Get());
    // Goes through a getter and a setter because the setting is an FLinearColor while the widget
    // works with a Vector4. The fourth component makes the round trip but does not reach the
    // texture, as ApplyOperation overwrites alpha with the slider's value.
    Panel->AddWidget(WF::ColorPicker(
                         "Base Color",
                         [Settings]() {
                             const FLinearColor& C = Settings->BaseColorRGB;
                             return ZV::Vector4<float>(C.R, C.G, C.B, C.A);
                         },
                         [Settings](ZV::Vector4<float> C) { Settings->BaseColorRGB = FLinearColor(C.x, C.y, C.z, C.w); },
                         {0.0, 1.0}, {})
                         .SetTooltip("RGB color the new BaseColor texture is filled with. Alpha is set separately by the Alpha slider.")
                         .SetVisibleIf(IsBaseColor)
                         .Get());
    Panel->AddWidget(WF::SliderInt32("Alpha", &Settings->BaseColorAlpha, {0, 255}, {0, 255}, {})
                         .SetTooltip("Alpha value [0,255] written into every texel of the new BaseColor texture.")
                         .SetVisibleIf(IsBaseColor)
                         .Get());
    WF::EnumItems Sizes;
    // Each size serves as both the item's value and its label, so picking "2048" stores 2048
    // directly. The items are copied from the tool's list now; later changes to that list would
    // not show up here.
    for (int32 Size : Utility->AllowedTextureSizes)
        Sizes.push_back({Size, std::to_string(Size)});
    Panel->AddWidget(WF::EnumDropDown(
                         "Resolution", [Settings]() { return int(Settings->TextureSize); },
                         [Settings](int Size) { Settings->TextureSize = Size; }, Sizes, {})
                         .SetTooltip("Square pixel size of the new BaseColor texture.")
                         .SetVisibleIf(IsBaseColor)
                         .Get());
    Panel->AddSection("");
    Panel->AddWidget(std::make_shared<ZV::Widget>(ZV::WidgetKind::Separator));
    // Enabled by the same CanApply test that ApplyOperation makes itself, so the button and the
    // command cannot disagree.
    Panel->AddWidget(WF::Button("Apply", [Utility]() { Utility->ApplyOperation(); }, [Utility]() { return Utility->CanApply(); })
                         .SetTooltip("Create the configured material and assign it to the selected object. Updates the model "
                                     "immediately and can be undone.")
                         .Get());
    ZV::SetResetToDefaultsMenu(*Panel, Utility);
}
