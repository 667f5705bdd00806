/*
 * Presents a model grid as a scene object by forwarding materials, highlight, bounds and ray tests
 * to a grid actor it spawns. CreateGridActor has to run before SetGrid, because the grid lives in
 * the actor's grid component. Picking tests that component's collision chunks in local space and
 * reports the hit in world space, so the visible preview plays no part in it. Without an actor the
 * queries give null, the base bounds or a miss, and the setters do nothing.
 */
#include "MeshScene/ModelGridSO.h"

#include "Components/DynamicMeshComponent.h"
#include "Engine/World.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridComponent.h"
#include "UObject/Reflection.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridChunkSet.h"

BEGIN_OBJECT_CLASS(UModelGridSO, "RuntimeToolsSystem")
    OBJECT_PROPERTY(GridActor)
END_OBJECT_CLASS()

namespace
{
ZV::Vector3d ToZV(const FVector& V)
{
    return ZV::Vector3d{V.X, V.Y, V.Z};
}

FVector FromZV(const ZV::Vector3d& V)
{
    return FVector(V.x, V.y, V.z);
}
}

UModelGridSO::UModelGridSO() = default;

UPrimitiveComponent* UModelGridSO::GetMeshComponent() const
{
    return GridActor ? GridActor->GetPreviewMeshComponent() : nullptr;
}

void UModelGridSO::SetAllMaterials(UMaterialInterface* Material)
{
    if (UZVModelGridComponent* Component = GridActor ? GridActor->GetGridComponent() : nullptr)
    {
        // The component is set first because the preview takes over the component's materials in
        // the next step.
        Component->SetMaterial(0, Material);
        GridActor->ApplyComponentMaterialsToPreview();
    }
}

// The actor keeps the highlight, so a preview that appears after the selection shows it too.
void UModelGridSO::SetToHighlightMaterial(UMaterialInterface* Material)
{
    if (GridActor)
    {
        GridActor->SetPreviewOverrideRenderMaterial(Material);
    }
}

void UModelGridSO::ClearHighlightMaterial()
{
    if (GridActor)
    {
        GridActor->SetPreviewOverrideRenderMaterial(nullptr);
    }
}

FBox UModelGridSO::GetBounds() const
{
    if (!GridActor)
    {
        return UZVSceneObject::GetBounds();
    }
    FVector Origin, Extent;
    // The first false takes in components without collision, which matters because CreateGridActor
    // turns collision off for the preview. Extent is a half size: an origin of 10 and an extent of
    // 5 on one axis give the range 5 to 15.
    GridActor->GetActorBounds(false, Origin, Extent, false);
    return FBox(Origin - Extent, Origin + Extent);
}

bool UModelGridSO::IntersectRay(const FRay& WorldRay, FZVHitResult& OutHit, double MaxDistance)
{
    UZVModelGridComponent* Component = GridActor ? GridActor->GetGridComponent() : nullptr;
    if (!Component)
    {
        return false;
    }
    const FTransform Transform = GetTransform();
    ZV::Ray3d LocalRay;
    LocalRay.Origin = ToZV(Transform.InverseTransformPosition(WorldRay.Origin));
    // Scale changes the length of the direction, so it is normalised again and LocalT counts local
    // units along the ray.
    LocalRay.Direction = ToZV(Transform.InverseTransformVector(WorldRay.Direction).GetSafeNormal());

    // Stays false when the callback is not run, which then ends as a miss.
    bool bHit = false;
    double LocalT = 0.0;
    ZV::Vector3d LocalNormal;
    Component->ProcessCollisionChunks([&](const ZV::ModelGridChunkSet& Chunks) {
        ZV::Vector3i Key;
        bHit = Chunks.FindNearestRayHit(LocalRay, LocalT, LocalNormal, Key);
    });
    if (!bHit)
    {
        return false;
    }
    // LocalT is no world distance under scale: at a uniform scale of 2, a LocalT of 5 lies 10
    // world units away. The point is transformed first and the distance measured between world
    // positions.
    const FVector WorldPoint = Transform.TransformPosition(FromZV(LocalRay.PointAt(LocalT)));
    const double WorldDistance = FVector::Distance(WorldRay.Origin, WorldPoint);
    // A MaxDistance of zero or less means no limit.
    if (MaxDistance > 0.0 && WorldDistance > MaxDistance)
    {
        return false;
    }
    OutHit.bIsHit = true;
    OutHit.WorldRay = WorldRay;
    OutHit.HitElementID = -1;
    OutHit.HitDistance = WorldDistance;
    OutHit.HitPoint = WorldPoint;
    // The pick reports the outward normal of a box face, so the inverse transpose maps it exactly, a
    // mirroring scale included (its sign already flips the mirrored axis; flipping the whole normal
    // again would point the other axes inwards).
    const FVector Scale = Transform.GetScale3D();
    // An axis scaled to nothing gives 0 instead of a division by zero. With a scale of -2 on X,
    // the local normal (1, 0, 0) becomes (-0.5, 0, 0), and normalising below makes it (-1, 0, 0).
    const auto Inverse = [](double A) { return FMath::Abs(A) <= UE_SMALL_NUMBER ? 0.0 : 1.0 / A; };
    const FVector Normal =
        Transform.TransformVectorNoScale(FromZV(LocalNormal) * FVector(Inverse(Scale.X), Inverse(Scale.Y), Inverse(Scale.Z)));
    OutHit.HitNormal = Normal.GetSafeNormal();
    OutHit.HitBaryCoords = FVector(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
    return true;
}

void UModelGridSO::InitializeWithGrid(UWorld* World, ZV::ModelGrid&& Grid)
{
    CreateGridActor(World);
    SetGrid(std::move(Grid));
}

void UModelGridSO::CreateGridActor(UWorld* World)
{
    // A null world or a failed spawn leaves GridActor null; SetGrid then returns without moving
    // from Grid.
    GridActor = World ? World->SpawnActor<AZVModelGridActor>() : nullptr;
    if (!GridActor)
    {
        return;
    }
    GridActor->SetPreviewMeshCollisionMode(EModelGridMeshCollisionMode::NoCollision);
    UZVModelGridComponent* Component = GridActor->GetGridComponent();
    Component->SetGridCollisionMode(EModelGridComponentCollisionMode::GridCollider);
    // Bound before a grid is set, so the first SetGrid from InitializeWithGrid already reaches
    // OnGridComponentModified.
    Component->OnComponentGridModified.AddUObject(this, &UModelGridSO::OnGridComponentModified);
}

void UModelGridSO::SetGrid(ZV::ModelGrid&& Grid)
{
    UZVModelGridComponent* Component = GridActor ? GridActor->GetGridComponent() : nullptr;
    UZVModelGrid* GridObject = Component ? Component->GetGrid() : nullptr;
    if (GridObject)
    {
        // The lambda holds Grid by reference, so it must run before SetGrid returns.
        GridObject->EditGrid([&Grid](ZV::ModelGrid& Target) { Target = std::move(Grid); }, false);
    }
}
