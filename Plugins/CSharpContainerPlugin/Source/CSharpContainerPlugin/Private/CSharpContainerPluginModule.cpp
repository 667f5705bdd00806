/*
 * Registers the module and, at start-up, loads the geometry-buffer module and fills in the default
 * library folder; no runtime starts here, as the subsystem reads that folder only when a repair is
 * first needed.
 */
#include "CSharpContainerPluginModule.h"

#include "HAL/PlatformProcess.h"
#include "Modules/ModuleManager.h"
#include "ZVCSharpSubsystem.h"

IMPLEMENT_MODULE(FCSharpContainerPluginModule, CSharpContainerPlugin);

void FCSharpContainerPluginModule::StartupModule()
{
    FModuleManager::Get().LoadModule("GeometryBuffersUE");
    // A folder set before start-up (by tests) is kept.
    if (UZVCSharpSubsystem::GetLibraryDirectory().IsEmpty())
        UZVCSharpSubsystem::SetLibraryDirectory(FPlatformProcess::BaseDir() +
                                                "Plugins/CSharpContainerPlugin/Binaries/ThirdParty/CSharpContainerPluginLibrary/Linux/");
}
