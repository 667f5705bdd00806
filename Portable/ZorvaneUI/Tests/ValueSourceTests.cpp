/*
 * Checks the sources that connect widgets to application values, set up either from a pointer or
 * from functions. The tests cover which defaults replace empty functions, how the cached Value
 * relates to the live getter, and how enum sources translate between application values and item
 * indices.
 */
#include "ZorvaneUI/EnumSource.h"
#include "ZorvaneUI/ValueSources.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(ValueSourceTest, EmptyRangeFunctionsGetTheirDefaults)
{
    int intValue = 0;
    ZV::Int32Source fromReference;
    fromReference.InitializeFromReference(&intValue, {}, {});
    // The default is symmetric, so its minimum is one above the lowest 32-bit integer, and the
    // soft and hard ranges agree.
    EXPECT_EQ(fromReference.Range(false), (ZV::IntVector2{-2147483647, 2147483647}));
    EXPECT_EQ(fromReference.Range(true), (ZV::IntVector2{-2147483647, 2147483647}));

    ZV::Int32Source fromFunctions;
    fromFunctions.Initialize([]() { return 4; }, [](int) {}, {}, {});
    EXPECT_EQ(fromFunctions.Range(false), (ZV::IntVector2{-2147483647, 2147483647}));
    // Nobody has called the getter here, so Initialize must have read it once to fill the cache.
    EXPECT_EQ(fromFunctions.Value, 4);

    double doubleValue = 0.0;
    ZV::DoubleSource real;
    real.InitializeFromReference(&doubleValue, {}, {});
    EXPECT_EQ(real.Range(false), ZV::Vector2d(-4611685743549480960.0, 4611685743549480960.0));

    ZV::Color3Source color;
    color.Initialize([]() { return ZV::Vector4f(); }, [](ZV::Vector4f) {}, {}, {});
    // A color range takes no soft or hard flag; one range of 0 to 1 is the default.
    EXPECT_EQ(color.Range(), ZV::Vector2d(0.0, 1.0));
}

TEST(ValueSourceTest, EmptyEnabledKeepsTheEarlierPredicate)
{
    bool value = false;
    ZV::BoolSource source;
    source.InitializeFromReference(&value, {});
    EXPECT_TRUE(ZV::IsSourceEnabled(source));

    source.InitializeFromReference(&value, []() { return false; });
    // An empty predicate means "leave as is", not "always enabled": the one returning false
    // survives the second call. Only a source that never had a predicate counts as enabled.
    source.InitializeFromReference(&value, {});
    EXPECT_FALSE(ZV::IsSourceEnabled(source));
}

TEST(ValueSourceTest, ReferenceCacheIsTakenOnceWhileTheGetterIsLive)
{
    bool value = true;
    ZV::BoolSource source;
    source.InitializeFromReference(&value, {});
    value = false;
    // Value still holds what was read during initialisation, while Getter follows the variable.
    // Code that needs the current state must call Getter.
    EXPECT_TRUE(source.Value);
    EXPECT_FALSE(source.Getter());
    source.Setter(true);
    EXPECT_TRUE(value);
}

struct InlineCase
{
    const char* Name;
    int Held;
    int ExpectedIndex;
};

class InlineEnumTest : public testing::TestWithParam<InlineCase>
{
};

TEST_P(InlineEnumTest, MapsApplicationValuesToItemIndices)
{
    int held = GetParam().Held;
    ZV::InlineEnumSource source;
    source.AddItem(5, "Low");
    source.AddItem(7, "High");
    source.InitializeFromReference(&held, {});
    // The source maps the held value to a position: 5 gives 0 and 7 gives 1. The unlisted 6 also
    // gives 0, so an index of 0 does not prove that the first item's value is held.
    EXPECT_EQ(source.GetValue(), GetParam().ExpectedIndex);
}

