#pragma once

#include "ZorvaneUI/SimpleMenuSource.h"

#include <concepts>
#include <functional>
#include <memory>

namespace ZV
{

// What the "Reset to Defaults" menu needs of a tool: an operation without arguments that
// restores the tool's settings to their defaults.
template <class Tool>
concept SettingsResettableTool = requires(Tool& tool) {
    { tool.ResetSettingsToDefaults() } -> std::same_as<void>;
};

// A menu with the one item "Reset to Defaults" (empty tooltip) that runs action.
std::shared_ptr<SimpleMenuSource> MakeDefaultSettingsMenu(std::function<void()> action);

// The "Reset to Defaults" menu of a tool's settings panel: choosing it calls
// tool->ResetSettingsToDefaults(). The menu keeps the plain pointer; a tool outlives its
// settings panel and so the menu.
template <SettingsResettableTool Tool>
std::shared_ptr<SimpleMenuSource> BuildDefaultToolSettingsMenu(Tool* tool)
{
    return MakeDefaultSettingsMenu([tool]() { tool->ResetSettingsToDefaults(); });
}

} // namespace ZV
