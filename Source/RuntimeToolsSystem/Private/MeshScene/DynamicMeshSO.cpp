/*
 * Keeps a scene object's mesh in SourceMesh and mirrors it into the component of a spawned actor,
 * a ray-query tree and an edge display. Edits made through EditMesh or CopyMesh end in
 * OnSourceMeshChanged, which marks the tree stale and refreshes the component and the edges;
 * changes made on the component return through HandleMeshChanged. Materials follow a similar path,
 * from the Materials list through ApplyMaterialsToComponent to the component's slots. One of the
 * Initialize methods must run first to spawn the actor; without it the mesh can still be edited,
 * but nothing is shown or hit.
 */
#include "MeshScene/DynamicMeshSO.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "MeshDescription/MeshDescription.h"

#include "MeshScene/SceneObjectChanges.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"

#include "Engine/World.h"
#include "Materials/Material.h"
#include "Materials/MaterialRegistry.h"
#include "UObject/Reflection.h"

#include <algorithm>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshAABBTree3;

BEGIN_OBJECT_CLASS(UDynamicMeshSO, "RuntimeToolsSystem")
    OBJECT_PROPERTY(MeshActor)
    OBJECT_PROPERTY(CurOverrideMaterial)
    OBJECT_PROPERTY(OverrideMaterialStack)
    OBJECT_PROPERTY(MaterialSet)
    OBJECT_PROPERTY(Materials)
    OBJECT_PROPERTY(bElementSelectionEnabled)
    OBJECT_PROPERTY(WireframeComponent)
    OBJECT_PROPERTY(ExternalObjectID)
END_OBJECT_CLASS()

namespace
{
UMaterialInterface* DefaultSurfaceMaterial()
{
    return FMaterialRegistry::Get().GetDefaultSurfaceMaterial();
}

/** One more than the largest material id of the mesh's triangles; 0 without material ids. */
int32 MaterialSlotsUsedBy(const FDynamicMesh3& Mesh)
{
    const auto* Attributes = Mesh.HasAttributes() ? Mesh.Attributes() : nullptr;
    const auto* MaterialIDs = Attributes && Attributes->HasMaterialID() ? Attributes->GetMaterialID() : nullptr;
    if (!MaterialIDs)
    {
        return 0;
    }
    // Starting at -1 makes a mesh without triangles need 0 slots. Triangles with ids 0 and 3 need
    // 4, because the unused ids between them count too.
    int32 Largest = -1;
    for (const int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        Largest = std::max(Largest, static_cast<int32>(MaterialIDs->GetValue(TriangleID)));
    }
    // A hostile file's ids must not turn into millions of slots.
    constexpr int32 MaxSlots = 4096;
    return std::min(Largest + 1, MaxSlots);
}

// The edge display of a mesh object. Its bounds enclose the object's mesh: the component counts in
// the actor's bounds, which must stay those of the mesh wherever the mesh lies.
class UDynamicMeshSOWireframeComponent : public UMeshWireframeComponent
{
    OBJECT_BODY(UDynamicMeshSOWireframeComponent, UMeshWireframeComponent)

    /** Held weakly: the display must not keep a deleted object alive. */
    TWeakObjectPtr<UDynamicMeshSO> MeshObject;

    /** The sphere around the mesh's bounding box; all zero for an empty mesh or a deleted object. */
    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override
    {
        FBoxSphereBounds Result(FVector(0, 0, 0), FVector(0, 0, 0), 0.0);
        const UDynamicMeshSO* Object = MeshObject.Get();
        if (!Object)
        {
            return Result;
        }
        Object->ProcessMesh([&](const FDynamicMesh3& Mesh) {
            if (Mesh.VertexCount() == 0)
            {
                return;
            }
            const auto Box = Mesh.GetBounds();
            const FBox LocalBox(FVector(Box.Min), FVector(Box.Max));
            // The local box is transformed as a box, so for a rotated object the result is the
            // axis-aligned box around the rotated one and can be larger than the mesh itself.
            Result = FBoxSphereBounds(LocalBox.TransformBy(LocalToWorld.ToMatrixWithScale()));
        });
        return Result;
    }
};
}

BEGIN_OBJECT_CLASS(UDynamicMeshSOWireframeComponent, "RuntimeToolsSystem")
END_OBJECT_CLASS()

