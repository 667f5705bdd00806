#pragma once

// UDynamicMesh: an engine object that owns one FDynamicMesh3. Reads go through ProcessMesh, writes
// through EditMesh, which announces the change (now, or at the end of a deferred batch).

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "UObject/ObjectGlobals.h"

#include <memory>

enum class EDynamicMeshChangeType : uint8
{
    GeneralEdit,
    MeshChange,
    MeshReplacementChange,
    MeshVertexChange,
    DeformationEdit,
    AttributeEdit,
};

enum class EDynamicMeshAttributeChangeFlags : uint8
{
    Unknown = 0,
    MeshTopology = 1 << 0,
    VertexPositions = 1 << 1,
    NormalsTangents = 1 << 2,
    VertexColors = 1 << 3,
    UVs = 1 << 4,
    TriangleGroups = 1 << 5,
};

struct FDynamicMeshChangeInfo
{
    EDynamicMeshChangeType Type = EDynamicMeshChangeType::GeneralEdit;
    EDynamicMeshAttributeChangeFlags Flags = EDynamicMeshAttributeChangeFlags::Unknown;
    /** Set by edits that wrote only these vertices and triangles (the undo of a region edit), so
        whoever indexes the mesh can update just those; null: anything may have changed. Valid during
        the announcement only. */
    const std::vector<int32>* RegionVertices = nullptr;
    const std::vector<int32>* RegionTriangles = nullptr;
    /** With a region: the mesh's change stamp before the edit, so an index knows it was current. */
    uint64 ChangeStampBefore = 0;
    /** The component that already draws the edit (its partial render updates ran as the edit went,
        as a sculpt stroke's stamps do): it redraws nothing; other listeners act as usual. */
    const UObject* DrawnBy = nullptr;
};

class UDynamicMesh : public UObject
{
    OBJECT_BODY(UDynamicMesh, UObject)

    UDynamicMesh();

    /** Runs Func with read access to the mesh. */
    template <typename F>
    void ProcessMesh(F&& Func) const
    {
        Func(static_cast<const UE::Geometry::FDynamicMesh3&>(*Mesh));
    }
    /** Runs Func with write access, then announces the change unless bDeferChangeNotifications. */
    template <typename F>
    void EditMesh(F&& Func, EDynamicMeshChangeType ChangeType = EDynamicMeshChangeType::GeneralEdit,
                  EDynamicMeshAttributeChangeFlags Flags = EDynamicMeshAttributeChangeFlags::Unknown,
                  bool bDeferChangeNotifications = false)
    {
        Func(*Mesh);
        if (!bDeferChangeNotifications)
        {
            BroadcastChange(ChangeType, Flags);
        }
    }
    const UE::Geometry::FDynamicMesh3& GetMeshRef() const { return *Mesh; }
    UE::Geometry::FDynamicMesh3* GetMeshPtr() { return Mesh.get(); }
    /** Replaces the mesh by a copy of (or by moving) MoveMesh, and announces a replacement. */
    void SetMesh(const UE::Geometry::FDynamicMesh3& NewMesh);
    void SetMesh(UE::Geometry::FDynamicMesh3&& NewMesh);
    /** Empties the mesh (keeping no attributes) and announces a replacement. */
    UDynamicMesh* Reset();
    bool IsEmpty() const { return Mesh->TriangleCount() == 0; }
    int32 GetTriangleCount() const { return Mesh->TriangleCount(); }

    /** Announced after every (non-deferred) edit. */
    TMulticastDelegate<void(UDynamicMesh*, const FDynamicMeshChangeInfo&)> OnMeshChanged;

    void BroadcastChange(EDynamicMeshChangeType ChangeType, EDynamicMeshAttributeChangeFlags Flags);
    void BroadcastChange(const FDynamicMeshChangeInfo& Change);

private:
    std::unique_ptr<UE::Geometry::FDynamicMesh3> Mesh;
};
