/*
 * Replaces or empties the owned mesh, then tells the listeners. The mesh is allocated once in the
 * constructor and later written in place, so a pointer from GetMeshPtr stays valid across SetMesh
 * and Reset.
 */
#include "UDynamicMesh.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UDynamicMesh, "GeometryFramework")
END_OBJECT_CLASS()

UDynamicMesh::UDynamicMesh() : Mesh(std::make_unique<UE::Geometry::FDynamicMesh3>())
{
}

void UDynamicMesh::SetMesh(const UE::Geometry::FDynamicMesh3& NewMesh)
{
    *Mesh = NewMesh;
    BroadcastChange(EDynamicMeshChangeType::MeshReplacementChange, EDynamicMeshAttributeChangeFlags::Unknown);
}

void UDynamicMesh::SetMesh(UE::Geometry::FDynamicMesh3&& NewMesh)
{
    *Mesh = std::move(NewMesh);
    BroadcastChange(EDynamicMeshChangeType::MeshReplacementChange, EDynamicMeshAttributeChangeFlags::Unknown);
}

UDynamicMesh* UDynamicMesh::Reset()
{
    // Clearing comes before the broadcast, so a listener that reads the mesh already finds it
    // empty.
    Mesh->Clear();
    BroadcastChange(EDynamicMeshChangeType::MeshReplacementChange, EDynamicMeshAttributeChangeFlags::Unknown);
    return this;
}

void UDynamicMesh::BroadcastChange(EDynamicMeshChangeType ChangeType, EDynamicMeshAttributeChangeFlags Flags)
{
    BroadcastChange(FDynamicMeshChangeInfo{ChangeType, Flags});
}

void UDynamicMesh::BroadcastChange(const FDynamicMeshChangeInfo& Change)
{
    OnMeshChanged.Broadcast(this, Change);
}
