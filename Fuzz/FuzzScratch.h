#pragma once

// A private scratch folder of the fuzzing process for readers that take files: made once under
// the temporary directory with mode 0700, removed when the process exits.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace QelmarkFuzzing
{
inline const std::string& ScratchFolder()
{
    static const std::string Folder = [] {
        std::string Pattern = (std::filesystem::temp_directory_path() / "qelmark-fuzz-XXXXXX").string();
        if (!::mkdtemp(Pattern.data()))
            std::abort();
        static const std::string Made = Pattern;
        std::atexit([] {
            std::error_code Error;
            std::filesystem::remove_all(Made, Error);
        });
        return Pattern;
    }();
    return Folder;
}

inline std::string ScratchFile(const char* Name)
{
    return ScratchFolder() + "/" + Name;
}

/** Replaces the file at Path with the Size bytes at Data. */
inline bool WriteFile(const std::string& Path, const uint8_t* Data, size_t Size)
{
    FILE* File = std::fopen(Path.c_str(), "wb");
    if (!File)
        return false;
    const bool bWritten = Size == 0 || std::fwrite(Data, 1, Size, File) == Size;
    return std::fclose(File) == 0 && bWritten;
}
} // namespace QelmarkFuzzing
