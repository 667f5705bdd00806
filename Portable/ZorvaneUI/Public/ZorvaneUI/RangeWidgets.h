#pragma once

#include "ZorvaneUI/ValueWidget.h"

namespace ZV
{

// Number widgets: SetValue clamps the value to the hard range (GetRange) with ClampToRange
// before it stores it.

// A double value on a slider.
class RealSlider : public ValueWidget<DoubleSource, double>
{
public:
    RealSlider(const std::string& label, std::shared_ptr<DoubleSource> source);

    void SetValue(double value) override;
    // The range the slider shows.
    virtual Vector2<double> GetSoftRange() const;
    // The range SetValue enforces.
    virtual Vector2<double> GetRange() const;
};

// An int value on a slider.
class IntSlider : public ValueWidget<Int32Source, int>
{
public:
    IntSlider(const std::string& label, std::shared_ptr<Int32Source> source);

    void SetValue(int value) override;
    virtual IntVector2 GetSoftRange() const;
    virtual IntVector2 GetRange() const;
};

// A double value typed as text.
class RealTextEntry : public ValueWidget<DoubleSource, double>
{
public:
    RealTextEntry(const std::string& label, std::shared_ptr<DoubleSource> source);

    void SetValue(double value) override;
    virtual Vector2<double> GetRange() const;
};

// An int value typed as text.
class IntTextEntry : public ValueWidget<Int32Source, int>
{
public:
    IntTextEntry(const std::string& label, std::shared_ptr<Int32Source> source);

    void SetValue(int value) override;
    virtual IntVector2 GetRange() const;
};

// value clamped to range: min when below min or NaN, max when above max.
double ClampToRange(double value, const Vector2<double>& range);
int ClampToRange(int value, const IntVector2& range);

} // namespace ZV
