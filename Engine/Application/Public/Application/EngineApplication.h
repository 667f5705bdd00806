#pragma once

// FEngineApplication: starts the engine in its order, runs frames and shuts it down.
//
// Start-up: modules start, engine subsystems, the game instance's Init (with its subsystems), the
// world and viewport client, the game mode with the player controller and default pawn, StartPlay.
// Each frame: begin-frame notification, window messages, the game-thread queue, tickers, the world
// tick, tickable objects, end-of-frame render state, the render commands, drawing, end-of-frame
// notification. Shut-down: the about-to-exit notification, EndPlay, the game instance's Shutdown,
// the world's actors, engine subsystems, pre-exit notification, modules, the engine itself.
//
// The renderer and the window platform are replaceable; headless runs use the null ones.

#include "Application/ApplicationPlatform.h"
#include "Application/Renderer.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameUserSettings.h"
#include "GameFramework/PlayerController.h"

#include <memory>

struct FApplicationSettings
{
    FString ProjectName = "Qelmark2";
    /** Modules started, in this order; every registered module, in registration order, when empty. */
    std::vector<FName> StartupModules;
    TSubclassOf<UGameInstance> GameInstanceClass;
    TSubclassOf<AGameModeBase> GameModeClass;
    TSubclassOf<UGameUserSettings> GameUserSettingsClass;
    TSubclassOf<UGameViewportClient> GameViewportClientClass;
    FName WorldName = "Untitled";
    /** Frame time used by TickFrame() without an argument and by RunFrames. */
    float FixedDeltaTime = 1.0f / 60.0f;
    /** Frames per second Run aims at; "t.MaxFPS" changes it, 0 runs unlimited. */
    float MaxFPS = 60.0f;
    /** Seconds between garbage collections of the transient package; 0 never collects during frames. */
    double GarbageCollectionInterval = 61.0;
    bool bOpenLogFile = false;
};

class FEngineApplication
{
public:
    explicit FEngineApplication(FApplicationSettings InSettings = FApplicationSettings(),
                                std::unique_ptr<IRenderer> InRenderer = nullptr,
                                std::unique_ptr<IApplicationPlatform> InPlatform = nullptr);
    ~FEngineApplication();
    FEngineApplication(const FEngineApplication&) = delete;
    FEngineApplication& operator=(const FEngineApplication&) = delete;

    /** Runs the start-up; false (nothing left running) when a step fails. Only one application may run at a
        time in a process. */
    bool Startup();
    /** One frame with the fixed frame time, or with DeltaTime. */
    void TickFrame();
    void TickFrame(float DeltaTime);
    void RunFrames(int32 Count);
    /** Runs frames in real time, at most MaxFPS a second, until an exit is requested or the window closes;
        returns the exit code. */
    int32 Run();
    /** Runs the shut-down once (the destructor does it when needed). */
    void Shutdown();

    bool IsRunning() const { return bRunning; }
    UEngine* GetEngine() const { return Engine; }
    UGameInstance* GetGameInstance() const { return GameInstance; }
    UWorld* GetWorld() const { return World; }
    AGameModeBase* GetGameMode() const { return GameMode; }
    APlayerController* GetPlayerController() const { return PlayerController; }
    UGameViewportClient* GetViewportClient() const { return ViewportClient; }
    IRenderer& GetRenderer() const { return *Renderer; }
    int64 GetFrameNumber() const { return FrameNumber; }
    float GetMaxFPS() const { return Settings.MaxFPS; }

private:
    void StartModules();
    bool StartGame();
    void RegisterConsoleCommands();

    FApplicationSettings Settings;
    std::unique_ptr<IRenderer> Renderer;
    std::unique_ptr<IApplicationPlatform> Platform;
    TObjectPtr<UEngine> Engine;
    TObjectPtr<UGameInstance> GameInstance;
    TObjectPtr<UWorld> World;
    TObjectPtr<UGameViewportClient> ViewportClient;
    TObjectPtr<AGameModeBase> GameMode;
    TObjectPtr<APlayerController> PlayerController;
    std::vector<int32> ConsoleCommandIds;
    int64 FrameNumber = 0;
    double ElapsedTime = 0.0;
    double SinceGarbageCollection = 0.0;
    bool bRunning = false;
};
