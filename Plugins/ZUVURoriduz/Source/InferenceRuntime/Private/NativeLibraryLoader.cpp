// The native-library loader. Libraries load by full path, and so do their dependencies: before a
// library loads, each library it needs that lies in one of the folders this load pushed is loaded
// from there first, by full path, so the system's loader finds it already loaded under that name
// and never searches for it. A needed ggml or module library that is in none of those folders is
// refused: the system's search path could hold another build. One ggml registry serves every
// module of the plug-in.

#include "NativeLibraryLoader.h"

#include "DllDirectoryStack.h"
#include "ElfNeededLibraries.h"
#include "GgmlBackends.h"
#include "ZUVURoriduzSettings.h"

#include "HAL/PlatformDynamicLibrary.h"
#include "Misc/Paths.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace
{
void LogError(const FNativeLibraryLayout& Layout, const FString& Message)
{
    UE_LOG(*Layout.LogCategory, Error, "%s", Message.c_str());
}

/** Loads Path and keeps its handle; a failure logs the path with the system's reason. */
void* LoadLogged(const FNativeLibraryLayout& Layout, const FString& Path, FNativeLibraryState& State)
{
    void* Handle = FPlatformDynamicLibrary::GetDllHandle(Path);
    if (!Handle)
    {
        LogError(Layout, FString::Printf("Failed to load %s", Path.c_str()));
        const FString Reason = FPlatformDynamicLibrary::GetLastError();
        if (!Reason.empty())
            LogError(Layout, Reason);
        return nullptr;
    }
    State.DllHandles.push_back(Handle);
    return Handle;
}

/** One call of LoadNativeLibraries: the files loaded so far, by file name. */
struct FLoadPass
{
    const FNativeLibraryLayout& Layout;
    FNativeLibraryState& State;
    std::vector<FString> LoadedNames;
};

/** Libraries of the plug-in's own family: ggml's and the module's ("libllama" of "libllama.so"). */
bool IsPluginLibrary(const FNativeLibraryLayout& Layout, const FString& Name)
{
    const FString File = Layout.LibraryFile;
    const FString Stem = File.ends_with(".so") ? FString(File.substr(0, File.size() - 3)) : File;
    return Name.starts_with("libggml") || Name.starts_with(Stem);
}

/** The needed library Name in the folders this load pushed, in push order; empty when absent. */
FString FindDependency(const FNativeLibraryState& State, const FString& Name)
{
    for (const FString& Folder : State.DllDirectories)
        if (const FString Path = FPaths::Combine(Folder, Name); FPaths::FileExists(Path))
            return Path;
    return FString();
}

constexpr int32 MostDependencyDepth = 8;

void LogMissingDependency(const FLoadPass& Pass, const FString& Path, const FString& Name)
{
    FString Folders;
    for (const FString& Folder : Pass.State.DllDirectories)
        Folders += (Folders.empty() ? "" : ", ") + Folder;
    LogError(Pass.Layout, FString::Printf("%s needs %s, which is in none of the plug-in's folders (%s); another copy on this "
                                          "machine may be of another build, so it is not used",
                                          FPaths::GetCleanFilename(Path).c_str(), Name.c_str(), Folders.c_str()));
}

/** Loads the libraries Path needs from the pushed folders, then Path, all by full path. */
void* LoadWithDependencies(FLoadPass& Pass, const FString& Path, int32 Depth = 0)
{
    const std::optional<std::vector<FString>> Needed = ReadElfNeededLibraries(Path);
    if (!Needed || Depth > MostDependencyDepth)
    {
        LogError(Pass.Layout, FString::Printf("Failed to load %s", Path.c_str()));
        LogError(Pass.Layout, Needed ? FString("its dependencies nest too deep") : FString("it is not a readable 64-bit ELF shared library"));
        return nullptr;
    }
    for (const FString& Name : *Needed)
    {
        if (std::find(Pass.LoadedNames.begin(), Pass.LoadedNames.end(), Name) != Pass.LoadedNames.end())
            continue;
        const FString Found = Name.find('/') == FString::npos ? FindDependency(Pass.State, Name) : FString();
        if (!Found.empty())
        {
            if (!LoadWithDependencies(Pass, Found, Depth + 1))
                return nullptr;
        }
        else if (IsPluginLibrary(Pass.Layout, Name) || Name.find('/') != FString::npos)
        {
            LogMissingDependency(Pass, Path, Name);
            return nullptr;
        }
    }
    void* Handle = LoadLogged(Pass.Layout, Path, Pass.State);
    if (Handle)
        Pass.LoadedNames.push_back(FPaths::GetCleanFilename(Path));
    return Handle;
}

void PushDirectory(const FString& Directory, FNativeLibraryState& State)
{
    FDllDirectoryStack::Push(Directory);
    State.DllDirectories.push_back(Directory);
}

/** Fills ggml's registry from the ggml folder unless a module that started earlier did. */
void LoadBackendsOnce(const FNativeLibraryLayout& Layout, void* GgmlLibrary, const FString& GgmlDir)
{
    FGgmlRegistryApi Registry;
    if (!GgmlLibrary || !Registry.Bind(GgmlLibrary) || Registry.BackendRegCount() != 0)
        return;
    LoadNamedBackends(Registry, GgmlDir, FZUVURoriduzSettings::Get().Backends);
    UE_LOG(*Layout.LogCategory, Log, "ggml: loaded %d backend(s) from %s", int32(Registry.BackendRegCount()), GgmlDir.c_str());
}
} // namespace

