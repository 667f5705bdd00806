// RemoveSmallComponents: the repair step that drops floaters, the connected parts that are too small
// by volume, area or triangle count.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Repair/MeshRepairResult.h"
#include "Util/ProgressCancel.h"

namespace UE::Geometry
{
struct FRemoveSmallComponentsOptions
{
    /** A part goes when it is below any of the limits that are set (> 0). Volume is absolute. */
    double MinVolume = 0.0;
    double MinArea = 0.0;
    int32_t MinTriangleCount = 0;
    /** Never remove the largest part (by triangle count), so the mesh cannot become empty. */
    bool bKeepLargest = true;
};

/** ChangedCount is the number of parts removed; the mesh is compacted when any went. */
FMeshRepairResult RemoveSmallComponents(FDynamicMesh3& Mesh, const FRemoveSmallComponentsOptions& Options, FProgressCancel* Progress = nullptr);
} // namespace UE::Geometry
