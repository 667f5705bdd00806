#pragma once

// UQelmarkAppSubsystem: the application-level subsystem. The game mode starts it once play begins
// (InitializeApp) and ticks it every frame. It registers the application's global shortcuts, owns
// the application's dialogs (stamp browser, weights manager, API keys, .NET-runtime error,
// confirmation), adds the segmentation back end's line to the statistics, and adds
// the menus "Qelmark" (the dialogs) and "Sync" (the Meshmixer live link) to the main menu bar, turns
// mesh files dropped on the window into imports, delivers confirmation answers from its tick, and
// keeps watching whether Meshmixer runs: the probe runs on a worker task and publishes its answer
// atomically, so a frame never waits for it. Imports and syncs with Meshmixer run on a worker task
// too, one at a time, and are applied by a later frame. One instance per application (SetInstance /
// Get). Game thread only, except the probe and live-link tasks.

#include "Dialogs/QKAPIKeysManager.h"
#include "Dialogs/QKCSharpErrorDialog.h"
#include "Dialogs/QKConfirmationDialog.h"
#include "FrameworkUI/ZVMenu.h"
#include "QKMeshFileDropHandler.h"
#include "QKMeshmixerLink.h"
#include "StampBrowser/QKStampBrowser.h"
#include "Weights/QKWeightsManager.h"

#include "Subsystems/GameInstanceSubsystem.h"
#include "UObject/WeakObjectPtr.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class UDynamicMeshSO;
class UWorld;

class UQelmarkAppSubsystem : public UGameInstanceSubsystem
{
    OBJECT_BODY(UQelmarkAppSubsystem, UGameInstanceSubsystem)

    /** Stores the process-wide instance (null clears it). */
    static void SetInstance(UQelmarkAppSubsystem* Subsystem);
    /** The stored instance; null before SetInstance and after Deinitialize. */
    static UQelmarkAppSubsystem* Get();
    static UQelmarkAppSubsystem* GetInstance() { return Get(); }

    /** Replaces the live link's calls (tests stand in a fake); an empty link restores the live one. */
    static void SetMeshmixerLink(FQKMeshmixerLink Link);

    bool ShouldCreateSubsystem(UObject* Outer) const override { (void)Outer; return true; }
    /** Removes the drop handler, the .NET error subscription and the statistics line, and clears the
        instance when it is this one. */
    void Deinitialize() override;

    /** Stores World, registers the shortcuts, creates the dialogs and menus, adds the segmentation
        back end's line to the statistics (once per process) and installs the handler for mesh files
        dropped on the window (each once). */
    virtual void InitializeApp(UWorld* World);
    /** Pushes the hotkey group "Scene" with the application's thirty commands onto the process-wide
        hotkey subsystem. Once per subsystem; nothing without a hotkey subsystem. */
    virtual void RegisterAppHotkeys();
    /** Creates the dialogs, registers their panels and adds the menus "Qelmark" and "Sync" (once). */
    virtual void RegisterAppMenus();
    /** Delivers a confirmation answer; while the application has focus, polls Meshmixer (a task, every
        second, every 5 s once found) and the scene's Meshmixer links (every second). */
    virtual void Tick(float DeltaTime);

    /** The id of the statistics line's provider; 0 while none is registered. */
    static int32 GetStatsOverlayProviderId();

    /** Puts a yes/no question; the answer reaches OnResult once, from a later Tick. False (OnResult
        dropped uncalled) when there is no dialog or a question is already open or unanswered. */
    bool RequestConfirmation(const FString& Title, const FString& Message, const FString& ConfirmText,
                             const FString& CancelText, std::function<void(bool)> OnResult);
    /** Closes the question and drops its callback and any undelivered answer. */
    void DismissConfirmation();

    /** The menus (built by RegisterAppMenus). */
    UZVMenu* GetAppMenu() const { return AppMenu.Get(); }
    UZVMenu* GetMeshmixerMenu() const { return MeshmixerMenu.Get(); }
    UZVMenu* BuildAppMenu();
    UZVMenu* BuildMeshmixerMenu();

