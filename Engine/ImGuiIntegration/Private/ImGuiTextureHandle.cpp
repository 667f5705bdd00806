/*
 * Ties a handle's validity to the registry, checking that the module is loaded before Get(), which
 * would otherwise load it.
 */
#include "ImGuiTextureHandle.h"

#include "ImGuiModule.h"
#include "ImGuiTextureRegistry.h"

bool FImGuiTextureHandle::IsValid() const
{
    return !Name.IsNone() && FImGuiModule::IsAvailable() && FImGuiModule::Get().GetTextureRegistry().IsLive(*this);
}
