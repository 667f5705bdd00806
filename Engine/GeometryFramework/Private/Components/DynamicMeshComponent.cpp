/*
 * Connects a mesh object to its scene proxy and picks the cheapest refresh that covers each
 * change. The component listens to the object's change event, and OnMeshObjectChanged turns the
 * event into a full rebuild, an update of a region or an update of single vertex attributes. The
 * FastNotify methods offer the same updates to callers that edit the mesh and know what they
 * touched. Fast paths write into the existing proxy, and those that move vertices also refresh the
 * bounds and the collision. The listener captures this component, so it has to be unbound before
 * the object is swapped or the component goes away.
 */
#include "Components/DynamicMeshComponent.h"

#include "Spatial/DynamicMeshAABBTree3.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UDynamicMeshComponent, "GeometryFramework")
    OBJECT_PROPERTY(MeshObject)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

// Empty until a renderer assigns it; while it is empty CreateSceneProxy returns null and nothing
// is drawn.
std::function<FPrimitiveSceneProxy*(UDynamicMeshComponent*)> UDynamicMeshComponent::SceneProxyFactory;

UDynamicMeshComponent::UDynamicMeshComponent()
{
    MeshObject = CreateDefaultSubobject<UDynamicMesh>(FName("DynamicMesh"));
    BindMeshObject();
}

void UDynamicMeshComponent::BeginDestroy()
{
    // The mesh object can outlive the component, and its event would then call a lambda holding a
    // dangling pointer.
    UnbindMeshObject();
    UBaseDynamicMeshComponent::BeginDestroy();
}

void UDynamicMeshComponent::BindMeshObject()
{
    if (MeshObject)
    {
        MeshChangedHandle = MeshObject->OnMeshChanged.AddLambda(
            [this](UDynamicMesh*, const FDynamicMeshChangeInfo& Change) {
                if (!bIgnoreOwnMeshChange)
                {
                    OnMeshObjectChanged(Change);
                }
            });
    }
}

void UDynamicMeshComponent::UnbindMeshObject()
{
    if (MeshObject)
    {
        MeshObject->OnMeshChanged.Remove(MeshChangedHandle);
    }
    // Clearing the handle makes a second unbind harmless, since it no longer names a listener.
    MeshChangedHandle = FDelegateHandle();
}

void UDynamicMeshComponent::SetDynamicMesh(UDynamicMesh* NewMesh)
{
    // A null mesh is ignored and the current one kept, because SetMesh and EditMesh use MeshObject
    // without checking it. Setting the same object again would only cost a rebuild.
    if (!NewMesh || NewMesh == MeshObject.Get())
    {
        return;
    }
    // Must come before the assignment, as the handle belongs to the old object's event.
    UnbindMeshObject();
    MeshObject = NewMesh;
    BindMeshObject();
    NotifyMeshUpdated();
}

void UDynamicMeshComponent::SetMesh(const FDynamicMesh3& NewMesh)
{
    // Nothing is refreshed directly here; the component follows through the object's change event,
    // like any other listener.
    MeshObject->SetMesh(NewMesh);
}

void UDynamicMeshComponent::SetMesh(FDynamicMesh3&& NewMesh)
{
    MeshObject->SetMesh(std::move(NewMesh));
}

void UDynamicMeshComponent::EditMesh(const std::function<void(FDynamicMesh3&)>& EditFunc,
                                     EDynamicMeshComponentRenderUpdateMode UpdateMode)
{
    // The object's own notification would force a full rebuild; this edit says which update it needs.
    // Other listeners of the mesh object (whoever mirrors the mesh) still hear of the edit.
    MeshObject->EditMesh(EditFunc, EDynamicMeshChangeType::GeneralEdit, EDynamicMeshAttributeChangeFlags::Unknown, true);
    // Set only around the broadcast, so this component's listener stays quiet while the others
    // run. The update chosen by UpdateMode follows once they have been told.
    bIgnoreOwnMeshChange = true;
    MeshObject->BroadcastChange(EDynamicMeshChangeType::GeneralEdit, EDynamicMeshAttributeChangeFlags::Unknown);
    bIgnoreOwnMeshChange = false;
    switch (UpdateMode)
    {
    case EDynamicMeshComponentRenderUpdateMode::FullUpdate: NotifyMeshUpdated(); break;
    case EDynamicMeshComponentRenderUpdateMode::FastUpdate: FastNotifyPositionsUpdated(true, true, true); break;
    // Leaves proxy, bounds and collision as they were; the caller has to send a notification
    // later.
    case EDynamicMeshComponentRenderUpdateMode::NoUpdate: break;
    }
}

