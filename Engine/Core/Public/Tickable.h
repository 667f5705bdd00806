#pragma once

// FTickableGameObject: an object ticked once per frame by the application (after the world),
// from construction until destruction, while IsTickable says so. Safe to construct or destroy
// tickables from inside a tick.

#include "CoreTypes.h"

class UWorld;

/** A profiler stat id; stats are not collected, the type only keeps overrides compiling. */
struct TStatId
{
};
#define RETURN_QUICK_DECLARE_CYCLE_STAT(StatName, GroupName) return TStatId()

enum class ETickableTickType : uint8
{
    /** Ticked while IsTickable returns true. */
    Conditional,
    Always,
    Never,
};

class FTickableGameObject
{
public:
    FTickableGameObject();
    virtual ~FTickableGameObject();
    FTickableGameObject(const FTickableGameObject&) = delete;
    FTickableGameObject& operator=(const FTickableGameObject&) = delete;

    virtual void Tick(float DeltaTime) = 0;
    virtual bool IsTickable() const { return true; }
    virtual ETickableTickType GetTickableTickType() const { return ETickableTickType::Conditional; }
    virtual bool IsTickableWhenPaused() const { return false; }
    virtual bool IsTickableInEditor() const { return false; }
    virtual UWorld* GetTickableGameObjectWorld() const { return nullptr; }
    virtual TStatId GetStatId() const { return TStatId(); }

    /** Ticks every registered object that wants it, in registration order. Game thread. */
    static void TickObjects(float DeltaTime);
};
