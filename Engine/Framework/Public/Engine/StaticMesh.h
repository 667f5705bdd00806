#pragma once

// UStaticMesh: a mesh asset. It holds its material slots and the render mesh its last build made
// (built from mesh descriptions by the modeling components' static-mesh build); components that show
// the asset hear when that mesh is replaced and rebuild what they draw.

#include "Delegates/Delegate.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Materials/MaterialInterface.h"
#include "UObject/Object.h"

#include <vector>

struct FStaticMaterial
{
    TObjectPtr<UMaterialInterface> MaterialInterface;
    FName MaterialSlotName;

    FStaticMaterial() = default;
    explicit FStaticMaterial(UMaterialInterface* InMaterial, FName InSlotName = FName()) : MaterialInterface(InMaterial), MaterialSlotName(InSlotName) {}
};

DECLARE_MULTICAST_DELEGATE(FOnStaticMeshRenderMeshChanged);

class UStaticMesh : public UObject
{
    OBJECT_BODY(UStaticMesh, UObject)

public:
    std::vector<FStaticMaterial>& GetStaticMaterials() { return StaticMaterials; }
    const std::vector<FStaticMaterial>& GetStaticMaterials() const { return StaticMaterials; }
    /** The slot's material, null for an empty slot or an index out of range. */
    UMaterialInterface* GetMaterial(int32 SlotIndex) const;

    /** Replaces the render mesh (triangle material ids name the slots) and tells the listeners. */
    void SetRenderMesh(UE::Geometry::FDynamicMesh3&& Mesh);
    const UE::Geometry::FDynamicMesh3& GetRenderMesh() const { return RenderMesh; }
    /** How many builds replaced the render mesh. */
    int32 GetBuildCount() const { return BuildCount; }

    FOnStaticMeshRenderMeshChanged OnRenderMeshChanged;

private:
    std::vector<FStaticMaterial> StaticMaterials;
    UE::Geometry::FDynamicMesh3 RenderMesh;
    int32 BuildCount = 0;
};
