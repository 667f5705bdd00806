// Class records of the mesh asset and its attachable user data; the asset's slots and render mesh.

#include "Engine/AssetUserData.h"
#include "Engine/StaticMesh.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UAssetUserData, "Engine")
    CLASS_FLAGS(CLASS_Abstract | CLASS_EditInlineNew | CLASS_DefaultToInstanced)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UStaticMesh, "Engine")
END_OBJECT_CLASS()

UMaterialInterface* UStaticMesh::GetMaterial(int32 SlotIndex) const
{
    if (SlotIndex < 0 || size_t(SlotIndex) >= StaticMaterials.size())
    {
        return nullptr;
    }
    return StaticMaterials[size_t(SlotIndex)].MaterialInterface.Get();
}

void UStaticMesh::SetRenderMesh(UE::Geometry::FDynamicMesh3&& Mesh)
{
    RenderMesh = std::move(Mesh);
    ++BuildCount;
    OnRenderMeshChanged.Broadcast();
}
