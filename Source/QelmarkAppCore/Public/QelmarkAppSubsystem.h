#pragma once

// UQelmarkAppSubsystem: the application-level subsystem. The game mode starts it once play begins
// (InitializeApp) and ticks it every frame; it registers the application's global shortcuts and turns
// mesh files dropped on the window into imports. One instance per application (SetInstance /
// GetInstance). Game thread only.

#include "QKMeshFileDropHandler.h"

#include "Subsystems/GameInstanceSubsystem.h"

#include <memory>

class UWorld;

class UQelmarkAppSubsystem : public UGameInstanceSubsystem
{
    OBJECT_BODY(UQelmarkAppSubsystem, UGameInstanceSubsystem)

    /** Stores the process-wide instance (null clears it). */
    static void SetInstance(UQelmarkAppSubsystem* Subsystem);
    /** The stored instance; null before SetInstance and after Deinitialize. */
    static UQelmarkAppSubsystem* GetInstance();

    bool ShouldCreateSubsystem(UObject* Outer) const override { (void)Outer; return true; }
    /** Removes the drop handler and clears the instance when it is this one. */
    void Deinitialize() override;

    /** Stores World, registers the shortcuts and installs the handler for mesh files dropped on the
        window (each once). */
    virtual void InitializeApp(UWorld* World);
    /** Pushes the hotkey group "Scene" with the application's thirty commands onto the process-wide
        hotkey subsystem. Once per subsystem; nothing without a hotkey subsystem. */
    virtual void RegisterAppHotkeys();
    /** The application's per-frame work. */
    virtual void Tick(float DeltaTime);

    /** The world InitializeApp stored, while it lives. */
    UWorld* GetTargetWorld() const;
    bool HasDropHandler() const { return DropHandler != nullptr; }

protected:
    TWeakObjectPtr<UWorld> TargetWorld;
    std::unique_ptr<FQKMeshFileDropHandler> DropHandler;
    bool bAppHotkeysRegistered = false;
};
