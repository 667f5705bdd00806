/*
 * Splits, joins and rewrites paths as text; only the two existence checks touch the disk. The
 * splitting calls accept both kinds of slash and look for the extension in the last path part
 * alone. ConvertRelativePathToFull puts a base in front of a relative path and collapses the dots,
 * and MakePathRelativeTo compares two such full paths part by part. Since collapsing is textual,
 * symbolic links are not resolved.
 */
#include "Misc/Paths.h"

#include "HAL/PlatformProcess.h"

#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace
{
size_t LastSeparator(std::string_view Path)
{
    return Path.find_last_of("/\\");
}

std::string_view FileNamePart(std::string_view Path)
{
    const size_t Slash = LastSeparator(Path);
    return Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
}

bool StatIs(std::string_view Path, mode_t Type)
{
    struct stat Info{};
    // The view may lack a terminating null, so it is copied before the call. stat follows links,
    // so a link to a folder counts as a folder.
    return !Path.empty() && stat(FString(Path).c_str(), &Info) == 0 && (Info.st_mode & S_IFMT) == Type;
}
}

FString FPaths::ProjectDir()
{
    return FPlatformProcess::BaseDir();
}

FString FPaths::ProjectContentDir()
{
    return ProjectDir() + "Content/";
}

FString FPaths::GeneratedConfigDir()
{
    const char* ConfigHome = std::getenv("XDG_CONFIG_HOME");
    FString Base;
    // A relative or empty XDG_CONFIG_HOME is ignored in favour of ".config" in the home folder.
    if (ConfigHome && ConfigHome[0] == '/')
    {
        Base = ConfigHome;
    }
    else
    {
        Base = FPlatformProcess::HomeDir() / ".config";
    }
    return Base / "Qelmark2/";
}

FString FPaths::GetCleanFilename(std::string_view Path)
{
    return FString(FileNamePart(Path));
}

FString FPaths::GetBaseFilename(std::string_view Path, bool bRemovePath)
{
    const std::string_view Name = FileNamePart(Path);
    // Searching only the name keeps a dot in a folder from counting: "a.b/file" has no extension.
    // The last dot decides, so "a.tar.gz" has the base name "a.tar".
    const size_t Dot = Name.rfind('.');
    const size_t NameLength = Dot == std::string_view::npos ? Name.size() : Dot;
    if (bRemovePath)
    {
        return FString(Name.substr(0, NameLength));
    }
    // Only the extension is cut from the end: "dir/a.txt" has 9 characters, a name of 5 and a base
    // of 1, so 9 - 4 = 5 remain, "dir/a".
    return FString(Path.substr(0, Path.size() - (Name.size() - NameLength)));
}

FString FPaths::GetExtension(std::string_view Path, bool bIncludeDot)
{
    const std::string_view Name = FileNamePart(Path);
    const size_t Dot = Name.rfind('.');
    if (Dot == std::string_view::npos)
    {
        return FString();
    }
    return FString(Name.substr(bIncludeDot ? Dot : Dot + 1));
}

FString FPaths::GetPath(std::string_view Path)
{
    const size_t Slash = LastSeparator(Path);
    // The separator is left out, so "a/b/" gives "a/b" and "a/b.txt" gives "a".
    return Slash == std::string_view::npos ? FString() : FString(Path.substr(0, Slash));
}

FString FPaths::ChangeExtension(std::string_view Path, std::string_view NewExtension)
{
    FString Result = GetBaseFilename(Path, false);
    // An empty new extension just strips the old one; "bin" and ".bin" give the same result.
    if (!NewExtension.empty())
    {
        if (NewExtension.front() != '.')
        {
            Result.push_back('.');
        }
        Result.append(NewExtension);
    }
    return Result;
}

bool FPaths::FileExists(std::string_view Path)
{
    return StatIs(Path, S_IFREG);
}

bool FPaths::DirectoryExists(std::string_view Path)
{
    return StatIs(Path, S_IFDIR);
}

