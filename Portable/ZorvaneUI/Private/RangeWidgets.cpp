/*
 * Limits numbers to the range their source reports before storing them, for both sliders and text
 * entries. Each SetValue() fetches the range, clamps the input and passes the result to
 * StoreValue(). Sliders also expose a soft range, which plays no part in clamping.
 */
#include "ZorvaneUI/RangeWidgets.h"

namespace ZV
{

// Expects range.x not to exceed range.y. With 0 to 10, -3 gives 0 and 12.5 gives 10.
double ClampToRange(double value, const Vector2<double>& range)
{
    // Written so that NaN, which fails every comparison, lands on the minimum.
    if (!(value >= range.x))
        return range.x;
    return value > range.y ? range.y : value;
}

// Both ends are inclusive: with 1 to 8, 8 is kept and 9 becomes 8.
int ClampToRange(int value, const IntVector2& range)
{
    if (value < range.x)
        return range.x;
    return value > range.y ? range.y : value;
}

RealSlider::RealSlider(const std::string& label, std::shared_ptr<DoubleSource> source)
    : ValueWidget(WidgetKind::RealSlider, label, std::move(source))
{
}

void RealSlider::SetValue(double value)
{
    // A value beyond the soft range is accepted: with soft 0 to 1 and full 0 to 10, 4 stays 4.
    StoreValue(ClampToRange(value, GetRange()));
}

Vector2<double> RealSlider::GetSoftRange() const
{
    return Source->Range(true);
}

Vector2<double> RealSlider::GetRange() const
{
    return Source->Range(false);
}

IntSlider::IntSlider(const std::string& label, std::shared_ptr<Int32Source> source)
    : ValueWidget(WidgetKind::IntSlider, label, std::move(source))
{
}

void IntSlider::SetValue(int value)
{
    StoreValue(ClampToRange(value, GetRange()));
}

IntVector2 IntSlider::GetSoftRange() const
{
    return Source->Range(true);
}

IntVector2 IntSlider::GetRange() const
{
    return Source->Range(false);
}

RealTextEntry::RealTextEntry(const std::string& label, std::shared_ptr<DoubleSource> source)
    : ValueWidget(WidgetKind::RealTextEntry, label, std::move(source))
{
}

void RealTextEntry::SetValue(double value)
{
    // A NaN entry is stored as the range's minimum.
    StoreValue(ClampToRange(value, GetRange()));
}

Vector2<double> RealTextEntry::GetRange() const
{
    return Source->Range(false);
}

IntTextEntry::IntTextEntry(const std::string& label, std::shared_ptr<Int32Source> source)
    : ValueWidget(WidgetKind::IntTextEntry, label, std::move(source))
{
}

void IntTextEntry::SetValue(int value)
{
    StoreValue(ClampToRange(value, GetRange()));
}

// Asks the source on every call, so a changed range applies from the next SetValue().
IntVector2 IntTextEntry::GetRange() const
{
    return Source->Range(false);
}

} // namespace ZV
