// WeldCoincidentEdges: the repair step that joins open edges lying on each other (a soup, a mesh split
// at seams or cracked by an exporter) into shared edges.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Repair/MeshRepairResult.h"
#include "Util/ProgressCancel.h"

namespace UE::Geometry
{
struct FWeldCoincidentEdgesOptions
{
    /** End points closer than this (per axis) count as the same point. */
    double Tolerance = 1e-6;
    /** Weld only edges that have exactly one partner (leaves ambiguous stacks alone). */
    bool bOnlyUniquePairs = false;
    /** Join the attribute elements (UVs, normals, colours) on both sides where they hold equal values. */
    bool bWeldAttributes = true;
};

/** Welds every coincident pair of boundary edges it can; ChangedCount is the number of pairs welded. */
FMeshRepairResult WeldCoincidentEdges(FDynamicMesh3& Mesh, const FWeldCoincidentEdgesOptions& Options = {}, FProgressCancel* Progress = nullptr);
} // namespace UE::Geometry
