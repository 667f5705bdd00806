// A tool settings panel built the way panels are written, edited the way the view edits it:
// every change is queued during the frame and run after the last window.
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/DeferredWidgetEdit.h"
#include "ZorvaneUI/DefaultSettingsMenu.h"
#include "ZorvaneUI/WidgetFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace
{

namespace Factory = ZV::WidgetFactory;

enum class RemeshMode : std::uint8_t
{
    Uniform = 0,
    Adaptive = 1,
};

struct BoxProperties
{
    // These initial values are also what a reset restores, and the tests compare against them.
    double Width = 100.0;
    int Subdivisions = 1;
    bool Centered = true;
    RemeshMode Mode = RemeshMode::Uniform;
};

struct FakeBoxTool
{
    BoxProperties Properties;
    int Recomputes = 0;
    int Resets = 0;
    void ResetSettingsToDefaults()
    {
        // Assigns into the existing object, so the addresses that widgets were bound to remain
        // valid and the widgets see the restored values.
        Properties = BoxProperties{};
        ++Resets;
    }
};

// Owns the panel, while its widgets and menu refer to the tool passed to Build. The tool must
// therefore outlive their use; the tests declare it first, so it is destroyed last.
struct BoxPanel
{
    std::shared_ptr<ZV::ControlPanel> Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");

    void Build(FakeBoxTool& tool)
    {
        BoxProperties& p = tool.Properties;
        // The predicate below is stored in a widget that the panel owns. A raw pointer avoids the
        // ownership cycle that a captured shared pointer would create.
        ZV::ControlPanel* panel = Panel.get();
        panel->HasAdvancedOptions = true;
        panel->AddSection("Box Settings");
        panel->AddWidget(Factory::SliderDouble("Width", &p.Width, {5, 250}, {0.1, 1000}, {})
                             .SetTooltip("Width of the box")
                             .Get());
        // The predicate reads the flag on each call, so switching advanced options takes effect
        // without rebuilding the panel.
        panel->AddWidget(Factory::SliderInt32("Subdivisions", &p.Subdivisions, {1, 16}, {0, 64},
                                              [panel]() { return panel->ShowAdvancedOptions; })
                             .SetAdvanced(true)
                             .Get());
        // The trailing null adds no column. This row has the checkbox in column 0 and the
        // drop-down in column 1, which the tests rely on when they call At.
        panel->AddRow(Factory::Checkbox("Centered", &p.Centered, {}).Get(),
                      Factory::EnumDropDown("Mode", &p.Mode, {{0, "Uniform"}, {1, "Adaptive"}}, {})
                          .SetOnValueChanged([&tool]() { ++tool.Recomputes; })
                          .Get(),
                      nullptr);
        panel->SetTitleBarMenu(ZV::BuildDefaultToolSettingsMenu(&tool), true);
    }

    template <class WidgetClass>
    WidgetClass& At(int section, int row, int column = 0)
    {
        // Neither the indices nor the cast are checked, so the caller must name the widget's real
        // class and a position that exists.
        return static_cast<WidgetClass&>(*Panel->Sections[section].Rows[row][column]);
    }
};

// One frame's queued edits, run in order after drawing.
struct FrameActions
{
    std::vector<std::function<void()>> Actions;
    void RunAll()
    {
        // Actions run in the order they were queued. They must not append to this vector
        // meanwhile, since growth would invalidate the loop's iterators.
        for (std::function<void()>& action : Actions)
            action();
        // Destroying the functions also releases whatever they captured.
        Actions.clear();
    }
};

TEST(SettingsPanelTest, FactoryChainBuildsTheBoundTree)
{
    FakeBoxTool tool;
    BoxPanel box;
    box.Build(tool);

    ASSERT_EQ(box.Panel->Sections.size(), 1u);
    EXPECT_EQ(box.Panel->Sections[0].Header->GetText(), "Box Settings");
    ASSERT_EQ(box.Panel->Sections[0].Rows.size(), 3u);

    auto& width = box.At<ZV::RealSlider>(0, 0);
    EXPECT_EQ(width.GetKind(), ZV::WidgetKind::RealSlider);
    EXPECT_EQ(width.Tooltip, "Width of the box");
    EXPECT_EQ(width.GetValue(), 100.0);

    auto& subdivisions = box.At<ZV::IntSlider>(0, 1);
    // The slider is marked advanced and ShowAdvancedOptions starts out false, so it is hidden
    // until the flag is set below.
    EXPECT_FALSE(subdivisions.ShouldDraw());
    box.Panel->ShowAdvancedOptions = true;
    EXPECT_TRUE(subdivisions.ShouldDraw());

    ASSERT_EQ(box.Panel->Sections[0].Rows[2].size(), 2u);
    EXPECT_EQ(box.At<ZV::Checkbox>(0, 2, 0).GetLabel(), "Centered");
    EXPECT_EQ(box.At<ZV::EnumComboSelector>(0, 2, 1).GetValue(), 0);
}

TEST(SettingsPanelTest, QueuedEditsChangeTheBoundValuesAfterTheFrame)
{
    FakeBoxTool tool;
    BoxPanel box;
    box.Build(tool);
    FrameActions frame;

    // Only builds the action. The value 5000 lies beyond the hard range of 0.1 to 1000 and is
    // clamped when the edit runs.
    frame.Actions.push_back(
        ZV::DeferWidgetEdit(box.At<ZV::RealSlider>(0, 0), [](ZV::RealSlider& w) { w.SetValue(5000.0); }));
    frame.Actions.push_back(
        ZV::DeferWidgetEdit(box.At<ZV::Checkbox>(0, 2, 0), [](ZV::Checkbox& w) { w.SetValue(false); }));
    frame.Actions.push_back(
        ZV::DeferWidgetEdit(box.At<ZV::EnumComboSelector>(0, 2, 1), [](ZV::EnumComboSelector& w) { w.SetValue(1); }));
    // Nothing has been applied yet, because queuing must not touch the tool.
    EXPECT_EQ(tool.Properties.Width, 100.0);

    frame.RunAll();
    EXPECT_EQ(tool.Properties.Width, 1000.0);
    EXPECT_FALSE(tool.Properties.Centered);
    EXPECT_EQ(tool.Properties.Mode, RemeshMode::Adaptive);
    // Three edits ran, but only the drop-down was given a change callback in Build.
    EXPECT_EQ(tool.Recomputes, 1);

    // The reset reaches the tool through the menu and undoes the width of 1000 set above.
    box.Panel->TitleBarMenu->Items[0].Action();
    EXPECT_EQ(tool.Resets, 1);
    EXPECT_EQ(tool.Properties.Width, 100.0);
}

TEST(SettingsPanelTest, EditQueuedAfterAnActionThatClearsThePanelIsDropped)
{
    FakeBoxTool tool;
    BoxPanel box;
    box.Build(tool);
    FrameActions frame;

    // Pressing "Accept" ends the tool, which clears its settings panel; a slider drag of the same
    // frame is queued after it.
    std::weak_ptr<ZV::Widget> slider = box.Panel->Sections[0].Rows[0][0];
    // Queued ahead of the slider edit, so the widget is already gone when that edit gets its turn.
    // Both actions are created while the panel is still filled, as At needs the row to exist.
    frame.Actions.push_back([&box]() { box.Panel->Clear(); });
    frame.Actions.push_back(
        ZV::DeferWidgetEdit(box.At<ZV::RealSlider>(0, 0), [](ZV::RealSlider& w) { w.SetValue(42.0); }));

    frame.RunAll();
    // Expiry proves that the queued edit did not keep the slider alive; it has to notice the loss
    // and skip writing 42.
    EXPECT_TRUE(slider.expired());
    EXPECT_EQ(tool.Properties.Width, 100.0);
}

TEST(SettingsPanelTest, ChangeCallbackThatRebuildsThePanelKeepsTheEditedWidgetAlive)
{
    FakeBoxTool tool;
    BoxPanel box;
    box.Build(tool);
    FrameActions frame;

    auto& mode = box.At<ZV::EnumComboSelector>(0, 2, 1);
    std::weak_ptr<ZV::Widget> watched = box.Panel->Sections[0].Rows[2][1];
    bool aliveDuringEdit = false;
    // Replaces the callback that Build installed. Clearing the panel drops its reference to the
    // very widget whose SetValue is still running, so the running edit must hold one of its own.
    mode.OnValueChanged = [&]() {
        box.Panel->Clear();
        aliveDuringEdit = !watched.expired();
    };
    frame.Actions.push_back(ZV::DeferWidgetEdit(mode, [](ZV::EnumComboSelector& w) {
        w.SetValue(1);
        // Written after the callback has emptied the panel, so this line touches a valid widget
        // only because the edit keeps it alive.
        w.Tooltip = "still here";
    }));

    frame.RunAll();
    EXPECT_TRUE(aliveDuringEdit);
    // The edit's reference lasts no longer than the run. From here on, mode refers to a destroyed
    // widget and must not be used.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(tool.Properties.Mode, RemeshMode::Adaptive);
}

TEST(DeferWidgetEditTest, WidgetNotOwnedBySharedPointerIsNotEdited)
{
    bool value = false;
    auto source = std::make_shared<ZV::BoolSource>();
    source->InitializeFromReference(&value, {});
    // A widget on the stack has no shared owner that the edit could track, so the action does
    // nothing when called and value stays false.
    ZV::Checkbox local("Local", source);
    auto action = ZV::DeferWidgetEdit(local, [](ZV::Checkbox& w) { w.SetValue(true); });
    action();
    EXPECT_FALSE(value);
}

} // namespace
