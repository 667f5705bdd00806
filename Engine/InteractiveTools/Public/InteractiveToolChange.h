#pragma once

// Undoable changes. A change knows how to apply and revert itself on the object it was recorded
// for; the undo history owns it from the moment it is recorded.

#include "CoreMinimal.h"

class UObject;

class FCommandChange
{
public:
    virtual ~FCommandChange() = default;
    /** Re-does the change on Object. */
    virtual void Apply(UObject* Object) = 0;
    /** Un-does the change on Object. */
    virtual void Revert(UObject* Object) = 0;
    /** True when the change can no longer be applied or reverted (its data is gone); such changes are
        passed over by undo and redo. */
    virtual bool HasExpired(UObject* Object) const { (void)Object; return false; }
    /** The change's type name, for logs and history views. */
    virtual FString ToString() const = 0;
};

/** The change family that tools and gizmos emit. */
class FToolCommandChange : public FCommandChange
{
};
