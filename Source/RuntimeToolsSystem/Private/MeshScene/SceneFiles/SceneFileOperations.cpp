/*
 * Starts, opens, saves and versions scenes, asking the user before work is lost. The scene's
 * CurrentSceneRepo and CurrentSceneFilePath are the shared state: they are set and cleared
 * together, and a null repo means the scene has no file yet. Opening goes through NewScene, which
 * empties the scene, and then restores the state from the repo; saving commits the state to the
 * repo and marks the scene saved. The version commands only work out a neighbouring file name and
 * hand it to the ordinary load or save path.
 */
#include "MeshScene/SceneFileOperations.h"

#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/SceneMessageBox.h"
#include "MeshScene/SceneRepo.h"
#include "MeshScene/SceneVersionNames.h"
#include "MeshScene/ZVSceneObject.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"

#include "GameFramework/Actor.h"
#include "HAL/PlatformProcess.h"
#include "UObject/ObjectGlobals.h"
#include "ZVPlatformSubsystem.h"

#include <algorithm>
#include <filesystem>
#include <vector>

// The namespace is part of the lookup key of each LOCTEXT below, so renaming it detaches existing
// translations.
#define LOCTEXT_NAMESPACE "UZVSceneSubsystem"

namespace
{
namespace fs = std::filesystem;
using namespace ZV::SceneVersions;

// The dialog filter pairs a label with a pattern, separated by a bar. The static local keeps the
// returned reference valid after the call.
const FString& SceneFileFilter()
{
    static const FString Filter = "Qelmark Scene File (*.qmk)|*.qmk";
    return Filter;
}

constexpr const char* DefaultSceneFileName = "scene.qmk";

// Gives null when there is no transactions API, so callers have to check the result.
USceneHistoryManager* History()
{
    FZVSceneTransactionsAPI* API = GetGlobalSceneTransactionsAPI();
    return API ? API->GetHistoryManager() : nullptr;
}

/** Paths name the same file only when they are equal: the file system tells case apart. */
bool IsSamePath(const FString& A, const FString& B)
{
    return A == B;
}

bool FileExists(const FString& Path)
{
    // The error code overload keeps a bad path from throwing; such a path, like a folder, counts
    // as no file.
    std::error_code Error;
    return fs::is_regular_file(fs::path(static_cast<const std::string&>(Path)), Error);
}

/** Once a new scene has started nothing can bring back an object of the old one (the history is empty),
    yet every object taken out stays an inner of the scene, and its mesh with it: they are let go here,
    or each new scene and each open would keep all the meshes of the scenes before. They go at the next
    collection point (the end of the frame), so code that still holds one this frame may touch it. */
void ReleaseDroppedSceneObjects(UZVSceneSubsystem& Scene)
{
    // The inners are gathered in a list first, so destroying actors and marking objects does not
    // disturb the walk over them.
    std::vector<UObject*> Inners;
    Scene.GetInners(Inners);
    for (UObject* Inner : Inners)
    {
        UZVSceneObject* Object = Cast<UZVSceneObject>(Inner);
        // Objects still in the scene are kept, so this must run after the scene has been emptied;
        // before that, nothing would be released.
        if (!Object || Object->IsGarbage() || Scene.ContainsObject(Object))
        {
            continue;
        }
        if (AActor* Actor = Object->GetActor())
        {
            // The actor is destroyed separately, as marking the scene object as garbage does not
            // remove its actor from the world.
            Actor->Destroy();
        }
        Object->MarkAsGarbage();
    }
}

void ShowError(const FText& Pattern, const FString& Argument)
{
    ShowSceneMessageBox(EZVSceneMessageButtons::Ok, FText::Format(Pattern, FText::FromString(Argument)));
}

// Anything but OK counts as a refusal. With no message box handler set, the reply is Cancel, so a
// destructive step does not go ahead unasked.
bool AskOkCancel(const FText& Question)
{
    return ShowSceneMessageBox(EZVSceneMessageButtons::OkCancel, Question) == EZVSceneMessageReply::Ok;
}

// Puts Name beside the file at Path: "maps/scene.qmk" and "scene_001" give "maps/scene_001.qmk".
// An empty Path, from a scene without a file, gives a bare name relative to the current folder.
FString JoinInFolderOf(const FString& Path, const FString& Name)
{
    if (Path.empty()) return Name + ".qmk";
    return (fs::path(static_cast<const std::string&>(Path)).parent_path() / static_cast<const std::string&>(Name + ".qmk")).string();
}
} // namespace

