#pragma once

// The scene's own undoable changes: adding or removing an object, changing the object selection,
// changing a mesh object's triangle selection, and swapping a mesh object's material set.

#include "InteractiveToolChange.h"
#include "MeshScene/ZVMaterial.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include <vector>

class UZVSceneObject;

/** bAdded: the change put the object into the scene (Apply adds, Revert removes), else the opposite. */
class FAddRemoveSceneObjectChange : public FToolCommandChange
{
public:
    TObjectPtr<UZVSceneObject> SceneObject;
    bool bAdded = true;

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FAddRemoveSceneObjectChange"; }

private:
    void SetInScene(bool bInScene);
};

/** Target: the scene subsystem, whose object selection becomes NewSelection (Apply) or OldSelection. */
class FMeshSceneSelectionChange : public FToolCommandChange
{
public:
    std::vector<TObjectPtr<UZVSceneObject>> OldSelection;
    std::vector<TObjectPtr<UZVSceneObject>> NewSelection;

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FMeshSceneSelectionChange"; }
};

/** Target: a mesh object, whose triangle selection becomes After (Apply) or Before. The identifiers
    are held with their 32-bit halves exchanged. */
class FDynamicMeshSOSelectionChange : public FToolCommandChange
{
public:
    std::vector<uint64> Before;
    std::vector<uint64> After;

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    /** A selection means nothing once its object is gone. */
    bool HasExpired(UObject* Object) const override { return !IsValid(Object); }
    FString ToString() const override { return "FDynamicMeshSOSelectionChange"; }
};

/** Target: a mesh object, whose material set becomes AfterSet (Apply) or BeforeSet (either may be null,
    which clears the set). Both sets are held, so they live as long as the record. */
class FDynamicMeshSOMaterialSetChange : public FToolCommandChange
{
public:
    FDynamicMeshSOMaterialSetChange(UZVMaterialSet* Before, UZVMaterialSet* After);
    void Apply(UObject* Target) override;
    void Revert(UObject* Target) override;
    bool HasExpired(UObject*) const override { return false; }
    FString ToString() const override { return "FDynamicMeshSOMaterialSetChange"; }

    TObjectPtr<UZVMaterialSet> BeforeSet;
    TObjectPtr<UZVMaterialSet> AfterSet;
};
