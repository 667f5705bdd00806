/*
 * Saves and restores an object's config-flagged properties as text, in the config file its class
 * names and a section named after the class path. Both directions do nothing for a class without a
 * config name. They walk the same property list with the same keys, and list properties are stored
 * as one text per element, so a format change on one side needs the matching change on the other.
 */
#include "Logging/Log.h"
#include "Misc/ConfigFile.h"
#include "UObject/Class.h"

DEFINE_LOG_CATEGORY_STATIC(LogObjectConfig, Log, All);

namespace
{
bool IsListKind(EPropertyKind Kind)
{
    return Kind == EPropertyKind::Array || Kind == EPropertyKind::Set;
}

// The section of a class's config is named after its path, as "/Script/Module.ClassName".
FString SectionOf(const UObject& Object)
{
    return Object.GetClass()->GetPathName();
}
}

void UObject::SaveConfig()
{
    const UClass* Class = GetClass();
    if (Class->GetConfigName().IsNone())
    {
        return;
    }
    const FString ConfigName = Class->GetConfigName().ToString();
    const FString Section = SectionOf(*this);
    GConfig->EditFile(ConfigName, [&](FConfigFile& File) {
        for (const FProperty* Property : Class->GetProperties())
        {
            if (!Property->HasAnyPropertyFlags(CPF_Config))
            {
                continue;
            }
            const void* Value = Property->ContainerPtrToValuePtr(static_cast<const UObject*>(this));
            const FString Key = Property->GetName();
            if (IsListKind(Property->GetKind()))
            {
                std::vector<FString> Texts;
                Property->ForEachElement(Value, [&](const void* Element, const void*) {
                    FString Text;
                    // An element that cannot be exported is left out, so the saved list can be
                    // shorter than the property.
                    if (Property->GetInner()->ExportText(Text, Element))
                    {
                        Texts.push_back(std::move(Text));
                    }
                });
                File.SetArray(Section, Key, Texts);
                continue;
            }
            FString Text;
            if (Property->ExportText(Text, Value))
            {
                File.SetString(Section, Key, Text);
            }
        }
    });
    GConfig->Flush(false, ConfigName);
}

void UObject::LoadConfig()
{
    const UClass* Class = GetClass();
    if (Class->GetConfigName().IsNone())
    {
        return;
    }
    const FString ConfigName = Class->GetConfigName().ToString();
    const FString Section = SectionOf(*this);
    for (const FProperty* Property : Class->GetProperties())
    {
        if (!Property->HasAnyPropertyFlags(CPF_Config))
        {
            continue;
        }
        void* Value = Property->ContainerPtrToValuePtr(static_cast<UObject*>(this));
        std::vector<FString> Texts;
        // With no entry in the config the property keeps the value it already has, such as one set
        // by the constructor.
        if (GConfig->GetArray(*Section, *Property->GetName(), Texts, ConfigName) == 0)
        {
            continue;
        }
        bool bParsed;
        if (IsListKind(Property->GetKind()))
        {
            bParsed = Property->ImportElements(Texts, Value);
        }
        else
        {
            // A single value is read from the first entry; further entries under the key are
            // ignored.
            bParsed = Property->ImportText(Texts.front(), Value);
        }
        // A value that fails to parse is reported and the loop goes on, so one bad entry does not
        // stop the rest.
        if (!bParsed)
        {
            UE_LOG(LogObjectConfig, Warning, "Ignoring config value of %s in [%s] of %s: it does not parse",
                   *Property->GetName(), *Section, *ConfigName);
        }
    }
}
