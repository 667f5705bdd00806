// Back-end selection by score, as ggml itself ranks the variants of a back end, but only for the
// back ends that were asked for.

#include "GgmlBackends.h"

#include "HAL/PlatformDynamicLibrary.h"
#include "Misc/Paths.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

// Both lookups run before the check, so one pointer may be set even when the result is false;
// callers must go by the result.
bool FGgmlRegistryApi::Bind(void* GgmlLibrary)
{
    BackendRegCount = reinterpret_cast<size_t (*)()>(FPlatformDynamicLibrary::GetDllExport(GgmlLibrary, "ggml_backend_reg_count"));
    BackendLoad = reinterpret_cast<void* (*)(const char*)>(FPlatformDynamicLibrary::GetDllExport(GgmlLibrary, "ggml_backend_load"));
    return BackendRegCount && BackendLoad;
}

namespace
{
/** The variant's score on this processor; 0 when it does not run here or cannot tell. */
int32 VariantScore(const FString& Path)
{
    void* Handle = FPlatformDynamicLibrary::GetDllHandle(Path);
    if (!Handle)
        return 0;
    auto Score = reinterpret_cast<int (*)()>(FPlatformDynamicLibrary::GetDllExport(Handle, "ggml_backend_score"));
    // A variant without the export scores 0, and ChooseBackendLibrary takes only scores above 0.
    const int32 Result = Score ? Score() : 0;
    // The handle served only the probe; LoadNamedBackends passes the chosen path to ggml, which
    // loads it for itself.
    FPlatformDynamicLibrary::FreeDllHandle(Handle);
    return Result;
}

std::vector<FString> VariantFiles(const FString& Folder, const FString& Name)
{
    // The closing hyphen keeps the plain library out: for "cpu", "libggml-cpu-x.so" matches and
    // "libggml-cpu.so" does not.
    const FString Prefix = "libggml-" + Name + "-";
    std::vector<FString> Files;
    // With an error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(std::filesystem::path(Folder.c_str()), Error))
    {
        const FString File = Entry.path().filename().string();
        if (File.starts_with(Prefix) && File.ends_with(".so") && Entry.is_regular_file(Error))
            Files.push_back(Entry.path().string());
    }
    // Directory order is unspecified; sorting makes the choice between equal scores repeatable.
    std::sort(Files.begin(), Files.end());
    return Files;
}
} // namespace

void KeepLoadedForProcess(const FString& LibraryPath)
{
    static std::mutex Mutex;
    static std::set<FString> Kept;
    std::lock_guard Lock(Mutex);
    // The insert succeeds once per path, so repeated calls do not pile up references.
    if (Kept.insert(LibraryPath).second)
        FPlatformDynamicLibrary::GetDllHandle(LibraryPath);
}

FString ChooseBackendLibrary(const FString& Folder, const FString& Name)
{
    const FString BaseLibrary = FPaths::Combine(Folder, "libggml-base.so");
    if (FPaths::FileExists(BaseLibrary))
        KeepLoadedForProcess(BaseLibrary);
    FString Best;
    int32 BestScore = 0;
    for (const FString& Path : VariantFiles(Folder, Name))
    {
        const int32 Score = VariantScore(Path);
        // Strictly greater, so the earlier file wins a tie: scores 0, 3, 3 choose the second file.
        if (Score > BestScore)
        {
            BestScore = Score;
            Best = Path;
        }
    }
    if (!Best.empty())
        return Best;
    const FString Plain = FPaths::Combine(Folder, "libggml-" + Name + ".so");
    return FPaths::FileExists(Plain) ? Plain : FString();
}

int32 LoadNamedBackends(const FGgmlRegistryApi& Api, const FString& Folder, const std::vector<FString>& Names)
{
    int32 Loaded = 0;
    for (const FString& Name : Names)
    {
        const FString Path = ChooseBackendLibrary(Folder, Name);
        // A back end that is absent or fails to load is skipped, and the remaining names are still
        // tried.
        if (!Path.empty() && Api.BackendLoad(Path.c_str()))
            ++Loaded;
    }
    return Loaded;
}
