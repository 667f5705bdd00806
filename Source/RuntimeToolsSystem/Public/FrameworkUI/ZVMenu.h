#pragma once

// The application's registered menus, drawn inside the main menu bar.

#include "CoreMinimal.h"
#include "Internationalization/Text.h"
#include "UObject/Object.h"

#include <functional>
#include <vector>

/** One item of a registered menu: a leaf that runs OnSelected, or a submenu of Children. */
struct FZVMenuItem
{
    FString Label;
    /** Unbound counts as enabled. */
    std::function<bool()> IsEnabled;
    std::function<void()> OnSelected;
    FText Tooltip;
    std::vector<FZVMenuItem> Children;
};

/** A menu of the main menu bar, titled MenuName. */
class UZVMenu : public UObject
{
    OBJECT_BODY(UZVMenu, UObject)

    FString MenuName;
    std::vector<FZVMenuItem> Items;
};

/** Draws Menu as a menu of the bar; call inside ImGui::BeginMainMenuBar. */
void DrawImGuiSubMenu(const UZVMenu& Menu);
/** Draws one item: a submenu when it has children, otherwise a menu item that calls OnSelected at
    once when chosen. OnSelected may change the menu being drawn: it runs from its own copy, and the
    walk of the items stops after it. Returns true when an item was chosen. */
bool DrawImGuiMenuItem(const FZVMenuItem& Item);
