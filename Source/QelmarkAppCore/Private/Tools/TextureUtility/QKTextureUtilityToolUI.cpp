// The texture utility panel. The tool outlives its panel, so closures hold it directly; the
// visibility and enabled tests read the settings on every draw.

#include "Tools/TextureUtility/QKTextureUtilityToolUI.h"

#include "Tools/TextureUtility/QKTextureUtilityTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/EnumSource.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/WidgetFactory.h"

#include <algorithm>

// Lays out the texture utility's panel: the current size, the operation with its options, and the
// Apply button. All options are added up front, and visibility tests on the chosen operation
// decide which of them show. The widgets edit the settings object directly; the tool supplies the
// size lists and the cached texture size. Apply calls the tool's ApplyOperation and is enabled by
// its CanApplyOperation, so the rules on what may run stay in the tool.
BEGIN_OBJECT_CLASS(UQKTextureUtilityToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

UClass* UQKTextureUtilityToolUI::GetToolClass() const { return UQKTextureUtilityTool::StaticClass(); }

void UQKTextureUtilityToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* Utility = Cast<UQKTextureUtilityTool>(Tool);
    // The tool creates Settings in its Setup, and only if it has a target mesh, so before that, or
    // without a target, no widgets are added.
    if (!Utility || !Panel || !Utility->Settings)
        return;
    SetControlPanel(Panel);
    UQKTextureUtilityToolSettings* Settings = Utility->Settings.Get();
    auto OperationIs = [Settings](std::initializer_list<EQKTextureUtilityOperation> Operations) {
        // The list is copied into a vector because an initializer_list does not keep its elements
        // alive beyond the call, while the returned test runs much later.
        std::vector<EQKTextureUtilityOperation> List(Operations);
        return [Settings, List]() { return std::find(List.begin(), List.end(), Settings->Operation) != List.end(); };
    };

    Panel->AddSection("Texture");
    Panel->AddWidget(TextView(
                         "Current",
                         [Utility]() {
                             // Shows the size the tool has cached, so it follows the tool's ticks
                             // and applied operations. Width 0 stands for no texture.
                             if (Utility->CurrentTextureWidth < 1)
                                 return std::string("(none)");
                             return std::to_string(Utility->CurrentTextureWidth) + " x " + std::to_string(Utility->CurrentTextureHeight);
                         },
                         false)
                         .Get());
    // The ids 0 to 3 are read from and written to Operation, so they must follow the order of
    // EQKTextureUtilityOperation.
    Panel->AddWidget(
        EnumDropDown("Operation", &Settings->Operation,
                     {{0, "Expand", "Enlarge the texture canvas: keep existing pixels in place and scale UVs into the lower-left of a larger texture"},
                      {1, "Resize", "Resample the whole texture to a new resolution. UVs are left unchanged"},
                      {2, "Clear", "Flood-fill the entire texture with the chosen color and alpha"},
                      {3, "Set Alpha", "Overwrite only the alpha channel of every texel, leaving RGB intact"}},
                     {})
            .SetTooltip("Choose how the active material's BaseColor texture is changed when Apply is pressed.")
            .Get());

    // The expand sizes follow the tool's list as it changes, so the source asks for it every draw.
    auto ExpandSizes = std::make_shared<ZV::EnumSource>();
    // This source works with positions in the list, not with sizes. With options 2048, 4096 and
    // 8192 and a target of 4096, the getter returns 1, and picking index 2 stores 8192. A target
    // that is not in the list shows as the first entry.
    ExpandSizes->Initialize(
        [Utility, Settings]() {
            const auto& Options = Utility->ExpandSizeOptions;
            const auto Found = std::find(Options.begin(), Options.end(), Settings->ExpandTextureSize);
            return Found == Options.end() ? 0 : int(Found - Options.begin());
        },
        [Utility, Settings](int Index) {
            // The list shrinks as the texture grows and is empty at 8192, so an index is checked
            // against its present length before use.
            if (Index >= 0 && Index < int(Utility->ExpandSizeOptions.size()))
                Settings->ExpandTextureSize = Utility->ExpandSizeOptions[size_t(Index)];
        },
        [Utility]() { return int(Utility->ExpandSizeOptions.size()); },
        [Utility](int Index) {
            // An index past the end gets an empty entry rather than a read outside the list.
            if (Index < 0 || Index >= int(Utility->ExpandSizeOptions.size()))
                return ZV::EnumSource::EnumValueText(0, "");
            const int32 Size = Utility->ExpandSizeOptions[size_t(Index)];
            return ZV::EnumSource::EnumValueText(Size, std::to_string(Size));
        },
        {});
    auto ExpandCombo = std::make_shared<ZV::EnumComboSelector>("Target Size", ExpandSizes);
    ExpandCombo->Tooltip = "New (larger) texture size. Existing pixels are copied into the lower-left corner; UVs are scaled so "
                           "they continue to reference the same texels.";
    // Two widgets are labelled "Target Size", one for Expand and one for Resize. Their tests
    // exclude each other, so at most one shows, and Clear and Set Alpha show neither.
    ExpandCombo->VisibleIf = OperationIs({EQKTextureUtilityOperation::Expand});
    Panel->AddWidget(ExpandCombo);

    EnumItems ResizeItems;
    // Setup fills this list once and the tool does not change it afterwards, so the items can be
    // built here a single time. Their values are the sizes themselves, which is why the closures
    // below need no lookup by index.
    for (int32 Size : Utility->ResizeSizeOptions)
        ResizeItems.push_back({Size, std::to_string(Size)});
    Panel->AddWidget(EnumDropDown(
                         "Target Size", [Settings]() { return Settings->ResizeTextureSize; },
                         [Settings](int Size) { Settings->ResizeTextureSize = Size; }, ResizeItems, {})
                         .SetTooltip("Resample the whole texture to this resolution. UVs are unchanged.")
                         .SetVisibleIf(OperationIs({EQKTextureUtilityOperation::Resize}))
                         .Get());

    Panel->AddSection("Fill");
    // Uses closures because the picker works on a Vector4 while the setting is an FLinearColor.
    // The picker's alpha is stored along with the colour, but Clear does not read it.
    Panel->AddWidget(ColorPicker(
                         "Fill Color",
                         [Settings]() {
                             const FLinearColor& C = Settings->FillColor;
                             return ZV::Vector4<float>{C.R, C.G, C.B, C.A};
                         },
                         [Settings](ZV::Vector4<float> V) { Settings->FillColor = FLinearColor(V.x, V.y, V.z, V.w); }, {0.0, 1.0}, {})
                         .SetTooltip("RGB color the Clear operation fills the texture with. The fill's alpha comes from the Fill Alpha slider.")
                         .SetVisibleIf(OperationIs({EQKTextureUtilityOperation::Clear}))
                         .Get());
    Panel->AddWidget(SliderFloat("Fill Alpha", &Settings->FillAlpha, {0.0, 1.0}, {0.0, 1.0}, {})
                         .SetTooltip("Alpha value written by Clear (full RGBA fill) and Set Alpha (alpha channel only).")
                         .SetVisibleIf(OperationIs({EQKTextureUtilityOperation::Clear, EQKTextureUtilityOperation::SetAlpha}))
                         .Get());

    // The section exists only if Setup found a triangle without UVs. That is settled when the
    // panel is built, whereas the test on the checkbox follows the operation from draw to draw.
    if (Utility->bHasUnsetUVTriangles)
    {
        Panel->AddSection("UVs");
        Panel->AddWidget(Checkbox("Auto UV Unset", &Settings->bAutoUVUnsetTriangles, {})
                             .SetTooltip("Auto-generate UVs for triangles with no UV assignment, then pack them into the newly-allocated "
                                         "(right-strip) region of the expanded texture.")
                             .SetVisibleIf(OperationIs({EQKTextureUtilityOperation::Expand}))
                             .Get());
    }

    Panel->AddSection("");
    // The enabled test runs the same check that ApplyOperation makes again for itself, so the
    // button goes grey when, for example, a 1024 x 1024 texture would be resized to 1024.
    Panel->AddWidget(Button("Apply", [Utility]() { Utility->ApplyOperation(); }, [Utility]() { return Utility->CanApplyOperation(); })
                         .SetTooltip("Apply the selected operation to the mesh's texture (and UVs, for Expand). Updates the model "
                                     "immediately and can be undone.")
                         .Get());
    ZV::SetResetToDefaultsMenu(*Panel, Utility);
}
