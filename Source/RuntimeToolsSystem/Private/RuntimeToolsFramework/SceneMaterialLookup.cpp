/*
 * Builds a material set for the given engine materials by mapping each one that scene mesh objects
 * show back to the scene material in the same slot of their sets.
 */
#include "RuntimeToolsFramework/SceneMaterialLookup.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"

#include <unordered_map>

UZVMaterialSet* FindSceneMaterialsShowing(const UZVSceneSubsystem& Scene, const std::vector<UMaterialInterface*>& Materials, UObject* Outer)
{
    if (Materials.empty())
        return nullptr;
    // Every engine material that some object shows from its set, with the scene material behind it.
    std::unordered_map<const UMaterialInterface*, UZVMaterial*> Behind;
    for (UZVSceneObject* Candidate : Scene.GetAllObjects())
    {
        const auto* MeshObject = Cast<UDynamicMeshSO>(Candidate);
        const UZVMaterialSet* Set = MeshObject ? MeshObject->GetMaterialSet() : nullptr;
        if (!Set)
            continue;
        const std::vector<TObjectPtr<UMaterialInterface>>& Shown = MeshObject->GetMaterials();
        // The two lists can differ in length, so the shorter one ends the loop. emplace keeps the
        // first entry: when two objects show one engine material, the earlier object decides.
        for (size_t Slot = 0; Slot < Shown.size() && Slot < Set->Materials.size(); ++Slot)
            if (Shown[Slot] && Set->Materials[Slot])
                Behind.emplace(Shown[Slot].Get(), Set->Materials[Slot].Get());
    }
    auto* Found = NewObject<UZVMaterialSet>(Outer);
    bool bAny = false;
    for (UMaterialInterface* Material : Materials)
    {
        const auto It = Behind.find(Material);
        // Misses keep their place: for A, X, B with X unknown, the result is a, null, b.
        Found->Materials.push_back(It == Behind.end() ? nullptr : It->second);
        bAny = bAny || It != Behind.end();
    }
    return bAny ? Found : nullptr;
}
