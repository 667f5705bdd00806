/*
 * Keeps the registered modules and their running instances. Registration only stores an
 * initializer; the first LoadModule calls it, notes the name in LoadOrder and starts the module.
 * Unloading drops the instance but keeps the registration, so a module can be loaded again. At
 * shutdown modules are unloaded in reverse of that order.
 */
#include "Modules/ModuleManager.h"

#include "Logging/Log.h"

#include <algorithm>

DEFINE_LOG_CATEGORY_STATIC(LogModuleManager, Log, All);

FModuleManager& FModuleManager::Get()
{
    // The manager is never deleted, so it stays usable while other statics are destroyed.
    static FModuleManager* Manager = new FModuleManager();  // registrants run during static initialisation
    return *Manager;
}

FModuleManager::FModule* FModuleManager::Find(FName ModuleName)
{
    for (FModule& Module : Modules)
    {
        if (Module.Name == ModuleName)
        {
            return &Module;
        }
    }
    return nullptr;
}

const FModuleManager::FModule* FModuleManager::Find(FName ModuleName) const
{
    return const_cast<FModuleManager*>(this)->Find(ModuleName);
}

void FModuleManager::RegisterStaticallyLinkedModule(FName ModuleName, FInitializer Initializer)
{
    // The first registration of a name wins; later ones are ignored.
    if (!Find(ModuleName))
    {
        Modules.push_back(FModule{ModuleName, std::move(Initializer), nullptr});
    }
}

IModuleInterface* FModuleManager::LoadModule(FName ModuleName)
{
    FModule* Module = Find(ModuleName);
    if (!Module)
    {
        UE_LOG(LogModuleManager, Warning, "No module named '%s' is registered", *ModuleName.ToString());
        return nullptr;
    }
    if (!Module->Instance)
    {
        // The instance is stored before StartupModule runs, so a nested load of the same module
        // returns it instead of starting it twice.
        Module->Instance = Module->Initializer();
        LoadOrder.push_back(ModuleName);
        // StartupModule may load other modules, which can move the module list: keep the object.
        IModuleInterface* Instance = Module->Instance.get();
        Instance->StartupModule();
        return Instance;
    }
    return Module->Instance.get();
}

IModuleInterface* FModuleManager::GetModule(FName ModuleName) const
{
    const FModule* Module = Find(ModuleName);
    return Module ? Module->Instance.get() : nullptr;
}

bool FModuleManager::IsModuleLoaded(FName ModuleName) const
{
    return GetModule(ModuleName) != nullptr;
}

bool FModuleManager::ModuleExists(FName ModuleName) const
{
    return Find(ModuleName) != nullptr;
}

bool FModuleManager::UnloadModule(FName ModuleName)
{
    FModule* Module = Find(ModuleName);
    if (!Module || !Module->Instance)
    {
        return false;
    }
    // Taking the instance out first makes the module look unloaded during its own callbacks.
    // Module is not touched after them, as they may change the list it points into.
    std::unique_ptr<IModuleInterface> Instance = std::move(Module->Instance);
    Instance->PreUnloadCallback();
    Instance->ShutdownModule();
    std::erase(LoadOrder, ModuleName);
    return true;
}

std::vector<FName> FModuleManager::GetRegisteredModuleNames() const
{
    std::vector<FName> Names;
    for (const FModule& Module : Modules)
    {
        Names.push_back(Module.Name);
    }
    return Names;
}

void FModuleManager::UnloadModulesAtShutdown()
{
    while (!LoadOrder.empty())
    {
        // UnloadModule erases the name from LoadOrder, which is what ends this loop.
        UnloadModule(LoadOrder.back());
    }
}