    // ---- Meshmixer live link -----------------------------------------------------------------------
    // Each of the three starts an exchange on a worker task and returns at once; a later frame
    // applies its result. While one runs, another is refused with a message on screen.
    /** Links every imported object to its Meshmixer object (an import unlinks all earlier ones). */
    void ImportFromMeshmixer(bool bSelectedOnly);
    /** Replaces each linked object's mesh by its Meshmixer object's. */
    void SyncFromMeshmixer();
    /** Sends each linked object's mesh (as it is now) to Meshmixer and keeps the id Meshmixer answers. */
    void SyncToMeshmixer();
    /** True from the start of an import or sync until the frame that applies its result. */
    bool IsMeshmixerOperationRunning() const { return bMeshmixerOperationRunning; }
    /** The last probe's answer (published by the probe task). */
    bool IsMeshmixerAvailable() const { return MeshmixerState->bAvailable.load(std::memory_order_acquire); }
    bool HasMeshmixerLinkedObjects() const { return bHaveMeshmixerLinkedObjects; }
    /** Starts the availability probe on a worker task unless one is still running. */
    void StartMeshmixerProbe();
    bool IsMeshmixerProbeRunning() const { return MeshmixerState->bProbeRunning.load(std::memory_order_acquire); }
    /** The Meshmixer object Object is linked to, or -1. */
    int32 GetMeshmixerObjectID(const UDynamicMeshSO* Object) const;
    void SetMeshmixerObjectID(UDynamicMeshSO* Object, int32 ObjectID);

    UWorld* GetTargetWorld() const;
    bool HasDropHandler() const { return DropHandler != nullptr; }
    UQKStampBrowser* GetStampBrowser() const { return StampBrowser.Get(); }
    UQKWeightsManager* GetWeightsManager() const { return WeightsManager.Get(); }
    UQKAPIKeysManager* GetAPIKeysManager() const { return APIKeysManager.Get(); }
    UQKCSharpErrorDialog* GetCSharpErrorDialog() const { return CSharpErrorDialog.Get(); }
    UQKConfirmationDialog* GetConfirmationDialog() const { return ConfirmationDialog.Get(); }

protected:
    /** What the probe task shares with the subsystem; it outlives a subsystem that goes first. */
    struct FMeshmixerState
    {
        /** Serialises the probe with the exchanges of imports and syncs. */
        std::mutex Lock;
        std::atomic<bool> bAvailable{false};
        std::atomic<bool> bProbeRunning{false};
    };
    struct FMeshmixerObjectLink
    {
        TWeakObjectPtr<UDynamicMeshSO> Object;
        int32 ObjectID = -1;
    };

    /** Applies a live-link exchange's result to the subsystem, on the game thread. */
    using FMeshmixerApply = std::function<void(UQelmarkAppSubsystem&)>;

    void UpdateMeshmixerLinks();
    /** The scene's dynamic-mesh objects that are linked, with their Meshmixer ids. */
    std::vector<FMeshmixerObjectLink> LinkedSceneObjects() const;
    /** Runs Exchange on a worker task under MeshmixerState's lock and applies what it returns on the
        game thread while this subsystem lives, showing Notice meanwhile. False (Exchange dropped,
        a message shown) while another exchange runs. */
    bool LaunchMeshmixerOperation(const FText& Notice, std::function<FMeshmixerApply()> Exchange);
    /** Shows Notice on screen, and again whenever it expired, until the running exchange ends. */
    void KeepMeshmixerNoticeShown(const FText& Notice);
    void AddImportedObjects(std::vector<UE::Geometry::FDynamicMesh3>& Meshes, const std::vector<int32>& ObjectIDs,
                            const std::vector<FString>& Names);
    /** Links each synced object to the id Meshmixer answered (-1 where its sync failed). */
    void RelinkSyncedObjects(const std::vector<FMeshmixerObjectLink>& Linked, const std::vector<int32>& NewObjectIDs);
    void SubscribeToRuntimeErrors();

    TWeakObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UQKStampBrowser> StampBrowser;
    TObjectPtr<UQKWeightsManager> WeightsManager;
    TObjectPtr<UQKAPIKeysManager> APIKeysManager;
    TObjectPtr<UQKCSharpErrorDialog> CSharpErrorDialog;
    TObjectPtr<UQKConfirmationDialog> ConfirmationDialog;
    TObjectPtr<UZVMenu> AppMenu;
    TObjectPtr<UZVMenu> MeshmixerMenu;
    std::unique_ptr<FQKMeshFileDropHandler> DropHandler;
    FDelegateHandle RuntimeErrorHandle;
    bool bAppHotkeysRegistered = false;
    bool bAppMenusRegistered = false;

    std::shared_ptr<FMeshmixerState> MeshmixerState = std::make_shared<FMeshmixerState>();
    std::vector<FMeshmixerObjectLink> MeshmixerLinks;
    bool bHaveMeshmixerLinkedObjects = false;
    bool bMeshmixerOperationRunning = false;
    /** Counts the exchanges started, so a notice's ticker knows when its own has ended. */
    uint32 MeshmixerOperationSerial = 0;
    double MeshmixerPollClock = 0.0;
    double LastMeshmixerPoll = -1.0;
    double LinkPollClock = 0.0;
    double LastLinkPoll = -1.0;
};
