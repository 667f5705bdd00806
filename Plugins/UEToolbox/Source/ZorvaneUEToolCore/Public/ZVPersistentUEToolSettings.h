#pragma once

// Tool settings that survive a restart: the last mesh import and export folders and the recently
// imported mesh files, kept in the class default object and saved to the "ZorvaneToolCore"
// config file. The static accessors work on the default object, which reads the file when it is
// first made.

#include "CoreMinimal.h"
#include "Settings/DeveloperSettings.h"

#include <vector>

class UZVPersistentUEToolSettings : public UDeveloperSettings
{
    OBJECT_BODY(UZVPersistentUEToolSettings, UDeveloperSettings)

    static constexpr int32 MaxRecentImportedMeshFiles = 20;

    FString LastMeshImportFolder = "C:\\";
    FString LastMeshExportFolder = "C:\\";
    /** Newest first, at most MaxRecentImportedMeshFiles. */
    std::vector<FString> RecentImportedMeshFiles;

    FName GetSectionName() const override { return FName("Zorvane UE Tools"); }
    /** Keeps a loaded recent-file list within its bound. */
    void PostInitProperties() override;

    /** The stored folder when it is an existing directory, else the user's home folder ($HOME), or
        without one the application's root folder (the folder above the one holding the
        executable, with a trailing '/'). */
    static FString GetLastMeshImportFolder();
    static FString GetLastMeshExportFolder();
    /** Stores an existing directory and saves the config at once; anything else is ignored. */
    static void SetLastMeshImportFolder(const FString& Folder);
    static void SetLastMeshExportFolder(const FString& Folder);
    /** Moves the path (matched ignoring ASCII case) to the front, or inserts it there and drops
        entries past the bound. Does not save. */
    static void AddRecentImportedMeshFile(const FString& Path);
    /** The stored list in order, without the paths that are no longer files; the list is kept. */
    static std::vector<FString> GetRecentImportedMeshFiles();
};
