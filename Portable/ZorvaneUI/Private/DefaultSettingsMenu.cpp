/*
 * Builds a menu with a single fixed-label entry that runs the callback passed in.
 */
#include "ZorvaneUI/DefaultSettingsMenu.h"

namespace ZV
{

std::shared_ptr<SimpleMenuSource> MakeDefaultSettingsMenu(std::function<void()> action)
{
    auto menu = std::make_shared<SimpleMenuSource>();
    SimpleMenuSource::MenuItem item;
    item.Label = "Reset to Defaults";
    item.Action = std::move(action);
    menu->AddItem(std::move(item));
    return menu;
}

} // namespace ZV