void ConfigureDynamicMeshComponentDisplay(UDynamicMeshComponent* Component, bool bFlatShading, bool bGroupColors)
{
    if (!Component)
    {
        return;
    }
    Component->SetEnableBarycentricUVChannel(true, 1);
    // The two flags only switch a display mode on. Passing false leaves the component's present
    // setting alone instead of turning it off.
    if (bFlatShading)
    {
        Component->SetEnableFlatShading(true);
    }
    if (bGroupColors)
    {
        Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::Polygroups);
    }
}

// The mesh and the tree exist from construction on, so an object without an actor can already be
// edited. Materials likewise starts with one entry, the default surface material.
UDynamicMeshSO::UDynamicMeshSO()
    : SourceMesh(std::make_unique<FDynamicMesh3>()), MeshAABBTree(std::make_unique<FDynamicMeshAABBTree3>())
{
    Name.BaseName = "Mesh";
    Materials.push_back(DefaultSurfaceMaterial());
}

UPrimitiveComponent* UDynamicMeshSO::GetMeshComponent() const
{
    return GetDynamicMeshComponent();
}

// Null until CreateMeshActor has succeeded, which is why the callers check the result before use.
UDynamicMeshComponent* UDynamicMeshSO::GetDynamicMeshComponent() const
{
    return MeshActor ? MeshActor->GetDynamicMeshComponent() : nullptr;
}

// With a null world, or when spawning fails, the object is left without component and edge
// display, and the later methods skip their display work.
void UDynamicMeshSO::CreateMeshActor(UWorld* World)
{
    MeshActor = World ? World->SpawnActor<ADynamicMeshActor>() : nullptr;
    UDynamicMeshComponent* Component = GetDynamicMeshComponent();
    if (!Component)
    {
        return;
    }
    Component->SetComplexAsSimpleCollisionEnabled(false, true);
    Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    // Edits made directly on the component's mesh are reported here and copied back into
    // SourceMesh by HandleMeshChanged.
    if (UDynamicMesh* MeshObject = Component->GetDynamicMesh())
    {
        MeshChangedHandle = MeshObject->OnMeshChanged.AddLambda(
            [this](UDynamicMesh*, const FDynamicMeshChangeInfo&) { HandleMeshChanged(); });
    }
    Component->SetEnableFlatShading(true);
    Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::Polygroups);
    Component->SetEnableBarycentricUVChannel(true, 1);

    auto* Wireframe = NewObject<UDynamicMeshSOWireframeComponent>(MeshActor.Get());
    // Set before registration, because CalcBounds reads the mesh through this pointer and yields
    // zero bounds without it.
    Wireframe->MeshObject = this;
    WireframeComponent = Wireframe;
    WireframeComponent->SetupAttachment(Component);
    WireframeComponent->SetLineMaterial(
        LoadObject<UMaterialInterface>(nullptr, "/MeshModelingToolsetExp/Materials/LineSetComponentMaterial"));
    // Of the edge kinds configured here only boundary edges are drawn; the full wireframe and the
    // seams stay off.
    WireframeComponent->bEnableWireframe = false;
    WireframeComponent->bEnableBoundaryEdges = true;
    WireframeComponent->BoundaryEdgeColor = FColor(15, 15, 200, 255);
    WireframeComponent->BoundaryEdgeThickness = 4.0f;
    WireframeComponent->bEnableUVSeams = false;
    WireframeComponent->bEnableNormalSeams = false;
    WireframeComponent->bEnableTangentSeams = false;
    WireframeComponent->bEnableColorSeams = false;
    // The source holds this object weakly: the display must not keep a deleted object alive.
    TWeakObjectPtr<UDynamicMeshSO> WeakThis(this);
    WireframeComponent->SetWireframeSourceProvider(
        [WeakThis](const std::function<void(const FDynamicMesh3&)>& Visitor) {
            if (UDynamicMeshSO* Self = WeakThis.Get())
            {
                Self->ProcessMesh(Visitor);
            }
        });
    // Registered last, so the component enters the world with its attachment, material and mesh
    // source already in place.
    WireframeComponent->RegisterComponent();
}

