// Module start-up and shut-down of the SAM library, with the start-up report of ggml's devices.

#include "Sam3CppModule.h"

#include "Sam3Api.h"

#include "Modules/ModuleManager.h"

// Loads the SAM library at start-up, binds its exports into the module's function table and logs
// the devices ggml reports. Other code reaches the table through GetLoaded. Loading comes before
// binding and binding before the report, because each step uses the result of the one before.
DEFINE_LOG_CATEGORY(LogSam3Cpp);

IMPLEMENT_MODULE(FSam3CppModule, Sam3Cpp);

namespace
{
const FNativeLibraryLayout Sam3LibraryLayout{
    "Sam3Cpp",
    &LogSam3Cpp,
    FSam3CppModule::LibraryFolder,
    "libsam3.so",
    "sam3 library directory not present: %s. Put libsam3.so there (a Linux build of the SAM library on the plug-in's ggml).",
};

const char* DeviceTypeName(int32 Type)
{
    switch (Type)
    {
    case Sam3Abi::DeviceCpu:
        return "CPU";
    case Sam3Abi::DeviceGpu:
        return "GPU";
    case Sam3Abi::DeviceIntegratedGpu:
        return "iGPU";
    case Sam3Abi::DeviceAccelerator:
        return "ACCEL";
    default:
        return "?";
    }
}

// Passing a null pointer to %s is undefined, so missing device texts are logged as empty.
const char* OrEmpty(const char* Text)
{
    return Text ? Text : "";
}
} // namespace

FSam3CppModule::FSam3CppModule() : Functions(std::make_unique<FSam3Api>())
{
}

// Destroying the unique_ptr needs the complete FSam3Api type, which this file includes.
FSam3CppModule::~FSam3CppModule() = default;

FSam3CppModule* FSam3CppModule::GetLoaded()
{
    // GetModule does not load anything; the result is null while the module is not loaded, and
    // callers must check for it.
    return static_cast<FSam3CppModule*>(FModuleManager::Get().GetModule("Sam3Cpp"));
}

void FSam3CppModule::StartupModule()
{
    if (LoadNativeLibraries(Sam3LibraryLayout, Libraries))
        if (const char* Missing = Functions->Bind(Libraries.ModuleLibrary()))
        {
            UE_LOG(LogSam3Cpp, Error, "%s has no export %s; the library does not match this build", Sam3LibraryLayout.LibraryFile, Missing);
            // With one export missing Bind has already emptied the table, so the libraries are
            // released too and the module counts as not loaded.
            FreeNativeLibraries(Libraries);
        }
    LogStartupReport();
}

void FSam3CppModule::ShutdownModule()
{
    // The pointers lead into the library just released, so the table is emptied to keep them from
    // being called.
    FreeNativeLibraries(Libraries);
    *Functions = FSam3Api();
}

void FSam3CppModule::LogStartupReport() const
{
    UE_LOG(LogSam3Cpp, Log, "Sam3Cpp (backend=%s, lib=%s)", "Auto", Libraries.bNativeLoaded ? "loaded" : "FAILED");
    // The registry is optional, so a loaded library without it still works and only the device
    // list is left out.
    if (!Libraries.bNativeLoaded || !Functions->HasDeviceRegistry())
        return;
    const size_t Count = Functions->ggml_backend_dev_count();
    UE_LOG(LogSam3Cpp, Log, "Sam3Cpp: ggml registry reports %d device(s)", int32(Count));
    for (size_t Index = 0; Index < Count; ++Index)
    {
        Sam3Abi::ggml_backend_device* Device = Functions->ggml_backend_dev_get(Index);
        if (!Device)
            continue;
        UE_LOG(LogSam3Cpp, Log, "Sam3Cpp:   device %d: %s [%s] %s", int32(Index), DeviceTypeName(Functions->ggml_backend_dev_type(Device)),
               OrEmpty(Functions->ggml_backend_dev_name(Device)), OrEmpty(Functions->ggml_backend_dev_description(Device)));
    }
}
