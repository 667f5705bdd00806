#pragma once

#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneUI/SimpleMenuSource.h"
#include "ZorvaneUI/TextAccessor.h"
#include "ZorvaneUI/Widget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZV
{

// A top-level panel of sections of widget rows, with optional tabs, a title-bar menu and a
// Show Advanced Options toggle. Tool settings panels, the tool palette, the browsers and the
// dialogs are control panels. Widgets in rows are shared: one widget may stand in several rows.
class ControlPanel : public Widget
{
public:
    // One to three widgets drawn side by side.
    using Row = std::vector<std::shared_ptr<Widget>>;

    struct Section
    {
        std::vector<Row> Rows;
        std::shared_ptr<TextAccessor> Header;
    };

    // Where AddWidget and AddRow put a row.
    struct RowPosition
    {
        int Section = 0;
        int Row = 0;
        bool operator==(const RowPosition&) const = default;
    };

    // A static title; an empty title gives a window without a title bar.
    explicit ControlPanel(const std::string& title);
    // Shares the title accessor.
    explicit ControlPanel(std::shared_ptr<TextAccessor> title);

    virtual const std::string& GetTitle() const;
    // Calls callback(index, header text) for every section in order.
    virtual void ForEachSection(FunctionRef<void(int index, const std::string& header)> callback) const;
    // Calls callback(row index, row) for every row of section, which must lie in [0, section count).
    virtual void ForEachRow(int section, FunctionRef<void(int rowIndex, const Row& row)> callback) const;

    // Appends a section with that header and no rows; returns its index.
    int AddSection(const std::string& header);
    // Appends a one-widget row to the last section, creating an untitled one when there is none.
    RowPosition AddWidget(std::shared_ptr<Widget> widget);
    // Appends the row [first, second, third] to the last section, leaving out null second and
    // third widgets; creates an untitled section when there is none.
    RowPosition AddRow(std::shared_ptr<Widget> first, std::shared_ptr<Widget> second, std::shared_ptr<Widget> third);
    // Removes every section, releasing the panel's hold on their widgets.
    void Clear();
    // Moves tabs in (leaving the caller's vector empty) and selects selected, clamped to the
    // tabs; with no tabs the selection is 0.
    void SetTabs(std::vector<std::string>&& tabs, int selected);
    void SetTitleBarMenu(std::shared_ptr<SimpleMenuSource> menu, bool show);

    std::shared_ptr<TextAccessor> Title;
    // Shows a "+"/"-" button that flips ShowAdvancedOptions.
    bool HasAdvancedOptions = false;
    // Advanced widgets read it through their enabled predicates.
    bool ShowAdvancedOptions = false;
    std::vector<Section> Sections;
    bool ShowTitleBarMenu = false;
    std::shared_ptr<SimpleMenuSource> TitleBarMenu;
    // Closing the window calls SetVisible(false).
    bool Closable = false;
    // A visible modal panel blocks the rest of the interface.
    bool Modal = false;
    // When set, the window gets a menu bar and this is called inside it each frame.
    std::function<void()> MenuBar;
    std::vector<std::string> Tabs;
    int SelectedTab = 0;
    // Called with the index when a tab other than the selected one is chosen.
    std::function<void(int)> OnTabSelected;
    // The next draw fits the window's width to its content and clears the flag.
    bool FitWidthOnce = false;

private:
    Section& LastSectionOrNew();
    RowPosition AppendRow(Row&& row);
};

} // namespace ZV
