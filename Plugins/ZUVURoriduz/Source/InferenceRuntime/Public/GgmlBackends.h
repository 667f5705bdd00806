#pragma once

// Loading the ggml back ends the settings name into ggml's registry. For each name the variant
// libraries "libggml-<name>-*.so" are asked for their score on this processor and the best one is
// loaded; without a usable variant the plain "libggml-<name>.so" is. Nothing else in the folder is
// touched, so a folder that also holds, say, a GPU back end does not get it loaded.

#include "CoreMinimal.h"

#include <vector>

/** The registry functions of a loaded "libggml.so". */
struct FGgmlRegistryApi
{
    size_t (*BackendRegCount)() = nullptr;
    void* (*BackendLoad)(const char* Path) = nullptr;

    /** Binds the functions from the library handle; false when one is missing. */
    bool Bind(void* GgmlLibrary);
};

/** Loads the library once more and never frees that reference. ggml's base library installs a
    process-wide terminate handler when it loads and aborts when it is loaded again after an unload,
    so the first copy must stay for the life of the process. */
void KeepLoadedForProcess(const FString& LibraryPath);

/** The path of the library to load for back end Name from Folder; empty when there is none. The
    variants depend on "libggml-base.so", which is kept loaded while they are probed. */
FString ChooseBackendLibrary(const FString& Folder, const FString& Name);
/** Loads each named back end; returns how many loaded. */
int32 LoadNamedBackends(const FGgmlRegistryApi& Api, const FString& Folder, const std::vector<FString>& Names);