FString FindLibraryFile(const FString& Folder, const FString& FileName)
{
    const FString Exact = FPaths::Combine(Folder, FileName);
    if (FPaths::FileExists(Exact))
        return Exact;
    // "libllama.so" also matches "libllama.so.1" and "libllama.v1.2.so", as Linux builds name them.
    const FString Stem = FileName.ends_with(".so") ? FString(FileName.substr(0, FileName.size() - 3)) : FileName;
    std::vector<FString> Versioned;
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(std::filesystem::path(Folder.c_str()), Error))
    {
        const FString File = Entry.path().filename().string();
        const bool bSoVersion = File.starts_with(FileName + ".");
        const bool bNameVersion = File.starts_with(Stem + ".") && File.ends_with(".so") && File.size() > FileName.size();
        if ((bSoVersion || bNameVersion) && Entry.is_regular_file(Error))
            Versioned.push_back(Entry.path().string());
    }
    std::sort(Versioned.begin(), Versioned.end());
    return Versioned.empty() ? FString() : Versioned.front();
}

bool LoadNativeLibraries(const FNativeLibraryLayout& Layout, FNativeLibraryState& State)
{
    const FZUVURoriduzSettings& Settings = FZUVURoriduzSettings::Get();
    const FString BaseDir = Settings.ResolvedPluginBaseDir();
    if (!FPaths::DirectoryExists(BaseDir))
    {
        LogError(Layout, "ZUVURoriduz plugin not found");
        return false;
    }
    const FString GgmlDir = Settings.GgmlDirectory.empty() ? FPaths::Combine(BaseDir, GgmlLibraryFolder) : Settings.GgmlDirectory;
    const auto Override = Settings.LibraryDirectories.find(Layout.ModuleName);
    const FString LibraryDir = Override != Settings.LibraryDirectories.end() && !Override->second.empty()
                                   ? Override->second
                                   : FPaths::Combine(BaseDir, Layout.LibraryFolder);
    if (!FPaths::DirectoryExists(GgmlDir))
    {
        LogError(Layout, FString::Printf("ggml library directory not present: %s. Put libggml-base.so, libggml.so and the ggml back ends there.",
                              GgmlDir.c_str()));
        return false;
    }
    if (!FPaths::DirectoryExists(LibraryDir))
    {
        LogError(Layout, FString::Printf(Layout.MissingLibraryFolderMessage, LibraryDir.c_str()));
        return false;
    }
    PushDirectory(GgmlDir, State);
    PushDirectory(LibraryDir, State);
    FLoadPass Pass{Layout, State, {}};

    const FString BasePath = FindLibraryFile(GgmlDir, "libggml-base.so");
    if (BasePath.empty() || !LoadWithDependencies(Pass, BasePath))
    {
        LogError(Layout, FString::Printf("libggml-base.so missing from %s", GgmlDir.c_str()));
        FreeNativeLibraries(State);
        return false;
    }
    KeepLoadedForProcess(BasePath);
    const FString GgmlPath = FindLibraryFile(GgmlDir, "libggml.so");
    void* GgmlLibrary = GgmlPath.empty() ? nullptr : LoadWithDependencies(Pass, GgmlPath);
    LoadBackendsOnce(Layout, GgmlLibrary, GgmlDir);

    const FString LibraryPath = FindLibraryFile(LibraryDir, Layout.LibraryFile);
    if (LibraryPath.empty() || !LoadWithDependencies(Pass, LibraryPath))
    {
        LogError(Layout, FString::Printf("Failed to load %s from %s", Layout.LibraryFile, LibraryDir.c_str()));
        FreeNativeLibraries(State);
        return false;
    }
    State.bNativeLoaded = true;
    return true;
}

void FreeNativeLibraries(FNativeLibraryState& State)
{
    for (auto It = State.DllHandles.rbegin(); It != State.DllHandles.rend(); ++It)
        FPlatformDynamicLibrary::FreeDllHandle(*It);
    State.DllHandles.clear();
    for (auto It = State.DllDirectories.rbegin(); It != State.DllDirectories.rend(); ++It)
        FDllDirectoryStack::Pop(*It);
    State.DllDirectories.clear();
    State.bNativeLoaded = false;
}
