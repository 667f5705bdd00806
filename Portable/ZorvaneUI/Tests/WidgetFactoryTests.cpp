/*
 * Checks the factory functions that create a widget together with the source bound to an
 * application value. The tests make a widget from a pointer or from a getter and setter, take it
 * from the builder's WidgetPtr, change it through the widget and look at the bound variable. Bound
 * variables are captured by address or reference, so they have to outlive the widgets.
 */
#include "ZorvaneUI/WidgetFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{

namespace Factory = ZV::WidgetFactory;

// The values leave gaps so that value and list position differ: Sharp has the value 4 but is third
// in a full list, at index 2.
enum class BrushFalloff : std::uint8_t
{
    Smooth = 0,
    Linear = 2,
    Sharp = 4,
};

TEST(WidgetFactoryTest, SliderDoubleShowsTheSliderRangeAndEnforcesTheValidOne)
{
    double size = 50.0;
    // The first pair is the slider's visible range, the second the valid one. Input is clamped to
    // the second, so 2000 is stored as 1000 and 0.01 as 0.1.
    auto slider = Factory::SliderDouble("Dimension", &size, {5, 250}, {0.1, 1000}, {}).WidgetPtr;
    EXPECT_EQ(slider->GetSoftRange(), ZV::Vector2d(5, 250));
    EXPECT_EQ(slider->GetRange(), ZV::Vector2d(0.1, 1000));
    slider->SetValue(2000);
    EXPECT_EQ(size, 1000);
    slider->SetValue(0.01);
    EXPECT_EQ(size, 0.1);
    EXPECT_EQ(slider->GetLabel(), "Dimension");
}

TEST(WidgetFactoryTest, TextEntryIntUsesOneRangeForSoftAndHard)
{
    int threads = 4;
    auto entry = Factory::TextEntryInt("Threads", [&]() { return threads; }, [&](int v) { threads = v; }, {1, 8}, {})
                     .WidgetPtr;
    EXPECT_EQ(entry->GetRange(), (ZV::IntVector2{1, 8}));
    // The factory takes a single range, which has to answer the soft query as well as the hard
    // one.
    EXPECT_EQ(entry->Source->Range(true), (ZV::IntVector2{1, 8}));
    entry->SetValue(0);
    EXPECT_EQ(threads, 1);
}

TEST(WidgetFactoryTest, SliderFloatStoresTheNearestFloat)
{
    float strength = 0.5f;
    auto slider = Factory::SliderFloat("Strength", &strength, {0, 1}, {0, 1}, {}).WidgetPtr;
    slider->SetValue(0.1);
    EXPECT_EQ(strength, 0.1f);
    // The double 0.1 is narrowed when stored, so reading it back gives the widened float, which is
    // not equal to 0.1.
    EXPECT_EQ(slider->GetValue(), static_cast<double>(0.1f));
}

TEST(WidgetFactoryTest, EnabledPredicatesAndDirectExecution)
{
    bool snap = false;
    auto checkbox = Factory::Checkbox("Snap", &snap, {}).WidgetPtr;
    EXPECT_TRUE(checkbox->IsEnabled());
    // An empty predicate left the checkbox enabled; SetEnabled then overrides that.
    checkbox->SetEnabled(false);
    EXPECT_FALSE(checkbox->IsEnabled());

    int runs = 0;
    auto button = Factory::Button("Apply", [&runs]() { ++runs; }, []() { return false; }).WidgetPtr;
    EXPECT_FALSE(button->IsEnabled());
    // Execute does not ask the predicate, so the action runs although the button is disabled.
    // Callers must check IsEnabled first.
    button->Execute();
    EXPECT_EQ(runs, 1);
}

TEST(WidgetFactoryTest, ToggleSetItemsHaveTheirOwnPredicates)
{
    bool x = true;
    bool y = false;
    // Each entry binds its own variable and predicate, and the last argument is the predicate of
    // the whole set. Disabling Y therefore leaves both X and the set enabled.
    auto set = Factory::ToggleButtonSet("Axes",
                                        {{"X", "Mirror in X", &x, {}}, {"Y", "Mirror in Y", &y, []() { return false; }}},
                                        {})
                   .WidgetPtr;
    ASSERT_EQ(set->GetItemCount(), 2);
    EXPECT_TRUE(set->IsItemEnabled(0));
    EXPECT_FALSE(set->IsItemEnabled(1));
    EXPECT_TRUE(set->IsEnabled());
    EXPECT_EQ(set->GetItemTooltip(1), "Mirror in Y");

    // Like Execute, setting an item goes through even though that item is disabled, and the
    // neighbouring X keeps its value.
    set->SetItemValue(1, true);
    EXPECT_TRUE(y);
    EXPECT_TRUE(set->GetItemValue(0));
}

