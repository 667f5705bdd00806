#pragma once

#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneUI/KeyChord.h"
#include "ZorvaneUI/TextAccessor.h"
#include "ZorvaneUI/Widget.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ZV
{

// A top-level table of keyboard shortcuts in named sections and groups; the shortcuts viewer.
class HotkeyTable : public Widget
{
public:
    struct Row
    {
        // The shortcuts viewer fills and shows only the first chord.
        std::array<KeyChord, 3> Chords;
        std::string Description;
        std::string SecondaryText;
    };

    struct Group
    {
        std::string Name;
        std::vector<Row> Rows;
    };

    struct Section
    {
        std::string Name;
        std::vector<Group> Groups;
    };

    explicit HotkeyTable(const std::string& title);

    virtual const std::string& GetTitle() const;

    // Appends a section with one unnamed group, so rows may follow at once.
    void AddSection(const std::string& name);
    // Appends a group to the last section; needs a section.
    void AddGroup(const std::string& name);
    // Appends a copy of row to the last group of the last section; needs a section.
    void AddRow(const Row& row);
    void Clear();

    // Walks the table in order: the section callback for each named section that has groups,
    // then for each group with rows the group callback (named groups only) and the row callback
    // for every row. Callbacks are called synchronously and not kept.
    void ForEach(FunctionRef<void(const Section&)> onSection, FunctionRef<void(const Group&)> onGroup,
                 FunctionRef<void(const Row&)> onRow) const;

    std::shared_ptr<TextAccessor> Title;
    std::vector<Section> Sections;
};

} // namespace ZV