void UDynamicMeshComponent::OnMeshObjectChanged(const FDynamicMeshChangeInfo& Change)
{
    using EFlags = EDynamicMeshAttributeChangeFlags;
    const uint8 Flags = uint8(Change.Flags);
    // A change that carries no flags says nothing about what it touched, so it is treated as a
    // topology change, the most expensive case.
    const bool bTopology = Flags == 0 || (Flags & uint8(EFlags::MeshTopology)) != 0;
    const bool bVertexOnly = Change.Type == EDynamicMeshChangeType::MeshVertexChange ||
                             Change.Type == EDynamicMeshChangeType::DeformationEdit ||
                             Change.Type == EDynamicMeshChangeType::AttributeEdit;
    // This component has already drawn the change itself, so handling the event would repeat the
    // work.
    if (Change.DrawnBy == this)
    {
        return;
    }
    if (Change.RegionVertices && Change.RegionTriangles)
    {
        // The edit wrote only this region: redraw it alone (the triangles one falls back to a full
        // update when the renderer cannot).
        if (bTopology || !bVertexOnly)
            FastNotifyTrianglesUpdated(*Change.RegionTriangles, *Change.RegionVertices);
        else
            FastNotifyVerticesUpdated(*Change.RegionVertices, (Flags & uint8(EFlags::NormalsTangents)) != 0);
        return;
    }
    // Without a region, anything that may have altered the triangles needs a full rebuild. An
    // AttributeEdit that flags only UVs passes this check and ends as a VertexUVs update.
    if (!bVertexOnly || bTopology)
    {
        NotifyMeshUpdated();
        return;
    }
    EMeshRenderAttributeFlags Update = EMeshRenderAttributeFlags::None;
    if (Flags & uint8(EFlags::VertexPositions)) Update = Update | EMeshRenderAttributeFlags::Positions;
    if (Flags & uint8(EFlags::NormalsTangents)) Update = Update | EMeshRenderAttributeFlags::VertexNormals;
    if (Flags & uint8(EFlags::VertexColors)) Update = Update | EMeshRenderAttributeFlags::VertexColors;
    if (Flags & uint8(EFlags::UVs)) Update = Update | EMeshRenderAttributeFlags::VertexUVs;
    // Group changes are sent as a colour update, the only form in which they reach the proxy on
    // this path.
    if (Flags & uint8(EFlags::TriangleGroups)) Update = Update | EMeshRenderAttributeFlags::VertexColors;
    FastUpdate(Update);
    // Normals, colours and UVs leave the shape alone, so bounds and collision are refreshed only
    // when positions moved.
    if (::HasAnyFlags(Update, EMeshRenderAttributeFlags::Positions))
    {
        UpdateBounds();
        InvalidateCollision();
    }
}

void UDynamicMeshComponent::NotifyMeshUpdated()
{
    // Counted in the override, so full updates are included whether they come from an event, a
    // caller or a failed fast path.
    ++FullUpdateCount;
    UBaseDynamicMeshComponent::NotifyMeshUpdated();
}

void UDynamicMeshComponent::FastUpdate(EMeshRenderAttributeFlags Flags)
{
    ++FastUpdateCount;
    // A dirty render state means the proxy is due to be rebuilt from the mesh anyway, so writing
    // into the old one would be wasted. The counter goes up either way.
    if (RenderProxy && !IsRenderStateDirty())
    {
        RenderProxy->UpdateFromComponent(Flags);
    }
}

// Meant for edits that move vertices but keep the triangles; a topology change needs
// NotifyMeshUpdated or FastNotifyTrianglesUpdated.
void UDynamicMeshComponent::FastNotifyPositionsUpdated(bool bNormals, bool bColors, bool bUVs)
{
    EMeshRenderAttributeFlags Flags = EMeshRenderAttributeFlags::Positions;
    if (bNormals) Flags = Flags | EMeshRenderAttributeFlags::VertexNormals;
    if (bColors) Flags = Flags | EMeshRenderAttributeFlags::VertexColors;
    if (bUVs) Flags = Flags | EMeshRenderAttributeFlags::VertexUVs;
    FastUpdate(Flags);
    UpdateBounds();
    InvalidateCollision();
}

void UDynamicMeshComponent::FastNotifyVerticesUpdated(const std::vector<int32>& Vertices, bool bNormals)
{
    ++FastUpdateCount;
    EMeshRenderAttributeFlags Flags = EMeshRenderAttributeFlags::Positions;
    if (bNormals) Flags = Flags | EMeshRenderAttributeFlags::VertexNormals;
    if (RenderProxy && !IsRenderStateDirty())
    {
        RenderProxy->UpdateVerticesFromComponent(Flags, Vertices);
    }
    GrowBoundsBy(Vertices);
    InvalidateCollision();
}

void UDynamicMeshComponent::FastNotifyTrianglesUpdated(const std::vector<int32>& Triangles, const std::vector<int32>& Vertices)
{
    // The proxy is asked only if it exists and is current; without one the code goes on to bounds
    // and collision, and a later proxy reads the mesh afresh.
    if (RenderProxy && !IsRenderStateDirty() && !RenderProxy->UpdateTrianglesFromComponent(Triangles, Vertices))
    {
        NotifyMeshUpdated();  // the proxy could not: a full update, counted as one
        return;
    }
    ++FastUpdateCount;
    TraceTree.reset();  // its triangles are not the mesh's any more
    GrowBoundsBy(Vertices);
    InvalidateCollision();
}

