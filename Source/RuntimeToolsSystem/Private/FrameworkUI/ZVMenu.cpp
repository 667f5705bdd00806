#include "FrameworkUI/ZVMenu.h"

#include "UObject/Reflection.h"

#include "imgui.h"

BEGIN_OBJECT_CLASS(UZVMenu, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
// Draws Items until one is chosen; the chosen item's action may have replaced Items, so the walk
// ends there and touches them no more this frame.
bool DrawMenuItems(const std::vector<FZVMenuItem>& Items)
{
    for (const FZVMenuItem& Item : Items)
    {
        if (DrawImGuiMenuItem(Item))
            return true;
    }
    return false;
}
} // namespace

void DrawImGuiSubMenu(const UZVMenu& Menu)
{
    if (!ImGui::BeginMenu(Menu.MenuName.c_str(), true))
        return;
    DrawMenuItems(Menu.Items);
    ImGui::EndMenu();
}

bool DrawImGuiMenuItem(const FZVMenuItem& Item)
{
    if (!Item.Children.empty())
    {
        if (!ImGui::BeginMenu(Item.Label.c_str()))
            return false;
        const bool bChosen = DrawMenuItems(Item.Children);
        ImGui::EndMenu();
        return bChosen;
    }
    const bool bEnabled = !Item.IsEnabled || Item.IsEnabled();
    if (!bEnabled)
        ImGui::BeginDisabled(true);
    const bool bChosen = ImGui::MenuItem(Item.Label.c_str());
    if (!bEnabled)
        ImGui::EndDisabled();
    if (bChosen)
    {
        // Copied first: the action may destroy the item that holds it.
        if (const std::function<void()> OnSelected = Item.OnSelected)
            OnSelected();
        return true;
    }
    if (!Item.Tooltip.IsEmpty())
        ImGui::SetItemTooltip("%s", Item.Tooltip.ToString().c_str());
    return false;
}
