/*
 * Holds the display settings, materials, ray tracing and collision state shared by components that
 * draw a mesh obtained through GetMesh. Setters compare before they store, and mark the render
 * state dirty only for a change that can be seen. A change of the mesh itself goes through
 * NotifyMeshUpdated, which drops the cached trace tree, updates the bounds, asks for a new proxy
 * and invalidates the collision. The tree is built again by the next line trace that needs it.
 * Collision is tracked by a dirty flag, which is cleared at once or left pending depending on the
 * settings.
 */
#include "Components/BaseDynamicMeshComponent.h"

#include "GameFramework/Actor.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"

BEGIN_OBJECT_CLASS(UBaseDynamicMeshComponent, "GeometryFramework")
    CLASS_FLAGS(CLASS_Abstract)
    OBJECT_PROPERTY(bExplicitShowWireframe)
    OBJECT_PROPERTY(bEnableColorModeMaterial)
    OBJECT_PROPERTY(bEnableComplexCollision)
    OBJECT_PROPERTY(bDeferCollisionUpdates)
END_OBJECT_CLASS()

namespace
{
// Display setters share this: only a real change costs a proxy rebuild.
template <typename T>
bool Assign(T& Field, const T& Value)
{
    if (Field == Value)
    {
        return false;
    }
    Field = Value;
    return true;
}
} // namespace

UBaseDynamicMeshComponent::UBaseDynamicMeshComponent() = default;

// Defined here, where the include above makes the tree's type complete, as deleting it through a
// unique pointer requires.
UBaseDynamicMeshComponent::~UBaseDynamicMeshComponent() = default;

bool UBaseDynamicMeshComponent::LineTraceComponent(FHitResult& OutHit, const FRay& WorldRay, double MaxDistance) const
{
    const UE::Geometry::FDynamicMesh3* Mesh = GetMesh();
    if (!Mesh || Mesh->TriangleCount() == 0)
    {
        return false;
    }
    // The tree copies the corners it needs, so a stale tree is detected by the mesh's change stamp.
    if (!TraceTree || TraceTree->GetMesh() != Mesh || !TraceTree->IsValid())
    {
        TraceTree = std::make_unique<UE::Geometry::FDynamicMeshAABBTree3>(Mesh, true);
    }
    const FTransform& Transform = GetComponentTransform();
    // The inverse transform also divides by the scale, so a unit direction under a uniform scale
    // of 2 comes out 0.5 long and has to be normalised again.
    FVector LocalDirection = Transform.InverseTransformVector(WorldRay.Direction);
    const double LocalLength = LocalDirection.Size();
    // A zero direction cannot be normalised and would put a division by zero into the ray.
    if (LocalLength <= 0.0)
    {
        return false;
    }
    LocalDirection /= LocalLength;
    const UE::Geometry::FRay3d LocalRay(Transform.InverseTransformPosition(WorldRay.Origin), LocalDirection, true);
    double LocalT = 0.0;
    int32 Triangle = -1;
    if (!TraceTree->FindNearestHitTriangle(LocalRay, LocalT, Triangle))
    {
        return false;
    }
    const FVector WorldPoint = Transform.TransformPosition(LocalRay.PointAt(LocalT));
    // LocalT is in mesh units, which differ from world units under scale, so the distance is
    // measured again between world points before it is compared with MaxDistance.
    const double Distance = (WorldPoint - WorldRay.Origin) | WorldRay.Direction;
    if (Distance < 0.0 || Distance > MaxDistance)
    {
        return false;
    }
    // Normals go through the inverse transpose: the inverse scale, then the rotation.
    const FVector LocalNormal = Mesh->GetTriNormal(Triangle);
    // The first rotation is undone inside InverseTransformVector, which leaves just the division
    // by scale. With scale (2, 1, 1) a normal (0.6, 0.8, 0) becomes (0.3, 0.8, 0), which is then
    // rotated and normalised; scaling it like a direction would tilt it off the surface.
    const FVector InverseScaled = Transform.InverseTransformVector(Transform.TransformVectorNoScale(LocalNormal));
    const FVector WorldNormal = Transform.TransformVectorNoScale(InverseScaled).GetSafeNormal();
    OutHit = FHitResult();
    OutHit.bBlockingHit = true;
    OutHit.Distance = Distance;
    OutHit.Location = OutHit.ImpactPoint = WorldPoint;
    OutHit.Normal = OutHit.ImpactNormal = WorldNormal;
    OutHit.FaceIndex = Triangle;
    // The hit record holds a non-const component pointer, while this query is const.
    OutHit.Component = const_cast<UBaseDynamicMeshComponent*>(this);
    OutHit.HitActor = GetOwner();
    return true;
}

void UBaseDynamicMeshComponent::NotifyMeshUpdated()
{
    TraceTree.reset();
    UpdateBounds();
    MarkRenderStateDirty();
    // Comes last because it may update the collision at once, when complex collision is on and
    // updates are not deferred.
    InvalidateCollision();
}

