/*
 * Ties an actor to the engine-wide generation subsystem and rebuilds its model grid when a rebuild
 * is pending. Creation and loading register the actor, and the subsystem's tick then calls
 * RebuildGrid, which acts only while bRebuildPending is set. RebuildGrid picks the asset's grid or
 * the component's own grid and passes it to OnRegenerateModelGrid between a begin and an end of
 * edits. The destruction paths all unregister, since the subsystem holds plain pointers.
 */
#include "GridActor/ZVGeneratedModelGridActor.h"

#include "Engine/Engine.h"
#include "GridActor/ZVGenerationSubsystem.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridAsset.h"
#include "GridActor/ZVModelGridComponent.h"
#include "UObject/Reflection.h"
#include "ZorvaneLog.h"

BEGIN_OBJECT_CLASS(AZVGeneratedModelGridActor, "ZorvaneUEScene")
    CLASS_CONFIG(Engine)
    OBJECT_PROPERTY(bPauseRegeneration, CPF_Edit | CPF_BlueprintVisible)
    OBJECT_PROPERTY(bClearGridBeforeRegenerate, CPF_Edit | CPF_BlueprintVisible)
    OBJECT_PROPERTY(bAllowAssetGridModification, CPF_Edit | CPF_BlueprintVisible)
    OBJECT_FUNCTION(MarkForRebuild)
    OBJECT_FUNCTION(OnRegenerateModelGrid)
    OBJECT_FUNCTION(RebuildImmediately)
END_OBJECT_CLASS()

namespace
{
UZVGenerationSubsystem* FindGenerationSubsystem()
{
    return GEngine ? GEngine->GetEngineSubsystem<UZVGenerationSubsystem>() : nullptr;
}
}

AZVGeneratedModelGridActor::~AZVGeneratedModelGridActor()
{
    // Does nothing if Destroyed or BeginDestroy has already cleared the registered flag.
    TryUnregister();
}

void AZVGeneratedModelGridActor::TryRegister()
{
    // Both PostActorCreated and PostLoad come here, so the flag makes a second call harmless. If
    // no subsystem is found the flag stays false, and a later call can try again.
    if (IsGarbage() || IsActorBeingDestroyed() || HasAnyFlags(RF_ClassDefaultObject) || bRegisteredForGeneration ||
        UZVGenerationSubsystem::bGenerationShutDown)
    {
        return;
    }
    if (UZVGenerationSubsystem* Subsystem = FindGenerationSubsystem())
    {
        Subsystem->RegisterActor(this);
        bRegisteredForGeneration = true;
    }
}

void AZVGeneratedModelGridActor::TryUnregister()
{
    if (bRegisteredForGeneration && !UZVGenerationSubsystem::bGenerationShutDown)
    {
        if (UZVGenerationSubsystem* Subsystem = FindGenerationSubsystem())
        {
            Subsystem->UnregisterActor(this);
        }
    }
    // Cleared even after shutdown, when the subsystem has already emptied its set and needs no
    // call.
    bRegisteredForGeneration = false;
}

void AZVGeneratedModelGridActor::PostActorCreated()
{
    Super::PostActorCreated();
    TryRegister();
}

void AZVGeneratedModelGridActor::OnConstruction(const FTransform& Transform)
{
    Super::OnConstruction(Transform);
    bRebuildPending = true;
}

void AZVGeneratedModelGridActor::PostLoad()
{
    Super::PostLoad();
    TryRegister();
}

void AZVGeneratedModelGridActor::Destroyed()
{
    TryUnregister();
    Super::Destroyed();
}

void AZVGeneratedModelGridActor::BeginDestroy()
{
    TryUnregister();
    Super::BeginDestroy();
}

void AZVGeneratedModelGridActor::RebuildImmediately(bool bEvenIfPaused)
{
    // Forces a rebuild even when nothing was pending. If the actor is paused and bEvenIfPaused is
    // false, the request stays pending and runs once the pause is lifted.
    bRebuildPending = true;
    RebuildGrid(bEvenIfPaused);
}

void AZVGeneratedModelGridActor::OnRegenerateModelGrid(UZVModelGrid* TargetGrid)
{
    OnRegenerateModelGrid_Implementation(TargetGrid);
}

// Generates nothing by default, so with bClearGridBeforeRegenerate set a rebuild leaves only what
// ClearGrid produced.
void AZVGeneratedModelGridActor::OnRegenerateModelGrid_Implementation(UZVModelGrid* TargetGrid)
{
    (void)TargetGrid;
}

// The asset's grid is chosen only if an asset is assigned, not ignored, and allowed to be
// modified. Every other case uses the component's grid.
UZVModelGrid* AZVGeneratedModelGridActor::ChooseTargetGrid() const
{
    UZVModelGridAsset* Asset = GridComponent->GetGridObjectAsset();
    if (!Asset || GridComponent->bIgnoreAsset)
    {
        return GridComponent->GetComponentGrid();
    }
    if (bAllowAssetGridModification)
    {
        return Asset->GetGrid();
    }
    UE_LOG(LogZorvane, Warning,
           "[ZVGeneratedModelGridActor] tried to generate grid into assigned Asset %s but bAllowAssetGridModification == false. "
           "Falling back to Component grid.",
           Asset->GetName().c_str());
    return GridComponent->GetComponentGrid();
}

void AZVGeneratedModelGridActor::RebuildGrid(bool bEvenIfPaused)
{
    // This and the other early returns leave bRebuildPending set, so a later tick tries again.
    if (!bRebuildPending || (bPauseRegeneration && !bEvenIfPaused))
    {
        return;
    }
    if (IsGarbage() || !GetLevel() || !GridComponent)
    {
        return;
    }
    // Must come before ChooseTargetGrid, which would otherwise still see the asset as ignored. The
    // flag limits this to an asset set aside by an earlier rebuild here, so an ignore setting made
    // elsewhere is kept.
    if (bAssetSetAsideForGeneration && bAllowAssetGridModification)
    {
        bAssetSetAsideForGeneration = false;
        GridComponent->SetIgnoreAsset(false);
    }
    UZVModelGrid* Target = ChooseTargetGrid();
    if (!Target)
    {
        return;
    }
    if (Target == GridComponent->GetComponentGrid() && GridComponent->GetActiveGridAsset())
    {
        // The asset may not be changed, and its grid would hide what is generated here: the component
        // shows its own grid until the asset may be generated into.
        bAssetSetAsideForGeneration = true;
        GridComponent->SetIgnoreAsset(true);
    }
    // There is no return between here and EndGridEdits, which keeps the pair balanced.
    Target->BeginGridEdits();
    if (bClearGridBeforeRegenerate)
    {
        Target->ClearGrid(false);
    }
    OnRegenerateModelGrid(Target);
    // Cleared before EndGridEdits, so a rebuild requested while the edits are being closed is kept
    // for the next tick.
    bRebuildPending = false;
    Target->EndGridEdits(false);
}
