// The process-wide settings of the plug-in's native libraries.

#include "ZUVURoriduzSettings.h"

#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

// Returns the one shared instance by mutable reference, so a change affects later loads.
FZUVURoriduzSettings& FZUVURoriduzSettings::Get()
{
    static FZUVURoriduzSettings Settings;
    return Settings;
}

FString FZUVURoriduzSettings::ResolvedPluginBaseDir() const
{
    // A folder set in PluginBaseDir is used as given.
    return PluginBaseDir.empty() ? FPaths::Combine(FPlatformProcess::BaseDir(), "Plugins/ZUVURoriduz") : PluginBaseDir;
}