// Every write to SourceMesh has to end here, or the tree, the component and the edge display keep
// showing the old mesh. Pass false for bUpdateComponent when the change came from the component
// and it already holds the new mesh.
void UDynamicMeshSO::OnSourceMeshChanged(bool bUpdateComponent)
{
    {
        std::lock_guard Lock(SpatialMutex);
        // Only attaches the mesh and does not build the tree. SpatialFor builds it on the next
        // query, so a series of edits without queries in between pays for no rebuild. The lock is
        // the one SpatialFor takes, which keeps the tree and its stale flag consistent.
        MeshAABBTree->SetMesh(SourceMesh.get(), false);
        bSpatialStale = true;
    }
    if (bUpdateComponent)
    {
        if (UDynamicMeshComponent* Component = GetDynamicMeshComponent())
        {
            // Replacing the component's mesh can raise OnMeshChanged, which leads to
            // HandleMeshChanged. The flag makes that handler return, so the mesh is not copied
            // straight back.
            bCopyingToComponent = true;
            Component->SetMesh(*SourceMesh);
            bCopyingToComponent = false;
        }
    }
    if (WireframeComponent)
    {
        WireframeComponent->NotifyMeshChanged();
        // CalcBounds derives the bounds from the mesh, so they must be recomputed after each
        // change.
        WireframeComponent->UpdateBounds();
    }
}

void UDynamicMeshSO::HandleMeshChanged()
{
    UDynamicMeshComponent* Component = GetDynamicMeshComponent();
    if (bCopyingToComponent || !Component || !Component->GetMesh())
    {
        return;
    }
    *SourceMesh = *Component->GetMesh();
    // False, because the component is the origin of this change; sending the mesh back to it would
    // be wasted work.
    OnSourceMeshChanged(false);
}

// The order matters: the actor comes first so that there is a component to fill, and the materials
// come last because their slot count depends on the material ids of the new mesh. The caller's
// mesh is moved from and should not be read afterwards.
void UDynamicMeshSO::InitializeFromMovedMesh(UWorld* World, FDynamicMesh3&& Mesh)
{
    CreateMeshActor(World);
    *SourceMesh = std::move(Mesh);
    OnSourceMeshChanged(true);
    ApplyMaterialsToComponent();
}

void UDynamicMeshSO::InitializeFromMesh(UWorld* World, const FDynamicMesh3& Mesh)
{
    CreateMeshActor(World);
    CopyMesh(Mesh);
    ApplyMaterialsToComponent();
}

// Converts into a local mesh and then moves it in, which avoids a second full copy.
void UDynamicMeshSO::InitializeFromMeshDescription(UWorld* World, const FMeshDescription* MeshDescription)
{
    FDynamicMesh3 Mesh;
    FMeshDescriptionToDynamicMesh().Convert(MeshDescription, Mesh);
    InitializeFromMovedMesh(World, std::move(Mesh));
}

// Replaces the geometry only. Materials are not applied again here; InitializeFromMesh does that
// itself afterwards.
void UDynamicMeshSO::CopyMesh(const FDynamicMesh3& Mesh)
{
    *SourceMesh = Mesh;
    OnSourceMeshChanged(true);
}

void UDynamicMeshSO::ApplyMaterialsToComponent()
{
    UDynamicMeshComponent* Component = GetDynamicMeshComponent();
    if (!Component)
    {
        return;
    }
    // Every material id of the mesh draws with its own slot, and every material given gets one.
    const int32 NumSlots = std::max({1, Component->GetNumMaterials(), static_cast<int32>(Materials.size()),
                                     MaterialSlotsUsedBy(*SourceMesh)});
    for (int32 i = 0; i < NumSlots; ++i)
    {
        const bool bHave = i < static_cast<int32>(Materials.size()) && Materials[static_cast<size_t>(i)];
        Component->SetMaterial(i, bHave ? Materials[static_cast<size_t>(i)].Get() : DefaultSurfaceMaterial());
    }
    Component->MarkRenderStateDirty();
}

// Carries over the geometry, the transform and the base name. The callback does not copy the
// materials, so the duplicate starts from the default one.
UZVSceneObject* UDynamicMeshSO::Duplicate()
{
    // Prefers the scene that owns this object and falls back to the global instance; null is
    // returned if neither exists.
    UZVSceneSubsystem* Scene = GetTypedOuter<UZVSceneSubsystem>();
    Scene = Scene ? Scene : UZVSceneSubsystem::GetInstance();
    if (!Scene)
    {
        return nullptr;
    }
    const FDynamicMesh3 MeshCopy = *SourceMesh;
    const FTransform SourceTransform = GetTransform();
    const FString BaseName = Name.BaseName;
    UWorld* World = Scene->TargetWorld.Get();
    // The callback captures locals by reference, so it has to run before CreateDynamicMeshSO
    // returns.
    return Scene->CreateDynamicMeshSO(
        [&](UDynamicMeshSO* Copy) {
            Copy->InitializeFromMesh(World, MeshCopy);
            Copy->SetTransform(SourceTransform);
            Copy->EditName([&](FZVSceneObjectName& N) { N = FZVSceneObjectName{BaseName, -1}; });
        },
        -1, false);
}

