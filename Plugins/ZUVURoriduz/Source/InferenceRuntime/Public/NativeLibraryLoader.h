#pragma once

// The loader of a local-model module's native libraries: ggml ("libggml-base.so", "libggml.so" and
// the back ends the settings name) from the plug-in's ggml folder, then the module's own library
// from its library folder; every library they need that is in one of those two folders is loaded
// from there by full path first, and a needed ggml or module library that is in neither is refused
// rather than searched for elsewhere. Either everything the module needs is loaded, or nothing stays loaded
// and no folder stays pushed; every failure is one clear log line in the module's category.
// Game thread only (module start-up and shut-down).

#include "CoreMinimal.h"
#include "Logging/Log.h"

#include <vector>

/** What differs between the modules. */
struct FNativeLibraryLayout
{
    /** The module's name, the key of FZUVURoriduzSettings::LibraryDirectories. */
    const char* ModuleName;
    const FLogCategoryBase* LogCategory;
    /** The library folder relative to the plug-in's base folder. */
    const char* LibraryFolder;
    /** The library's file name; a versioned form ("libllama.so.1", "libllama.v1.2.so") also does. */
    const char* LibraryFile;
    /** What to tell the user when the library folder is missing (one %s: the folder). */
    const char* MissingLibraryFolderMessage;
};

/** What a module holds of its libraries. */
struct FNativeLibraryState
{
    /** Library handles in load order; the module's own library is last once loaded. */
    std::vector<void*> DllHandles;
    /** Folders pushed on the search-folder stack, in push order. */
    std::vector<FString> DllDirectories;
    bool bNativeLoaded = false;

    void* ModuleLibrary() const { return bNativeLoaded ? DllHandles.back() : nullptr; }
};

/** The ggml folder relative to the plug-in's base folder. */
inline constexpr const char* GgmlLibraryFolder = "Binaries/ThirdParty/GgmlLibrary/Linux";

/** Loads as described above; true when the module's library loaded (State.bNativeLoaded). */
bool LoadNativeLibraries(const FNativeLibraryLayout& Layout, FNativeLibraryState& State);
/** Frees the handles last first, pops the pushed folders last first, clears bNativeLoaded. */
void FreeNativeLibraries(FNativeLibraryState& State);

/** The path of FileName in Folder, or of its versioned form; empty when neither is there. */
FString FindLibraryFile(const FString& Folder, const FString& FileName);
