#pragma once

// Path text helpers and the project's folders. Paths use '/'; helpers that take paths from
// Windows-style callers accept '\\' too.

#include "Containers/String.h"

#include <string_view>

struct FPaths
{
    /** The project folder (the executable's folder), with a trailing '/'. */
    static FString ProjectDir();
    /** ProjectDir() + "Content/". */
    static FString ProjectContentDir();
    /** The folder of the config files with a trailing '/': $XDG_CONFIG_HOME/Qelmark2/, else ~/.config/Qelmark2/. */
    static FString GeneratedConfigDir();

    /** Joins the parts with single '/' separators. */
    template <typename... PartTypes>
    static FString Combine(std::string_view First, PartTypes&&... Parts)
    {
        FString Result(First);
        ((Result /= std::string_view(Parts)), ...);
        return Result;
    }

    /** "dir/name.ext" -> "name.ext". */
    static FString GetCleanFilename(std::string_view Path);
    /** "dir/name.ext" -> "name" (or "dir/name" when bRemovePath is false). */
    static FString GetBaseFilename(std::string_view Path, bool bRemovePath = true);
    /** "dir/name.ext" -> "ext" (".ext" with bIncludeDot); empty without an extension. */
    static FString GetExtension(std::string_view Path, bool bIncludeDot = false);
    /** "dir/name.ext" -> "dir". */
    static FString GetPath(std::string_view Path);
    /** Replaces the extension (given with or without its dot; empty removes it). */
    static FString ChangeExtension(std::string_view Path, std::string_view NewExtension);

    static bool FileExists(std::string_view Path);
    static bool DirectoryExists(std::string_view Path);
    /** True unless the path starts at the root ("/"). */
    static bool IsRelative(std::string_view Path);

    /** Backslashes become '/'. */
    static void NormalizeFilename(FString& Path);
    /** NormalizeFilename, then no trailing '/' (except for the root). */
    static void NormalizeDirectoryName(FString& Path);
    /** Removes "." segments and folds "name/.." pairs; false when ".." climbs above the start. */
    static bool CollapseRelativeDirectories(FString& Path);
    /** An absolute, normalised, collapsed path; relative paths are taken from BaseDir. */
    static FString ConvertRelativePathToFull(std::string_view Path);
    static FString ConvertRelativePathToFull(std::string_view BasePath, std::string_view Path);
    /** Rewrites Path relative to the folder of RelativeTo (a path ending in '/' names a folder itself). */
    static bool MakePathRelativeTo(FString& Path, std::string_view RelativeTo);
};
