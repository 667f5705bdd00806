// The module "NNERuntimeORT": at start-up it loads ONNX Runtime from its setting's path and, when
// that works, registers "NNERuntimeORTCpu"; without the library the services that need a runtime
// say so when they are used. Shut-down unregisters the runtime.

#include "NNE/NNERuntimeORTCpu.h"

#include "Misc/Paths.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"

namespace
{
class FNNERuntimeORTModule : public IModuleInterface
{
public:
    void StartupModule() override
    {
        const FString Path = FNNERuntimeORTSettings::Get().ResolvedLibraryPath();
        if (!FPaths::FileExists(Path))
        {
            UE_LOG(LogNNERuntimeORT, Log, "ONNX Runtime is not installed at %s: NNERuntimeORTCpu is unavailable", Path.c_str());
            return;
        }
        FString Error;
        const std::shared_ptr<FNNERuntimeORTCpu> Runtime = FNNERuntimeORTCpu::Load(Path, Error);
        if (!Runtime)
        {
            UE_LOG(LogNNERuntimeORT, Error, "%s", Error.c_str());
            return;
        }
        FNNERuntimeRegistry::Register(Runtime);
        bRegistered = true;
        UE_LOG(LogNNERuntimeORT, Log, "NNERuntimeORTCpu registered (ONNX Runtime %s from %s)", Runtime->GetLibraryVersion().c_str(),
               Path.c_str());
    }

    void ShutdownModule() override
    {
        if (bRegistered)
            FNNERuntimeRegistry::Unregister(FNNERuntimeORTCpu::RuntimeName);
        bRegistered = false;
    }

private:
    bool bRegistered = false;
};
} // namespace

IMPLEMENT_MODULE(FNNERuntimeORTModule, NNERuntimeORT);
