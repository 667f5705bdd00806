/*
 * Binds value sources to application data, either through a getter and setter or through lambdas
 * over a raw pointer. Each binding installs its functions first and then reads the data once, so
 * Value starts out with the current value.
 */
#include "ZorvaneUI/ValueSources.h"

namespace ZV
{
namespace
{

// An empty predicate leaves the one already in current, so passing none does not wipe out an
// earlier condition.
void KeepOrReplaceEnabled(std::function<bool()>& current, std::function<bool()>&& enabled)
{
    if (enabled)
        current = std::move(enabled);
}

// The fallback ignores its bool argument, so the soft and the hard range are both DefaultMin to
// DefaultMax.
Int32Source::RangeFunction OrDefaultIntRange(Int32Source::RangeFunction range)
{
    if (range)
        return range;
    return [](bool) { return IntVector2{Int32Source::DefaultMin, Int32Source::DefaultMax}; };
}

} // namespace

void BoolSource::InitializeFromReference(bool* value, std::function<bool()> enabled)
{
    // The lambdas keep the raw pointer, so value must not be null and *value must outlive the
    // source.
    Getter = [value]() { return *value; };
    Setter = [value](bool newValue) { *value = newValue; };
    KeepOrReplaceEnabled(EnabledIf, std::move(enabled));
    Value = *value;
}

void Int32Source::Initialize(std::function<int()> getter, std::function<void(int)> setter, RangeFunction range,
                             std::function<bool()> enabled)
{
    Getter = std::move(getter);
    Setter = std::move(setter);
    Range = OrDefaultIntRange(std::move(range));
    KeepOrReplaceEnabled(EnabledIf, std::move(enabled));
    // Reads through the member because the parameter has been moved from; an empty getter throws
    // std::bad_function_call here.
    Value = Getter();
}

void Int32Source::InitializeFromReference(int* value, RangeFunction range, std::function<bool()> enabled)
{
    Getter = [value]() { return *value; };
    Setter = [value](int newValue) { *value = newValue; };
    Range = OrDefaultIntRange(std::move(range));
    KeepOrReplaceEnabled(EnabledIf, std::move(enabled));
    // This is a snapshot: a later direct write to *value shows up in Getter() but does not by
    // itself change Value.
    Value = *value;
}

void DoubleSource::Initialize(std::function<double()> getter, std::function<void(double)> setter,
                              RangeFunction range, std::function<bool()> enabled)
{
    Getter = std::move(getter);
    Setter = std::move(setter);
    Range = std::move(range);
    KeepOrReplaceEnabled(EnabledIf, std::move(enabled));
    Value = Getter();
}

void DoubleSource::InitializeFromReference(double* value, RangeFunction range, std::function<bool()> enabled)
{
    Getter = [value]() { return *value; };
    Setter = [value](double newValue) { *value = newValue; };
    if (range)
        Range = std::move(range);
    else
        Range = [](bool) { return Vector2<double>{DefaultMin, DefaultMax}; };
    KeepOrReplaceEnabled(EnabledIf, std::move(enabled));
    Value = *value;
}

void Color3Source::Initialize(std::function<Vector4<float>()> getter, std::function<void(Vector4<float>)> setter,
                              RangeFunction range, std::function<bool()> enabled)
{
    Getter = std::move(getter);
    Setter = std::move(setter);
    // Colour ranges take no soft flag; without a range, the limits are 0 to 1.
    if (range)
        Range = std::move(range);
    else
        Range = []() { return Vector2<double>{0.0, 1.0}; };
    KeepOrReplaceEnabled(EnabledIf, std::move(enabled));
    Value = Getter();
}

void StringSource::Initialize(std::function<std::string()> getter, std::function<void(std::string)> setter,
                              std::function<bool()> enabled)
{
    Getter = std::move(getter);
    Setter = std::move(setter);
    KeepOrReplaceEnabled(EnabledIf, std::move(enabled));
    Value = Getter();
}

} // namespace ZV
