#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ZV
{

// A list of menu items, each with a label and an action; a control panel shows it as its
// title-bar menu.
struct SimpleMenuSource
{
    struct MenuItem
    {
        std::string Label;
        std::string Tooltip;
        // Optional availability test; an empty one counts as enabled. No menu sets it yet.
        std::function<bool()> EnabledIf;
        // Run when the item is chosen. An item without an action is not shown.
        std::function<void()> Action;
    };

    // Moves item to the end of Items.
    void AddItem(MenuItem&& item);
    // The number of items that can be shown: those with an Action.
    int GetShownItemCount() const;

    std::vector<MenuItem> Items;
};

} // namespace ZV