// Closes the repo before dropping this reference, because other shared pointers, such as the local
// one in LoadSceneConfirmed, may still keep the object alive. Calling it with no repo open just
// clears the path.
void FZVSceneFileOperations::CloseCurrentStore(UZVSceneSubsystem& Scene)
{
    if (Scene.CurrentSceneRepo)
    {
        Scene.CurrentSceneRepo->Close();
    }
    Scene.CurrentSceneRepo.reset();
    Scene.CurrentSceneFilePath.clear();
}

// Undo history and saved state are reset together: an undo step left from the previous scene would
// act on objects that no longer belong to this one.
void FZVSceneFileOperations::ResetHistoryAndMarkSaved(UZVSceneSubsystem& Scene)
{
    if (USceneHistoryManager* Manager = History())
    {
        Manager->ResetHistory();
    }
    Scene.MarkSceneSaved();
}

// Returns false only when the user declines, and then nothing has been changed. The question is
// left out for a silent call, an unmodified scene or one without objects, so a scene whose objects
// were all deleted is replaced without asking.
bool FZVSceneFileOperations::NewScene(UZVSceneSubsystem& Scene, bool bSilent)
{
    if (Scene.IsSceneModified() && !bSilent && Scene.GetNumObjects() > 0 &&
        !AskOkCancel(LOCTEXT("DiscardChangesOnNewSceneQuestion",
                             "The Current Scene has unsaved changes. If you create a New Scene now, those those changes "
                             "will be lost forever. Continue?")))
    {
        return false;
    }
    // From here the scene has no file, so a later SaveCurrentScene asks for a name instead of
    // writing the empty scene over the old one.
    CloseCurrentStore(Scene);
    Scene.DeleteAllSceneObjects(false);
    ResetSceneObjectIDCounter();
    ResetHistoryAndMarkSaved(Scene);
    // Comes after the history reset, since an undo could otherwise bring back an object whose
    // actor has been destroyed.
    ReleaseDroppedSceneObjects(Scene);
    return true;
}

void FZVSceneFileOperations::LoadScene(UZVSceneSubsystem& Scene, const FString& LoadFilePath)
{
    LoadSceneConfirmed(Scene, LoadFilePath, false);
}

