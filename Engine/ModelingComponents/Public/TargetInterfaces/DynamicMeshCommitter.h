#pragma once

// Tool targets that accept a new FDynamicMesh3 as their mesh.

#include "DynamicMesh/DynamicMesh3.h"
#include "UObject/Class.h"

class UDynamicMeshCommitter : public UInterface
{
    OBJECT_BODY(UDynamicMeshCommitter, UInterface)
};

class IDynamicMeshCommitter
{
public:
    /** What changed between the target's mesh and the committed one; all set: anything may have. */
    struct FDynamicMeshCommitInfo
    {
        bool bTopologyChanged = true;
        bool bPolygroupsChanged = true;
        bool bPositionsChanged = true;
        bool bNormalsChanged = true;
        bool bUVsChanged = true;
        bool bVertexColorsChanged = true;

        FDynamicMeshCommitInfo() = default;
        explicit FDynamicMeshCommitInfo(bool bAllChanged)
            : bTopologyChanged(bAllChanged), bPolygroupsChanged(bAllChanged), bPositionsChanged(bAllChanged),
              bNormalsChanged(bAllChanged), bUVsChanged(bAllChanged), bVertexColorsChanged(bAllChanged)
        {
        }
    };

    virtual ~IDynamicMeshCommitter() = default;
    /** Makes Mesh (copied) the target's mesh, as one undoable change where the target records them. */
    virtual void CommitDynamicMesh(const UE::Geometry::FDynamicMesh3& Mesh, const FDynamicMeshCommitInfo& CommitInfo) = 0;
    /** The same with every change flag set. */
    virtual void CommitDynamicMesh(const UE::Geometry::FDynamicMesh3& Mesh)
    {
        CommitDynamicMesh(Mesh, FDynamicMeshCommitInfo(true));
    }
};
