#pragma once

// FDllDirectoryStack: the folders the native-library loaders have pushed, newest last, so that what
// a module added is known and taken away again when it frees its libraries. The libraries themselves
// load by full path and find their own dependencies beside them. Game thread only.

#include "CoreMinimal.h"

#include <vector>

struct FDllDirectoryStack
{
    static void Push(const FString& Directory);
    /** Removes the newest entry equal to Directory; false when it is not on the stack. */
    static bool Pop(const FString& Directory);
    static const std::vector<FString>& Get();
};