// An empty path opens the file dialog, and cancelling it leaves the scene as it is.
// bChangesConfirmed silences the question about unsaved changes in NewScene.
void FZVSceneFileOperations::LoadSceneConfirmed(UZVSceneSubsystem& Scene, const FString& LoadFilePath, bool bChangesConfirmed)
{
    FString Path = LoadFilePath;
    if (Path.empty())
    {
        std::vector<FString> Files;
        int32 FilterIndex = 0;
        // A dialog that reports success without a file is treated like a cancelled one. Only the
        // first chosen file is opened.
        if (!GetActivePlatformAPI()->OpenFileDialog("Open Qelmark Scene", GetDefaultSceneFolder(), DefaultSceneFileName,
                                                    SceneFileFilter(), Files, FilterIndex, 0) ||
            Files.empty())
        {
            return;
        }
        Path = Files.front();
    }
    if (!FileExists(Path))
    {
        ShowError(LOCTEXT("FileDoesNotExistError", "Scene file {0} does not exist"), Path);
        return;
    }
    // The user already agreed to drop the changes when they come through SwitchToVersion.
    const bool bSilent = bChangesConfirmed;
    // Reopening the current file first closes its store through NewScene, so the same file is not
    // held by two repos at once. The second NewScene below then finds an empty, saved scene and
    // asks nothing.
    if (Scene.CurrentSceneRepo && IsSamePath(Scene.CurrentSceneRepo->GetFilePath(), Path) && !NewScene(Scene, bSilent))
    {
        return;
    }
    auto Repo = std::make_shared<SceneRepo>();
    // Another file is opened before the current scene is dropped, so a file that fails to open
    // leaves that scene in place.
    if (!Repo->OpenOrCreate(Path))
    {
        ShowError(LOCTEXT("FileOpenError", "Error opening scene file {0}"), Path);
        return;
    }
    if (!NewScene(Scene, bSilent))
    {
        return;
    }
    Scene.CurrentSceneRepo = Repo;
    Scene.CurrentSceneFilePath = Path;
    const bool bRestored = Repo->RestoreSceneState();
    if (!bRestored)
    {
        ShowError(LOCTEXT("FileLoadError", "Error reading scene from file {0}"), Path);
        // Without the store, the next save asks for a name and cannot silently write an
        // incompletely read scene over the file.
        CloseCurrentStore(Scene);
    }
    // NewScene reset the history before the restore; doing it again keeps the loading itself from
    // being undone or counted as an unsaved change.
    ResetHistoryAndMarkSaved(Scene);
    if (bRestored)
    {
        // Only a file that was read enters the recent list.
        AddRecentSceneFile(Path);
        ShowSkippedRowsWarning(*Repo, Path);
    }
}

void FZVSceneFileOperations::ShowSkippedRowsWarning(const SceneRepo& Repo, const FString& Path)
{
    const int32 NumSkipped = Repo.GetNumSkippedRows();
    if (NumSkipped <= 0) return;
    ShowSceneMessageBox(EZVSceneMessageButtons::Ok,
                        FText::Format(LOCTEXT("RowsSkippedWarning",
                                              "{0} item(s) of scene file {1} could not be read (damaged meshes or images, or "
                                              "objects of a kind this version does not know) and are not in the scene."),
                                      NumSkipped, FText::FromString(Path)));
}

// True means the save may go on, which needs no question when no rows were skipped. Callers must
// ask before they commit, since the commit replaces the file's contents.
bool FZVSceneFileOperations::ConfirmDroppingSkippedRows(const SceneRepo& Repo)
{
    const int32 NumSkipped = Repo.GetNumSkippedRows();
    return NumSkipped <= 0 ||
           AskOkCancel(FText::Format(LOCTEXT("DropSkippedRowsQuestion",
                                             "Scene file {0} holds {1} item(s) that could not be read when it was opened. "
                                             "Saving into it replaces its contents, and those items will be lost. Continue?"),
                                     FText::FromString(Repo.GetFilePath()), NumSkipped));
}

void FZVSceneFileOperations::ShowUnstoredObjectsWarning(int32 NumUnstored)
{
    if (NumUnstored <= 0) return;
    ShowSceneMessageBox(EZVSceneMessageButtons::Ok,
                        FText::Format(LOCTEXT("ObjectsNotSavedWarning",
                                              "{0} scene object(s) could not be written to the scene file and are not "
                                              "saved (grid objects cannot be stored in scene files yet)."),
                                      NumUnstored));
}

// Falls back to Save As for a scene without a file.
void FZVSceneFileOperations::SaveCurrentScene(UZVSceneSubsystem& Scene)
{
    if (!Scene.CurrentSceneRepo)
    {
        SaveCurrentSceneAs(Scene, FString());
        return;
    }
    if (!ConfirmDroppingSkippedRows(*Scene.CurrentSceneRepo)) return;
    // On failure the store stays open and the scene is not marked saved, so the save can be tried
    // again.
    if (!Scene.CurrentSceneRepo->CommitSceneState())
    {
        ShowError(LOCTEXT("FileSaveError", "Error writing scene to file {0}"), Scene.CurrentSceneRepo->GetFilePath());
        return;
    }
    const int32 NumUnstored = Scene.CurrentSceneRepo->GetNumUnstoredObjects();
    // Passes on whether everything was written: with 2 unstored objects the argument is false, so
    // the save is not reported as complete.
    Scene.MarkSceneSaved(NumUnstored == 0);
    ShowUnstoredObjectsWarning(NumUnstored);
}

