#pragma once

#include "ZorvaneCore/Vector2.h"
#include "ZorvaneCore/Vector4.h"

#include <functional>
#include <string>

namespace ZV
{

// Value sources connect a widget to the application value it shows through a getter, a setter,
// an optional range function and an optional enabled predicate. Value caches the last value read;
// widgets always read through Getter. A range is {min, max}; Range(true) gives the soft range a
// slider shows, Range(false) the hard range that setting a value enforces. An empty EnabledIf
// counts as enabled, and initialisers keep the previous EnabledIf when given an empty one.
// Sources made from a pointer keep it: the pointed-to value must outlive the source.

struct BoolSource
{
    bool Value = false;
    std::function<bool()> Getter;
    std::function<void(bool)> Setter;
    std::function<bool()> EnabledIf;

    void InitializeFromReference(bool* value, std::function<bool()> enabled);
};

struct Int32Source
{
    using RangeFunction = std::function<IntVector2(bool soft)>;

    int Value = 0;
    std::function<int()> Getter;
    std::function<void(int)> Setter;
    RangeFunction Range;
    std::function<bool()> EnabledIf;

    // The range an empty range function stands for, soft and hard alike.
    static constexpr int DefaultMin = -2147483647;
    static constexpr int DefaultMax = 2147483647;

    void Initialize(std::function<int()> getter, std::function<void(int)> setter, RangeFunction range,
                    std::function<bool()> enabled);
    void InitializeFromReference(int* value, RangeFunction range, std::function<bool()> enabled);
};

struct DoubleSource
{
    using RangeFunction = std::function<Vector2<double>(bool soft)>;

    double Value = 0.0;
    std::function<double()> Getter;
    std::function<void(double)> Setter;
    RangeFunction Range;
    std::function<bool()> EnabledIf;

    // The range an empty range function stands for in InitializeFromReference.
    static constexpr double DefaultMin = -4611685743549480960.0;
    static constexpr double DefaultMax = 4611685743549480960.0;

    // range is required: it is moved in unchanged, with no default.
    void Initialize(std::function<double()> getter, std::function<void(double)> setter, RangeFunction range,
                    std::function<bool()> enabled);
    void InitializeFromReference(double* value, RangeFunction range, std::function<bool()> enabled);
};

// An RGBA colour; the range applies to red, green and blue alike.
struct Color3Source
{
    using RangeFunction = std::function<Vector2<double>()>;

    Vector4<float> Value{};
    std::function<Vector4<float>()> Getter;
    std::function<void(Vector4<float>)> Setter;
    RangeFunction Range;
    std::function<bool()> EnabledIf;

    // An empty range function becomes {0, 1}.
    void Initialize(std::function<Vector4<float>()> getter, std::function<void(Vector4<float>)> setter,
                    RangeFunction range, std::function<bool()> enabled);
};

struct StringSource
{
    std::string Value;
    std::function<std::string()> Getter;
    std::function<void(std::string)> Setter;
    std::function<bool()> EnabledIf;

    void Initialize(std::function<std::string()> getter, std::function<void(std::string)> setter,
                    std::function<bool()> enabled);
};

// The action of a button; the button factory fills both fields.
struct ActionSource
{
    std::function<void()> Action;
    std::function<bool()> EnabledIf;
};

// True when the source's EnabledIf is empty or returns true.
template <class Source>
bool IsSourceEnabled(const Source& source)
{
    return !source.EnabledIf || source.EnabledIf();
}

} // namespace ZV
