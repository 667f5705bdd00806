/*
 * Wires the application together when play starts, drives it each frame and winds it down when
 * play ends. StartPlay sets camera and frame rate, then InitializeAppSubsystems fetches the
 * subsystems from the game instance, publishes them as process-wide instances and starts them,
 * each step relying on the ones before. Tick and EndPlay work on the pointers stored there and
 * check them for null, so a game mode that was not wired still ticks and ends.
 */
#include "ToolsFrameworkDemoGameModeBase.h"

#include "AppToolRegistry.h"
#include "QelmarkAppSubsystem.h"
#include "ToolsFrameworkPlayerController.h"

#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "FrameworkUI/ZVHotkeySubsystem.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "GameFramework/GameUserSettings.h"
#include "GameFramework/PlayerController.h"
#include "MeshScene/SceneFileOperations.h"
#include "MeshScene/SceneMessageBoxWindow.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(AToolsFrameworkDemoGameModeBase, "ToolsFrameworkDemo")
    OBJECT_PROPERTY(ToolsSystem)
    OBJECT_PROPERTY(ToolUISystem)
    OBJECT_PROPERTY(SceneSystem)
    OBJECT_PROPERTY(AppSubsystem)
END_OBJECT_CLASS()

namespace
{
// In degrees; StartPlay hands it to the camera manager once the player exists.
constexpr float StartupFieldOfView = 45.0f;
// The view the application opens with: above and behind the origin, looking down onto the ground grid.
const FTransform StartupCamera(FRotator(-30.0, 0.0, 0.0), FVector(-1000.0, 0.0, 600.0));
}

AToolsFrameworkDemoGameModeBase::AToolsFrameworkDemoGameModeBase()
{
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.bStartWithTickEnabled = true;
    DefaultPawnClass = AToolsContextActor::StaticClass();
    PlayerControllerClass = AToolsFrameworkPlayerController::StaticClass();
    // With a pitch of -30 degrees from a height of 600, the centre of the view meets the ground
    // 600 / tan(30°), about 1039 units ahead. Starting from X = -1000 that is X = 39, just past
    // the origin.
    PlayerStart = StartupCamera;
}

void AToolsFrameworkDemoGameModeBase::StartPlay()
{
    AGameModeBase::StartPlay();
    UWorld* World = GetWorld();
    APlayerController* Player = World ? World->GetFirstPlayerController() : nullptr;
    // The engine's StartPlay has run by now; a missing world, player or camera manager skips the
    // camera setup but not the wiring below.
    if (Player && Player->PlayerCameraManager)
    {
        Player->PlayerCameraManager->SetFOV(StartupFieldOfView);
    }
    if (World)
    {
        World->Exec("t.MaxFPS 60");
    }
    InitializeAppSubsystems();
}

void AToolsFrameworkDemoGameModeBase::InitializeAppSubsystems()
{
    UWorld* World = GetWorld();
    UGameInstance* GameInstance = GetGameInstance();
    if (GameInstance)
    {
        if (UZVHotkeySubsystem* Hotkeys = GameInstance->GetSubsystem<UZVHotkeySubsystem>())
        {
            Hotkeys->InitializeHotkeys();  // the instance, with the "Default" set active
        }
        SceneSystem = GameInstance->GetSubsystem<UZVSceneSubsystem>();
        UZVSceneSubsystem::SetInstance(SceneSystem);
        ToolsSystem = GameInstance->GetSubsystem<URuntimeToolsFrameworkSubsystem>();
        URuntimeToolsFrameworkSubsystem::SetInstance(ToolsSystem);
        ToolUISystem = GameInstance->GetSubsystem<UZVToolUISubsystem>();
        UZVToolUISubsystem::SetInstance(ToolUISystem);
    }
    else
    {
        // The process-wide instances are cleared along with the members, so code reaching them
        // through GetInstance cannot pick up a subsystem from an earlier session.
        SceneSystem = nullptr;
        UZVSceneSubsystem::SetInstance(nullptr);
        ToolsSystem = nullptr;
        URuntimeToolsFrameworkSubsystem::SetInstance(nullptr);
        ToolUISystem = nullptr;
        UZVToolUISubsystem::SetInstance(nullptr);
    }
    // The application subsystem is optional: the check below leaves it out, and a null one merely
    // skips InitializeApp here and its part of Tick.
    AppSubsystem = GameInstance ? GameInstance->GetSubsystem<UQelmarkAppSubsystem>() : nullptr;
    UQelmarkAppSubsystem::SetInstance(AppSubsystem);
    // Without a game instance there is nothing to wire: every later step needs these subsystems.
    if (!ToolsSystem || !SceneSystem || !ToolUISystem)
    {
        return;
    }

    // Questions and errors of the scene's files reach the user in a modal popup from here on.
    InstallSceneMessageBoxWindow();
    // The tools context comes first because the scene takes its transactions API from the tools
    // system, and the tools are registered with the context's tool manager.
    ToolsSystem->InitializeToolsContext(World);
    SceneSystem->InitializeScene(World, ToolsSystem->GetTransactionsAPI());
    // Registered before the palette is rebuilt, so that the rebuild finds the tools. The call is
    // virtual, so a derived game mode can act between the scene's start and the creation of the
    // panels.
    RegisterAppTools();

    ToolUISystem->InitializePanels();
    ToolUISystem->InitializeWidgetView(World);
    ToolUISystem->RebuildToolPalette();
    ToolUISystem->RegisterToolUIClasses();
    if (AppSubsystem)
    {
        AppSubsystem->InitializeApp(World);
    }
    ToolUISystem->RebuildShortcutsViewer();
    // Last, so the empty scene arrives when tools, panels and application are in place.
    FZVSceneFileOperations::NewScene(*SceneSystem, true);
}

void AToolsFrameworkDemoGameModeBase::RegisterAppTools()
{
    if (ToolsSystem)
    {
        RegisterAppToolRows(ToolsSystem->GetToolManager());
    }
}

void AToolsFrameworkDemoGameModeBase::Tick(float DeltaTime)
{
    AGameModeBase::Tick(DeltaTime);
    // The interface ticks after the tools system, so it works with this frame's tool state, and it
    // is skipped when there is no tools system. The application's tick below depends on neither.
    if (ToolsSystem)
    {
        ToolsSystem->Tick(DeltaTime);
        if (ToolUISystem)
        {
            ToolUISystem->Tick();
        }
    }
    if (AppSubsystem)
    {
        AppSubsystem->Tick(DeltaTime);
    }
}

void AToolsFrameworkDemoGameModeBase::CompleteActiveTool()
{
    if (ToolsSystem && ToolsSystem->HaveActiveTool())
    {
        // The argument true asks for a cancel where the tool allows one; a tool without cancel is
        // completed, even if it could accept.
        ToolsSystem->CancelOrCompleteActiveTool(true);
    }
}

void AToolsFrameworkDemoGameModeBase::EndPlay(EEndPlayReason::Type Reason)
{
    // Must precede the engine's end of play, so that the tool shuts down while play is still in
    // progress.
    CompleteActiveTool();
    AGameModeBase::EndPlay(Reason);
    if (UGameUserSettings* Settings = GEngine ? GEngine->GetGameUserSettings() : nullptr)
    {
        if (Settings->GetFullscreenMode() != EWindowMode::Windowed)
        {
            Settings->SetFullscreenMode(EWindowMode::Windowed);
        }
        // Saved even if the mode was already windowed. A later UZVGameInstance::Init that reads
        // these settings takes its windowed path and returns to the last confirmed resolution.
        Settings->SaveSettings();
    }
}
