#pragma once

// FPlatformDynamicLibrary: loads shared libraries at run time and looks up their exports. A library
// is loaded with its symbols kept local, so two libraries with the same export names do not mix.

#include "Containers/String.h"

struct FPlatformDynamicLibrary
{
    /** Loads the library at Path (or finds it when already loaded); null when it cannot be loaded. */
    static void* GetDllHandle(const FString& Path);
    /** The address of the export Name of Handle; null when Handle is null or has no such export. */
    static void* GetDllExport(void* Handle, const char* Name);
    /** Drops one reference taken by GetDllHandle. A null handle does nothing. */
    static void FreeDllHandle(void* Handle);
    /** The last loader error as text, for diagnostics; empty when there is none. */
    static FString GetLastError();
};
