// The dynamic-library layer on the POSIX loader.

#include "HAL/PlatformDynamicLibrary.h"

#include <dlfcn.h>

// Thin wrappers over dlopen, dlsym, dlclose and dlerror that turn an empty path or null handle
// into a null result or no action.
void* FPlatformDynamicLibrary::GetDllHandle(const FString& Path)
{
    if (Path.IsEmpty())
        return nullptr;
    // RTLD_NOW makes unresolved symbols fail here, not at a later call.
    return dlopen(*Path, RTLD_NOW | RTLD_LOCAL);
}

void* FPlatformDynamicLibrary::GetDllExport(void* Handle, const char* Name)
{
    if (!Handle || !Name)
        return nullptr;
    return dlsym(Handle, Name);
}

void FPlatformDynamicLibrary::FreeDllHandle(void* Handle)
{
    if (Handle)
        dlclose(Handle);
}

FString FPlatformDynamicLibrary::GetLastError()
{
    // dlerror also clears the error, so a second call returns an empty string.
    const char* Error = dlerror();
    return Error ? FString(Error) : FString();
}
