/*
 * Checks three containers of shared widgets: a panel of sections and rows, a flat toolbar, and a
 * root list that pairs widgets with placements. Plain separators are enough as content, since only
 * identity, visibility and lifetime matter here. The tests compare returned positions and indices,
 * enumeration callbacks and, after clearing, whether a weak pointer has expired.
 */
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/RootWidgetList.h"
#include "ZorvaneUI/Toolbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

std::shared_ptr<ZV::Widget> MakeSeparator(bool visible = true)
{
    auto widget = std::make_shared<ZV::Widget>(ZV::WidgetKind::Separator);
    widget->SetVisible(visible);
    return widget;
}

using Position = ZV::ControlPanel::RowPosition;

TEST(ControlPanelTest, RowsGoToTheLastSectionCreatingAnUntitledOne)
{
    ZV::ControlPanel panel("Tool Settings");
    // Positions are section first, then row. The panel has no section yet, so this call creates
    // one with an empty header and the widget becomes row 0 of section 0.
    EXPECT_EQ(panel.AddWidget(MakeSeparator()), (Position{0, 0}));
    EXPECT_EQ(panel.AddWidget(MakeSeparator()), (Position{0, 1}));
    EXPECT_EQ(panel.AddSection("Options"), 1);
    EXPECT_EQ(panel.AddWidget(MakeSeparator()), (Position{1, 0}));
    EXPECT_EQ(panel.Sections[0].Header->GetText(), "");

    ZV::ControlPanel empty("");
    EXPECT_EQ(empty.AddRow(MakeSeparator(), nullptr, nullptr), (Position{0, 0}));
}

TEST(ControlPanelTest, AddRowLeavesOutNullWidgets)
{
    ZV::ControlPanel panel("Tool Settings");
    auto a = MakeSeparator();
    auto c = MakeSeparator();
    // The null in the middle leaves no gap: c moves up to column 1, so column numbers count only
    // the widgets really given.
    panel.AddRow(a, nullptr, c);
    ASSERT_EQ(panel.Sections.size(), 1u);
    EXPECT_EQ(panel.Sections[0].Rows[0], (ZV::ControlPanel::Row{a, c}));
}

TEST(ControlPanelTest, ClearReleasesTheRowsWidgets)
{
    ZV::ControlPanel panel("Tool Settings");
    auto widget = MakeSeparator();
    std::weak_ptr<ZV::Widget> watched = widget;
    // Moving hands the test's only strong reference to the panel. With a copy left here, the weak
    // pointer could not expire after Clear.
    panel.AddWidget(std::move(widget));
    panel.Clear();
    EXPECT_TRUE(panel.Sections.empty());
    EXPECT_TRUE(watched.expired());
}

struct TabCase
{
    std::vector<std::string> Tabs;
    int Requested;
    int Selected;
};

class SetTabsTest : public testing::TestWithParam<TabCase>
{
};

TEST_P(SetTabsTest, ClampsTheSelection)
{
    ZV::ControlPanel panel("");
    // A start value that no case expects, so an unchanged selection cannot pass, not even with an
    // empty tab list.
    panel.SelectedTab = 7;
    std::vector<std::string> tabs = GetParam().Tabs;
    panel.SetTabs(std::move(tabs), GetParam().Requested);
    EXPECT_EQ(panel.SelectedTab, GetParam().Selected);
    EXPECT_EQ(panel.Tabs, GetParam().Tabs);
    // An emptied source shows that the strings were moved out and not copied.
    EXPECT_TRUE(tabs.empty());
}

// With two tabs the valid range is 0 to 1, so 5 becomes 1, -3 becomes 0 and 1 stays. An empty list
// gives 0, although no tab has that index.
INSTANTIATE_TEST_SUITE_P(Cases, SetTabsTest,
                         testing::Values(TabCase{{"Model", "Texture"}, 5, 1}, TabCase{{"Model", "Texture"}, -3, 0},
                                         TabCase{{"Model", "Texture"}, 1, 1}, TabCase{{}, 2, 0}));

TEST(ControlPanelTest, SetTabsWithItsOwnListKeepsIt)
{
    ZV::ControlPanel panel("");
    panel.Tabs = {"Model", "Texture"};
    // The argument is the panel's own member. Moving a vector onto itself may leave it empty, so
    // the two names must survive this call.
    panel.SetTabs(std::move(panel.Tabs), 1);
    EXPECT_EQ(panel.Tabs, (std::vector<std::string>{"Model", "Texture"}));
    EXPECT_EQ(panel.SelectedTab, 1);
}

