// RemoveDegenerateTriangles: the repair step for triangles with no area and for triangles stacked on
// others. Short edges are collapsed; caps (a corner lying on the opposite edge) are fixed by flipping
// their long edge; what neither fixes is removed when the options allow. Triangles on the same three
// positions as an earlier one (either winding) are removed.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Repair/MeshRepairResult.h"
#include "Util/ProgressCancel.h"

namespace UE::Geometry
{
struct FRemoveDegenerateTrianglesOptions
{
    /** Edges shorter than this are collapsed; triangles lower than this (over their longest edge) are caps. */
    double MinEdgeLength = 1e-4;
    /** Remove duplicates: triangles whose three corner positions equal an earlier triangle's. */
    bool bRemoveDuplicates = true;
    /** Remove the degenerate triangles that no collapse or flip could fix (this opens tiny holes). */
    bool bRemoveUnfixable = true;
};

struct FRemoveDegenerateTrianglesResult : FMeshRepairResult
{
    int32_t CollapsedEdges = 0;
    int32_t FlippedEdges = 0;
    int32_t RemovedDegenerate = 0;
    int32_t RemovedDuplicates = 0;
};

/** ChangedCount is the sum of the four counts. The mesh is compacted only when triangles went. */
FRemoveDegenerateTrianglesResult RemoveDegenerateTriangles(FDynamicMesh3& Mesh, const FRemoveDegenerateTrianglesOptions& Options = {},
                                                           FProgressCancel* Progress = nullptr);
} // namespace UE::Geometry
