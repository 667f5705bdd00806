// A stand-in for the platform's libhostfxr.so with a "runtime" whose only managed method is a
// repair that hands the input blob back. FakeDotNet_Mode picks what goes wrong; the FakeDotNet_Last*
// exports record what the host passed, so tests can check the records byte for byte.

#include "AutoRepairMeshRecords.h"

#include <cstring>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

enum EFakeMode : int
{
    EchoInput = 0,     // the repair calls back with the input blob
    NoCallback = 1,    // the repair returns without calling back
    InitFails = 2,     // the runtime configuration is refused
    BindFails = 3,     // the assembly cannot be loaded
};

FAKE_EXPORT int FakeDotNet_Mode = EchoInput;
FAKE_EXPORT int FakeDotNet_InitCalls = 0;
FAKE_EXPORT int FakeDotNet_RepairCalls = 0;
FAKE_EXPORT unsigned char FakeDotNet_LastOptions[sizeof(FAutoRepairOptionsRecord)] = {};
FAKE_EXPORT long long FakeDotNet_LastInputSize = -1;
FAKE_EXPORT int FakeDotNet_LastStatusBefore = -1;
FAKE_EXPORT char FakeDotNet_LastConfig[512] = {};
FAKE_EXPORT char FakeDotNet_LastAssembly[512] = {};
FAKE_EXPORT char FakeDotNet_LastTypeName[512] = {};
FAKE_EXPORT char FakeDotNet_LastDelegateTypeName[512] = {};

namespace
{
int HandleStorage = 0;

void CopyText(char* Out, const char* Text)
{
    std::strncpy(Out, Text ? Text : "", 511);
}

void Repair(const FGeometryBlobSpan* Input, FAutoRepairResultCallback Callback, void* Context,
            const FAutoRepairOptionsRecord* Options, int* Status)
{
    ++FakeDotNet_RepairCalls;
    std::memcpy(FakeDotNet_LastOptions, Options, sizeof(FAutoRepairOptionsRecord));
    FakeDotNet_LastInputSize = Input->Size;
    FakeDotNet_LastStatusBefore = *Status;
    if (FakeDotNet_Mode == EchoInput)
        Callback(Input, Context);
}

int LoadAssemblyAndGetFunctionPointer(const char* AssemblyPath, const char* TypeName, const char* MethodName,
                                      const char* DelegateTypeName, void*, void** Delegate)
{
    CopyText(FakeDotNet_LastAssembly, AssemblyPath);
    CopyText(FakeDotNet_LastTypeName, TypeName);
    CopyText(FakeDotNet_LastDelegateTypeName, DelegateTypeName);
    if (FakeDotNet_Mode == BindFails || std::string(MethodName) != "AutoRepairMesh")
        return int(0x80008086u);
    *Delegate = reinterpret_cast<void*>(&Repair);
    return 0;
}

int GetFunctionPointer(const char*, const char*, const char*, void*, void*, void**)
{
    return int(0x80008086u);
}
} // namespace

FAKE_EXPORT int hostfxr_initialize_for_runtime_config(const char* ConfigPath, const void*, void** Handle)
{
    CopyText(FakeDotNet_LastConfig, ConfigPath);
    if (FakeDotNet_Mode == InitFails)
        return int(0x80008094u);
    // The first context is the primary one; later ones report that the host already runs.
    *Handle = &HandleStorage;
    return FakeDotNet_InitCalls++ == 0 ? 0 : 1;
}

FAKE_EXPORT int hostfxr_get_runtime_delegate(void*, int Type, void** Delegate)
{
    if (Type == 5)
        *Delegate = reinterpret_cast<void*>(&LoadAssemblyAndGetFunctionPointer);
    else if (Type == 7)
        *Delegate = reinterpret_cast<void*>(&GetFunctionPointer);
    else
        return int(0x80008087u);
    return 0;
}

FAKE_EXPORT int hostfxr_close(void*)
{
    return 0;
}
