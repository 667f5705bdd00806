/*
 * Runs the engine's life from startup through the frame loop to teardown. Startup loads modules,
 * creates the engine object and then the game: instance, world, viewport client, renderer, game
 * mode and player controller, in that order. Run and RunFrames drive TickFrame, which pumps the
 * platform, ticks the world, draws, shows the frame and then cleans up objects. Shutdown takes
 * everything down again and also serves as the cleanup path when the game fails to start. The flag
 * bRunning ties these together: ticking and shutdown do nothing while it is false.
 */
#include "Application/EngineApplication.h"

#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "GameFramework/PlayerController.h"
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/App.h"
#include "Misc/ConfigFile.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "Rendering/RenderCommands.h"
#include "Tickable.h"
#include "UObject/GarbageCollectionRequest.h"

#include <cstdlib>

DEFINE_LOG_CATEGORY_STATIC(LogApplication, Log, All);

// A missing renderer or platform is replaced by a null implementation, so the rest of the class
// uses both pointers without checking them.
FEngineApplication::FEngineApplication(FApplicationSettings InSettings, std::unique_ptr<IRenderer> InRenderer,
                                       std::unique_ptr<IApplicationPlatform> InPlatform)
    : Settings(std::move(InSettings)),
      Renderer(InRenderer ? std::move(InRenderer) : std::make_unique<FNullRenderer>()),
      Platform(InPlatform ? std::move(InPlatform) : std::make_unique<FNullApplicationPlatform>())
{
}

FEngineApplication::~FEngineApplication()
{
    Shutdown();
}

bool FEngineApplication::Startup()
{
    // GEngine is process-wide, so a second application is refused even when it is a different
    // object from the one running.
    if (bRunning || GEngine)
    {
        UE_LOG(LogApplication, Error, "An application is already running in this process");
        return false;
    }
    FApp::SetProjectName(Settings.ProjectName);
    ResetEngineExitRequest();
    if (Settings.bOpenLogFile)
    {
        FLogging::OpenLogFile();
    }
    StartModules();

    Engine = NewObject<UEngine>(GetTransientPackage(), FName("GameEngine"));
    Engine->AddToRoot();
    Engine->GameUserSettingsClass = Settings.GameUserSettingsClass;
    GEngine = Engine;
    Engine->InitializeSubsystems();
    RegisterConsoleCommands();
    // This must be set before StartGame, because Shutdown returns at once when bRunning is false
    // and a failed start would then leave its half-built objects behind.
    bRunning = true;
    if (!StartGame())
    {
        Shutdown();
        return false;
    }
    return true;
}

void FEngineApplication::StartModules()
{
    FModuleManager& Modules = FModuleManager::Get();
    // An empty list in the settings means every registered module, not none.
    const std::vector<FName> Names = Settings.StartupModules.empty() ? Modules.GetRegisteredModuleNames()
                                                                       : Settings.StartupModules;
    for (const FName& Name : Names)
    {
        Modules.LoadModule(Name);
    }
}

bool FEngineApplication::StartGame()
{
    UClass* InstanceClass = Settings.GameInstanceClass ? Settings.GameInstanceClass.Get() : UGameInstance::StaticClass();
    GameInstance = NewObject<UGameInstance>(Engine, InstanceClass, FName("GameInstance"));
    if (!GameInstance)
    {
        return false;
    }
    GameInstance->Init();

    World = UWorld::CreateWorld(Settings.WorldName, GameInstance);
    GameInstance->SetWorld(World);
    UClass* ViewportClass =
        Settings.GameViewportClientClass ? Settings.GameViewportClientClass.Get() : UGameViewportClient::StaticClass();
    ViewportClient = NewObject<UGameViewportClient>(Engine, ViewportClass, FName("GameViewport"));
    ViewportClient->World = World;
    ViewportClient->Viewport = Platform->GetViewport();
    ViewportClient->ViewportSize = Platform->GetViewportSize();
    Engine->GameViewport = ViewportClient;
    if (!Renderer->Initialize(World))
    {
        UE_LOG(LogApplication, Error, "The renderer could not start");
        return false;
    }

    UClass* ModeClass = Settings.GameModeClass ? Settings.GameModeClass.Get() : AGameModeBase::StaticClass();
    GameMode = World->SpawnActor<AGameModeBase>(ModeClass);
    if (!GameMode)
    {
        return false;
    }
    World->SetGameMode(GameMode);
    PlayerController = GameMode->SpawnPlayerController();
    GameMode->RestartPlayer(PlayerController);
    GameMode->StartPlay();
    return true;
}

void FEngineApplication::RegisterConsoleCommands()
{
    ConsoleCommandIds.push_back(IConsoleManager::Get().RegisterConsoleCommand(
        "t.MaxFPS", "Frames per second the frame loop aims at (0 = unlimited)",
        [this](const std::vector<FString>& Arguments) {
            if (!Arguments.empty() && Arguments.front().IsNumeric())
            {
                // Negative input becomes 0, which Run treats as no limit. Text that is not a
                // number leaves the setting alone.
                Settings.MaxFPS = std::max(0.0f, FCString::Atof(*Arguments.front()));
            }
        }));
}

void FEngineApplication::TickFrame()
{
    TickFrame(Settings.FixedDeltaTime);
}

