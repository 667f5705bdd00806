#pragma once

// FDllDirectoryStack: the folders the native-library loaders have pushed, newest last, so that what
// a module added is known and taken away again when it frees its libraries. A module's load looks
// for the libraries its libraries need in the folders it pushed, and loads them from there by full
// path; nothing is left to the system's search path. Game thread only.

#include "CoreMinimal.h"

#include <vector>

struct FDllDirectoryStack
{
    static void Push(const FString& Directory);
    /** Removes the newest entry equal to Directory; false when it is not on the stack. */
    static bool Pop(const FString& Directory);
    static const std::vector<FString>& Get();
};