TEST(ControlPanelTest, EnumeratesSectionsWithLiveHeadersAndRows)
{
    ZV::ControlPanel panel("");
    panel.AddSection("Brush");
    panel.AddWidget(MakeSeparator());
    panel.AddWidget(MakeSeparator());
    panel.AddSection("");
    auto counter = std::make_shared<ZV::TextAccessor>();
    // The lambda captures a raw pointer because the accessor owns its getter; capturing the shared
    // pointer would form a cycle that never frees it. The returned reference stays valid after the
    // call since the text lives in the accessor.
    counter->Getter = [accessor = counter.get()]() -> const std::string& {
        accessor->Text = "3 selected";
        return accessor->Text;
    };
    panel.Sections[1].Header = counter;

    std::vector<std::string> headers;
    panel.ForEachSection([&](int index, const std::string& header) {
        // The size is read before the push, so this demands indices that start at 0 and have no
        // gaps.
        EXPECT_EQ(index, static_cast<int>(headers.size()));
        headers.push_back(header);
    });
    EXPECT_EQ(headers, (std::vector<std::string>{"Brush", "3 selected"}));

    std::vector<int> rows;
    panel.ForEachRow(0, [&](int rowIndex, const ZV::ControlPanel::Row& row) {
        EXPECT_EQ(row.size(), 1u);
        rows.push_back(rowIndex);
    });
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));
}

TEST(ToolbarTest, AddingAListedWidgetReturnsItsIndex)
{
    ZV::Toolbar toolbar("AcceptToolbar");
    auto accept = MakeSeparator();
    auto cancel = MakeSeparator();
    EXPECT_EQ(toolbar.AddWidget(accept), 0);
    EXPECT_EQ(toolbar.AddWidget(cancel), 1);
    // A widget already listed is not added again: the call returns its old index 0 and the size
    // stays 2.
    EXPECT_EQ(toolbar.AddWidget(accept), 0);
    EXPECT_EQ(toolbar.Widgets.size(), 2u);
    toolbar.ClearWidgets();
    EXPECT_TRUE(toolbar.Widgets.empty());
}

TEST(ToolbarTest, DrawableOnlyKeepsListIndices)
{
    ZV::Toolbar toolbar("");
    toolbar.AddWidget(MakeSeparator(true));
    toolbar.AddWidget(MakeSeparator(false));
    toolbar.AddWidget(MakeSeparator(true));

    std::vector<int> drawable;
    // The final true skips widgets that should not be drawn. The hidden one at index 1 is left
    // out, yet the third still reports 2, so the index can be used on Widgets directly.
    toolbar.ForEachWidget([&](int index, const std::shared_ptr<ZV::Widget>&) { drawable.push_back(index); }, true);
    EXPECT_EQ(drawable, (std::vector<int>{0, 2}));

    std::vector<int> all;
    toolbar.ForEachWidget([&](int index, const std::shared_ptr<ZV::Widget>&) { all.push_back(index); }, false);
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2}));
}

TEST(RootWidgetListTest, FindOrAddKeepsTheFirstPlacement)
{
    ZV::RootWidgetList root;
    auto panel = MakeSeparator();
    ZV::PanelPlacement pinned;
    pinned.Mode = 1;
    pinned.Offset = {0, 100};
    ZV::PanelPlacement free;

    auto entry = root.FindOrAdd(panel, pinned);
    // The widget is already in the list, so the second placement is ignored: Mode stays 1 and is
    // not overwritten by the default 0 of free.
    auto again = root.FindOrAdd(panel, free);
    EXPECT_EQ(entry, again);
    EXPECT_EQ(root.size(), 1u);
    EXPECT_EQ(again->Placement.Mode, 1);
    EXPECT_EQ(again->Placement.Offset, (ZV::IntVector2{0, 100}));
}

TEST(RootWidgetListTest, RemoveKeepsTheOrderOfTheOthers)
{
    ZV::RootWidgetList root;
    auto first = MakeSeparator();
    auto second = MakeSeparator();
    auto third = MakeSeparator();
    for (const auto& widget : {first, second, third})
        root.FindOrAdd(widget, {});

    // A fresh separator equals none of the listed ones, because widgets are matched by identity
    // and not by kind. The failed removal leaves the list as it was.
    EXPECT_FALSE(root.Remove(MakeSeparator()));
    EXPECT_EQ(root.size(), 3u);
    EXPECT_TRUE(root.Remove(second));
    ASSERT_EQ(root.size(), 2u);
    // Closing the gap must shift third down to index 1, not swap it in some other order.
    EXPECT_EQ(root[0]->Widget, first);
    EXPECT_EQ(root[1]->Widget, third);
}

TEST(RootWidgetListTest, DefaultPlacementIsFreeAndUnlimited)
{
    const ZV::PanelPlacement placement;
    EXPECT_EQ(placement.Mode, 0);
    EXPECT_EQ(placement.MaxWidth, 99999);
    EXPECT_EQ(placement.MaxHeight, 99999);
    EXPECT_EQ(placement.MinWidth, 0);
    EXPECT_FALSE(placement.AutoWidth);
}

} // namespace
