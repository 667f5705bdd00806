#pragma once

// FDotNetHost: a .NET runtime hosted inside this process through the platform's hosting libraries
// (libnethost.so finds libhostfxr.so, which starts the runtime from a runtime configuration file),
// and the binding of managed static methods to native function pointers.
//
// The runtime is started at most once per process and never shut down: the hostfxr library and its
// three exports are resolved once and kept. All calls come from one thread (the game thread).
// Failures print one diagnostic line with the hosting result code in hexadecimal on stderr.

#include "Containers/String.h"

#include <memory>

struct FDotNetHost
{
    /** The runtime's load-assembly-and-get-function-pointer delegate (delegate type 5). */
    using FLoadAssemblyAndGetFunctionPointerFn = int32 (*)(const char* AssemblyPath, const char* TypeName,
                                                           const char* MethodName, const char* DelegateTypeName,
                                                           void* Reserved, void** DelegateOut);
    /** The runtime's get-function-pointer delegate (delegate type 7). */
    using FGetFunctionPointerFn = int32 (*)(const char* TypeName, const char* MethodName, const char* DelegateTypeName,
                                            void* LoadContext, void* Reserved, void** DelegateOut);

    FLoadAssemblyAndGetFunctionPointerFn LoadAssemblyAndGetFunctionPointer = nullptr;
    FGetFunctionPointerFn GetFunctionPointer = nullptr;
    /** The folder of the managed assemblies, absolute, ending in "/". */
    FString AssemblyDirectory;

    /** The native entry of the static method Namespace.Class.Method of Assembly (a name without
        ".dll", loaded from AssemblyDirectory) with the delegate type DelegateType nested in Class;
        null when the assembly name ends in ".dll", the runtime is not loaded or the runtime refuses. */
    void* BindManagedFunction(const FString& Assembly, const FString& Namespace, const FString& Class,
                              const FString& Method, const FString& DelegateType) const;
};

namespace DotNetHosting
{
/** The hosting library that locates the installed runtime; its presence in a folder says a runtime may be used. */
inline constexpr const char* NetHostLibraryName = "libnethost.so";
/** The runtime configuration next to the managed assembly. */
inline constexpr const char* RuntimeConfigName = "ZVToolCoreSharp.runtimeconfig.json";

/** True when Folder holds the hosting library. */
bool HasHostingLibrary(const FString& Folder);

/** Starts the runtime for Folder's runtime configuration: Host becomes a new host with both delegates,
    or null on failure (no hosting library in Folder, no installed runtime, hostfxr without its exports,
    a configuration the runtime refuses, a missing delegate). */
bool InitializeDotNetHost(const FString& Folder, std::unique_ptr<FDotNetHost>& Host);

/** The steps of InitializeDotNetHost after the host exists: stores Directory in Host, resolves hostfxr
    (once per process) through Directory's hosting library, and fetches both runtime delegates for
    Directory + ConfigName. True when both delegates were obtained. */
bool LoadHostFxrDelegates(const FString& Directory, const FString& ConfigName, FDotNetHost& Host);
} // namespace DotNetHosting
