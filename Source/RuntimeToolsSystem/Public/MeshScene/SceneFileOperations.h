#pragma once

// The scene's file operations: new scene, open, save, save as, save as the next numbered version and
// step between versions. They keep the scene subsystem's CurrentSceneRepo, CurrentSceneFilePath and
// saved state, ask through ShowSceneMessageBox before discarding unsaved changes or items of the file
// that could not be read, say when a save could not store every object, and get file names from the
// platform-services stack. Game thread.

#include "Containers/String.h"

class SceneRepo;
class UZVSceneSubsystem;

class FZVSceneFileOperations
{
public:
    /** Empties the scene and history and forgets the file; asks first (unless bSilent) when the scene
        holds objects with unsaved changes. False only when the user cancelled. */
    static bool NewScene(UZVSceneSubsystem& Scene, bool bSilent);
    /** Opens a scene file (a dialog when the path is empty); the current scene is kept on failure to open. */
    static void LoadScene(UZVSceneSubsystem& Scene, const FString& LoadFilePath);
    static void SaveCurrentScene(UZVSceneSubsystem& Scene);
    /** Saves into UseFileName (a dialog when empty), which becomes the current file. */
    static void SaveCurrentSceneAs(UZVSceneSubsystem& Scene, const FString& UseFileName);
    static void SaveAsNewVersion(UZVSceneSubsystem& Scene);
    /** Opens the previous or next numbered version of the current file; asks at most once about
        unsaved changes. */
    static void SwitchToVersion(UZVSceneSubsystem& Scene, bool bPrevious, bool bSilentOnMissingFile);

    /** The dialogs' starting folder: the last scene folder when it exists, else the home folder. */
    static FString GetDefaultSceneFolder();
    /** Moves or inserts Path at the front of the recent files (paths compared exactly), at most 20,
        and saves the list. */
    static void AddRecentSceneFile(const FString& Path);

private:
    static void LoadSceneConfirmed(UZVSceneSubsystem& Scene, const FString& LoadFilePath, bool bChangesConfirmed);
    static void ResetHistoryAndMarkSaved(UZVSceneSubsystem& Scene);
    static void ShowUnstoredObjectsWarning(int32 NumUnstored);
    /** Says which items of the opened file could not be read. */
    static void ShowSkippedRowsWarning(const SceneRepo& Repo, const FString& Path);
    /** Asks before a save into Repo's file drops the items its open could not read; true to go on. */
    static bool ConfirmDroppingSkippedRows(const SceneRepo& Repo);
    static void CloseCurrentStore(UZVSceneSubsystem& Scene);
};
