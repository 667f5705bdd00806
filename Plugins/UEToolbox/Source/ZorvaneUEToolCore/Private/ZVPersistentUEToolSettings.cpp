/*
 * Keeps the last import and export folders and a list of recently imported mesh files on the
 * class's default settings object. The static getters check the disk before answering, so a
 * remembered path that has vanished is replaced or left out without altering what is stored. The
 * folder setters ignore missing folders and save the configuration after a change.
 */
#include "ZVPersistentUEToolSettings.h"

#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cstdlib>

BEGIN_OBJECT_CLASS(UZVPersistentUEToolSettings, "ZorvaneUEToolCore")
    CLASS_CONFIG(ZorvaneToolCore)
    OBJECT_PROPERTY(LastMeshImportFolder, CPF_Config | CPF_Edit)
    OBJECT_PROPERTY(LastMeshExportFolder, CPF_Config | CPF_Edit)
    OBJECT_PROPERTY(RecentImportedMeshFiles, CPF_Config | CPF_Edit)
END_OBJECT_CLASS()

namespace
{
// The engine's root: the executable sits in a folder of its own below it.
FString ApplicationRootFolder()
{
    FString Root = FPaths::ConvertRelativePathToFull(FPaths::Combine(FPlatformProcess::BaseDir(), ".."));
    // The empty test comes first because back() on an empty string is undefined.
    if (Root.empty() || Root.back() != '/')
    {
        Root += '/';
    }
    return Root;
}

// Where a dialog starts before any folder was used: the user's home folder, as the desktop's own
// programs do; the application's root only when there is no home folder.
FString FirstUseFolder()
{
    const char* Home = std::getenv("HOME");
    // HOME may be unset, relative or stale, so it must be an absolute path to an existing folder
    // to count.
    if (Home && Home[0] == '/' && FPaths::DirectoryExists(Home))
    {
        return FString(Home);
    }
    return ApplicationRootFolder();
}

FString ExistingFolderOrFirstUse(const FString& Folder)
{
    return FPaths::DirectoryExists(Folder) ? Folder : FirstUseFolder();
}

// Field is a member pointer, which lets both folder setters share this check, store and save.
void StoreFolderIfExists(FString UZVPersistentUEToolSettings::*Field, const FString& Folder)
{
    if (!FPaths::DirectoryExists(Folder))
    {
        return;
    }
    UZVPersistentUEToolSettings* Settings = GetMutableDefault<UZVPersistentUEToolSettings>();
    Settings->*Field = Folder;
    Settings->SaveConfig();
}
}

void UZVPersistentUEToolSettings::PostInitProperties()
{
    Super::PostInitProperties();
    // New entries go in at the front, so trimming the end drops the oldest.
    if (RecentImportedMeshFiles.size() > size_t(MaxRecentImportedMeshFiles))
    {
        RecentImportedMeshFiles.resize(size_t(MaxRecentImportedMeshFiles));
    }
}

FString UZVPersistentUEToolSettings::GetLastMeshImportFolder()
{
    const UZVPersistentUEToolSettings* Settings = GetDefault<UZVPersistentUEToolSettings>();
    return Settings ? ExistingFolderOrFirstUse(Settings->LastMeshImportFolder) : FirstUseFolder();
}

FString UZVPersistentUEToolSettings::GetLastMeshExportFolder()
{
    const UZVPersistentUEToolSettings* Settings = GetDefault<UZVPersistentUEToolSettings>();
    return Settings ? ExistingFolderOrFirstUse(Settings->LastMeshExportFolder) : FirstUseFolder();
}

void UZVPersistentUEToolSettings::SetLastMeshImportFolder(const FString& Folder)
{
    StoreFolderIfExists(&UZVPersistentUEToolSettings::LastMeshImportFolder, Folder);
}

void UZVPersistentUEToolSettings::SetLastMeshExportFolder(const FString& Folder)
{
    StoreFolderIfExists(&UZVPersistentUEToolSettings::LastMeshExportFolder, Folder);
}

// Moves or inserts Path at the front, ignoring case when looking for a duplicate. Adding B to A,
// B, C gives B, A, C.
void UZVPersistentUEToolSettings::AddRecentImportedMeshFile(const FString& Path)
{
    std::vector<FString>& Files = GetMutableDefault<UZVPersistentUEToolSettings>()->RecentImportedMeshFiles;
    const auto Found = std::find_if(Files.begin(), Files.end(),
                                    [&](const FString& Entry) { return Entry.Equals(Path, ESearchCase::IgnoreCase); });
    // On an empty list begin() equals end(), so the second test keeps that case from passing as
    // already first.
    if (Found == Files.begin() && Found != Files.end())
    {
        return;
    }
    if (Found != Files.end())
    {
        Files.erase(Found);
    }
    Files.insert(Files.begin(), Path);
    if (Files.size() > size_t(MaxRecentImportedMeshFiles))
    {
        Files.resize(size_t(MaxRecentImportedMeshFiles));
    }
}

// Filters a copy, so a file on a drive that is absent for now shows up again once it is back.
std::vector<FString> UZVPersistentUEToolSettings::GetRecentImportedMeshFiles()
{
    std::vector<FString> Existing;
    for (const FString& File : GetDefault<UZVPersistentUEToolSettings>()->RecentImportedMeshFiles)
    {
        if (FPaths::FileExists(File))
        {
            Existing.push_back(File);
        }
    }
    return Existing;
}
