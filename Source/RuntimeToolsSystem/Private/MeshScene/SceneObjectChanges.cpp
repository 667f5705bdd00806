/*
 * Implements the undo and redo sides of scene changes: adding or removing objects, scene
 * selection, mesh element selection and material sets. Each change stores both states or a
 * direction flag, and Apply and Revert push one of them into the target. A target of another type
 * is ignored through the failed cast, except for add and remove, which use their own stored
 * object.
 */
#include "MeshScene/SceneObjectChanges.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"

namespace
{
// Prefers the scene that owns the object and falls back to the global instance, for instance when
// the object has no scene as outer.
UZVSceneSubsystem* SceneOf(UZVSceneObject* Object)
{
    UZVSceneSubsystem* Scene = Object ? Object->GetTypedOuter<UZVSceneSubsystem>() : nullptr;
    return Scene ? Scene : UZVSceneSubsystem::GetInstance();
}

void ReplaceSelection(UObject* Target, const std::vector<TObjectPtr<UZVSceneObject>>& Selection)
{
    if (UZVSceneSubsystem* Scene = Cast<UZVSceneSubsystem>(Target))
    {
        Scene->SetSelectionInternal(std::vector<UZVSceneObject*>(Selection.begin(), Selection.end()));
    }
}
}

// One routine serves both kinds of change. For a removal bAdded is false, so Apply removes the
// object and Revert restores it.
void FAddRemoveSceneObjectChange::SetInScene(bool bInScene)
{
    UZVSceneSubsystem* Scene = SceneOf(SceneObject.Get());
    if (!Scene || !SceneObject)
    {
        return;
    }
    if (bInScene)
    {
        Scene->RestoreSceneObject(SceneObject.Get());
    }
    else
    {
        Scene->RemoveSceneObject(SceneObject.Get());
    }
}

void FAddRemoveSceneObjectChange::Apply(UObject*)
{
    SetInScene(bAdded);
}

void FAddRemoveSceneObjectChange::Revert(UObject*)
{
    SetInScene(!bAdded);
}

void FMeshSceneSelectionChange::Apply(UObject* Object)
{
    ReplaceSelection(Object, NewSelection);
}

void FMeshSceneSelectionChange::Revert(UObject* Object)
{
    ReplaceSelection(Object, OldSelection);
}

void FDynamicMeshSOSelectionChange::Apply(UObject* Object)
{
    if (UDynamicMeshSO* Mesh = Cast<UDynamicMeshSO>(Object))
    {
        Mesh->SetElementSelectionFromList(After);
    }
}

void FDynamicMeshSOSelectionChange::Revert(UObject* Object)
{
    if (UDynamicMeshSO* Mesh = Cast<UDynamicMeshSO>(Object))
    {
        Mesh->SetElementSelectionFromList(Before);
    }
}

FDynamicMeshSOMaterialSetChange::FDynamicMeshSOMaterialSetChange(UZVMaterialSet* Before, UZVMaterialSet* After)
    : BeforeSet(Before), AfterSet(After)
{
}

void FDynamicMeshSOMaterialSetChange::Apply(UObject* Target)
{
    if (auto* Object = Cast<UDynamicMeshSO>(Target))
        Object->SetMaterialSet(AfterSet.Get());
}

void FDynamicMeshSOMaterialSetChange::Revert(UObject* Target)
{
    if (auto* Object = Cast<UDynamicMeshSO>(Target))
        Object->SetMaterialSet(BeforeSet.Get());
}
