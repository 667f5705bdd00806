// The ownership and permission checks of files holding secrets; see PrivateFiles.h.

#include "HAL/PrivateFiles.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t WritableByOthers = S_IWGRP | S_IWOTH;

FString FolderOf(const FString& Path)
{
    const size_t Slash = Path.rfind('/');
    if (Slash == FString::npos)
        return ".";
    // A file directly under the root needs "/" here, because cutting at the slash would leave an
    // empty path.
    return Slash == 0 ? FString("/") : FString(Path.substr(0, Slash));
}
} // namespace

// Returns the reason for the first check that fails, or an empty string when all of them pass.
FString FPrivateFiles::WhyNotPrivate(const FString& Path)
{
    struct stat File{};
    // lstat looks at the link itself, where stat would report on its target and hide the link.
    if (lstat(Path.c_str(), &File) != 0)
        return "it cannot be read";
    if (!S_ISREG(File.st_mode))
        return S_ISLNK(File.st_mode) ? "it is a symbolic link" : "it is not a regular file";
    if (File.st_uid != geteuid())
        return "it belongs to another account";
    if (File.st_mode & WritableByOthers)
        return "other accounts can write it";
    struct stat Folder{};
    // The folder counts too, because an account that can write it could replace the file whatever
    // the file's own mode says.
    if (stat(FolderOf(Path).c_str(), &Folder) != 0 || !S_ISDIR(Folder.st_mode))
        return "its folder cannot be read";
    // Folders owned by root (uid 0) are accepted as well as the account's own.
    if (Folder.st_uid != geteuid() && Folder.st_uid != 0)
        return "its folder belongs to another account";
    if (Folder.st_mode & WritableByOthers)
        return "other accounts can write its folder";
    return FString();
}
