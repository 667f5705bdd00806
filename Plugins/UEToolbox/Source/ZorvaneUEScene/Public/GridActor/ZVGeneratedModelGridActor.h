#pragma once

// AZVGeneratedModelGridActor: a grid actor whose grid content is produced by code. Marking it for
// rebuild (construction, MarkForRebuild, RebuildImmediately) makes the generation subsystem's next
// tick open an edit bracket on the target grid, optionally clear it, call OnRegenerateModelGrid and
// close the bracket, so that the change notifies once and one preview build follows. Subclasses
// generate by overriding OnRegenerateModelGrid_Implementation. Game thread only.

#include "GridActor/ZVModelGridActor.h"

class UZVModelGrid;

class AZVGeneratedModelGridActor : public AZVModelGridActor
{
    OBJECT_BODY(AZVGeneratedModelGridActor, AZVModelGridActor)

public:
    AZVGeneratedModelGridActor() = default;
    ~AZVGeneratedModelGridActor() override;

    bool bPauseRegeneration = false;
    bool bClearGridBeforeRegenerate = true;
    /** Lets generation write into an assigned grid asset's grid instead of the component's own. */
    bool bAllowAssetGridModification = false;

    void MarkForRebuild() { bRebuildPending = true; }
    /** Marks for rebuild and rebuilds now (also while paused when bEvenIfPaused). */
    void RebuildImmediately(bool bEvenIfPaused);
    /** Fills TargetGrid; runs OnRegenerateModelGrid_Implementation. */
    void OnRegenerateModelGrid(UZVModelGrid* TargetGrid);

    /** Does nothing here; generating subclasses override it. */
    virtual void OnRegenerateModelGrid_Implementation(UZVModelGrid* TargetGrid);
    /** Regenerates when a rebuild is pending and the actor is not paused (or bEvenIfPaused). */
    virtual void RebuildGrid(bool bEvenIfPaused);

    bool IsRebuildPending() const { return bRebuildPending; }
    bool IsRegisteredForGeneration() const { return bRegisteredForGeneration; }

    void PostActorCreated() override;
    void OnConstruction(const FTransform& Transform) override;
    void PostLoad() override;
    void Destroyed() override;
    void BeginDestroy() override;

protected:
    void TryRegister();
    void TryUnregister();
    /** The grid generation writes into, by the asset rules; null when there is none. */
    UZVModelGrid* ChooseTargetGrid() const;

    bool bRebuildPending = false;
    /** Set while the component ignores its protected asset so that the generated grid shows. */
    bool bAssetSetAsideForGeneration = false;
    bool bRegisteredForGeneration = false;
};
