/*
 * Checks what numeric and color widgets store when they are given out-of-range or NaN input. Each
 * widget is built over a source with known ranges, SetValue is called, and the application's
 * variable is compared with the expected result. Soft ranges never limit what is stored; the hard
 * range does, and a color's alpha always comes from the source.
 */
#include "ZorvaneUI/ColorPicker.h"
#include "ZorvaneUI/RangeWidgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

// A double source over one stored value with fixed soft and hard ranges.
struct StoredDouble
{
    double Stored = 0.0;
    int Changes = 0;

    std::shared_ptr<ZV::DoubleSource> MakeSource(ZV::Vector2d soft, ZV::Vector2d hard)
    {
        auto source = std::make_shared<ZV::DoubleSource>();
        // Both functions capture this, so the object must outlive the source and stay at the same
        // address.
        source->Initialize([this]() { return Stored; }, [this](double value) { Stored = value; },
                           [soft, hard](bool isSoft) { return isSoft ? soft : hard; }, {});
        return source;
    }
};

struct IntClampCase
{
    int Input;
    int Stored;
};

class IntClampTest : public testing::TestWithParam<IntClampCase>
{
};

TEST_P(IntClampTest, SliderAndTextEntryEnforceTheHardRange)
{
    // Starting at 3, which no case expects, makes a missing write visible.
    int sliderValue = 3;
    int entryValue = 3;
    // The soft range lies inside the hard one, so the input 7 tells them apart: clamping to the
    // soft range would store 5.
    auto range = [](bool soft) { return soft ? ZV::IntVector2{2, 5} : ZV::IntVector2{0, 10}; };
    auto sliderSource = std::make_shared<ZV::Int32Source>();
    sliderSource->InitializeFromReference(&sliderValue, range, {});
    auto entrySource = std::make_shared<ZV::Int32Source>();
    entrySource->InitializeFromReference(&entryValue, range, {});
    ZV::IntSlider slider("Count", sliderSource);
    ZV::IntTextEntry entry("Count", entrySource);

    slider.SetValue(GetParam().Input);
    entry.SetValue(GetParam().Input);
    EXPECT_EQ(sliderValue, GetParam().Stored);
    EXPECT_EQ(entryValue, GetParam().Stored);
    // The cached value must be the clamped one as well, not the raw input.
    EXPECT_EQ(sliderSource->Value, GetParam().Stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntClampTest,
                         testing::Values(IntClampCase{-5, 0}, IntClampCase{12, 10}, IntClampCase{7, 7},
                                         IntClampCase{0, 0}, IntClampCase{10, 10}));

struct RealClampCase
{
    const char* Name;
    double Input;
    double Stored;
};

class RealClampTest : public testing::TestWithParam<RealClampCase>
{
};

TEST_P(RealClampTest, SliderClampsToTheHardRangeNotTheSoftOne)
{
    StoredDouble value;
    ZV::RealSlider slider("Size", value.MakeSource({5.0, 250.0}, {0.1, 1000.0}));
    // The input 400 exceeds the soft maximum of 250 but is stored unchanged, and only beyond 1000
    // is it cut.
    slider.SetValue(GetParam().Input);
    EXPECT_EQ(value.Stored, GetParam().Stored);
    EXPECT_EQ(slider.GetSoftRange(), ZV::Vector2d(5.0, 250.0));
}

// NaN compares false with both bounds, so comparisons alone could let it through. It has to end up
// as the minimum 0.1, while the infinities go to the bound on their side.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealClampTest,
    testing::Values(RealClampCase{"BelowMin", 0.01, 0.1}, RealClampCase{"AboveMax", 2000.0, 1000.0},
                    RealClampCase{"OutsideSoftInsideHard", 400.0, 400.0},
                    RealClampCase{"NaNGivesMin", std::numeric_limits<double>::quiet_NaN(), 0.1},
                    RealClampCase{"MinusInfinity", -std::numeric_limits<double>::infinity(), 0.1},
                    RealClampCase{"PlusInfinity", std::numeric_limits<double>::infinity(), 1000.0}),
    [](const testing::TestParamInfo<RealClampCase>& info) { return info.param.Name; });

TEST(RealTextEntryTest, NaNGivesTheHardMinimum)
{
    StoredDouble value;
    // The soft and hard minimum differ, 0 against -2, so the result shows which one NaN falls back
    // to.
    ZV::RealTextEntry entry("Tolerance", value.MakeSource({0.0, 1.0}, {-2.0, 2.0}));
    entry.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(value.Stored, -2.0);
}

struct ColorCase
{
    const char* Name;
    ZV::Vector4f Input;
    ZV::Vector2d Range;
    ZV::Vector4f Stored;
};

class ColorPickerTest : public testing::TestWithParam<ColorCase>
{
};

TEST_P(ColorPickerTest, ClampsColourAndKeepsTheSourcesAlpha)
{
    const ColorCase& c = GetParam();
    // The alpha of 1 differs from the alpha in each input, so copying the input's alpha would fail
    // the comparison.
    ZV::Vector4f stored(0.3f, 0.3f, 0.3f, 1.0f);
    int changes = 0;
    auto source = std::make_shared<ZV::Color3Source>();
    const ZV::Vector2d range = c.Range;
    source->Initialize([&stored]() { return stored; }, [&stored](ZV::Vector4f value) { stored = value; },
                       [range]() { return range; }, {});
    ZV::ColorPicker picker("Tint", source);
    picker.OnValueChanged = [&changes]() { ++changes; };

    picker.SetValue(c.Input);
    EXPECT_EQ(stored, c.Stored);
    EXPECT_EQ(source->Value, c.Stored);
    // One callback for the whole color, however many channels were clamped.
    EXPECT_EQ(changes, 1);
}

// With the range 0 to 4, a green of 5 becomes 4 while a red of 3 passes. Channels are clamped one
// by one, so a NaN in red turns to 0 and leaves the others as given. The alpha inputs 0.25, 0 and
// 0.5 have no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorPickerTest,
    testing::Values(ColorCase{"ClampedToUnitRange", {2.0f, -1.0f, 0.5f, 0.25f}, {0.0, 1.0}, {1.0f, 0.0f, 0.5f, 1.0f}},
                    ColorCase{"HdrRangeKeepsBrightValues", {3.0f, 5.0f, 0.5f, 0.0f}, {0.0, 4.0}, {3.0f, 4.0f, 0.5f, 1.0f}},
                    ColorCase{"NaNChannelGivesMin",
                              {std::numeric_limits<float>::quiet_NaN(), 0.2f, 0.2f, 0.5f},
                              {0.0, 1.0},
                              {0.0f, 0.2f, 0.2f, 1.0f}}),
    [](const testing::TestParamInfo<ColorCase>& info) { return info.param.Name; });

} // namespace
