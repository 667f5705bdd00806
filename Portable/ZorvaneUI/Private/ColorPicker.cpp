/*
 * Implements a colour widget that limits x, y and z to the source's range and leaves alpha as the
 * source reports it.
 */
#include "ZorvaneUI/ColorPicker.h"

#include "ZorvaneUI/RangeWidgets.h"

namespace ZV
{
namespace
{

float ClampChannel(float channel, const Vector2<double>& range)
{
    return static_cast<float>(ClampToRange(static_cast<double>(channel), range));
}

} // namespace

ColorPicker::ColorPicker(const std::string& label, std::shared_ptr<Color3Source> source)
    : ValueWidget(WidgetKind::ColorPicker, label, std::move(source))
{
}

void ColorPicker::SetValue(Vector4<float> value)
{
    const Vector2<double> range = GetRange();
    // The incoming w is ignored: with a range of 0 to 1, (1.5, -0.2, 0.5, 0.3) is stored as (1, 0,
    // 0.5, current alpha).
    const float currentAlpha = Source->Getter().w;
    StoreValue(Vector4<float>(ClampChannel(value.x, range), ClampChannel(value.y, range), ClampChannel(value.z, range),
                              currentAlpha));
}

Vector2<double> ColorPicker::GetRange() const
{
    return Source->Range();
}

} // namespace ZV
