#pragma once

// Whole-file reads and writes. Writes are atomic: the data goes to a temporary file in the same
// folder, which then replaces the target by rename, so a reader never sees half a file.

#include "Containers/String.h"

#include <vector>

enum class EFileWrite : uint8
{
    None = 0,
    /** The file is created with mode 0600 and its folder gets mode 0700 (for keys and other secrets). */
    Secret = 1,
};

struct FFileHelper
{
    /** Largest file the loaders read unless told otherwise. */
    static constexpr int64 DefaultMaxBytes = int64(1) << 30;

    /** Reads the whole file; false (Out empty) when it cannot be read or is larger than MaxBytes. */
    static bool LoadFileToArray(std::vector<uint8>& Out, const char* Path, int64 MaxBytes = DefaultMaxBytes);
    /** Reads the whole file as UTF-8 text, dropping a leading byte-order mark. */
    static bool LoadFileToString(FString& Out, const char* Path, int64 MaxBytes = DefaultMaxBytes);
    /** Reads the text and splits it into lines (without their "\n" or "\r\n"). */
    static bool LoadFileToStringArray(std::vector<FString>& Out, const char* Path, int64 MaxBytes = DefaultMaxBytes);

    /** Writes the bytes atomically, creating the folder when missing. */
    static bool SaveArrayToFile(const std::vector<uint8>& Data, const char* Path, EFileWrite Flags = EFileWrite::None);
    /** Writes the text (UTF-8, no byte-order mark) atomically. */
    static bool SaveStringToFile(std::string_view Text, const char* Path, EFileWrite Flags = EFileWrite::None);
};