// Overwrites the existing entries without changing their number. A null material is accepted:
// ApplyMaterialsToComponent then uses the default for those slots.
void UDynamicMeshSO::SetAllMaterials(UMaterialInterface* Material)
{
    std::fill(Materials.begin(), Materials.end(), TObjectPtr<UMaterialInterface>(Material));
    ApplyMaterialsToComponent();
}

void UDynamicMeshSO::SetToHighlightMaterial(UMaterialInterface* Material)
{
    if (UDynamicMeshComponent* Component = GetDynamicMeshComponent())
    {
        Component->SetOverrideRenderMaterial(Material);
    }
    // Remembered even without a component, since PushOverrideMaterial saves this value on the
    // stack.
    CurOverrideMaterial = Material;
}

void UDynamicMeshSO::ClearHighlightMaterial()
{
    if (UDynamicMeshComponent* Component = GetDynamicMeshComponent())
    {
        Component->ClearOverrideRenderMaterial();
    }
    CurOverrideMaterial = nullptr;
}

void UDynamicMeshSO::PushOverrideMaterial(UMaterialInterface* Material)
{
    OverrideMaterialStack.push_back(CurOverrideMaterial);
    if (UDynamicMeshComponent* Component = GetDynamicMeshComponent())
    {
        Component->SetOverrideRenderMaterial(Material);
    }
}

void UDynamicMeshSO::PopOverrideMaterial()
{
    // A pop without a matching push leaves the displayed material as it is.
    if (OverrideMaterialStack.empty())
    {
        return;
    }
    TObjectPtr<UMaterialInterface> Top = OverrideMaterialStack.back();
    OverrideMaterialStack.pop_back();
    if (UDynamicMeshComponent* Component = GetDynamicMeshComponent())
    {
        Component->SetOverrideRenderMaterial(Top.Get());
    }
}

// Passes the state as custom primitive data in slot 0, where a material can read it, so no
// material has to be swapped.
void UDynamicMeshSO::SetCustomSelectionHighlight(bool bHighlight)
{
    if (UDynamicMeshComponent* Component = GetDynamicMeshComponent())
    {
        Component->SetCustomPrimitiveDataFloat(0, bHighlight ? 1.0f : 0.0f);
    }
}

// Gives world-space bounds taken from the actor, or the base class result while there is no actor.
FBox UDynamicMeshSO::GetBounds() const
{
    if (!SourceMesh || !MeshActor)
    {
        return UZVSceneObject::GetBounds();
    }
    FVector Origin, Extent;
    // The first argument asks for components without collision as well. It must stay false,
    // because the mesh component has its collision disabled and would otherwise be left out.
    MeshActor->GetActorBounds(false, Origin, Extent, false);
    return FBox(Origin - Extent, Origin + Extent);
}

// Casts the ray in local space and reports the hit in world space. OutHit is written only on a
// hit, and a MaxDistance of 0 or less means no limit.
bool UDynamicMeshSO::IntersectRay(const FRay& WorldRay, FZVHitResult& OutHit, double MaxDistance)
{
    if (!SourceMesh || !MeshActor)
    {
        return false;
    }
    const FTransform Transform = GetTransform();
    const FVector LocalOrigin = Transform.InverseTransformPosition(WorldRay.Origin);
    // Normalizing makes LocalT a distance in local units, which differs from world units under
    // scale. At a uniform scale of 2, a hit 10 units away in the world has LocalT 5, so the point
    // is mapped back and the distance measured again below.
    const FVector LocalDirection = Transform.InverseTransformVector(WorldRay.Direction).GetSafeNormal();
    const FRay LocalRay(LocalOrigin, LocalDirection, true);

    // A transform maps the ray onto the local ray monotonically, so the nearest local hit is the
    // nearest world hit; the distance limit is applied afterwards in world units.
    double LocalT = 0.0;
    int32 TriangleID = FDynamicMeshAABBTree3::InvalidID;
    FVector Bary;
    if (!SpatialFor().FindNearestHitTriangle(LocalRay, LocalT, TriangleID, Bary) || !SourceMesh->IsTriangle(TriangleID))
    {
        return false;
    }
    const FVector WorldPoint = Transform.TransformPosition(LocalRay.PointAt(LocalT));
    const double WorldDistance = FVector::Distance(WorldRay.Origin, WorldPoint);
    if (MaxDistance > 0.0 && WorldDistance > MaxDistance)
    {
        return false;
    }
    OutHit.bIsHit = true;
    OutHit.WorldRay = WorldRay;
    OutHit.HitElementID = TriangleID;
    OutHit.HitDistance = WorldDistance;
    OutHit.HitPoint = WorldPoint;
    // Normals go through the inverse transpose, so non-uniform scale keeps them perpendicular.
    const FVector Scale = Transform.GetScale3D();
    // An axis scaled to nearly zero contributes 0 instead of a division by zero. With scale (2, 1,
    // 1), the normal (0.707, 0.707, 0) becomes (0.354, 0.707, 0) and, after normalizing, (0.447,
    // 0.894, 0).
    const auto Inverse = [](double A) { return FMath::Abs(A) <= UE_SMALL_NUMBER ? 0.0 : 1.0 / A; };
    const FVector LocalNormal = SourceMesh->GetTriNormal(TriangleID) * FVector(Inverse(Scale.X), Inverse(Scale.Y), Inverse(Scale.Z));
    OutHit.HitNormal = Transform.TransformVectorNoScale(LocalNormal).GetSafeNormal();
    OutHit.HitBaryCoords = Bary;
    return true;
}

