#pragma once

// The names of the shared libraries an ELF library asks the system's loader for (its DT_NEEDED
// entries), read from the file before it is loaded, so that the native-library loader can load
// each of them by full path from the plug-in's folders first. The file is outside bytes: every
// offset and count is checked against the file's size, and anything out of bounds, a class other
// than 64-bit little-endian, or a file without a dynamic section is a clear failure.

#include "CoreMinimal.h"

#include <optional>
#include <vector>

/** The needed library names in the file's order; null when the file is no readable ELF library. */
std::optional<std::vector<FString>> ReadElfNeededLibraries(const FString& Path);
