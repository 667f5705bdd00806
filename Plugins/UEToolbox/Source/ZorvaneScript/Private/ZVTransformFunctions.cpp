// The mesh space transforms. An actor's transform is its root component's, or the identity
// without one. Inverses use the geometry library's tolerance of 1e-8.

#include "ZVTransformFunctions.h"

#include "Components/SceneComponent.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "GameFramework/Actor.h"
#include "MeshTransforms.h"
#include "UDynamicMesh.h"
#include "UObject/Reflection.h"
#include "ZVScriptSupport.h"

// Moves a mesh's geometry between actor, world and other local spaces, editing the mesh in place
// and returning it so that calls chain. Every mapping comes down to ApplyThenInverse: one
// transform leads into world space, the inverse of another leads out of it, and either may be left
// out. A null mesh gives a warning and null.
BEGIN_OBJECT_CLASS(UZVScriptLibrary_TransformFunctions, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(MapMeshFromActorSpaceToWorld)
    OBJECT_STATIC_FUNCTION(MapMeshFromWorldSpaceToActor)
    OBJECT_STATIC_FUNCTION(MapMeshToWorldFromActorSpace)
    OBJECT_STATIC_FUNCTION(MapMeshFromActorToActor)
    OBJECT_STATIC_FUNCTION(MapMeshToOtherLocalSpace)
END_OBJECT_CLASS()

using namespace ZVScript;
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FTransformSRT3d;

namespace
{
FTransformSRT3d ActorTransform(const AActor& Actor)
{
    const USceneComponent* Root = Actor.GetRootComponent();
    return Root ? FTransformSRT3d(Root->GetComponentTransform()) : FTransformSRT3d::Identity();
}

/** Applies First, then the inverse of Second, in one edit of the mesh. */
void ApplyThenInverse(UDynamicMesh& Mesh, const FTransformSRT3d* First, const FTransformSRT3d* Second)
{
    // The order matters: First brings the vertices into world space, where the inverse of Second
    // expects them. With First at x=10 and Second at x=4, both unrotated and unscaled, a vertex at
    // x=1 goes to 11 and then to 7. The true arguments let triangle orientation be reversed when a
    // scale mirrors the mesh.
    Mesh.EditMesh([&](FDynamicMesh3& Edited) {
        if (First)
            UE::Geometry::MeshTransforms::ApplyTransform(Edited, *First, true);
        if (Second)
            UE::Geometry::MeshTransforms::ApplyTransformInverse(Edited, *Second, true);
    });
}

UDynamicMesh* MapWithActor(const char* Function, UDynamicMesh* Mesh, AActor* Actor, bool bInverse)
{
    if (!Mesh)
    {
        WarnTargetMeshNull(Function);
        return nullptr;
    }
    // A missing actor is not reported here: the mesh comes back unchanged, without a warning.
    if (!Actor)
        return Mesh;
    const FTransformSRT3d Transform = ActorTransform(*Actor);
    // Just one of the two pointers is set: the forward transform for actor to world, the inverse
    // for world to actor.
    ApplyThenInverse(*Mesh, bInverse ? nullptr : &Transform, bInverse ? &Transform : nullptr);
    return Mesh;
}
} // namespace

UDynamicMesh* UZVScriptLibrary_TransformFunctions::MapMeshFromActorSpaceToWorld(UDynamicMesh* TargetMesh, AActor* TargetActor)
{
    return MapWithActor("MapMeshFromActorSpaceToWorld", TargetMesh, TargetActor, false);
}

UDynamicMesh* UZVScriptLibrary_TransformFunctions::MapMeshFromWorldSpaceToActor(UDynamicMesh* TargetMesh, AActor* TargetActor)
{
    return MapWithActor("MapMeshFromWorldSpaceToActor", TargetMesh, TargetActor, true);
}

// Does the same as MapMeshFromActorSpaceToWorld; only the name in the warning differs.
UDynamicMesh* UZVScriptLibrary_TransformFunctions::MapMeshToWorldFromActorSpace(UDynamicMesh* TargetMesh, AActor* TargetActor)
{
    return MapWithActor("MapMeshToWorldFromActorSpace", TargetMesh, TargetActor, false);
}

UDynamicMesh* UZVScriptLibrary_TransformFunctions::MapMeshFromActorToActor(UDynamicMesh* TargetMesh, AActor* FromActor,
                                                                          AActor* ToActor, bool bInvert)
{
    if (!TargetMesh)
    {
        WarnTargetMeshNull("MapMeshFromActorToActor");
        return nullptr;
    }
    if (!FromActor || !ToActor)
    {
        // Only one parameter is named, so when both actors are null the warning mentions
        // FromActor.
        WarnParameterNull("MapMeshFromActorToActor", FromActor ? "ToActor" : "FromActor");
        return TargetMesh;
    }
    const FTransformSRT3d From = ActorTransform(*FromActor), To = ActorTransform(*ToActor);
    // bInvert swaps the two roles, so the mesh goes from ToActor's space through world into
    // FromActor's, undoing the plain call up to rounding and the inverse's tolerance.
    ApplyThenInverse(*TargetMesh, bInvert ? &To : &From, bInvert ? &From : &To);
    return TargetMesh;
}

UDynamicMesh* UZVScriptLibrary_TransformFunctions::MapMeshToOtherLocalSpace(UDynamicMesh* TargetMesh, FTransform MeshToWorld,
                                                                           FTransform OtherToWorld, bool bInvert)
{
    if (!TargetMesh)
    {
        WarnTargetMeshNull("MapMeshToOtherLocalSpace");
        return nullptr;
    }
    const FTransformSRT3d Mesh(MeshToWorld), Other(OtherToWorld);
    // Works like the actor version but with transforms given directly. Without bInvert the mesh
    // leaves its own space for the other one; with it, the vertices are read as being in the other
    // space and brought back.
    ApplyThenInverse(*TargetMesh, bInvert ? &Other : &Mesh, bInvert ? &Mesh : &Other);
    return TargetMesh;
}
