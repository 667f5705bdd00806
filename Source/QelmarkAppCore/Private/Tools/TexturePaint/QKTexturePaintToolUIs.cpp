// The pixel paint and texture paint panels. Colour and flag widgets bind to the tool's settings
// object; closures that call the tool hold it weakly and do nothing once it is gone.

#include "Tools/TexturePaint/QKTexturePaintToolUIs.h"

#include "MeshScene/ZVMaterial.h"
#include "Tools/TexturePaint/QKRuntimePixelPaintTool.h"
#include "Tools/Stamps/QKStampPickerWidget.h"
#include "Tools/TexturePaint/QKRuntimeTexturePaintTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Builds the panels of the two painting tools from a few shared helpers. Each InitializeUI casts
// the tool, checks that tool, panel and settings exist, stores the panel, then adds its sections
// in order. The colour and mask helpers serve both panels because they touch only fields that both
// settings types have; the texture painter adds a material list, brush sliders and stamp options.
// Plain values are written straight into the settings fields, while a new active material or stamp
// goes through the tool's own setters.
BEGIN_OBJECT_CLASS(UQKRuntimePixelPaintToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKRuntimeTexturePaintToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

namespace
{
// Works for a settings type that has PaintColor, EraseColor and Alpha. The widgets keep the
// addresses of those fields after this returns, so the settings object has to live as long as they
// do.
template <class SettingsType>
void AddColorWidgets(ZV::ControlPanel& Panel, SettingsType* Settings)
{
    // Getter and Setter are factories: each takes a field's address and returns a closure that
    // holds the pointer by value, so nothing refers back to this function's locals and one pair
    // serves both pickers.
    auto Getter = [](FLinearColor* Color) { return [Color]() { return ZV::Vector4<float>{Color->R, Color->G, Color->B, Color->A}; }; };
    auto Setter = [](FLinearColor* Color) {
        return [Color](ZV::Vector4<float> Value) { *Color = FLinearColor(Value.x, Value.y, Value.z, Value.w); };
    };
    Panel.AddSection("Color");
    Panel.AddWidget(ColorPicker("Paint", Getter(&Settings->PaintColor), Setter(&Settings->PaintColor), {0.0, 1.0}, {}).Get());
    Panel.AddWidget(ColorPicker("Erase", Getter(&Settings->EraseColor), Setter(&Settings->EraseColor), {0.0, 1.0}, {}).Get());
    Panel.AddWidget(SliderFloat("Stroke Alpha", &Settings->Alpha, {0.0, 1.0}, {0.0, 1.0}, {}).Get());
}

// Filter comes by reference because the toggles keep the addresses of its four flags; a by-value
// copy would leave them pointing at a dead object.
void AddMaskWidgets(ZV::ControlPanel& Panel, FModelingToolsColorChannelFilter& Filter)
{
    Panel.AddSection("Filters");
    Panel.AddWidget(ToggleButtonSet("Mask",
                                    {{"R", "Paint into the Red channel", &Filter.bRed, {}},
                                     {"G", "Paint into the Green channel", &Filter.bGreen, {}},
                                     {"B", "Paint into the Blue channel", &Filter.bBlue, {}},
                                     {"A", "Paint into the Alpha channel", &Filter.bAlpha, {}}},
                                    {})
                        .Get());
}
template <class BuilderType>
void AddFlags(BuilderType& Builder, std::uint8_t Flags)
{
    // ORs into the present flags, since setting Flags alone would drop those the widget already
    // has.
    Builder.WidgetPtr->SetFlags(Builder.WidgetPtr->GetFlags() | Flags);
}

void AddStampWidgets(ZV::ControlPanel& Panel, TWeakObjectPtr<UQKRuntimeTexturePaintTool> WeakTool, UQKRuntimeTexturePaintToolSettings* Settings)
{
    Panel.AddSection("Stamp");
    // The picker gets closures rather than values, so it can ask again after the library or index
    // changes. With the tool gone they answer with an empty library pointer and -1, which means no
    // stamp.
    Panel.AddWidget(std::make_shared<QK::StampPickerWidget>(
        [WeakTool]() { return WeakTool.IsValid() ? WeakTool->GetStampLibrary() : std::shared_ptr<FQKStampLibrary>(); },
        [WeakTool]() { return WeakTool.IsValid() && WeakTool->Settings ? WeakTool->Settings->ActiveStampIndex : -1; },
        [WeakTool](int32 Index) {
            // Calls the tool's setter instead of writing ActiveStampIndex here, so that the tool
            // takes part in the change of stamp.
            if (WeakTool.IsValid())
                WeakTool->SetActiveStampIndex(Index);
        }));
    // The stamp options only mean something while a stamp is chosen; advanced widgets hide then.
    auto HasStamp = [Settings]() { return Settings->ActiveStampIndex >= 0; };
    // HasStamp accepts 0 and up, so the first stamp in the library (index 0) enables these options
    // and -1 does not.
    auto Rotation = SliderInt32("Rotation", &Settings->Rotation, {0, 360}, {0, 360}, HasStamp);
    Rotation.SetTooltip("Rotation angle applied to the stamp, in degrees");
    AddFlags(Rotation, ZV::Widget::Advanced);
    Panel.AddWidget(Rotation.Get());
    auto Toggles = ToggleButtonSet("StampToggles",
                                   {{"Ignore Falloff", "Apply the stamp at full strength regardless of brush falloff", &Settings->bIgnoreFalloff, {}},
                                    {"Align To Stroke", "Rotate the stamp to align with the stroke direction", &Settings->bAlignToStroke, {}}},
                                   HasStamp);
    AddFlags(Toggles, ZV::Widget::Advanced | ZV::Widget::HideLabel);
    Panel.AddWidget(Toggles.Get());
}
} // namespace

UClass* UQKRuntimePixelPaintToolUI::GetToolClass() const { return UQKRuntimePixelPaintTool::StaticClass(); }

void UQKRuntimePixelPaintToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* PixelTool = Cast<UQKRuntimePixelPaintTool>(Tool);
    // Cast gives null both for a null tool and for one of another class. Leaving before
    // SetControlPanel means a failed check changes nothing.
    if (!PixelTool || !Panel || !PixelTool->Settings)
        return;
    SetControlPanel(Panel);
    UQKRuntimePixelPaintToolSettings* Settings = PixelTool->Settings.Get();
    AddColorWidgets(*Panel, Settings);
    AddMaskWidgets(*Panel, Settings->ChannelFilter);
    Panel->AddSection("Config");
    Panel->AddWidget(Checkbox("Nearest Filter", &Settings->bNearestFilter, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, PixelTool);
}

UClass* UQKRuntimeTexturePaintToolUI::GetToolClass() const { return UQKRuntimeTexturePaintTool::StaticClass(); }

void UQKRuntimeTexturePaintToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* PaintTool = Cast<UQKRuntimeTexturePaintTool>(Tool);
    if (!PaintTool || !Panel || !PaintTool->Settings)
        return;
    SetControlPanel(Panel);
    UQKRuntimeTexturePaintToolSettings* Settings = PaintTool->Settings.Get();
    TWeakObjectPtr<UQKRuntimeTexturePaintTool> WeakTool(PaintTool);

    // With one slot there is nothing to choose, so the whole section is left out. This is decided
    // once, while the panel is being built.
    if (PaintTool->NumMaterialSlots() > 1)
    {
        EnumItems Slots;
        for (int32 Slot = 0; Slot < PaintTool->NumMaterialSlots(); ++Slot)
        {
            // SourceZVMaterials must have an entry for each slot counted by NumMaterialSlots. An
            // entry may be null: slot 2 without a material is listed as "Material 2".
            const UZVMaterial* Material = PaintTool->SourceZVMaterials[size_t(Slot)].Get();
            Slots.push_back({Slot, Material ? Material->GetName() : "Material " + std::to_string(Slot)});
        }
        Panel->AddSection("Material");
        // The item values are the slot numbers themselves, so the chosen value goes to
        // SetActiveMaterialIndex without translation. Slot 0 is reported once the tool is gone.
        Panel->AddWidget(EnumDropDown(
                             "Active", [WeakTool]() { return WeakTool.IsValid() ? WeakTool->GetActiveMaterialIndex() : 0; },
                             [WeakTool](int Slot) {
                                 if (WeakTool.IsValid())
                                     WeakTool->SetActiveMaterialIndex(Slot, true);
                             },
                             Slots, {})
                             .SetTooltip("Select which material slot's texture is painted by the brush")
                             .Get());
    }

    AddColorWidgets(*Panel, Settings);
    Panel->AddSection("Brush");
    // Brush size is a fraction from 0 to 1, while the four sliders below it hold whole numbers
    // from 0 to 100.
    Panel->AddWidget(SliderFloat("Brush Size", &Settings->BrushSize, {0.0, 1.0}, {0.0, 1.0}, {}).Get());
    Panel->AddWidget(SliderInt32("Falloff", &Settings->Falloff, {0, 100}, {0, 100}, {}).Get());
    Panel->AddWidget(SliderInt32("Flow", &Settings->Flow, {0, 100}, {0, 100}, {}).Get());
    Panel->AddWidget(SliderInt32("Spacing", &Settings->Spacing, {0, 100}, {0, 100}, {}).Get());
    Panel->AddWidget(SliderInt32("Lazyness", &Settings->Lazyness, {0, 100}, {0, 100}, {}).Get());
    // The ids 0 and 1 are what the buttons read from and write to AreaType, so they must stay in
    // step with the values the tool expects there.
    auto AreaType = EnumButtonSet("Area Type", &Settings->AreaType,
                                  {{0, "Connected", "Paint on triangles connected to the cursor"},
                                   {1, "Volumetric", "Paint on triangles inside a sphere around the cursor"}},
                                  {});
    AreaType.SetTooltip("Area Type controls how the Brush Area on the Mesh is computed");
    AreaType.WidgetPtr->SetFlags(AreaType.WidgetPtr->GetFlags() | ZV::Widget::HideLabel);
    Panel->AddWidget(AreaType.Get());
    // Needs both arguments: the weak pointer for the picker's calls to the tool, and the settings
    // for the fields that the sliders and toggles edit directly.
    AddStampWidgets(*Panel, WeakTool, Settings);
    AddMaskWidgets(*Panel, Settings->ChannelFilter);
    Panel->AddSection("Config");
    Panel->AddWidget(Checkbox("Nearest Filter", &Settings->bNearestFilter, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, PaintTool);
}
