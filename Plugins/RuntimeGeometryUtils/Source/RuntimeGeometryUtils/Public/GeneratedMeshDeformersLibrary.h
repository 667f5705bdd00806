// Script-callable vertex deformers for generated meshes: a sine wave along an axis, a radial sine
// wave around one, gradient-noise displacement along the vertex normals, and uniform smoothing. Each
// changes the mesh through EditMeshInPlace (so its spatial caches are dropped) with the per-vertex work
// spread over the task workers, and returns the mesh it was given (nothing for none).
#pragma once

#include "GeneratedMesh.h"
#include "Kismet/BlueprintFunctionLibrary.h"

UCLASS()
class UGeneratedMeshDeformersLibrary : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UGeneratedMeshDeformersLibrary, UBlueprintFunctionLibrary)

public:
    // P + Magnitude · sin((P·Axis + FrequencyShift) · Frequency) · UpVector, both directions normalised.
    UFUNCTION(BlueprintCallable)
    static UGeneratedMesh* DeformMeshAxisSinWave1D(UGeneratedMesh* Mesh, float Magnitude, float Frequency, float FrequencyShift,
                                                   FVector Axis, FVector UpVector);
    // Moves each vertex away from the axis through the origin by Magnitude · sin((P·Axis + 2·FrequencyShift) · Frequency).
    UFUNCTION(BlueprintCallable)
    static UGeneratedMesh* DeformMeshAxisSinWaveRadial(UGeneratedMesh* Mesh, float Magnitude, float Frequency, float FrequencyShift,
                                                       FVector Axis);
    // Moves each vertex along its normal by Magnitude times the noise at (P + offset) · Frequency²; the
    // offset comes from FrequencyShift and RandomSeed, so a seed repeats its result.
    UFUNCTION(BlueprintCallable)
    static UGeneratedMesh* DeformMeshPerlinNoiseNormal(UGeneratedMesh* Mesh, float Magnitude, float Frequency, FVector FrequencyShift,
                                                       int32 RandomSeed);
    // Iterations (0..100) passes moving each vertex Alpha (0..1) of the way to the centroid of its neighbours.
    UFUNCTION(BlueprintCallable)
    static UGeneratedMesh* SmoothMeshUniform(UGeneratedMesh* Mesh, float Alpha, int32 Iterations);
};
