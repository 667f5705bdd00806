/*
 * Checks the settings menu that resets a tool, from its single item down to the call on the tool,
 * and which menu items count as shown. Choosing an item is imitated by calling its Action
 * directly.
 */
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/DefaultSettingsMenu.h"

#include <gtest/gtest.h>

namespace
{

// Stands in for a tool with resettable settings.
struct FakeTool
{
    int Resets = 0;
    // Counts calls to the other method, so a menu wired to the wrong function is noticed.
    int OtherCalls = 0;
    void ResetSettingsToDefaults() { ++Resets; }
    void Shutdown() { ++OtherCalls; }
};

TEST(DefaultSettingsMenuTest, HasOneResetItemRunningTheAction)
{
    int runs = 0;
    auto menu = ZV::MakeDefaultSettingsMenu([&runs]() { ++runs; });
    ASSERT_EQ(menu->Items.size(), 1u);
    EXPECT_EQ(menu->Items[0].Label, "Reset to Defaults");
    EXPECT_TRUE(menu->Items[0].Tooltip.empty());
    EXPECT_FALSE(static_cast<bool>(menu->Items[0].EnabledIf));
    menu->Items[0].Action();
    EXPECT_EQ(runs, 1);
}

TEST(DefaultSettingsMenuTest, ChoosingResetCallsTheToolsResetOnce)
{
    FakeTool tool;
    ZV::ControlPanel panel("Tool Settings");
    panel.SetTitleBarMenu(ZV::BuildDefaultToolSettingsMenu(&tool), true);
    ASSERT_TRUE(panel.ShowTitleBarMenu);
    ASSERT_EQ(panel.TitleBarMenu->GetShownItemCount(), 1);

    panel.TitleBarMenu->Items[0].Action();
    EXPECT_EQ(tool.Resets, 1);
    EXPECT_EQ(tool.OtherCalls, 0);
}

TEST(SimpleMenuSourceTest, ItemsWithoutActionAreNotShown)
{
    ZV::SimpleMenuSource menu;
    EXPECT_EQ(menu.GetShownItemCount(), 0);
    // An item without an action is still stored, so Items holds 2 entries while the shown count is
    // 1.
    menu.AddItem({"Placeholder", "", {}, {}});
    menu.AddItem({"Run", "", {}, []() {}});
    EXPECT_EQ(menu.Items.size(), 2u);
    EXPECT_EQ(menu.GetShownItemCount(), 1);
}

} // namespace