// A given UseFileName skips the dialog, as SaveAsNewVersion needs; an empty one asks the user.
void FZVSceneFileOperations::SaveCurrentSceneAs(UZVSceneSubsystem& Scene, const FString& UseFileName)
{
    FString Path = UseFileName;
    if (Path.empty() && !GetActivePlatformAPI()->SaveFileDialog("Save Qelmark Scene As...", GetDefaultSceneFolder(),
                                                                DefaultSceneFileName, SceneFileFilter(), Path))
    {
        return;
    }
    if (Path.empty()) return;
    // Saving as the open file itself replaces what it held, unread items included.
    if (Scene.CurrentSceneRepo && IsSamePath(Scene.CurrentSceneRepo->GetFilePath(), Path) &&
        !ConfirmDroppingSkippedRows(*Scene.CurrentSceneRepo))
    {
        return;
    }
    // The old store is closed before the new one opens, because both may be the same file. The
    // scene's objects stay in memory and are what gets committed below.
    CloseCurrentStore(Scene);
    auto Repo = std::make_shared<SceneRepo>();
    Scene.CurrentSceneRepo = Repo;
    Scene.CurrentSceneFilePath = Path;
    if (!Repo->OpenOrCreate(Path))
    {
        ShowError(LOCTEXT("FileCreateError", "Error creating scene file {0}"), Path);
        return;
    }
    if (!Repo->CommitSceneState())
    {
        ShowError(LOCTEXT("FileSaveError", "Error writing scene to file {0}"), Path);
        // Leaves the scene without a file, so the next save asks for a name again.
        CloseCurrentStore(Scene);
        return;
    }
    const int32 NumUnstored = Repo->GetNumUnstoredObjects();
    Scene.MarkSceneSaved(NumUnstored == 0);
    AddRecentSceneFile(Path);
    ShowUnstoredObjectsWarning(NumUnstored);
}

// Writes the scene under the next version name and makes that file the current one. "scene.qmk"
// leads to "scene_001.qmk", and that to "scene_002.qmk".
void FZVSceneFileOperations::SaveAsNewVersion(UZVSceneSubsystem& Scene)
{
    if (!Scene.CurrentSceneRepo)
    {
        SaveCurrentSceneAs(Scene, FString());
        return;
    }
    const FString CurrentPath = Scene.CurrentSceneRepo->GetFilePath();
    const FString Base = GetVersionBase(CurrentPath);
    if (Scene.IsSceneModified())
    {
        const EZVSceneMessageReply Reply = ShowSceneMessageBox(
            EZVSceneMessageButtons::YesNoCancel,
            FText::Format(LOCTEXT("VersionQuestion", "Current Scene has unsaved changes. Should the changes be saved in the "
                                                     "current version {0} ('Yes'), or only in the new version ('No')?"),
                          FText::FromString(Base)));
        // Ok is not a button of this box, so it stops the command like Cancel. No leaves the
        // current file as last saved, and the changes go only into the new version.
        if (Reply == EZVSceneMessageReply::Cancel || Reply == EZVSceneMessageReply::Ok) return;
        if (Reply == EZVSceneMessageReply::Yes) SaveCurrentScene(Scene);
    }
    FString NewName;
    // Fails only when the highest version number has been reached.
    if (!MakeNextVersionName(Base, NewName)) return;
    const FString NewPath = JoinInFolderOf(CurrentPath, NewName);
    if (FileExists(NewPath) &&
        !AskOkCancel(FText::Format(LOCTEXT("ReplaceVersionQuestion", "Next Version file {0} already exists. Replace it?"),
                                   FText::FromString(NewName))))
    {
        return;
    }
    SaveCurrentSceneAs(Scene, NewPath);
}

