#pragma once

// The native automatic repair: what the managed repair does, built from the geometry library's repair
// steps. It welds coincident open edges within the tolerance, removes degenerate (shorter than the
// minimum edge length) and duplicate triangles, fills the holes, winds every part consistently and
// outward, and removes interior or occluded triangles as the remove mode asks. Clean-up passes repeat
// while they change something, at most ErosionIterations times (at least once).

#include "AutoRepairMeshRecords.h"
#include "DynamicMesh/DynamicMesh3.h"

enum class ENativeAutoRepairStatus : int32
{
    Ok = 0,
    InvalidOptions = 1, // a non-finite or negative length, an unknown remove mode, iterations outside 0..100
    InvalidInput = 2,   // a blob that does not read or holds no vertices, non-finite positions, or a mesh a step refuses
    EmptyResult = 3,    // nothing was left after the repair (or nothing came in)
};

/** Repairs Mesh in place, wound outward as the application winds meshes. Anything but Ok leaves Mesh as it was. */
ENativeAutoRepairStatus NativeAutoRepairMesh(UE::Geometry::FDynamicMesh3& Mesh, const FAutoRepairOptionsRecord& Options);

/** The native stand-in for the managed entry, with its contract: reads the blob of Input, repairs it,
    and when the result is not empty calls Callback once with its blob (wound the opposite way, as the
    managed repair returns meshes) and Context. *Status becomes the ENativeAutoRepairStatus value. */
void NativeAutoRepairMeshEntry(const FGeometryBlobSpan* Input, FAutoRepairResultCallback Callback, void* Context,
                               const FAutoRepairOptionsRecord* Options, int32* Status);