void UBaseDynamicMeshComponent::SetOverrideRenderMaterial(UMaterialInterface* Material)
{
    if (OverrideRenderMaterial.Get() != Material)
    {
        OverrideRenderMaterial = Material;
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::SetSecondaryRenderMaterial(UMaterialInterface* Material)
{
    if (SecondaryRenderMaterial.Get() != Material)
    {
        SecondaryRenderMaterial = Material;
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::SetSecondaryBuffersVisibility(bool bSecondaryVisibility)
{
    if (Assign(bDrawSecondaryBuffers, bSecondaryVisibility))
    {
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::SetShadowsEnabled(bool bEnabled)
{
    if (Assign(bCastDynamicShadow, bEnabled))
    {
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode Mode)
{
    if (Assign(ColorMode, Mode))
    {
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::SetConstantOverrideColor(FColor Color)
{
    // Assign runs first, so the colour is stored in every mode. The rebuild is needed only in
    // Constant mode; a later switch to that mode marks the state dirty itself.
    if (Assign(ConstantColor, Color) && ColorMode == EDynamicMeshComponentColorOverrideMode::Constant)
    {
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::SetVertexColorSpaceTransformMode(EDynamicMeshVertexColorTransformMode Mode)
{
    if (Assign(ColorSpaceMode, Mode))
    {
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::SetEnableFlatShading(bool bEnable)
{
    if (Assign(bEnableFlatShading, bEnable))
    {
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::SetEnableWireframeRenderPass(bool bEnable)
{
    if (Assign(bExplicitShowWireframe, bEnable))
    {
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::SetEnableBarycentricUVChannel(bool bEnable, int32 ChannelIndex)
{
    // Clamping before the comparison means that asking for channel 9 when 7 is already set counts
    // as no change.
    const int32 Channel = std::clamp(ChannelIndex, 0, 7);
    // Kept in a variable so that both fields are assigned; joining the two calls with || would
    // skip the channel whenever the enable flag had changed.
    const bool bChanged = Assign(bEnableBarycentricUVChannel, bEnable);
    if (Assign(BarycentricUVChannelIndex, Channel) || bChanged)
    {
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::SetTangentsType(EDynamicMeshComponentTangentsMode Mode)
{
    if (Assign(TangentsType, Mode))
    {
        MarkRenderStateDirty();
    }
}

void UBaseDynamicMeshComponent::ConfigureMaterialSet(const std::vector<UMaterialInterface*>& NewMaterialSet)
{
    // Sizes are compared before the resize. Dropping trailing slots is a change even if the
    // remaining ones match, and so is adding slots that are null.
    bool bChanged = OverrideMaterials.size() != NewMaterialSet.size();
    OverrideMaterials.resize(NewMaterialSet.size());
    for (size_t Index = 0; Index < NewMaterialSet.size(); ++Index)
    {
        if (OverrideMaterials[Index].Get() != NewMaterialSet[Index])
        {
            OverrideMaterials[Index] = NewMaterialSet[Index];
            bChanged = true;
        }
    }
    if (bChanged)
    {
        MarkRenderStateDirty();
    }
}

namespace
{
// Not owned: whoever sets them keeps them alive (a destroyed material reads as none).
TWeakObjectPtr<UMaterialInterface> GDefaultVertexColorMaterial;
TWeakObjectPtr<UMaterialInterface> GDefaultWireframeMaterial;
}

// The override material wins, then the shared vertex colour material if a colour mode is active
// and that material is still alive, and last the material of the slot itself.
UMaterialInterface* UBaseDynamicMeshComponent::GetRenderMaterial(int32 MaterialIndex) const
{
    if (OverrideRenderMaterial)
    {
        return OverrideRenderMaterial;
    }
    UMaterialInterface* VertexColorMaterial = GDefaultVertexColorMaterial.Get();
    if (bEnableColorModeMaterial && ColorMode != EDynamicMeshComponentColorOverrideMode::None && VertexColorMaterial)
    {
        return VertexColorMaterial;
    }
    return GetMaterial(MaterialIndex);
}

void UBaseDynamicMeshComponent::SetDefaultVertexColorMaterial(UMaterialInterface* Material)
{
    // No component is marked dirty here, so existing ones see the new default the next time they
    // ask for their material.
    GDefaultVertexColorMaterial = Material;
}

UMaterialInterface* UBaseDynamicMeshComponent::GetDefaultVertexColorMaterial()
{
    return GDefaultVertexColorMaterial.Get();
}

void UBaseDynamicMeshComponent::SetDefaultWireframeMaterial(UMaterialInterface* Material)
{
    GDefaultWireframeMaterial = Material;
}

UMaterialInterface* UBaseDynamicMeshComponent::GetDefaultWireframeMaterial()
{
    return GDefaultWireframeMaterial.Get();
}

// Only a real change marks the collision dirty. An immediate update also settles work left pending
// by earlier edits, while without it the change waits for UpdateCollision.
void UBaseDynamicMeshComponent::SetComplexAsSimpleCollisionEnabled(bool bEnabled, bool bImmediateUpdate)
{
    const ECollisionTraceFlag NewType = bEnabled ? CTF_UseComplexAsSimple : CTF_UseDefault;
    if (bEnableComplexCollision != bEnabled || CollisionType != NewType)
    {
        bEnableComplexCollision = bEnabled;
        CollisionType = NewType;
        bCollisionDirty = true;
    }
    if (bImmediateUpdate)
    {
        UpdateCollision(true);
    }
}

void UBaseDynamicMeshComponent::UpdateCollision(bool bOnlyIfPending)
{
    if (bOnlyIfPending && !bCollisionDirty)
    {
        return;
    }
    // Queries trace the mesh itself (its AABB tree lives with the mesh), so a rebuild only has to
    // mark the collision current.
    bCollisionDirty = false;
    // Counts the updates carried out; calls that return early above are not included.
    ++CollisionBuildCount;
}

void UBaseDynamicMeshComponent::InvalidateCollision()
{
    // Repeated from NotifyMeshUpdated because position-only updates come here without passing
    // through it, and the tree holds copies of the old corners.
    TraceTree.reset();
    bCollisionDirty = true;
    // If updates are deferred or complex collision is off, the flag stays set until someone calls
    // UpdateCollision.
    if (!bDeferCollisionUpdates && bEnableComplexCollision)
    {
        UpdateCollision(true);
    }
}
