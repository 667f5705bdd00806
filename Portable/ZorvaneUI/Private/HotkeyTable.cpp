/*
 * Collects hotkey rows in groups within sections and replays them in insertion order through three
 * callbacks. Each add call extends the most recent parent, so AddSection() must come before
 * AddGroup() or AddRow(), also after Clear().
 */
#include "ZorvaneUI/HotkeyTable.h"

namespace ZV
{

HotkeyTable::HotkeyTable(const std::string& title)
    : Widget(WidgetKind::HotkeyTable)
    , Title(MakeStaticText(title))
{
}

const std::string& HotkeyTable::GetTitle() const
{
    return Title->GetText();
}

void HotkeyTable::AddSection(const std::string& name)
{
    Sections.push_back(Section{name, {}});
    // Lets AddRow() follow directly. ForEach() reports such rows without a group heading and skips
    // the group if it stays empty.
    AddGroup("");
}

void HotkeyTable::AddGroup(const std::string& name)
{
    Sections.back().Groups.push_back(Group{name, {}});
}

void HotkeyTable::AddRow(const Row& row)
{
    Sections.back().Groups.back().Rows.push_back(row);
}

void HotkeyTable::Clear()
{
    Sections.clear();
}

void HotkeyTable::ForEach(FunctionRef<void(const Section&)> onSection, FunctionRef<void(const Group&)> onGroup,
                          FunctionRef<void(const Row&)> onRow) const
{
    for (const Section& section : Sections)
    {
        if (section.Groups.empty())
            continue;
        // Since AddSection() supplies a group, a named section is announced even when it has no
        // rows.
        if (!section.Name.empty())
            onSection(section);
        for (const Group& group : section.Groups)
        {
            if (group.Rows.empty())
                continue;
            if (!group.Name.empty())
                onGroup(group);
            for (const Row& row : group.Rows)
                onRow(row);
        }
    }
}

} // namespace ZV
