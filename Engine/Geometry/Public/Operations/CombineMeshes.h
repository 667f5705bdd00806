// Combining meshes into one: each input is appended with its own transform into the target's
// space, the target gains every per-vertex layer and attribute layer that any input carries, and
// each input's material ids are shifted by its offset so that they index one combined material
// list (the caller lays that list out: the inputs' materials one after another).
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "TransformTypes.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
struct FCombineMeshesInput
{
    const FDynamicMesh3* Mesh = nullptr;
    /** Maps the input's positions into world space; normals follow its normal transform. */
    FTransformSRT3d ToWorld;
    /** Added to every appended triangle's material id (inputs without material ids count as id 0). */
    int32_t MaterialIDOffset = 0;
};

/** Appends every input to Target in order: positions through the input's ToWorld and then, when
    TargetToWorld is given, back into Target's local space through its inverse (normals likewise).
    When any input (or Target) has material ids, all appended triangles get one: their own plus their
    input's offset. Mirroring transforms keep the triangles facing outwards. Null inputs are skipped. */
void AppendCombinedMeshes(FDynamicMesh3& Target, const std::vector<FCombineMeshesInput>& Inputs,
                          const FTransformSRT3d* TargetToWorld = nullptr);
} // namespace UE::Geometry
