// The create-grid panel. Cell counts only mean something for a plane or a box (and layers only for
// a box), and the per-axis sizes only when the size is non-uniform; the other widgets are disabled.
// Below the counts, a message appears while a count reaches past the keys a grid can hold.

#include "Tools/ModelGridCreate/ZVCreateModelGridToolUI.h"

#include "Tools/ModelGridCreate/RuntimeCreateModelGridTool.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

BEGIN_OBJECT_CLASS(UZVCreateModelGridToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

void UZVCreateModelGridToolUI::Initialize(URuntimeCreateModelGridTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    SetControlPanel(Panel);
    if (!Tool || !Panel || !Tool->Settings)
        return;
    UCreateModelGridSettings* Settings = Tool->Settings.Get();
    const auto IsPlaneOrBox = [Settings]() {
        return Settings->GridType == ECreateModelGridInitialGrid::Plane || Settings->GridType == ECreateModelGridInitialGrid::Box;
    };
    const auto IsBox = [Settings]() { return Settings->GridType == ECreateModelGridInitialGrid::Box; };
    const auto IsUniform = [Settings]() { return !Settings->bNonUniform; };
    const auto IsNonUniform = [Settings]() { return Settings->bNonUniform; };

    Panel->AddSection("Grid Shape");
    Panel->AddWidget(EnumDropDown("Grid Shape", &Settings->GridType,
                                  {{0, "Single Cell"}, {1, "Empty"}, {2, "Plane XY"}, {3, "Box"}}, {})
                         .Get());
    Panel->AddWidget(SliderInt32("Num X", &Settings->NumCellsX, {1, 100}, {1, 512}, IsPlaneOrBox).Get());
    Panel->AddWidget(SliderInt32("Num Y", &Settings->NumCellsY, {1, 100}, {1, 512}, IsPlaneOrBox).Get());
    Panel->AddWidget(SliderInt32("Num Z", &Settings->NumCellsZ, {1, 100}, {1, 512}, IsBox).Get());
    Panel->AddWidget(EnumDropDown("Origin", &Settings->Origin, {{0, "Center"}, {1, "BaseZ"}, {2, "Zero"}}, IsPlaneOrBox).Get());
    // Counts are allowed up to 512, but a grid holds 256 keys per axis: say which cells are not made.
    TWeakObjectPtr<URuntimeCreateModelGridTool> WeakTool(Tool);
    const auto KeyRangeMessage = [WeakTool]() { return WeakTool.IsValid() ? std::string(WeakTool->GetKeyRangeMessage()) : std::string(); };
    Panel->AddWidget(TextView("Key Range", KeyRangeMessage, true)
                         .SetVisibleIf([KeyRangeMessage]() { return !KeyRangeMessage().empty(); })
                         .Get());

    Panel->AddSection("Grid Cell Size");
    Panel->AddWidget(Checkbox("NonUniform", &Settings->bNonUniform, {}).Get());
    Panel->AddWidget(SliderDouble("Dimension", &Settings->Dimension, {5, 250}, {0.1, 1000}, IsUniform).Get());
    Panel->AddWidget(SliderDouble("Dimension X", &Settings->DimensionX, {5, 250}, {0.1, 1000}, IsNonUniform).Get());
    Panel->AddWidget(SliderDouble("Dimension Y", &Settings->DimensionY, {5, 250}, {0.1, 1000}, IsNonUniform).Get());
    Panel->AddWidget(SliderDouble("Dimension Z", &Settings->DimensionZ, {5, 250}, {0.1, 1000}, IsNonUniform).Get());
}
