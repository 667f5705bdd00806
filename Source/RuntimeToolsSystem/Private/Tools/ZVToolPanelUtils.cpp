/*
 * Helpers shared by tool panels: one copies a property set's simple values back from its class
 * default object through reflection, the other builds the condition that ties a widget to the
 * panel's advanced switch.
 */
#include "Tools/ZVToolPanelUtils.h"

#include "InteractiveToolPropertySet.h"
#include "UObject/Class.h"

namespace
{
// The kinds a reset restores; the others keep the user's values.
bool IsResetKind(EPropertyKind Kind)
{
    switch (Kind)
    {
    case EPropertyKind::Float:
    case EPropertyKind::Double:
    case EPropertyKind::Int32:
    case EPropertyKind::Bool:
    case EPropertyKind::Enum:
        return true;
    // A kind not listed above is skipped, so a new kind keeps the user's value until it is added
    // here.
    default:
        return false;
    }
}

bool IsExcluded(const FProperty& Property, const std::unordered_set<FName>* ExcludedNames)
{
    // This name is skipped even when the caller passes no exclusions.
    static const FName CacheName("CachedPropertiesMap");
    const FName Name = Property.GetFName();
    return Name == CacheName || (ExcludedNames && ExcludedNames->contains(Name));
}
} // namespace

namespace ZV
{

void ResetPropertySetToDefaults(UInteractiveToolPropertySet* PropertySet, const std::unordered_set<FName>* ExcludedNames)
{
    if (!PropertySet)
    {
        return;
    }
    UClass* Class = PropertySet->GetClass();
    const UObject* Defaults = Class->GetDefaultObject();
    // The default object has nothing to be restored from but itself.
    if (!Defaults || Defaults == PropertySet)
    {
        return;
    }
    for (const FProperty* Property : Class->GetProperties())
    {
        if (IsResetKind(Property->GetKind()) && !IsExcluded(*Property, ExcludedNames))
        {
            Property->CopyCompleteValue_InContainer(static_cast<UObject*>(PropertySet), Defaults);
        }
    }
}

std::function<bool()> MakeAdvancedOptionsPredicate(const std::shared_ptr<ControlPanel>& Panel,
                                                   std::function<bool()> AlsoRequired)
{
    // A widget kept by the panel may hold this predicate; a shared pointer here would then keep
    // the panel alive through its own widget.
    std::weak_ptr<ControlPanel> WeakPanel = Panel;
    return [WeakPanel, AlsoRequired = std::move(AlsoRequired)]() {
        const std::shared_ptr<ControlPanel> Locked = WeakPanel.lock();
        // False once the panel is gone. AlsoRequired runs only while advanced options are shown,
        // and an empty one counts as met.
        return Locked && Locked->ShowAdvancedOptions && (!AlsoRequired || AlsoRequired());
    };
}

} // namespace ZV
