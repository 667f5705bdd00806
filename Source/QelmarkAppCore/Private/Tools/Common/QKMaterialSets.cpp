// Copies of material sets, slot counts and the material-set swap record.

#include "Tools/Common/QKMaterialSets.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"

#include <algorithm>

namespace QK
{
// Copies materials and material sets for a new owner, and renumbers a mesh's material IDs when
// unused slots are dropped. A null source gives a null copy, and an empty slot in a set stays an
// empty slot, so slot numbers keep their meaning. CopyUsedMaterials relies on CountMaterialSlots
// to size its remap table and on CopyMaterial to fill the kept slots. CopyMaterial assigns field
// by field, so a new material field has to be added there to survive copying.
UZVMaterial* CopyMaterial(const UZVMaterial* Source, UObject* Outer)
{
    if (!Source)
        return nullptr;
    auto* Copy = NewObject<UZVMaterial>(Outer);
    Copy->Name = Source->Name;
    Copy->MaterialType = Source->MaterialType;
    Copy->Metallic = Source->Metallic;
    Copy->Roughness = Source->Roughness;
    Copy->Specular = Source->Specular;
    Copy->BaseColorImage = Source->BaseColorImage;
    return Copy;
}

UZVMaterialSet* CopyMaterialSet(const UZVMaterialSet* Source, UObject* Outer)
{
    if (!Source)
        return nullptr;
    auto* Copy = NewObject<UZVMaterialSet>(Outer);
    for (const TObjectPtr<UZVMaterial>& Material : Source->Materials)
        Copy->Materials.push_back(CopyMaterial(Material.Get(), Copy));
    return Copy;
}

int32_t CountMaterialSlots(const UE::Geometry::FDynamicMesh3& Mesh, const UZVMaterialSet* Set)
{
    int32_t Slots = Set ? int32_t(Set->Materials.size()) : 0;
    if (Mesh.HasAttributes() && Mesh.Attributes()->HasMaterialID())
    {
        const UE::Geometry::FDynamicMeshMaterialAttribute& IDs = *Mesh.Attributes()->GetMaterialID();
        for (int32_t TriangleID : Mesh.TriangleIndicesItr())
            Slots = std::max(Slots, IDs.GetValue(TriangleID) + 1);
    }
    // The result is at least 1, even with no set and no IDs. A set of 2 materials on a mesh whose
    // highest ID is 4 gives 5.
    return std::max(Slots, 1);
}
UZVMaterialSet* CopyUsedMaterials(const UZVMaterialSet* Source, UE::Geometry::FDynamicMesh3& Mesh, UObject* Outer)
{
    if (!Source)
        return nullptr;
    const int32_t Slots = CountMaterialSlots(Mesh, Source);
    // -1 marks a slot that no triangle uses. The 0 written below only means "used" until the slot
    // loop replaces it with the new index.
    std::vector<int32_t> NewSlot(size_t(Slots), -1);
    UE::Geometry::FDynamicMeshMaterialAttribute* IDs =
        Mesh.HasAttributes() && Mesh.Attributes()->HasMaterialID() ? Mesh.Attributes()->GetMaterialID() : nullptr;
    if (!IDs)
        NewSlot[0] = 0;
    else
        for (int32_t TriangleID : Mesh.TriangleIndicesItr())
            NewSlot[size_t(std::max(IDs->GetValue(TriangleID), 0))] = 0;
    auto* Copy = NewObject<UZVMaterialSet>(Outer);
    for (int32_t Slot = 0; Slot < Slots; ++Slot)
    {
        if (NewSlot[size_t(Slot)] < 0)
            continue;
        // With 4 slots of which 1 and 3 are used, NewSlot ends as {-1, 0, -1, 1}, so ID 3 becomes
        // 1.
        NewSlot[size_t(Slot)] = int32_t(Copy->Materials.size());
        // An ID past the end of the source set gets a null material, which still takes up a slot
        // and keeps the numbering aligned.
        const UZVMaterial* Material = Slot < int32_t(Source->Materials.size()) ? Source->Materials[size_t(Slot)].Get() : nullptr;
        Copy->Materials.push_back(CopyMaterial(Material, Copy));
    }
    // This rewrites the caller's mesh. Negative IDs count as 0 here just as in the marking pass,
    // so the lookup cannot meet a -1.
    if (IDs)
        for (int32_t TriangleID : Mesh.TriangleIndicesItr())
            IDs->SetValue(TriangleID, NewSlot[size_t(std::max(IDs->GetValue(TriangleID), 0))]);
    return Copy;
}
} // namespace QK