void FZVSceneFileOperations::SwitchToVersion(UZVSceneSubsystem& Scene, bool bPrevious, bool bSilentOnMissingFile)
{
    // The same test as in NewScene, made here so the question can name the version change. Its
    // result goes on to LoadSceneConfirmed as the confirmation, so the user is not asked twice.
    const bool bMustAsk = Scene.IsSceneModified() && Scene.GetNumObjects() > 0;
    if (bMustAsk && !AskOkCancel(LOCTEXT("DiscardChangesOnVersionQuestion",
                                         "The Current Scene has unsaved changes. If you open a different Version now, those "
                                         "those changes will be lost forever. Continue?")))
    {
        return;
    }
    const FString CurrentPath = Scene.CurrentSceneRepo ? Scene.CurrentSceneRepo->GetFilePath() : FString();
    // The placeholder carries no version number: going back from an unsaved scene ends in the
    // message about the base version, and going forward looks for "(Unsaved)_001.qmk".
    const FString Base = GetVersionBase(Scene.CurrentSceneRepo ? CurrentPath : FString("(Unsaved)"));
    FString TargetName;
    const bool bHaveTarget = bPrevious ? MakePreviousVersionName(Base, TargetName) : MakeNextVersionName(Base, TargetName);
    if (!bHaveTarget)
    {
        // Having no next version, at the highest number, ends without a message.
        if (bPrevious && !bSilentOnMissingFile)
        {
            ShowSceneMessageBox(EZVSceneMessageButtons::Ok,
                                LOCTEXT("NoPreviousVersionError", "Current Scene is the base version and has no previous version."));
        }
        return;
    }
    const FString TargetPath = JoinInFolderOf(CurrentPath, TargetName);
    if (FileExists(TargetPath))
    {
        LoadSceneConfirmed(Scene, TargetPath, bMustAsk);
    }
    else if (!bSilentOnMissingFile)
    {
        ShowError(LOCTEXT("VersionFileDoesNotExistError", "Version {0} does not exist"), TargetName);
    }
}

FString FZVSceneFileOperations::GetDefaultSceneFolder()
{
    UZVSceneSettings* Settings = GetMutableDefault<UZVSceneSettings>();
    std::error_code Error;
    // A remembered folder that is gone or was never set is replaced in the settings too, so later
    // calls find a usable one directly.
    if (Settings->LastSceneFolder.empty() || !fs::is_directory(fs::path(static_cast<const std::string&>(Settings->LastSceneFolder)), Error))
    {
        // The account's home as every per-user path finds it; the current folder when it has none.
        const FString Home = FPlatformProcess::HomeDir();
        const bool bHomeExists = fs::is_directory(fs::path(static_cast<const std::string&>(Home)), Error);
        Settings->LastSceneFolder = bHomeExists ? Home : FString(fs::current_path(Error).string());
    }
    return Settings->LastSceneFolder;
}

// Keeps the list newest first, without duplicates and with at most 20 entries.
void FZVSceneFileOperations::AddRecentSceneFile(const FString& Path)
{
    std::vector<FString>& Recent = GetMutableDefault<UZVSceneSettings>()->RecentFilesList;
    const auto Found = std::find_if(Recent.begin(), Recent.end(), [&](const FString& Entry) { return IsSamePath(Entry, Path); });
    // Already in front, so nothing changes and no settings are written. The second test is needed
    // because begin equals end in an empty list.
    if (Found == Recent.begin() && Found != Recent.end()) return;
    if (Found != Recent.end())
    {
        // Moves the entry to the front and keeps the order of the rest: opening C in A, B, C gives
        // C, A, B.
        std::rotate(Recent.begin(), Found, Found + 1);
    }
    else
    {
        Recent.insert(Recent.begin(), Path);
        if (Recent.size() > 20) Recent.resize(20);
    }
    // The list is kept across runs as soon as it changes, not only when a view setting is saved.
    GetMutableDefault<UZVSceneSettings>()->SaveConfig();
}

#undef LOCTEXT_NAMESPACE
