#pragma once

// Small enumerations and records shared by actors, components and worlds.

#include "CoreMinimal.h"

namespace EEndPlayReason
{
enum Type : uint8
{
    Destroyed,
    LevelTransition,
    EndPlayInEditor,
    RemovedFromWorld,
    Quit,
};
}

enum class ETeleportType : uint8
{
    None,
    TeleportPhysics,
    ResetPhysics,
};

namespace EComponentMobility
{
enum Type : uint8
{
    Static,
    Stationary,
    Movable,
};
}

namespace ECollisionEnabled
{
enum Type : uint8
{
    NoCollision,
    QueryOnly,
    PhysicsOnly,
    QueryAndPhysics,
};
}

enum ELevelTick : uint8
{
    LEVELTICK_TimeOnly,
    LEVELTICK_ViewportsOnly,
    LEVELTICK_All,
    LEVELTICK_PauseTick,
};

enum class EAttachmentRule : uint8
{
    /** Keeps the relative transform: the world transform follows the new parent. */
    KeepRelative,
    /** Keeps the world transform: the relative transform is recomputed. */
    KeepWorld,
    /** Relative transform becomes identity. */
    SnapToTarget,
};

struct FAttachmentTransformRules
{
    EAttachmentRule Rule = EAttachmentRule::KeepRelative;

    static const FAttachmentTransformRules KeepRelativeTransform;
    static const FAttachmentTransformRules KeepWorldTransform;
    static const FAttachmentTransformRules SnapToTargetNotIncludingScale;
    static const FAttachmentTransformRules SnapToTargetIncludingScale;
};

struct FDetachmentTransformRules
{
    /** True keeps the world transform (the relative one becomes it); false keeps the relative one. */
    bool bKeepWorld = true;

    static const FDetachmentTransformRules KeepRelativeTransform;
    static const FDetachmentTransformRules KeepWorldTransform;
};

/** The tick settings of an actor or component. */
struct FTickFunction
{
    /** False means the object never ticks, whatever else is set. */
    bool bCanEverTick = false;
    bool bStartWithTickEnabled = true;
    bool bTickEvenWhenPaused = false;
    /** Seconds between ticks; 0 ticks every frame. */
    float TickInterval = 0.0f;

    bool IsTickFunctionEnabled() const { return bCanEverTick && bEnabled; }
    void SetTickFunctionEnable(bool bEnable) { bEnabled = bEnable; }

private:
    friend class UWorld;
    bool bEnabled = true;
    float SinceLastTick = 0.0f;
};
using FActorTickFunction = FTickFunction;
using FActorComponentTickFunction = FTickFunction;

