/*
 * Works out the names in a version series such as scene, scene_001, scene_002. GetVersionBase
 * strips folder and extension from a path, and the next and previous functions split that base
 * with ParseVersion and step its number. It handles names only; whether a file exists is left to
 * the caller.
 */
#include "MeshScene/SceneVersionNames.h"

#include <cstdio>
#include <filesystem>

namespace ZV::SceneVersions
{
namespace
{
FString RemoveLastExtension(const FString& Name)
{
    const size_t Dot = Name.rfind('.');
    return Dot == FString::npos ? Name : FString(Name.substr(0, Dot));
}

// Pads to three digits but does not cut longer numbers: 7 gives "_007" and 1000 gives "_1000".
FString FormatVersion(const FString& Stem, int32 Number)
{
    char Digits[16];
    std::snprintf(Digits, sizeof(Digits), "%03d", Number);
    return Stem + "_" + Digits;
}
} // namespace

FString GetVersionBase(const FString& Path)
{
    const FString FileName = std::filesystem::path(static_cast<const std::string&>(Path)).filename().string();
    return RemoveLastExtension(RemoveLastExtension(FileName));
}

bool ParseVersion(const FString& Base, FString& OutStem, int32& OutNumber)
{
    const size_t Underscore = Base.rfind('_');
    // An underscore in front leaves no stem, so such a name has no version.
    if (Underscore == FString::npos || Underscore == 0) return false;
    const FString Digits = Base.substr(Underscore + 1);
    // Nine digits make at most 999999999, which fits an int32.
    if (Digits.size() < 3 || Digits.size() > 9) return false;
    int32 Number = 0;
    for (const char Digit : Digits)
    {
        if (Digit < '0' || Digit > '9') return false;
        Number = Number * 10 + (Digit - '0');
    }
    // Only the exact text "%03d" makes: no extra leading zeros, no version 0.
    const FString Stem = Base.substr(0, Underscore);
    // "scene_0007" would be written back as "scene_007", so it counts as an unversioned name and
    // its next version is "scene_0007_001".
    if (Number < 1 || FormatVersion(Stem, Number) != Base) return false;
    OutStem = Stem;
    OutNumber = Number;
    return true;
}

bool MakeNextVersionName(const FString& Base, FString& OutName)
{
    FString Stem;
    int32 Number = 0;
    if (!ParseVersion(Base, Stem, Number))
    {
        OutName = FormatVersion(Base, 1);
        return true;
    }
    if (Number >= MaxVersionNumber) return false;
    OutName = FormatVersion(Stem, Number + 1);
    return true;
}

bool MakePreviousVersionName(const FString& Base, FString& OutName)
{
    FString Stem;
    int32 Number = 0;
    if (!ParseVersion(Base, Stem, Number)) return false;
    // The version before 001 is the plain stem, without a number.
    OutName = Number == 1 ? Stem : FormatVersion(Stem, Number - 1);
    return true;
}
} // namespace ZV::SceneVersions
