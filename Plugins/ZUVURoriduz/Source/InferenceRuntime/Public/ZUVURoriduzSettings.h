#pragma once

// Where the local-model modules find their native libraries. The plug-in's base folder defaults to
// "Plugins/ZUVURoriduz" beside the executable; each folder can be pointed elsewhere (an installed
// build of the libraries, or the test's copy), and the ggml back ends to load are named, so that a
// folder holding other back ends does not get them loaded behind the user's back.

#include "CoreMinimal.h"

#include <map>
#include <vector>

struct FZUVURoriduzSettings
{
    /** The plug-in's base folder; empty means "<executable folder>/Plugins/ZUVURoriduz". */
    FString PluginBaseDir;
    /** When not empty, the folder of ggml and its back ends instead of the plug-in's own. */
    FString GgmlDirectory;
    /** Per module name ("LlamaCpp"), a folder of the module's library instead of the plug-in's own. */
    std::map<FString, FString> LibraryDirectories;
    /** The ggml back ends to load, by name: "cpu" loads the best "libggml-cpu-*.so" this processor
        runs, or "libggml-cpu.so". */
    std::vector<FString> Backends = {"cpu"};

    static FZUVURoriduzSettings& Get();

    /** The base folder in effect (the default when PluginBaseDir is empty). */
    FString ResolvedPluginBaseDir() const;
};
