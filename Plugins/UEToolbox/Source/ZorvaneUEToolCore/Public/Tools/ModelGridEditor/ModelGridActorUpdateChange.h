#pragma once

// The undo step of an accepted ModelGrid edit: the grid actor's whole grid and transform before
// and after the write-back. Without it, accepting would leave a step that undoes nothing, since the
// per-stroke steps end with the editor that recorded them.

#include "InteractiveToolChange.h"
#include "Math/Transform.h"
#include "ZorvaneGrid/ModelGrid.h"

#include <memory>

class FModelGridActorUpdateChange : public FToolCommandChange
{
public:
    /** Copies of the grid and the transform before and after; target: the grid actor. */
    FModelGridActorUpdateChange(const ZV::ModelGrid& InBefore, const FTransform& InTransformBefore, const ZV::ModelGrid& InAfter,
                                const FTransform& InTransformAfter);

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    bool HasExpired(UObject* Object) const override;
    FString ToString() const override { return "FModelGridActorUpdateChange"; }

private:
    void Restore(UObject* Object, const ZV::ModelGrid& Grid, const FTransform& Transform) const;

    ZV::ModelGrid Before, After;
    FTransform TransformBefore, TransformAfter;
};
