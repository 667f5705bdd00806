// Loading ONNX Runtime by absolute path, the interface version check, the one environment, and
// model instances made from a model file's bytes.

#include "NNE/NNERuntimeORTCpu.h"

#include "OrtLibrary.h"
#include "OrtModelInstance.h"

#include "HAL/PlatformDynamicLibrary.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

DEFINE_LOG_CATEGORY(LogNNERuntimeORT);

namespace
{
// The layout must match the struct that OrtGetApiBase returns: two function pointers in this
// order. GetApi's result is handled as a plain table of pointers.
struct FOrtApiBase
{
    const void* const* (*GetApi)(uint32 Version);
    const char* (*GetVersionString)();
};
using FGetApiBase = const FOrtApiBase* (*)();
} // namespace

// An empty setting selects the copy below the program's base directory, so the default does not
// depend on the working directory.
FString FNNERuntimeORTSettings::ResolvedLibraryPath() const
{
    return LibraryPath.empty() ? FPaths::Combine(FPlatformProcess::BaseDir(), "Plugins/NNERuntimeORT/Binaries/Linux/libonnxruntime.so.1")
                               : LibraryPath;
}

FNNERuntimeORTSettings& FNNERuntimeORTSettings::Get()
{
    static FNNERuntimeORTSettings Settings;
    return Settings;
}

// Either pointer can be null when Load failed part-way. They are released in the reverse of the
// order in which Load creates them, through functions that live in the loaded library.
FOrtLibrary::~FOrtLibrary()
{
    if (CpuMemory)
        Api.ReleaseMemoryInfo(CpuMemory);
    if (Env)
        Api.ReleaseEnv(Env);
}

std::shared_ptr<FNNERuntimeORTCpu> FNNERuntimeORTCpu::Load(const FString& LibraryPath, FString& Error)
{
    // A relative path would make the result depend on the working directory or the loader's search
    // path.
    if (FPaths::IsRelative(LibraryPath))
    {
        Error = FString::Printf("ONNX Runtime must be loaded by absolute path, not '%s'", LibraryPath.c_str());
        return nullptr;
    }
    void* Handle = FPlatformDynamicLibrary::GetDllHandle(LibraryPath);
    if (!Handle)
    {
        Error = FString::Printf("ONNX Runtime could not be loaded from %s: %s", LibraryPath.c_str(),
                                FPlatformDynamicLibrary::GetLastError().c_str());
        return nullptr;
    }
    const auto GetApiBase = reinterpret_cast<FGetApiBase>(FPlatformDynamicLibrary::GetDllExport(Handle, "OrtGetApiBase"));
    const FOrtApiBase* Base = GetApiBase ? GetApiBase() : nullptr;
    // A file can load as a library and still lack the export. The handle is freed on this path, as
    // nothing has kept a pointer into the library yet.
    if (!Base || !Base->GetApi || !Base->GetVersionString)
    {
        Error = FString::Printf("%s is not ONNX Runtime: it has no OrtGetApiBase", LibraryPath.c_str());
        FPlatformDynamicLibrary::FreeDllHandle(Handle);
        return nullptr;
    }
    // Fetched before the interface table so that the error below can name the version found.
    // GetApi returns null when the library does not support the requested interface version.
    const char* Version = Base->GetVersionString();
    const void* const* Table = Base->GetApi(OrtC::ApiVersion);
    if (!Table)
    {
        Error = FString::Printf("ONNX Runtime %s at %s does not offer C interface version %u", Version ? Version : "(unknown)",
                                LibraryPath.c_str(), OrtC::ApiVersion);
        FPlatformDynamicLibrary::FreeDllHandle(Handle);
        return nullptr;
    }
    auto Library = std::make_shared<FOrtLibrary>();
    // From here on the library stays loaded, because Api holds pointers into it that ~FOrtLibrary
    // calls.
    Library->Api.Bind(Table);
    Library->Version = Version ? Version : "";
    const FOrtApi& Api = Library->Api;
    // The memory description is requested only if the environment was created. On failure the
    // local Library goes out of scope, and its destructor releases whatever exists.
    if (!Api.Succeeded(Api.CreateEnv(OrtC::LoggingLevelWarning, "Qelmark", &Library->Env), "CreateEnv", &Error) ||
        !Api.Succeeded(Api.CreateCpuMemoryInfo(OrtC::ArenaAllocator, OrtC::DefaultMemory, &Library->CpuMemory), "CreateCpuMemoryInfo",
                       &Error))
        return nullptr;
    return std::make_shared<FNNERuntimeORTCpu>(std::move(Library));
}

FNNERuntimeORTCpu::FNNERuntimeORTCpu(std::shared_ptr<FOrtLibrary> InLibrary) : Library(std::move(InLibrary)) {}

FNNERuntimeORTCpu::~FNNERuntimeORTCpu() = default;

FString FNNERuntimeORTCpu::GetLibraryVersion() const
{
    return Library->Version;
}

// The reason for a failure goes to the log only; the caller just gets null.
std::shared_ptr<INNEModelInstanceRunSync> FNNERuntimeORTCpu::CreateModelInstance(const std::vector<uint8>& ModelData)
{
    FString Error;
    std::shared_ptr<INNEModelInstanceRunSync> Instance = FOrtModelInstance::Create(Library, ModelData, Error);
    if (!Instance)
        UE_LOG(LogNNERuntimeORT, Error, "%s", Error.c_str());
    return Instance;
}
