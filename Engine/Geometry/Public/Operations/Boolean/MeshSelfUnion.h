// FMeshSelfUnion: merges the overlapping and self-intersecting parts of one mesh into one surface.
//
// The mesh is intersected with itself, cut along the curves, and only the parts of the surface that
// bound the region where the mesh's winding number exceeds the threshold are kept: hidden inner faces
// and the insides of overlapping shells go, the outside stays, and the seams are welded. The mesh is
// replaced only when the union completes; see FMeshBoolean for the status and the attribute rules.
#pragma once

#include "Operations/Boolean/MeshBoolean.h"

namespace UE::Geometry
{
struct FMeshSelfUnionOptions
{
    // As FMeshBooleanOptions::SnapTolerance: a fraction of the mesh's size.
    double SnapTolerance = 1e-9;
    double WindingThreshold = 0.5;
    bool bTryFixHoles = false;
};

class FMeshSelfUnion
{
public:
    // Mesh is edited in place (replaced on success) and must outlive Compute.
    explicit FMeshSelfUnion(FDynamicMesh3* InMesh);

    FMeshSelfUnionOptions Options;
    FProgressCancel* Progress = nullptr;

    FMeshBooleanResult Compute();

private:
    FDynamicMesh3* Mesh;
};
} // namespace UE::Geometry
