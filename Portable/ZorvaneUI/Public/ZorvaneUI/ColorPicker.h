#pragma once

#include "ZorvaneUI/ValueWidget.h"

namespace ZV
{

// An RGBA colour value (x red, y green, z blue, w alpha).
class ColorPicker : public ValueWidget<Color3Source, Vector4<float>>
{
public:
    ColorPicker(const std::string& label, std::shared_ptr<Color3Source> source);

    // Clamps red, green and blue to GetRange() and keeps the alpha the source holds now: the
    // picker edits only the colour, never its alpha.
    void SetValue(Vector4<float> value) override;
    // The range of red, green and blue.
    virtual Vector2<double> GetRange() const;
};

} // namespace ZV
