#pragma once

// UDynamicMeshComponent: draws the FDynamicMesh3 of a UDynamicMesh it owns (or is given). Edits made
// through the mesh object rebuild the proxy; the FastNotify calls update only the vertex data named,
// keeping the GPU index buffers. Secondary triangle buffers split the triangles a filter picks into a
// second set drawn with the secondary material.

#include "Components/BaseDynamicMeshComponent.h"
#include "ShapeApproximation/SimpleShapeSet3.h"
#include "UDynamicMesh.h"

#include <functional>

class UDynamicMeshComponent : public UBaseDynamicMeshComponent
{
    OBJECT_BODY(UDynamicMeshComponent, UBaseDynamicMeshComponent)

    UDynamicMeshComponent();

    const UE::Geometry::FDynamicMesh3* GetMesh() const override { return MeshObject ? MeshObject->GetMeshPtr() : nullptr; }
    UE::Geometry::FDynamicMesh3* GetMesh() { return MeshObject ? MeshObject->GetMeshPtr() : nullptr; }
    UDynamicMesh* GetDynamicMesh() const { return MeshObject; }
    /** Draws another mesh object from now on (null is refused). */
    void SetDynamicMesh(UDynamicMesh* NewMesh);
    /** Replaces the mesh by a copy (or by moving it) and rebuilds the proxy. */
    void SetMesh(const UE::Geometry::FDynamicMesh3& NewMesh);
    void SetMesh(UE::Geometry::FDynamicMesh3&& NewMesh);

    template <typename F>
    void ProcessMesh(F&& Func) const
    {
        Func(*GetMesh());
    }
    /** Edits the mesh, then updates the render state as UpdateMode says. */
    void EditMesh(const std::function<void(UE::Geometry::FDynamicMesh3&)>& EditFunc,
                  EDynamicMeshComponentRenderUpdateMode UpdateMode = EDynamicMeshComponentRenderUpdateMode::FullUpdate);

    /** Vertex positions (and the named attributes) changed, triangles did not. */
    void FastNotifyPositionsUpdated(bool bNormals = false, bool bColors = false, bool bUVs = false);
    /** Only these vertices moved (and, with bNormals, their normals changed): the renderer rewrites
        and uploads their render data alone. */
    void FastNotifyVerticesUpdated(const std::vector<int32>& Vertices, bool bNormals);
    /** Only these triangles were made, rewired or removed, and only these vertices moved or changed
        normals: the renderer rewrites and uploads their render data alone (a full update when it cannot). */
    void FastNotifyTrianglesUpdated(const std::vector<int32>& Triangles, const std::vector<int32>& Vertices);
    /** Vertex attributes changed, positions and triangles did not. */
    void FastNotifyVertexAttributesUpdated(bool bNormals, bool bColors, bool bUVs);
    void FastNotifyVertexAttributesUpdated(EMeshRenderAttributeFlags UpdatedAttributes);
    void FastNotifyColorsUpdated();
    void FastNotifyUVsUpdated();
    /** The secondary-triangle filter now picks other triangles. */
    void FastNotifySecondaryTrianglesChanged();

    using FTriangleFilter = std::function<bool(const UE::Geometry::FDynamicMesh3*, int32 TriangleID)>;
    /** Triangles the filter picks draw in the secondary buffers. */
    void EnableSecondaryTriangleBuffers(FTriangleFilter Filter);
    void DisableSecondaryTriangleBuffers();
    const FTriangleFilter& GetSecondaryTriangleFilter() const { return SecondaryTriFilter; }

    /** Counts of proxy rebuilds and of partial updates asked for, for diagnostics. */
    int32 GetFullUpdateCount() const { return FullUpdateCount; }
    int32 GetFastUpdateCount() const { return FastUpdateCount; }

    /** The simple collision shapes, in local space, that stand in for the mesh when collision is not
        complex-as-simple; bUpdateCollision rebuilds the collision now. */
    void SetSimpleCollisionShapes(const UE::Geometry::FSimpleShapeSet3d& Shapes, bool bUpdateCollision);
    const UE::Geometry::FSimpleShapeSet3d& GetSimpleCollisionShapes() const { return SimpleCollisionShapes; }

    void NotifyMeshUpdated() override;
    FPrimitiveSceneProxy* CreateSceneProxy() override;
    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
    void BeginDestroy() override;

    /** Set by the renderer: makes the proxy of a dynamic-mesh component. */
    static std::function<FPrimitiveSceneProxy*(UDynamicMeshComponent*)> SceneProxyFactory;

private:
    void BindMeshObject();
    void UnbindMeshObject();
    void OnMeshObjectChanged(const FDynamicMeshChangeInfo& Change);
    void FastUpdate(EMeshRenderAttributeFlags Flags);
    /** Widens the bounds to take in these vertices. */
    void GrowBoundsBy(const std::vector<int32>& Vertices);

    TObjectPtr<UDynamicMesh> MeshObject;
    UE::Geometry::FSimpleShapeSet3d SimpleCollisionShapes;
    FDelegateHandle MeshChangedHandle;
    FTriangleFilter SecondaryTriFilter;
    int32 FullUpdateCount = 0;
    int32 FastUpdateCount = 0;
    /** Set while EditMesh announces its own edit, whose render update it makes itself. */
    bool bIgnoreOwnMeshChange = false;
};
