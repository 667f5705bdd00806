// FDotNetHost: the hosting calls. The function types mirror the documented .NET hosting ABI for
// Linux, where the hosting character type is char.

#include "DotNet/DotNetHost.h"

#include "HAL/PlatformDynamicLibrary.h"
#include "Misc/Paths.h"

#include <cstdio>
#include <filesystem>

namespace
{
using FHostFxrHandle = void*;

// Finds the .NET host library beside the application, starts the runtime through it and hands out
// native pointers to managed methods. InitializeDotNetHost makes the folder absolute and calls
// LoadHostFxrDelegates, which first fills the process-wide HostFxr table through ResolveHostFxr
// and then fetches two runtime delegates, one FetchRuntimeDelegate round for each.
// BindManagedFunction works only after that, since it calls through the first of those delegates.
// Failures come back as false or null, and only the delegate rounds print a message.
struct FGetHostFxrParameters
{
    size_t Size;
    const char* AssemblyPath;
    const char* DotNetRoot;
};
// Three 8-byte fields on a 64-bit target. The library receives this record by pointer and relies
// on its Size field, so the layout must match exactly.
static_assert(sizeof(FGetHostFxrParameters) == 24, "the hosting library reads a 24-byte parameter record");

using FGetHostFxrPathFn = int32 (*)(char* Buffer, size_t* BufferSize, const FGetHostFxrParameters* Parameters);
using FInitializeForRuntimeConfigFn = int32 (*)(const char* RuntimeConfigPath, const void* Parameters,
                                                FHostFxrHandle* HandleOut);
using FGetRuntimeDelegateFn = int32 (*)(FHostFxrHandle Handle, int32 DelegateType, void** DelegateOut);
using FCloseFn = int32 (*)(FHostFxrHandle Handle);

// These values are fixed by the hosting ABI and select which delegate hostfxr_get_runtime_delegate
// returns. The pointer that comes back must be cast to the matching function type.
constexpr int32 LoadAssemblyAndGetFunctionPointerType = 5;
constexpr int32 GetFunctionPointerType = 7;
constexpr size_t HostFxrPathCapacity = 260;

// Resolved once for the process: the runtime cannot be unloaded, so neither can its host library.
struct FHostFxrExports
{
    FInitializeForRuntimeConfigFn InitializeForRuntimeConfig = nullptr;
    FGetRuntimeDelegateFn GetRuntimeDelegate = nullptr;
    FCloseFn Close = nullptr;
    bool bResolved = false;
};
FHostFxrExports HostFxr;

// What brings its own separator. The cast shows a negative status in the hexadecimal form used for
// hosting errors: -2147450749 prints as 0x80008083.
void PrintFailure(const char* What, int32 Code)
{
    std::fprintf(stderr, "%s0x%x\n", What, unsigned(Code));
}

// Goes in two hops: the nethost library in Directory reports where the installed hostfxr lives,
// and that library supplies the three exports. After one success Directory is no longer looked at.
bool ResolveHostFxr(const FString& Directory)
{
    if (HostFxr.bResolved)
        return true;
    void* NetHost = FPlatformDynamicLibrary::GetDllHandle(Directory + DotNetHosting::NetHostLibraryName);
    // A failed load needs no check of its own, because GetDllExport returns null for a null
    // handle.
    auto GetHostFxrPath = reinterpret_cast<FGetHostFxrPathFn>(FPlatformDynamicLibrary::GetDllExport(NetHost, "get_hostfxr_path"));
    if (!GetHostFxrPath)
        return false;
    char Buffer[HostFxrPathCapacity] = {};
    // In: the capacity of Buffer; out: the length used. A path that does not fit gives a nonzero
    // result and so ends in false below.
    size_t BufferSize = HostFxrPathCapacity;
    // Neither an assembly path nor a root: the installed runtime is searched for.
    const FGetHostFxrParameters Parameters{sizeof(FGetHostFxrParameters), nullptr, nullptr};
    if (GetHostFxrPath(Buffer, &BufferSize, &Parameters) != 0)
        return false;
    Buffer[HostFxrPathCapacity - 1] = '\0';
    void* Library = FPlatformDynamicLibrary::GetDllHandle(FString(Buffer));
    // Collected in a local and copied to HostFxr only when all three exports exist, so a failed
    // attempt leaves the shared table unresolved and a later call can try again.
    FHostFxrExports Found;
    Found.InitializeForRuntimeConfig = reinterpret_cast<FInitializeForRuntimeConfigFn>(
        FPlatformDynamicLibrary::GetDllExport(Library, "hostfxr_initialize_for_runtime_config"));
    Found.GetRuntimeDelegate = reinterpret_cast<FGetRuntimeDelegateFn>(
        FPlatformDynamicLibrary::GetDllExport(Library, "hostfxr_get_runtime_delegate"));
    Found.Close = reinterpret_cast<FCloseFn>(FPlatformDynamicLibrary::GetDllExport(Library, "hostfxr_close"));
    if (!Found.InitializeForRuntimeConfig || !Found.GetRuntimeDelegate || !Found.Close)
    {
        FPlatformDynamicLibrary::FreeDllHandle(Library);
        return false;
    }
    Found.bResolved = true;
    HostFxr = Found;
    return true;
}

// One initialise / get-delegate / close round; HighestAcceptedInit is the highest result that counts as success.
void* FetchRuntimeDelegate(const FString& ConfigPath, int32 DelegateType, int32 HighestAcceptedInit)
{
    FHostFxrHandle Handle = nullptr;
    const int32 InitResult = HostFxr.InitializeForRuntimeConfig(*ConfigPath, nullptr, &Handle);
    // Hosting errors are negative, while small positive values are successes with a remark. With
    // HighestAcceptedInit 0 a result of 1 is refused, with 2 it passes. A refused success can
    // still carry an open handle, which is why Handle is closed on this path too.
    if (InitResult < 0 || InitResult > HighestAcceptedInit || !Handle)
    {
        PrintFailure("Init failed: ", InitResult);
        if (Handle)
            HostFxr.Close(Handle);
        return nullptr;
    }
    void* Delegate = nullptr;
    const int32 DelegateResult = HostFxr.GetRuntimeDelegate(Handle, DelegateType, &Delegate);
    if (DelegateResult != 0 || !Delegate)
        PrintFailure("Get delegate failed: ", DelegateResult);
    // The handle is needed only to obtain the delegate; the runtime and the delegate stay usable
    // after it is closed.
    HostFxr.Close(Handle);
    return DelegateResult == 0 ? Delegate : nullptr;
}
} // namespace

