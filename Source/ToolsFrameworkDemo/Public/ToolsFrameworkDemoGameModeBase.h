#pragma once

// AToolsFrameworkDemoGameModeBase: the spine of the application. When play starts it wires the
// game-instance subsystems together in a fixed order and registers the application's tools; every
// frame it ticks the tools framework, the tool interface and the application subsystem; when play
// ends it ends the active tool and leaves the window windowed.

#include "GameFramework/GameModeBase.h"

class UQelmarkAppSubsystem;
class URuntimeToolsFrameworkSubsystem;
class UZVSceneSubsystem;
class UZVToolUISubsystem;

class AToolsFrameworkDemoGameModeBase : public AGameModeBase
{
    OBJECT_BODY(AToolsFrameworkDemoGameModeBase, AGameModeBase)

    /** Ticks every frame; the tools context actor is the player's pawn. */
    AToolsFrameworkDemoGameModeBase();

    /** The engine's start of play, then the camera's field of view (45), "t.MaxFPS 60" and the wiring. */
    void StartPlay() override;
    /** The actor tick, then tools framework and tool interface (when wired), then the application. */
    void Tick(float DeltaTime) override;
    /** Ends the active tool, the engine's end of play, windowed mode again, user settings saved. */
    void EndPlay(EEndPlayReason::Type Reason) override;

    /** Makes the subsystems the process-wide instances and starts them in order: tools context, scene,
        tools, panels and widget view, application, shortcuts, and a silent empty scene. */
    virtual void InitializeAppSubsystems();
    /** Cancels the active tool when it can be cancelled and completes it otherwise. */
    virtual void CompleteActiveTool();
    /** Registers every tool of the palette with the tools context's tool manager. */
    virtual void RegisterAppTools();

    TObjectPtr<URuntimeToolsFrameworkSubsystem> ToolsSystem;
    TObjectPtr<UZVToolUISubsystem> ToolUISystem;
    TObjectPtr<UZVSceneSubsystem> SceneSystem;
    TObjectPtr<UQelmarkAppSubsystem> AppSubsystem;
};
