#pragma once

#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/ColorPicker.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "ZorvaneUI/TextWidgets.h"
#include "ZorvaneUI/WidgetBuilder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

// The functions through which panels create property widgets. Each makes the widget's value
// source and the widget (with a static label), and returns a builder holding the widget; it
// never adds the widget anywhere. An enabled argument may be empty, which counts as enabled.
// Pointer forms bind to the pointed-to value, which must outlive the widget. A range is
// {min, max}; sliders show their slider range and enforce their valid range.
namespace ZV::WidgetFactory
{

struct ToggleButtonItem
{
    std::string Label;
    std::string Tooltip;
    bool* Value = nullptr;
    std::function<bool()> EnabledIf;
};

using EnumItems = std::vector<EnumSource::EnumValueText>;

// A button running action; Execute runs it even while the predicate says disabled.
WidgetBuilder<ActionButton> Button(const std::string& label, std::function<void()> action,
                                   std::function<bool()> enabled);
WidgetBuilder<ZV::Checkbox> Checkbox(const std::string& label, bool* value, std::function<bool()> enabled);
WidgetBuilder<ZV::ToggleButton> ToggleButton(const std::string& label, bool* value, std::function<bool()> enabled);
// One toggle per item, each bound to its item's Value with its item's EnabledIf; enabled
// becomes the set's own predicate.
WidgetBuilder<ZV::ToggleButtonSet> ToggleButtonSet(const std::string& label, const std::vector<ToggleButtonItem>& items,
                                                   std::function<bool()> enabled);
WidgetBuilder<ZV::ColorPicker> ColorPicker(const std::string& label, std::function<Vector4<float>()> getter,
                                           std::function<void(Vector4<float>)> setter, Vector2<double> range,
                                           std::function<bool()> enabled);

WidgetBuilder<RealSlider> SliderDouble(const std::string& label, double* value, Vector2<double> sliderRange,
                                       Vector2<double> validRange, std::function<bool()> enabled);
WidgetBuilder<RealSlider> SliderDouble(const std::string& label, std::function<double()> getter,
                                       std::function<void(double)> setter, Vector2<double> sliderRange,
                                       Vector2<double> validRange, std::function<bool()> enabled);
// Edits a float as a double: reads widen it, writes store the nearest float.
WidgetBuilder<RealSlider> SliderFloat(const std::string& label, float* value, Vector2<double> sliderRange,
                                      Vector2<double> validRange, std::function<bool()> enabled);
WidgetBuilder<IntSlider> SliderInt32(const std::string& label, int* value, IntVector2 sliderRange,
                                     IntVector2 validRange, std::function<bool()> enabled);
WidgetBuilder<IntSlider> SliderInt32(const std::string& label, std::function<int()> getter,
                                     std::function<void(int)> setter, IntVector2 sliderRange, IntVector2 validRange,
                                     std::function<bool()> enabled);

// Text entries for numbers enforce range on every set.
WidgetBuilder<RealTextEntry> TextEntryDouble(const std::string& label, double* value, Vector2<double> range,
                                             std::function<bool()> enabled);
WidgetBuilder<IntTextEntry> TextEntryInt(const std::string& label, std::function<int()> getter,
                                         std::function<void(int)> setter, IntVector2 range,
                                         std::function<bool()> enabled);
WidgetBuilder<ZV::TextEntry> TextEntry(const std::string& label, std::function<std::string()> getter,
                                       std::function<void(std::string)> setter, std::function<bool()> enabled,
                                       bool multiline);
WidgetBuilder<ZV::PromptEntry> PromptEntry(const std::string& label, std::function<std::string()> getter,
                                           std::function<void(std::string)> setter, std::function<bool()> enabled);
// Read-only text: its setter ignores the text.
WidgetBuilder<ZV::TextView> TextView(const std::string& label, std::function<std::string()> getter, bool multiline);

// Enum widgets over items, in order; getter and setter deal in item values, which the source
// translates to item indices (a value not listed reads as the first item).
ValueWidgetBuilder<EnumComboSelector> EnumDropDown(const std::string& label, std::function<int()> getter,
                                                   std::function<void(int)> setter, const EnumItems& items,
                                                   std::function<bool()> enabled);
ValueWidgetBuilder<ZV::EnumButtonSet> EnumButtonSet(const std::string& label, std::function<int()> getter,
                                                    std::function<void(int)> setter, const EnumItems& items,
                                                    std::function<bool()> enabled);

// The application's one-byte enumerations.
template <class E>
concept ByteEnum = std::is_enum_v<E> && sizeof(E) == 1;

namespace Detail
{
// The byte of *value zero-extended to int.
template <ByteEnum E>
std::function<int()> ReadByteEnum(E* value)
{
    return [value]() { return static_cast<int>(static_cast<std::uint8_t>(*value)); };
}

// Stores the low byte of the int into *value.
template <ByteEnum E>
std::function<void(int)> WriteByteEnum(E* value)
{
    return [value](int newValue) {
        *value = static_cast<E>(static_cast<std::underlying_type_t<E>>(static_cast<std::uint8_t>(newValue)));
    };
}
} // namespace Detail

template <ByteEnum E>
ValueWidgetBuilder<EnumComboSelector> EnumDropDown(const std::string& label, E* value, const EnumItems& items,
                                                   std::function<bool()> enabled)
{
    return EnumDropDown(label, Detail::ReadByteEnum(value), Detail::WriteByteEnum(value), items, std::move(enabled));
}

template <ByteEnum E>
ValueWidgetBuilder<EnumComboSelector> EnumDropDown(const std::string& label, std::function<E()> getter,
                                                   std::function<void(E)> setter, const EnumItems& items,
                                                   std::function<bool()> enabled)
{
    return EnumDropDown(
        label, [getter = std::move(getter)]() { return static_cast<int>(getter()); },
        [setter = std::move(setter)](int newValue) { setter(static_cast<E>(newValue)); }, items, std::move(enabled));
}

template <ByteEnum E>
ValueWidgetBuilder<ZV::EnumButtonSet> EnumButtonSet(const std::string& label, E* value, const EnumItems& items,
                                                    std::function<bool()> enabled)
{
    return EnumButtonSet(label, Detail::ReadByteEnum(value), Detail::WriteByteEnum(value), items, std::move(enabled));
}

} // namespace ZV::WidgetFactory