INSTANTIATE_TEST_SUITE_P(Cases, InlineEnumTest,
                         testing::Values(InlineCase{"FirstItem", 5, 0}, InlineCase{"SecondItem", 7, 1},
                                         InlineCase{"UnlistedValueReadsAsFirstItem", 6, 0}),
                         [](const testing::TestParamInfo<InlineCase>& info) { return info.param.Name; });

TEST(InlineEnumSourceTest, SelectingAnIndexWritesTheItemValue)
{
    int held = 5;
    ZV::InlineEnumSource source;
    source.AddItem(5, "Low");
    source.AddItem({7, "High", "Slower, finer"});
    source.InitializeFromReference(&held, {});
    // The argument is an index, so the item's value 7 is written, not 1.
    source.SetValue(1);
    EXPECT_EQ(held, 7);
    EXPECT_EQ(source.GetItem(1).Tooltip, "Slower, finer");
}

TEST(InlineEnumSourceTest, RepeatedValueMapsToItsFirstItemAndKeepsEveryCopy)
{
    int held = 1;
    ZV::InlineEnumSource source;
    source.AddItem(1, "A");
    source.AddItem(1, "B");
    source.InitializeFromReference(&held, {});
    // Both items carry the value 1 and the search stops at the first. The second remains listed
    // with its own label.
    EXPECT_EQ(source.GetValue(), 0);
    EXPECT_EQ(source.GetItemCount(), 2);
    EXPECT_EQ(source.GetItem(1).Label, "B");
}

TEST(InlineEnumSourceTest, ItemsAddedAfterInitialisingAreSeen)
{
    int held = 9;
    ZV::InlineEnumSource source;
    // The list is still empty at this point. The index is looked up when GetValue is called, so 9
    // is found at index 1 once both items exist.
    source.Initialize([&held]() { return held; }, [&held](int value) { held = value; }, {});
    source.AddItem(3, "Three");
    source.AddItem(9, "Nine");
    EXPECT_EQ(source.GetItemCount(), 2);
    EXPECT_EQ(source.GetValue(), 1);
}

TEST(InlineEnumSourceTest, IndicesOutsideTheListAreHarmless)
{
    // An empty list still reads as index 0, which a drop-down then asks for its preview.
    int held = 4;
    ZV::InlineEnumSource source;
    source.InitializeFromReference(&held, {});
    EXPECT_EQ(source.GetValue(), 0);
    // Reading past the end yields a blank item, with an empty label and the value 0.
    EXPECT_EQ(source.GetItem(0).Label, "");

    source.AddItem(4, "Four");
    // Only index 0 exists, so neither 3 nor -1 writes anything and held keeps 4.
    source.SetValue(3);
    source.SetValue(-1);
    EXPECT_EQ(held, 4);
    EXPECT_EQ(source.GetItem(1).Value, 0);
}

TEST(EnumSourceTest, InitializeReplacesFunctionsAndFollowsTheEnabledPredicate)
{
    bool enabled = true;
    ZV::EnumSource source;
    // The functions are getter, setter, item count, item by index and enabled predicate.
    // GetItem(2) passes its index on, which gives 2 * 10 = 20.
    source.Initialize([]() { return 2; }, [](int) {}, []() { return 3; },
                      [](int index) { return ZV::EnumSource::EnumValueText{index * 10, "item", ""}; },
                      [&enabled]() { return enabled; });
    EXPECT_EQ(source.GetValue(), 2);
    EXPECT_EQ(source.GetItemCount(), 3);
    EXPECT_EQ(source.GetItem(2).Value, 20);
    EXPECT_TRUE(source.IsEnabled());
    enabled = false;
    EXPECT_FALSE(source.IsEnabled());

    // Empty functions are treated differently here: the item function is replaced and becomes
    // empty, while the earlier predicate stays and still reads enabled, now false.
    source.Initialize([]() { return 0; }, [](int) {}, []() { return 1; }, {}, {});
    EXPECT_FALSE(source.IsEnabled());
    EXPECT_FALSE(static_cast<bool>(source.ItemAt));
}

} // namespace