// The lock is already released when Func runs, so Func must not edit this object's mesh, and the
// references should not be kept after it returns.
void UDynamicMeshSO::ProcessMeshWithSpatial(
    const std::function<void(const FDynamicMesh3&, const FDynamicMeshAABBTree3&)>& Func) const
{
    Func(*SourceMesh, SpatialFor());
}

// Builds the tree on the first query after a change. If two threads ask at once, one builds while
// the other waits for the lock and then finds the tree ready.
const UDynamicMeshSO::FDynamicMeshAABBTree3& UDynamicMeshSO::SpatialFor() const
{
    std::lock_guard Lock(SpatialMutex);
    if (bSpatialStale)
    {
        MeshAABBTree->SetMesh(SourceMesh.get(), true);
        bSpatialStale = false;
    }
    return *MeshAABBTree;
}

void UDynamicMeshSO::ProcessMesh(const std::function<void(const FDynamicMesh3&)>& Func) const
{
    Func(*SourceMesh);
}

// Notifies once after Func returns, and that copies the whole mesh to the component. Several small
// edits are therefore cheaper inside one call than in one call each.
void UDynamicMeshSO::EditMesh(const std::function<void(FDynamicMesh3&)>& Func)
{
    Func(*SourceMesh);
    OnSourceMeshChanged(true);
}

// Applies a recorded change forwards or, with bRevert, backwards. Going through EditMesh refreshes
// the tree and the display in both directions; a null change is ignored.
void UDynamicMeshSO::ApplyChange(const FMeshChange* Change, bool bRevert)
{
    if (Change)
    {
        EditMesh([&](FDynamicMesh3& Mesh) { Change->ApplyChangeToMesh(Mesh, bRevert); });
    }
}

void UDynamicMeshSO::SetMaterialSet(UZVMaterialSet* Set)
{
    if (!Set)
    {
        ClearMaterialSet();
        return;
    }
    MaterialSet = Set;
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    // One entry for each entry of the set, in the same order, because a triangle's material id is
    // the index into this list. An entry that yields no instance gets the default instead of being
    // dropped, which would shift the ones after it.
    Materials.assign(Set->Materials.size(), nullptr);
    for (size_t i = 0; i < Set->Materials.size(); ++i)
    {
        UMaterialInterface* Instance = Scene && Set->Materials[i] ? Scene->FindOrCreateMaterialInstance(Set->Materials[i].Get()) : nullptr;
        Materials[i] = Instance ? Instance : DefaultSurfaceMaterial();
    }
    if (UDynamicMeshComponent* Component = GetDynamicMeshComponent())
    {
        // Clears the slots filled from the previous materials before the new ones are applied.
        Component->EmptyOverrideMaterials();
    }
    ApplyMaterialsToComponent();
}

// Returns to the single default entry that the constructor sets up; slots beyond it are filled
// with the default as well.
void UDynamicMeshSO::ClearMaterialSet()
{
    MaterialSet = nullptr;
    Materials.assign(1, DefaultSurfaceMaterial());
    ApplyMaterialsToComponent();
}

void UDynamicMeshSO::SetShowWireframe(bool bShow)
{
    if (WireframeComponent)
    {
        WireframeComponent->SetVisibility(bShow, true);
    }
}