bool FPaths::IsRelative(std::string_view Path)
{
    return Path.empty() || (Path.front() != '/' && Path.front() != '\\');
}

void FPaths::NormalizeFilename(FString& Path)
{
    for (char& C : Path)
    {
        if (C == '\\')
        {
            C = '/';
        }
    }
}

void FPaths::NormalizeDirectoryName(FString& Path)
{
    NormalizeFilename(Path);
    // The size test keeps the root "/" from becoming empty.
    while (Path.size() > 1 && Path.back() == '/')
    {
        Path.pop_back();
    }
}

// Resolves "." and ".." in place. It returns false when an absolute path climbs above its root,
// leaving Path with its slashes normalised but its parts unresolved.
bool FPaths::CollapseRelativeDirectories(FString& Path)
{
    NormalizeFilename(Path);
    // Splitting drops the outer slashes, so both facts are recorded first and restored at the end.
    const bool bAbsolute = !Path.empty() && Path.front() == '/';
    const bool bTrailing = Path.size() > 1 && Path.back() == '/';
    std::vector<FString> Parts;
    Path.ParseIntoArray(Parts, "/", true);
    std::vector<FString> Kept;
    for (FString& Part : Parts)
    {
        if (Part == ".")
        {
            continue;
        }
        if (Part == "..")
        {
            // There is no folder left to cancel here. A relative path keeps its leading climbs:
            // "../../a/../b" becomes "../../b".
            if (Kept.empty() || Kept.back() == "..")
            {
                if (bAbsolute)
                {
                    return false;
                }
                Kept.push_back(Part);
                continue;
            }
            Kept.pop_back();
            continue;
        }
        Kept.push_back(std::move(Part));
    }
    FString Result = FString::Join(Kept, "/");
    if (bAbsolute)
    {
        Result = "/" + Result;
    }
    // A relative path that collapses to nothing, such as "a/../", gets no slash, since that would
    // turn it into the root.
    if (bTrailing && !Result.empty() && Result.back() != '/')
    {
        Result.push_back('/');
    }
    Path = std::move(Result);
    return true;
}

FString FPaths::ConvertRelativePathToFull(std::string_view Path)
{
    return ConvertRelativePathToFull(FPlatformProcess::BaseDir(), Path);
}

FString FPaths::ConvertRelativePathToFull(std::string_view BasePath, std::string_view Path)
{
    FString Full(Path);
    NormalizeFilename(Full);
    // An absolute path ignores the base.
    if (IsRelative(Full))
    {
        Full = FString(BasePath) / Full;
    }
    CollapseRelativeDirectories(Full);
    return Full;
}

bool FPaths::MakePathRelativeTo(FString& Path, std::string_view RelativeTo)
{
    FString Target = ConvertRelativePathToFull(Path);
    FString Base = ConvertRelativePathToFull(RelativeTo);
    // A base without a trailing slash is taken as a file, and its folder is used: "/p/a.txt"
    // counts as "/p".
    if (!Base.empty() && Base.back() != '/')
    {
        Base = GetPath(Base);
    }
    std::vector<FString> TargetParts;
    std::vector<FString> BaseParts;
    Target.ParseIntoArray(TargetParts, "/", true);
    Base.ParseIntoArray(BaseParts, "/", true);
    size_t Shared = 0;
    while (Shared < TargetParts.size() && Shared < BaseParts.size() && TargetParts[Shared] == BaseParts[Shared])
    {
        ++Shared;
    }
    // Each base part beyond the shared ones needs one step up. From "/p/q/r/" to "/p/x/t.txt" one
    // part is shared, so two steps give "../../x/t.txt".
    std::vector<FString> Parts(BaseParts.size() - Shared, FString(".."));
    Parts.insert(Parts.end(), TargetParts.begin() + static_cast<std::ptrdiff_t>(Shared), TargetParts.end());
    Path = FString::Join(Parts, "/");
    return true;
}