TEST(WidgetFactoryTest, ByteEnumDropDownTranslatesValuesAndIndices)
{
    BrushFalloff falloff = BrushFalloff::Sharp;
    int changes = 0;
    auto dropDown = Factory::EnumDropDown("Falloff", &falloff, {{0, "Smooth"}, {2, "Linear"}, {4, "Sharp"}}, {})
                        .SetOnValueChanged([&changes]() { ++changes; })
                        .WidgetPtr;
    // The widget speaks in indices: Sharp, value 4, reads as 2. Setting index 1 stores the value
    // 2, which is Linear.
    EXPECT_EQ(dropDown->GetValue(), 2);
    dropDown->SetValue(1);
    EXPECT_EQ(falloff, BrushFalloff::Linear);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dropDown->GetItem(2).Label, "Sharp");
}

TEST(WidgetFactoryTest, ByteEnumButtonSetAndFunctionForms)
{
    BrushFalloff falloff = BrushFalloff::Smooth;
    // The list may omit enumerators. Without Linear, index 1 means the value 4, so the SetValue
    // call below stores Sharp.
    auto buttons = Factory::EnumButtonSet("Falloff", &falloff, {{0, "Smooth", "Soft edge"}, {4, "Sharp"}}, {}).WidgetPtr;
    EXPECT_EQ(buttons->GetItemTooltip(0), "Soft edge");
    buttons->SetValue(1);
    EXPECT_EQ(falloff, BrushFalloff::Sharp);

    // The function form is given the enum type explicitly, where the pointer form takes it from
    // the variable. Getter and setter work with enumerators, while the items still list plain
    // numbers.
    auto dropDown = Factory::EnumDropDown<BrushFalloff>(
                        "Falloff", [&falloff]() { return falloff; }, [&falloff](BrushFalloff v) { falloff = v; },
                        {{0, "Smooth"}, {4, "Sharp"}}, {})
                        .WidgetPtr;
    EXPECT_EQ(dropDown->GetValue(), 1);
    dropDown->SetValue(0);
    EXPECT_EQ(falloff, BrushFalloff::Smooth);
}

TEST(WidgetFactoryTest, BuilderCallsConfigureTheWidget)
{
    bool snap = false;
    bool showIt = false;
    auto builder = Factory::Checkbox("Snap", &snap, {});
    // Two flags are set so that SetAdvanced(false) can be seen to clear only its own bit and leave
    // HideLabel alone.
    builder.WidgetPtr->SetFlags(ZV::Widget::Advanced | ZV::Widget::HideLabel);
    builder.SetAdvanced(false).SetTooltip("Snap to grid").SetVisibleIf([&showIt]() { return showIt; });
    EXPECT_EQ(builder.WidgetPtr->GetFlags(), ZV::Widget::HideLabel);
    EXPECT_EQ(builder.WidgetPtr->Tooltip, "Snap to grid");
    // The predicate reads showIt when asked, and it is still false.
    EXPECT_FALSE(builder.Get()->IsVisible());
    builder.SetAdvanced(true);
    EXPECT_EQ(builder.WidgetPtr->GetFlags(), ZV::Widget::HideLabel | ZV::Widget::Advanced);
}

TEST(WidgetFactoryTest, TextWidgetsBindTheirText)
{
    std::string name = "Box";
    // The last argument turns on Multiline.
    auto entry = Factory::TextEntry("Name", [&]() { return name; }, [&](std::string v) { name = v; }, {}, true).WidgetPtr;
    EXPECT_TRUE(entry->Multiline);
    entry->SetValue("Sphere");
    EXPECT_EQ(name, "Sphere");
    // The setter has updated the variable, and the source's cached text must match it.
    EXPECT_EQ(entry->Source->Value, "Sphere");

    // Bound to the same string as the entry above, so this widget replaces "Sphere".
    auto prompt = Factory::PromptEntry("Prompt", [&]() { return name; }, [&](std::string v) { name = v; }, {}).WidgetPtr;
    EXPECT_EQ(prompt->GetKind(), ZV::WidgetKind::PromptEntry);
    prompt->SetValue("A red chair");
    EXPECT_EQ(name, "A red chair");

    auto view = Factory::TextView("Status", [&]() { return name; }, false).WidgetPtr;
    // A text view gets no setter, so the new text has nowhere to go and reading still returns what
    // the getter supplies.
    view->SetValue("changed");
    EXPECT_EQ(name, "A red chair");
    EXPECT_EQ(view->GetValue(), "A red chair");
}

TEST(WidgetFactoryTest, ColorPickerUsesTheGivenRange)
{
    ZV::Vector4f tint(0.2f, 0.2f, 0.2f, 0.5f);
    auto picker = Factory::ColorPicker("Tint", [&]() { return tint; }, [&](ZV::Vector4f v) { tint = v; }, {0, 4}, {})
                      .WidgetPtr;
    EXPECT_EQ(picker->GetRange(), ZV::Vector2d(0, 4));
    // Green is clamped from 9 to 4, and the given alpha of 1 is ignored in favour of the 0.5
    // already held by tint.
    picker->SetValue({3.0f, 9.0f, 0.0f, 1.0f});
    EXPECT_EQ(tint, ZV::Vector4f(3.0f, 4.0f, 0.0f, 0.5f));
}

} // namespace
