#pragma once

// The module manager: modules register a name and a factory during static initialisation
// (IMPLEMENT_MODULE); loading a module makes its object and runs StartupModule once; shutting
// down runs ShutdownModule in the reverse order of loading.

#include "Misc/Assertions.h"
#include "Modules/ModuleInterface.h"
#include "UObject/Name.h"

#include <functional>
#include <memory>
#include <vector>

class FModuleManager
{
public:
    using FInitializer = std::function<std::unique_ptr<IModuleInterface>()>;

    static FModuleManager& Get();

    /** Makes a module known; a name registered twice keeps its first factory. */
    void RegisterStaticallyLinkedModule(FName ModuleName, FInitializer Initializer);
    /** Loads and starts the module (once); null, with a log line, when no module has that name. */
    IModuleInterface* LoadModule(FName ModuleName);
    template <typename T>
    T& LoadModuleChecked(FName ModuleName);
    IModuleInterface* GetModule(FName ModuleName) const;
    bool IsModuleLoaded(FName ModuleName) const;
    bool ModuleExists(FName ModuleName) const;
    /** Shuts the module down and drops its object. */
    bool UnloadModule(FName ModuleName);
    /** Every registered name, in registration order. */
    std::vector<FName> GetRegisteredModuleNames() const;
    /** Shuts every loaded module down, last loaded first. */
    void UnloadModulesAtShutdown();

    void SetGameModuleName(FName Name) { PrimaryGameModule = Name; }
    FName GetGameModuleName() const { return PrimaryGameModule; }

private:
    struct FModule
    {
        FName Name;
        FInitializer Initializer;
        std::unique_ptr<IModuleInterface> Instance;
    };
    FModule* Find(FName ModuleName);
    const FModule* Find(FName ModuleName) const;

    std::vector<FModule> Modules;
    std::vector<FName> LoadOrder;
    FName PrimaryGameModule;
};

/** Registers a module at static initialisation. */
template <typename ModuleClass>
class FStaticallyLinkedModuleRegistrant
{
public:
    explicit FStaticallyLinkedModuleRegistrant(const char* ModuleName)
    {
        FModuleManager::Get().RegisterStaticallyLinkedModule(
            FName(ModuleName), [] { return std::unique_ptr<IModuleInterface>(new ModuleClass()); });
    }
};

#define IMPLEMENT_MODULE(ModuleClass, ModuleName) \
    static FStaticallyLinkedModuleRegistrant<ModuleClass> ModuleRegistrant_##ModuleName(#ModuleName)
#define IMPLEMENT_GAME_MODULE(ModuleClass, ModuleName) IMPLEMENT_MODULE(ModuleClass, ModuleName)
/** Also names the primary game module; GameName is the project name. */
#define IMPLEMENT_PRIMARY_GAME_MODULE(ModuleClass, ModuleName, GameName)                           \
    IMPLEMENT_MODULE(ModuleClass, ModuleName);                                                       \
    static const bool PrimaryGameModule_##ModuleName = [] {                                          \
        FModuleManager::Get().SetGameModuleName(FName(#ModuleName));                                 \
        return true;                                                                                 \
    }()

template <typename T>
T& FModuleManager::LoadModuleChecked(FName ModuleName)
{
    IModuleInterface* Module = LoadModule(ModuleName);
    checkf(Module, "Module %s could not be loaded", *ModuleName.ToString());
    return static_cast<T&>(*Module);
}

