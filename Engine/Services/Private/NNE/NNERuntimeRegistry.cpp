// The runtime registry.

#include "NNE/NNERuntime.h"

#include <map>

namespace
{
// A local static is built on first use, so registering works however early it happens.
std::map<FString, std::shared_ptr<INNERuntime>>& Runtimes()
{
    static std::map<FString, std::shared_ptr<INNERuntime>> Registered;
    return Registered;
}
} // namespace

void FNNERuntimeRegistry::Register(std::shared_ptr<INNERuntime> Runtime)
{
    // Null is ignored, and a second runtime with the same name replaces the first.
    if (Runtime)
        Runtimes()[Runtime->GetRuntimeName()] = std::move(Runtime);
}

void FNNERuntimeRegistry::Unregister(const FString& Name)
{
    Runtimes().erase(Name);
}

// The returned pointer shares ownership, so a runtime in use outlives its Unregister.
std::shared_ptr<INNERuntime> FNNERuntimeRegistry::Find(const FString& Name)
{
    const auto Found = Runtimes().find(Name);
    return Found == Runtimes().end() ? nullptr : Found->second;
}
