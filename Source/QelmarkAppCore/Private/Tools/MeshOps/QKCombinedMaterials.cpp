// The combined material set of a combine.

#include "Tools/MeshOps/QKCombinedMaterials.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "Tools/Common/QKMaterialSets.h"

namespace QK
{
// Lays the material slots of several meshes end to end in one set and records where each input's
// slots begin: inputs with 2 and 3 slots give offsets 0 and 2 and five entries. If no input has a
// set, none is created and the offsets stay 0.
FCombinedMaterials CombineMaterialSets(const std::vector<UDynamicMeshSO*>& Inputs, UObject* Outer, bool bReuseFirst)
{
    FCombinedMaterials Result;
    Result.Offsets.assign(Inputs.size(), 0);
    bool bAnySet = false;
    for (UDynamicMeshSO* Input : Inputs)
        bAnySet = bAnySet || (Input && Input->GetMaterialSet());
    if (!bAnySet)
        return Result;
    Result.Set = NewObject<UZVMaterialSet>(Outer);
    std::vector<TObjectPtr<UZVMaterial>>& Combined = Result.Set->Materials;
    for (size_t Index = 0; Index < Inputs.size(); ++Index)
    {
        Result.Offsets[Index] = int32_t(Combined.size());
        const UZVMaterialSet* Set = Inputs[Index]->GetMaterialSet();
        int32_t Slots = 1;
        Inputs[Index]->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Slots = CountMaterialSlots(Mesh, Set); });
        for (int32_t Slot = 0; Slot < Slots; ++Slot)
        {
            // A slot past the end of its set still gets an entry, made from a null material, so
            // later offsets stay in step.
            UZVMaterial* Material = Set && Slot < int32_t(Set->Materials.size()) ? Set->Materials[size_t(Slot)].Get() : nullptr;
            Combined.push_back(Index == 0 && bReuseFirst ? Material : CopyMaterial(Material, Result.Set.Get()));
        }
    }
    return Result;
}
} // namespace QK