void FEngineApplication::TickFrame(float DeltaTime)
{
    if (!bRunning)
    {
        return;
    }
    ++FrameNumber;
    ElapsedTime += DeltaTime;
    FApp::SetDeltaTime(DeltaTime);
    FApp::SetCurrentTime(ElapsedTime);

    FCoreDelegates::OnBeginFrame.Broadcast();
    // Input arrives here, ahead of the tasks, tickers and world tick, so they work with this
    // frame's events and not the last frame's.
    Platform->PumpMessages();
    FGameThreadTasks::ProcessPending();
    FTSTicker::GetCoreTicker().Tick(DeltaTime);
    if (World)
    {
        World->Tick(LEVELTICK_All, DeltaTime);
    }
    FTickableGameObject::TickObjects(DeltaTime);
    if (World)
    {
        // Changes made by the world and the tickable objects are sent on only after both have
        // ticked, and the render commands run before drawing, so the frame shows this tick's
        // state.
        World->SendAllEndOfFrameUpdates();
    }
    ExecuteRenderCommands();
    if (ViewportClient)
    {
        // Both values are read again each frame because the window can be resized while messages
        // are pumped.
        ViewportClient->Viewport = Platform->GetViewport();
        ViewportClient->ViewportSize = Platform->GetViewportSize();
        Renderer->DrawFrame(ViewportClient);
        // The viewport client sees the frame after it is drawn and before it is shown.
        ViewportClient->Draw(ViewportClient->Viewport, nullptr);
    }
    Platform->FinishFrame();
    FCoreDelegates::OnEndFrame.Broadcast();

    SinceGarbageCollection += DeltaTime;
    const bool bCollectionRequested = ConsumeGarbageCollectionRequest();
    // An interval of 0 or less turns timed collection off, but explicit requests still count. With
    // an interval of 60 and steps of 0.5 seconds, the 120th frame since the last collection
    // triggers the next one.
    if (bCollectionRequested || (Settings.GarbageCollectionInterval > 0.0 && SinceGarbageCollection >= Settings.GarbageCollectionInterval))
    {
        SinceGarbageCollection = 0.0;
        CollectGarbage();
    }
    else
    {
        ReleaseMarkedObjects();  // what this frame destroyed goes now, whether or not a collection runs
    }
}

void FEngineApplication::RunFrames(int32 Count)
{
    // The flag is tested before each frame, so a shutdown during one frame stops the remaining
    // ones.
    for (int32 Index = 0; Index < Count && bRunning; ++Index)
    {
        TickFrame();
    }
}

int32 FEngineApplication::Run()
{
    double Previous = FPlatformTime::Seconds();
    while (bRunning && !IsEngineExitRequested() && !Platform->IsCloseRequested())
    {
        const double Now = FPlatformTime::Seconds();
        // A long stall (a modal dialog, a debugger) must not turn into one huge simulation step.
        const float DeltaTime = static_cast<float>(std::min(Now - Previous, 0.25));
        Previous = Now;
        TickFrame(DeltaTime);
        if (Settings.MaxFPS > 0.0f)
        {
            // The budget counts from the start of the frame, so work already done shortens the
            // sleep. At MaxFPS 50 a frame has 20 ms; if it took 5 ms, the loop sleeps 15 ms, and
            // if it took 25 ms, it does not sleep.
            const double FrameEnd = Now + 1.0 / Settings.MaxFPS;
            const double Remaining = FrameEnd - FPlatformTime::Seconds();
            if (Remaining > 0.0)
            {
                FPlatformProcess::Sleep(static_cast<float>(Remaining));
            }
        }
    }
    return 0;
}

void FEngineApplication::Shutdown()
{
    // Makes a second call harmless, which matters because the destructor calls this even after an
    // explicit shutdown.
    if (!bRunning)
    {
        return;
    }
    FCoreDelegates::OnEnginePreExit.Broadcast();
    if (World)
    {
        World->EndPlay(EEndPlayReason::Quit);
    }
    if (GameInstance)
    {
        GameInstance->Shutdown();
    }
    if (World)
    {
        World->DestroyAllActors();
        Renderer->Shutdown(World);
    }
    // Render commands and game-thread tasks left over from the teardown above run now, while the
    // engine, its subsystems and the modules still exist.
    FlushRenderingCommands();
    FGameThreadTasks::ProcessPending();
    if (Engine)
    {
        Engine->DeinitializeSubsystems();
    }
    FCoreDelegates::OnPreExit.Broadcast();
    FModuleManager::Get().UnloadModulesAtShutdown();

    // The registered command captures this object, so it must be gone from the console manager
    // before the application is destroyed.
    for (const int32 Id : ConsoleCommandIds)
    {
        IConsoleManager::Get().UnregisterConsoleObject(Id);
    }
    ConsoleCommandIds.clear();
    PlayerController = nullptr;
    GameMode = nullptr;
    if (ViewportClient)
    {
        ViewportClient->MarkAsGarbage();
        ViewportClient = nullptr;
    }
    if (World)
    {
        World->MarkAsGarbage();
        World = nullptr;
    }
    if (GameInstance)
    {
        GameInstance->MarkAsGarbage();
        GameInstance = nullptr;
    }
    if (Engine)
    {
        Engine->MarkAsGarbage();
        Engine = nullptr;
    }
    GEngine = nullptr;
    bRunning = false;
    // Runs after the objects above were marked and the pointers to them cleared.
    CollectGarbage();
    GConfig->Flush(false);
    FLogging::CloseLogFile();
}