// Assembly is the bare name, since the extension is added here. For Assembly "Game", Namespace
// "Game.Core", Class "Entry" and DelegateType "RunFn", the type name is "Game.Core.Entry, Game"
// and the delegate type is "Game.Core.Entry+RunFn, Game"; the plus sign is how .NET names a nested
// type, so the delegate must be declared inside the class.
void* FDotNetHost::BindManagedFunction(const FString& Assembly, const FString& Namespace, const FString& Class,
                                       const FString& Method, const FString& DelegateType) const
{
    if (Assembly.ends_with(".dll") || !LoadAssemblyAndGetFunctionPointer)
        return nullptr;
    const FString AssemblyPath = AssemblyDirectory + Assembly + ".dll";
    const FString TypeName = Namespace + "." + Class + ", " + Assembly;
    const FString DelegateTypeName = Namespace + "." + Class + "+" + DelegateType + ", " + Assembly;
    void* Function = nullptr;
    const int32 Result = LoadAssemblyAndGetFunctionPointer(*AssemblyPath, *TypeName, *Method, *DelegateTypeName,
                                                           nullptr, &Function);
    return Result == 0 ? Function : nullptr;
}

namespace DotNetHosting
{
bool HasHostingLibrary(const FString& Folder)
{
    // No folder is no runtime: the working directory is nobody's library folder.
    if (Folder.IsEmpty())
        return false;
    std::error_code Ignored;
    // The error_code overload turns an unreadable or absent path into false instead of an
    // exception.
    return std::filesystem::is_regular_file(std::filesystem::path(*Folder) / NetHostLibraryName, Ignored);
}

// Host is left as it was when the folder has no hosting library, but is reset to null when loading
// fails later.
bool InitializeDotNetHost(const FString& Folder, std::unique_ptr<FDotNetHost>& Host)
{
    if (!HasHostingLibrary(Folder))
        return false;
    Host = std::make_unique<FDotNetHost>();
    std::error_code Ignored;
    FString Directory = FString(std::filesystem::absolute(std::filesystem::path(*Folder), Ignored).string());
    // File names are appended to Directory by plain concatenation, here and in
    // BindManagedFunction, so the trailing slash is required.
    if (!Directory.ends_with("/"))
        Directory += "/";
    if (!LoadHostFxrDelegates(Directory, RuntimeConfigName, *Host))
    {
        Host.reset();
        return false;
    }
    return true;
}

bool LoadHostFxrDelegates(const FString& Directory, const FString& ConfigName, FDotNetHost& Host)
{
    Host.AssemblyDirectory = Directory;
    // Must come before the fetches below, which call through HostFxr without checking its
    // pointers.
    if (!ResolveHostFxr(Directory))
        return false;
    const FString ConfigPath = Directory + ConfigName;
    Host.LoadAssemblyAndGetFunctionPointer = reinterpret_cast<FDotNetHost::FLoadAssemblyAndGetFunctionPointerFn>(
        FetchRuntimeDelegate(ConfigPath, LoadAssemblyAndGetFunctionPointerType, 0));
    if (!Host.LoadAssemblyAndGetFunctionPointer)
        return false;
    // A second context for the same configuration reports success as 0, 1 (host already
    // initialised) or 2 (initialised with other runtime properties).
    Host.GetFunctionPointer = reinterpret_cast<FDotNetHost::FGetFunctionPointerFn>(
        FetchRuntimeDelegate(ConfigPath, GetFunctionPointerType, 2));
    return Host.GetFunctionPointer != nullptr;
}
} // namespace DotNetHosting
