#pragma once

// Moves a whole dynamic mesh between an actor's space and world space, or between two spaces, for
// scripts. Each function changes the mesh in one edit; positions and normals follow the transform
// and triangles are reversed where it mirrors, so the surface keeps facing outward.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

class AActor;
class UDynamicMesh;

UCLASS()
class UZVScriptLibrary_TransformFunctions : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_TransformFunctions, UBlueprintFunctionLibrary)

public:
    /** Applies the actor's transform (actor space to world). */
    static UDynamicMesh* MapMeshFromActorSpaceToWorld(UDynamicMesh* TargetMesh, AActor* TargetActor);
    /** Applies the inverse of the actor's transform (world to actor space). */
    static UDynamicMesh* MapMeshFromWorldSpaceToActor(UDynamicMesh* TargetMesh, AActor* TargetActor);
    /** To world from actor space: the actor's transform, as the name says. */
    static UDynamicMesh* MapMeshToWorldFromActorSpace(UDynamicMesh* TargetMesh, AActor* TargetActor);
    /** From FromActor's space to ToActor's (or back, with bInvert). */
    static UDynamicMesh* MapMeshFromActorToActor(UDynamicMesh* TargetMesh, AActor* FromActor, AActor* ToActor, bool bInvert);
    /** From the space of MeshToWorld to that of OtherToWorld (or back, with bInvert). */
    static UDynamicMesh* MapMeshToOtherLocalSpace(UDynamicMesh* TargetMesh, FTransform MeshToWorld, FTransform OtherToWorld,
                                                  bool bInvert);
};