void UDynamicMeshComponent::GrowBoundsBy(const std::vector<int32>& Vertices)
{
    // The bounds grow to take in the moved vertices; walking the whole mesh for them would cost as
    // much as the update saves, and bounds a little too large still cull correctly.
    const FDynamicMesh3* Mesh = GetMesh();
    // Starts from the current world-space box, so it can grow but not shrink. If x spans 0 to 10
    // and a vertex moves from 10 to 12, the box reaches 12, and it stays there when the vertex
    // moves back.
    FBox Box = Bounds.GetBox();
    const FTransform& ToWorld = GetComponentTransform();
    for (const int32 VertexID : Vertices)
    {
        // The list may name vertices that the edit removed, and these have no position to read.
        if (Mesh && Mesh->IsVertex(VertexID))
        {
            Box += ToWorld.TransformPosition(Mesh->GetVertex(VertexID));
        }
    }
    Bounds = FBoxSphereBounds(Box);
}

void UDynamicMeshComponent::FastNotifyVertexAttributesUpdated(bool bNormals, bool bColors, bool bUVs)
{
    EMeshRenderAttributeFlags Flags = EMeshRenderAttributeFlags::None;
    if (bNormals) Flags = Flags | EMeshRenderAttributeFlags::VertexNormals;
    if (bColors) Flags = Flags | EMeshRenderAttributeFlags::VertexColors;
    if (bUVs) Flags = Flags | EMeshRenderAttributeFlags::VertexUVs;
    FastNotifyVertexAttributesUpdated(Flags);
}

void UDynamicMeshComponent::FastNotifyVertexAttributesUpdated(EMeshRenderAttributeFlags UpdatedAttributes)
{
    if (::HasAnyFlags(UpdatedAttributes, EMeshRenderAttributeFlags::Positions))
    {
        UpdateBounds();
        InvalidateCollision();
    }
    // With no flags set there is nothing to send, and the fast update counter stays unchanged.
    if (UpdatedAttributes != EMeshRenderAttributeFlags::None)
    {
        FastUpdate(UpdatedAttributes);
    }
}

void UDynamicMeshComponent::FastNotifyColorsUpdated()
{
    FastUpdate(EMeshRenderAttributeFlags::VertexColors);
}

void UDynamicMeshComponent::FastNotifyUVsUpdated()
{
    FastUpdate(EMeshRenderAttributeFlags::VertexUVs);
}

void UDynamicMeshComponent::FastNotifySecondaryTrianglesChanged()
{
    FastUpdate(EMeshRenderAttributeFlags::SecondaryIndexBuffers);
}

void UDynamicMeshComponent::EnableSecondaryTriangleBuffers(FTriangleFilter Filter)
{
    SecondaryTriFilter = std::move(Filter);
    // Always marks the state dirty, because two std::function filters cannot be compared to see
    // whether anything changed.
    MarkRenderStateDirty();
}

void UDynamicMeshComponent::DisableSecondaryTriangleBuffers()
{
    if (SecondaryTriFilter)
    {
        SecondaryTriFilter = nullptr;
        MarkRenderStateDirty();
    }
}

void UDynamicMeshComponent::SetSimpleCollisionShapes(const UE::Geometry::FSimpleShapeSet3d& Shapes, bool bUpdateCollision)
{
    SimpleCollisionShapes = Shapes;
    // With bUpdateCollision false the new shapes are stored and the collision stays pending until
    // a later update.
    bCollisionDirty = true;
    if (bUpdateCollision)
    {
        UpdateCollision(true);
    }
}

FPrimitiveSceneProxy* UDynamicMeshComponent::CreateSceneProxy()
{
    const FDynamicMesh3* Mesh = GetMesh();
    if (!SceneProxyFactory || !Mesh || Mesh->TriangleCount() == 0)
    {
        return nullptr;
    }
    return SceneProxyFactory(this);
}

// Boxes the vertices in local space, then boxes that box's eight transformed corners, so each
// vertex costs a comparison and not a transform. The result contains the whole mesh but can be
// loose under rotation: a disc of radius 1 turned by 45 degrees in its plane gets a half-width of
// about 1.41.
FBoxSphereBounds UDynamicMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
    const FDynamicMesh3* Mesh = GetMesh();
    if (!Mesh || Mesh->VertexCount() == 0)
    {
        return UBaseDynamicMeshComponent::CalcBounds(LocalToWorld);
    }
    // ForceInit starts the box empty; a box starting at zero would always take in the origin.
    FBox LocalBox(ForceInit);
    for (const int32 VertexID : Mesh->VertexIndicesItr())
    {
        LocalBox += Mesh->GetVertex(VertexID);
    }
    FBox Box(ForceInit);
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        // Each bit of Corner picks the minimum or maximum on one axis: 5 is binary 101, giving
        // Max.X, Min.Y and Max.Z.
        const FVector Point((Corner & 1) ? LocalBox.Max.X : LocalBox.Min.X, (Corner & 2) ? LocalBox.Max.Y : LocalBox.Min.Y,
                            (Corner & 4) ? LocalBox.Max.Z : LocalBox.Min.Z);
        Box += LocalToWorld.TransformPosition(Point);
    }
    return FBoxSphereBounds(Box);
}
