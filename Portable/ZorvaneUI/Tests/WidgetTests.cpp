/*
 * Checks the widget classes through their public interface: when a widget is drawn, how its
 * visibility and type code are formed, and how labels and boolean values travel through shared
 * sources. A table of cases drives the drawing rule. The boolean tests use CallLog, whose source
 * writes down each getter and setter call, so the expected order can be compared as a plain list.
 * Sources hold a getter, a setter and a cached Value, and the tests tell apart what the getter
 * returns and what the cache holds.
 */
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/Widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

struct DrawCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* Name;
    bool Visible;
    bool Enabled;
    bool Advanced;
    // The expected result: Visible && (Enabled || !Advanced) reproduces the six rows below.
    bool ShouldDraw;
};

class ShouldDrawTest : public testing::TestWithParam<DrawCase>
{
};

TEST_P(ShouldDrawTest, FollowsVisibilityAndAdvancedEnabling)
{
    const DrawCase& c = GetParam();
    ZV::Widget widget(ZV::WidgetKind::Separator);
    widget.SetVisible(c.Visible);
    widget.SetEnabled(c.Enabled);
    widget.SetFlags(c.Advanced ? ZV::Widget::Advanced : 0);
    EXPECT_EQ(widget.ShouldDraw(), c.ShouldDraw);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShouldDrawTest,
                         testing::Values(DrawCase{"VisibleEnabled", true, true, false, true},
                                         DrawCase{"DisabledIsDrawnGreyedOut", true, false, false, true},
                                         DrawCase{"DisabledAdvancedIsLeftOut", true, false, true, false},
                                         DrawCase{"EnabledAdvancedIsDrawn", true, true, true, true},
                                         DrawCase{"InvisibleIsNeverDrawn", false, true, false, false},
                                         DrawCase{"InvisibleAdvancedIsNeverDrawn", false, true, true, false}),
                         [](const testing::TestParamInfo<DrawCase>& info) { return info.param.Name; });

TEST(WidgetTest, VisibleIfOverridesSetVisible)
{
    ZV::Widget widget(ZV::WidgetKind::Separator);
    bool shown = true;
    // The predicate holds a reference to the local, so changing shown later changes the answer
    // without another call on the widget.
    widget.SetVisibleIf([&shown]() { return shown; });
    widget.SetVisible(false);
    EXPECT_TRUE(widget.IsVisible());
    shown = false;
    EXPECT_FALSE(widget.IsVisible());
}

TEST(WidgetTest, CustomWidgetKeepsItsIdentifierInTheHighHalf)
{
    ZV::CustomWidget widget(18516);
    // The low 32 bits carry 65536 (0x10000) and the high 32 bits the identifier 18516 (0x4854), so
    // the whole code is 0x0000485400010000.
    EXPECT_EQ(widget.GetTypeCode() & 0xFFFFFFFFu, 65536u);
    EXPECT_EQ(widget.GetTypeCode() >> 32, 18516u);
    EXPECT_EQ(widget.GetKind(), ZV::WidgetKind::Custom);
    EXPECT_EQ(widget.GetIdentifier(), 18516);
}

TEST(WidgetTest, LabelsAreStaticOrReadThroughTheSharedGetter)
{
    auto source = std::make_shared<ZV::ActionSource>();
    ZV::ActionButton fixed("Accept", source);
    EXPECT_EQ(fixed.GetLabel(), "Accept");

    // A busy label rewrites its own text at each read.
    auto busy = std::make_shared<ZV::TextAccessor>();
    int frame = 0;
    // The getter captures a raw pointer because a shared_ptr to its own accessor would form a
    // cycle and never be freed. The explicit return type matters too: without it the lambda would
    // return a copy instead of a reference to Text.
    busy->Getter = [accessor = busy.get(), &frame]() -> const std::string& {
        accessor->Text = "Working" + std::string(static_cast<std::size_t>(frame % 3), '.');
        return accessor->Text;
    };
    ZV::ActionButton animated(busy, source);
    EXPECT_EQ(animated.GetLabel(), "Working");
    frame = 2;
    // Frame 2 gives 2 % 3 = 2 dots, while frame 0 gave none.
    EXPECT_EQ(animated.GetLabel(), "Working..");
}

// Records the order of setter, getter and change callback.
struct CallLog
{
    std::vector<std::string> Calls;
    bool Stored = false;

    // The source's lambdas keep a pointer to this log, so the log must outlive every use of the
    // source. The tests declare it before the widget for that reason.
    std::shared_ptr<ZV::BoolSource> MakeSource()
    {
        auto source = std::make_shared<ZV::BoolSource>();
        source->Getter = [this]() {
            Calls.push_back("get");
            return Stored;
        };
        source->Setter = [this](bool value) {
            Calls.push_back("set");
            Stored = value;
        };
        return source;
    }
};

TEST(WidgetTest, CheckboxNotifiesOnceAfterSetterAndCacheRefresh)
{
    CallLog log;
    ZV::Checkbox checkbox("Snap", log.MakeSource());
    checkbox.OnValueChanged = [&]() {
        // Runs inside the callback, which proves that the cache already holds the new value when
        // listeners are told.
        EXPECT_TRUE(checkbox.Source->Value);
        log.Calls.push_back("changed");
    };
    checkbox.SetValue(true);
    EXPECT_EQ(log.Calls, (std::vector<std::string>{"set", "get", "changed"}));
}

TEST(WidgetTest, ToggleButtonsNeverCallAChangeCallback)
{
    CallLog log;
    ZV::ToggleButton toggle("Grid", log.MakeSource());
    toggle.SetValue(true);
    EXPECT_TRUE(log.Stored);
    EXPECT_TRUE(toggle.Source->Value);
    EXPECT_EQ(log.Calls, (std::vector<std::string>{"set", "get"}));
}

TEST(WidgetTest, ToggleButtonReadsTheGetterNotTheCache)
{
    CallLog log;
    ZV::ToggleButton toggle("Grid", log.MakeSource());
    // Changes the stored value behind the widget's back, without the setter, so that getter and
    // cache disagree.
    log.Stored = true;
    EXPECT_TRUE(toggle.GetValue());
    EXPECT_FALSE(toggle.Source->Value);
}

} // namespace
