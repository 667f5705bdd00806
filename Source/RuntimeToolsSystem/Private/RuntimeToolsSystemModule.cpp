// The runtime tools module: its module object and the class rename it announces at start-up.

#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "UObject/CoreRedirects.h"

namespace
{
class FRuntimeToolsSystemModule : public IModuleInterface
{
public:
    void StartupModule() override
    {
        // Scenes and settings saved before the scene subsystem was renamed still name the old class.
        const std::vector<FCoreRedirect> Redirects = {
            {ECoreRedirectFlags::Type_Class, "/Script/RuntimeToolsSystem.RuntimeMeshSceneSubsystem",
             "/Script/RuntimeToolsSystem.ZVSceneSubsystem"},
        };
        FCoreRedirects::AddRedirectList(Redirects, "RuntimeToolsModule");
    }
};
} // namespace

IMPLEMENT_MODULE(FRuntimeToolsSystemModule, RuntimeToolsSystem);
