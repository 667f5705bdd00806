#pragma once

// File-system operations on paths, for code that creates folders, lists and removes files.

#include "Containers/String.h"

#include <vector>

class IFileManager
{
public:
    static IFileManager& Get();

    bool FileExists(const char* Path) const;
    bool DirectoryExists(const char* Path) const;
    /** Creates the folder (and its parents when bTree); true when it exists afterwards. */
    bool MakeDirectory(const char* Path, bool bTree = false) const;
    /** Removes a file; true when it is gone afterwards (also when it never existed). */
    bool Delete(const char* Path) const;
    /** Removes a folder (with its contents when bTree). */
    bool DeleteDirectory(const char* Path, bool bRequireExists = false, bool bTree = false) const;
    /** Renames Source to Dest, replacing Dest; creates Dest's folder when missing. */
    bool Move(const char* Dest, const char* Source) const;
    bool Copy(const char* Dest, const char* Source) const;
    /** Size in bytes, or -1 when the file does not exist. */
    int64 FileSize(const char* Path) const;
    /** Names (not paths) of the regular files directly in Folder, sorted; Extension like ".png" or empty
        for all. */
    void FindFiles(std::vector<FString>& OutNames, const char* Folder, const char* Extension) const;
    /** Names of the folders directly in Folder, sorted. */
    void FindDirectories(std::vector<FString>& OutNames, const char* Folder) const;
};
