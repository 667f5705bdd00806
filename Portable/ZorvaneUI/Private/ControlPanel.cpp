/*
 * Builds a panel as an ordered list of sections, each holding rows of widgets, and lets callers
 * walk it by index. New rows go to the last section, and an unnamed one is created if there is
 * none yet. The returned positions count from 0 and lose their meaning after Clear(), which drops
 * the sections but keeps the title, tabs and title bar menu.
 */
#include "ZorvaneUI/ControlPanel.h"

namespace ZV
{

ControlPanel::ControlPanel(const std::string& title)
    : ControlPanel(MakeStaticText(title))
{
}

ControlPanel::ControlPanel(std::shared_ptr<TextAccessor> title)
    : Widget(WidgetKind::ControlPanel)
    , Title(std::move(title))
{
}

const std::string& ControlPanel::GetTitle() const
{
    return Title->GetText();
}

void ControlPanel::ForEachSection(FunctionRef<void(int index, const std::string& header)> callback) const
{
    for (std::size_t index = 0; index < Sections.size(); ++index)
        callback(static_cast<int>(index), Sections[index].Header->GetText());
}

// `section` must be an existing index. The callback must not add rows to that section, as growing
// the vector can invalidate the row reference it was given.
void ControlPanel::ForEachRow(int section, FunctionRef<void(int rowIndex, const Row& row)> callback) const
{
    const std::vector<Row>& rows = Sections[static_cast<std::size_t>(section)].Rows;
    for (std::size_t index = 0; index < rows.size(); ++index)
        callback(static_cast<int>(index), rows[index]);
}

int ControlPanel::AddSection(const std::string& header)
{
    Sections.push_back(Section{{}, MakeStaticText(header)});
    return static_cast<int>(Sections.size()) - 1;
}

ControlPanel::RowPosition ControlPanel::AddWidget(std::shared_ptr<Widget> widget)
{
    return AppendRow(Row{std::move(widget)});
}

ControlPanel::RowPosition ControlPanel::AddRow(std::shared_ptr<Widget> first, std::shared_ptr<Widget> second,
                                               std::shared_ptr<Widget> third)
{
    // A null second or third widget leaves no gap: (a, null, c) becomes a two-widget row with c at
    // position 1. The first is stored without a test.
    Row row{std::move(first)};
    if (second)
        row.push_back(std::move(second));
    if (third)
        row.push_back(std::move(third));
    return AppendRow(std::move(row));
}

void ControlPanel::Clear()
{
    Sections.clear();
}

void ControlPanel::SetTabs(std::vector<std::string>&& tabs, int selected)
{
    // Passing the panel's own Tabs must not empty them, which the move and clear() would do.
    if (&tabs != &Tabs)
    {
        Tabs = std::move(tabs);
        // A moved-from vector has unspecified contents, so this leaves the caller's one definitely
        // empty.
        tabs.clear();
    }
    // With three tabs, a selection of 7 becomes 2 and -1 becomes 0.
    const int count = static_cast<int>(Tabs.size());
    if (count == 0)
        SelectedTab = 0;
    else
        SelectedTab = selected < 0 ? 0 : (selected >= count ? count - 1 : selected);
}

void ControlPanel::SetTitleBarMenu(std::shared_ptr<SimpleMenuSource> menu, bool show)
{
    TitleBarMenu = std::move(menu);
    ShowTitleBarMenu = show;
}

ControlPanel::Section& ControlPanel::LastSectionOrNew()
{
    if (Sections.empty())
        AddSection("");
    return Sections.back();
}

ControlPanel::RowPosition ControlPanel::AppendRow(Row&& row)
{
    Section& section = LastSectionOrNew();
    section.Rows.push_back(std::move(row));
    return RowPosition{static_cast<int>(Sections.size()) - 1, static_cast<int>(section.Rows.size()) - 1};
}

} // namespace ZV
