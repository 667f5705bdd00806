/*
 * Wraps std::filesystem so that a failed disk operation shows in the return value instead of an
 * exception. Creating and deleting are judged by looking at the disk afterwards, so a call whose
 * goal is already met succeeds. Move and Copy take the destination first and create its folder
 * when needed.
 */
#include "HAL/FileManager.h"

#include "Misc/Paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

IFileManager& IFileManager::Get()
{
    static IFileManager Manager;
    return Manager;
}

bool IFileManager::FileExists(const char* Path) const
{
    return FPaths::FileExists(Path);
}

bool IFileManager::DirectoryExists(const char* Path) const
{
    return FPaths::DirectoryExists(Path);
}

bool IFileManager::MakeDirectory(const char* Path, bool bTree) const
{
    std::error_code Error;
    if (bTree)
    {
        fs::create_directories(Path, Error);
    }
    else
    {
        fs::create_directory(Path, Error);
    }
    return FPaths::DirectoryExists(Path);
}

bool IFileManager::Delete(const char* Path) const
{
    std::error_code Error;
    // fs::remove would also delete an empty directory, so directories are turned away first.
    if (FPaths::DirectoryExists(Path))
    {
        return false;
    }
    fs::remove(Path, Error);
    return !FPaths::FileExists(Path);
}

bool IFileManager::DeleteDirectory(const char* Path, bool bRequireExists, bool bTree) const
{
    if (!FPaths::DirectoryExists(Path))
    {
        return !bRequireExists;
    }
    std::error_code Error;
    // Without bTree only an empty directory goes, because fs::remove fails on one that has
    // contents.
    if (bTree)
    {
        fs::remove_all(Path, Error);
    }
    else
    {
        fs::remove(Path, Error);
    }
    return !FPaths::DirectoryExists(Path);
}

bool IFileManager::Move(const char* Dest, const char* Source) const
{
    const FString Folder = FPaths::GetPath(Dest);
    if (!Folder.empty() && !MakeDirectory(*Folder, true))
    {
        return false;
    }
    std::error_code Error;
    // On Linux this replaces an existing file at Dest. It fails when the two paths are on
    // different file systems, as rename does not copy.
    fs::rename(Source, Dest, Error);
    return !Error;
}

bool IFileManager::Copy(const char* Dest, const char* Source) const
{
    const FString Folder = FPaths::GetPath(Dest);
    if (!Folder.empty() && !MakeDirectory(*Folder, true))
    {
        return false;
    }
    std::error_code Error;
    fs::copy_file(Source, Dest, fs::copy_options::overwrite_existing, Error);
    return !Error;
}

int64 IFileManager::FileSize(const char* Path) const
{
    std::error_code Error;
    const auto Size = fs::file_size(Path, Error);
    // -1 marks a failure, such as a missing file, and so stays distinct from an empty file's 0.
    return Error ? -1 : static_cast<int64>(Size);
}

void IFileManager::FindFiles(std::vector<FString>& OutNames, const char* Folder, const char* Extension) const
{
    OutNames.clear();
    std::error_code Error;
    const std::string_view Wanted = Extension ? Extension : "";
    // A folder that can't be opened sets Error, which ends the loop at once and leaves the list
    // empty. increment reports through Error, where ++ would throw.
    for (fs::directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error))
    {
        if (!It->is_regular_file(Error))
        {
            continue;
        }
        const FString Name = It->path().filename().string();
        // Null, "", ".*" and "*.*" accept all regular files. Otherwise a leading star is dropped,
        // so "*.txt" and ".txt" select the same files. The empty test must stay first, since
        // front() needs at least one character.
        if (Wanted.empty() || Wanted == ".*" || Wanted == "*.*" ||
            FPaths::GetExtension(Name, true).Equals(Wanted.front() == '*' ? Wanted.substr(1) : Wanted,
                                                    ESearchCase::IgnoreCase))
        {
            OutNames.push_back(Name);
        }
    }
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(OutNames.begin(), OutNames.end());
}

void IFileManager::FindDirectories(std::vector<FString>& OutNames, const char* Folder) const
{
    OutNames.clear();
    std::error_code Error;
    for (fs::directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error))
    {
        if (It->is_directory(Error))
        {
            OutNames.push_back(It->path().filename().string());
        }
    }
    std::sort(OutNames.begin(), OutNames.end());
}
