#pragma once

// What the settings panels of the scene tools share: restoring a property set to its class
// defaults ("Reset to Defaults"), the title-bar menu that offers it, and the enabled predicate of
// advanced widgets.

#include "CoreMinimal.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/DefaultSettingsMenu.h"

#include <functional>
#include <memory>
#include <unordered_set>

class UInteractiveToolPropertySet;

namespace ZV
{

/** Copies the float, double, int32, bool and enumeration properties of PropertySet's class (base
    classes included) from the class default object into PropertySet. Every other kind (strings,
    names, texts, structures, containers, object references, other integer widths) is left as it
    is, and so are "CachedPropertiesMap" and the names in ExcludedNames (compared ignoring case;
    may be null). A null PropertySet does nothing. Sends no notification. */
void ResetPropertySetToDefaults(UInteractiveToolPropertySet* PropertySet,
                                const std::unordered_set<FName>* ExcludedNames = nullptr);

/** Gives Panel the title-bar menu with the one item "Reset to Defaults", which calls
    Tool->ResetSettingsToDefaults(). The tool outlives its panel, so the menu keeps a plain pointer. */
template <SettingsResettableTool Tool>
void SetResetToDefaultsMenu(ControlPanel& Panel, Tool* ToolObject)
{
    Panel.SetTitleBarMenu(BuildDefaultToolSettingsMenu(ToolObject), true);
}

/** The enabled predicate of an advanced widget: true while Panel's "Show Advanced Options" toggle
    is on and AlsoRequired (when given) holds. The builder offers the toggle itself
    (Panel->HasAdvancedOptions). The panel is held weakly, since its own widgets keep the
    predicate; a panel that is gone reads as false. */
std::function<bool()> MakeAdvancedOptionsPredicate(const std::shared_ptr<ControlPanel>& Panel,
                                                   std::function<bool()> AlsoRequired = {});

} // namespace ZV
