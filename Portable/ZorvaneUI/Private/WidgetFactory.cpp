/*
 * Builds a complete widget in one call. The usual path is to create a source, bind it to the
 * caller's pointer or to a getter and setter, move it into a new widget and return that widget in
 * a builder for further setup. Binding has to come before the move, which leaves the local source
 * pointer empty. Variables passed by pointer are not copied, so they must outlive the widget's use
 * of them.
 */
#include "ZorvaneUI/WidgetFactory.h"

#include <memory>

namespace ZV::WidgetFactory
{
namespace
{

// Makes a range function that answers with sliderRange for a soft query and validRange for a hard
// one. With a slider range of 0 to 10 and a valid range of 0 to 100, soft gives 0 to 10 and hard
// gives 0 to 100. Both ranges are captured by value, so the function does not depend on the
// caller's variables.
template <class Range>
auto SliderRangeFunction(Range sliderRange, Range validRange)
{
    return [sliderRange, validRange](bool soft) { return soft ? sliderRange : validRange; };
}

// Gives the same range for soft and hard queries, for text entries that have no separate slider
// range.
template <class Range>
auto FixedRangeFunction(Range range)
{
    return [range](bool) { return range; };
}

// Shared by the enum widgets, which differ only in the widget class. The getter and setter deal in
// item values, while the widget works with indices. With items of value 10 and 20, a getter
// returning 20 selects index 1, and choosing index 0 calls setter(10). A value not in the list
// reads as index 0.
template <class EnumWidget>
ValueWidgetBuilder<EnumWidget> MakeEnumWidget(const std::string& label, std::function<int()> getter,
                                              std::function<void(int)> setter, const EnumItems& items,
                                              std::function<bool()> enabled)
{
    auto source = std::make_shared<InlineEnumSource>();
    for (const EnumSource::EnumValueText& item : items)
        source->AddItem(item);
    source->Initialize(std::move(getter), std::move(setter), std::move(enabled));
    return ValueWidgetBuilder<EnumWidget>(std::make_shared<EnumWidget>(label, std::move(source)));
}

} // namespace

WidgetBuilder<ActionButton> Button(const std::string& label, std::function<void()> action,
                                   std::function<bool()> enabled)
{
    auto source = std::make_shared<ActionSource>();
    source->Action = std::move(action);
    // Assigned directly, so an empty predicate is stored as it is, unlike in the value sources,
    // which keep their existing one.
    source->EnabledIf = std::move(enabled);
    return WidgetBuilder<ActionButton>(std::make_shared<ActionButton>(label, std::move(source)));
}

// Inside this namespace the function name hides the widget class of the same name, hence the ZV::
// on the type. The bool is read during the call, so value must already point to a live variable.
WidgetBuilder<ZV::Checkbox> Checkbox(const std::string& label, bool* value, std::function<bool()> enabled)
{
    auto source = std::make_shared<BoolSource>();
    source->InitializeFromReference(value, std::move(enabled));
    return WidgetBuilder<ZV::Checkbox>(std::make_shared<ZV::Checkbox>(label, std::move(source)));
}

// Binds the bool just as Checkbox does; only the widget class differs.
WidgetBuilder<ZV::ToggleButton> ToggleButton(const std::string& label, bool* value, std::function<bool()> enabled)
{
    auto source = std::make_shared<BoolSource>();
    source->InitializeFromReference(value, std::move(enabled));
    return WidgetBuilder<ZV::ToggleButton>(std::make_shared<ZV::ToggleButton>(label, std::move(source)));
}

// Gives each item its own BoolSource, so items switch independently and several can be on at once.
// The enabled argument applies to the set as a whole, whereas each item's EnabledIf governs that
// item alone.
WidgetBuilder<ZV::ToggleButtonSet> ToggleButtonSet(const std::string& label, const std::vector<ToggleButtonItem>& items,
                                                   std::function<bool()> enabled)
{
    auto set = std::make_shared<ZV::ToggleButtonSet>(label);
    for (const ToggleButtonItem& item : items)
    {
        auto source = std::make_shared<BoolSource>();
        // The items are const, so the predicate is copied and the caller's list can be reused;
        // item.Value must not be null.
        source->InitializeFromReference(item.Value, item.EnabledIf);
        set->AddItem(item.Label, std::move(source), item.Tooltip);
    }
    // An empty predicate leaves the set's EnabledIf as it was constructed.
    if (enabled)
        set->EnabledIf = std::move(enabled);
    return WidgetBuilder<ZV::ToggleButtonSet>(std::move(set));
}

WidgetBuilder<ZV::ColorPicker> ColorPicker(const std::string& label, std::function<Vector4<float>()> getter,
                                           std::function<void(Vector4<float>)> setter, Vector2<double> range,
                                           std::function<bool()> enabled)
{
    auto source = std::make_shared<Color3Source>();
    // The lambda is never empty, so the 0 to 1 default of Color3Source does not apply here and the
    // caller's range is used even if it is wider.
    source->Initialize(std::move(getter), std::move(setter), [range]() { return range; }, std::move(enabled));
    return WidgetBuilder<ZV::ColorPicker>(std::make_shared<ZV::ColorPicker>(label, std::move(source)));
}

// Edits *value in place. The slider range and the valid range reach the source as one function,
// which picks between them by its soft flag.
WidgetBuilder<RealSlider> SliderDouble(const std::string& label, double* value, Vector2<double> sliderRange,
                                       Vector2<double> validRange, std::function<bool()> enabled)
{
    auto source = std::make_shared<DoubleSource>();
    source->InitializeFromReference(value, SliderRangeFunction(sliderRange, validRange), std::move(enabled));
    return WidgetBuilder<RealSlider>(std::make_shared<RealSlider>(label, std::move(source)));
}

WidgetBuilder<RealSlider> SliderDouble(const std::string& label, std::function<double()> getter,
                                       std::function<void(double)> setter, Vector2<double> sliderRange,
                                       Vector2<double> validRange, std::function<bool()> enabled)
{
    auto source = std::make_shared<DoubleSource>();
    // Initialize calls the getter once before returning, so whatever it reads must be ready when
    // the slider is created.
    source->Initialize(std::move(getter), std::move(setter), SliderRangeFunction(sliderRange, validRange),
                       std::move(enabled));
    return WidgetBuilder<RealSlider>(std::make_shared<RealSlider>(label, std::move(source)));
}

// There is no float source, so the value passes through the getter and setter form of
// SliderDouble. Each write narrows to float: setting 0.1 stores the nearest float, and the next
// read gives about 0.100000001.
WidgetBuilder<RealSlider> SliderFloat(const std::string& label, float* value, Vector2<double> sliderRange,
                                      Vector2<double> validRange, std::function<bool()> enabled)
{
    return SliderDouble(
        label, [value]() { return static_cast<double>(*value); },
        [value](double newValue) { *value = static_cast<float>(newValue); }, sliderRange, validRange,
        std::move(enabled));
}

// Integer counterpart of the pointer-based SliderDouble, with the same split between slider range
// and valid range.
WidgetBuilder<IntSlider> SliderInt32(const std::string& label, int* value, IntVector2 sliderRange,
                                     IntVector2 validRange, std::function<bool()> enabled)
{
    auto source = std::make_shared<Int32Source>();
    source->InitializeFromReference(value, SliderRangeFunction(sliderRange, validRange), std::move(enabled));
    return WidgetBuilder<IntSlider>(std::make_shared<IntSlider>(label, std::move(source)));
}

// For integers not held in a plain int variable: reads and writes go through the caller's
// functions.
WidgetBuilder<IntSlider> SliderInt32(const std::string& label, std::function<int()> getter,
                                     std::function<void(int)> setter, IntVector2 sliderRange, IntVector2 validRange,
                                     std::function<bool()> enabled)
{
    auto source = std::make_shared<Int32Source>();
    source->Initialize(std::move(getter), std::move(setter), SliderRangeFunction(sliderRange, validRange),
                       std::move(enabled));
    return WidgetBuilder<IntSlider>(std::make_shared<IntSlider>(label, std::move(source)));
}

WidgetBuilder<RealTextEntry> TextEntryDouble(const std::string& label, double* value, Vector2<double> range,
                                             std::function<bool()> enabled)
{
    auto source = std::make_shared<DoubleSource>();
    // The variable is only read here, so a starting value outside range is not changed by creating
    // the entry.
    source->InitializeFromReference(value, FixedRangeFunction(range), std::move(enabled));
    return WidgetBuilder<RealTextEntry>(std::make_shared<RealTextEntry>(label, std::move(source)));
}

WidgetBuilder<IntTextEntry> TextEntryInt(const std::string& label, std::function<int()> getter,
                                         std::function<void(int)> setter, IntVector2 range,
                                         std::function<bool()> enabled)
{
    auto source = std::make_shared<Int32Source>();
    // The getter runs once here to fill the source's cached value, so it must not be empty.
    source->Initialize(std::move(getter), std::move(setter), FixedRangeFunction(range), std::move(enabled));
    return WidgetBuilder<IntTextEntry>(std::make_shared<IntTextEntry>(label, std::move(source)));
}

WidgetBuilder<ZV::TextEntry> TextEntry(const std::string& label, std::function<std::string()> getter,
                                       std::function<void(std::string)> setter, std::function<bool()> enabled,
                                       bool multiline)
{
    auto source = std::make_shared<StringSource>();
    source->Initialize(std::move(getter), std::move(setter), std::move(enabled));
    auto widget = std::make_shared<ZV::TextEntry>(label, std::move(source));
    // Set while the local pointer still owns the widget; the return line moves it into the
    // builder.
    widget->Multiline = multiline;
    return WidgetBuilder<ZV::TextEntry>(std::move(widget));
}

// Takes no multiline argument, unlike TextEntry, but binds its string source in the same way.
WidgetBuilder<ZV::PromptEntry> PromptEntry(const std::string& label, std::function<std::string()> getter,
                                           std::function<void(std::string)> setter, std::function<bool()> enabled)
{
    auto source = std::make_shared<StringSource>();
    source->Initialize(std::move(getter), std::move(setter), std::move(enabled));
    return WidgetBuilder<ZV::PromptEntry>(std::make_shared<ZV::PromptEntry>(label, std::move(source)));
}

WidgetBuilder<ZV::TextView> TextView(const std::string& label, std::function<std::string()> getter, bool multiline)
{
    auto source = std::make_shared<StringSource>();
    // The setter does nothing, so writes through this source are dropped. A real function is
    // passed because calling an empty std::function would throw. The empty last argument keeps the
    // source's own enabled predicate.
    source->Initialize(std::move(getter), [](std::string) {}, {});
    auto widget = std::make_shared<ZV::TextView>(label, std::move(source));
    widget->Multiline = multiline;
    return WidgetBuilder<ZV::TextView>(std::move(widget));
}

// Takes item values, not indices, in its getter and setter.
ValueWidgetBuilder<EnumComboSelector> EnumDropDown(const std::string& label, std::function<int()> getter,
                                                   std::function<void(int)> setter, const EnumItems& items,
                                                   std::function<bool()> enabled)
{
    return MakeEnumWidget<EnumComboSelector>(label, std::move(getter), std::move(setter), items, std::move(enabled));
}

// Same binding as EnumDropDown, so one getter, setter and item list can serve either widget.
ValueWidgetBuilder<ZV::EnumButtonSet> EnumButtonSet(const std::string& label, std::function<int()> getter,
                                                    std::function<void(int)> setter, const EnumItems& items,
                                                    std::function<bool()> enabled)
{
    return MakeEnumWidget<ZV::EnumButtonSet>(label, std::move(getter), std::move(setter), items, std::move(enabled));
}

} // namespace ZV::WidgetFactory
