// The accepted-edit undo step; see ModelGridActorUpdateChange.h.

#include "Tools/ModelGridEditor/ModelGridActorUpdateChange.h"

#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridActor.h"

// Keeps one copy of a model grid and actor transform from before an accepted edit and one from
// after it. Apply and Revert each hand one pair to Restore, which writes it to the actor and
// leaves the stored copies as they are, so the step can go back and forth repeatedly.
FModelGridActorUpdateChange::FModelGridActorUpdateChange(const ZV::ModelGrid& InBefore, const FTransform& InTransformBefore,
                                                         const ZV::ModelGrid& InAfter, const FTransform& InTransformAfter)
    : TransformBefore(InTransformBefore), TransformAfter(InTransformAfter)
{
    Before.CopyFrom(InBefore);
    After.CopyFrom(InAfter);
}

void FModelGridActorUpdateChange::Apply(UObject* Object)
{
    Restore(Object, After, TransformAfter);
}

void FModelGridActorUpdateChange::Revert(UObject* Object)
{
    Restore(Object, Before, TransformBefore);
}

bool FModelGridActorUpdateChange::HasExpired(UObject* Object) const
{
    const auto* Actor = Cast<AZVModelGridActor>(Object);
    return !IsValid(Actor) || !Actor->GetGrid();
}

void FModelGridActorUpdateChange::Restore(UObject* Object, const ZV::ModelGrid& Grid, const FTransform& Transform) const
{
    auto* Actor = Cast<AZVModelGridActor>(Object);
    if (!IsValid(Actor) || !Actor->GetGrid())
        return;
    // Replaces the grid's content as a whole instead of applying a difference, so the result does
    // not build on what the grid held.
    Actor->GetGrid()->EditGrid([&](ZV::ModelGrid& Target) { Target.CopyFrom(Grid); }, false);
    Actor->SetActorTransform(Transform, false, nullptr, ETeleportType::None);
}
