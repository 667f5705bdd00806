// CloseHoles: the repair step that fills the mesh's holes (its boundary loops) with the hole filler,
// optionally only the small ones, so that intended openings of a large size stay open.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/HoleFill/MeshHoleFill.h"
#include "Operations/Repair/MeshRepairResult.h"
#include "Util/ProgressCancel.h"

namespace UE::Geometry
{
struct FCloseHolesOptions
{
    EHoleFillType FillType = EHoleFillType::Minimal;
    /** Only loops with at most this many edges are filled (0: any size). */
    int32_t MaxHoleEdges = 0;
    /** Only loops no longer than this are filled (0: any length). */
    double MaxHolePerimeter = 0.0;
};

struct FCloseHolesResult : FMeshRepairResult
{
    /** Loops chosen for filling that the filler could not close; they stay open. */
    int32_t FailedHoles = 0;
    /** Loops left open because they are larger than the limits. */
    int32_t SkippedHoles = 0;
};

/** ChangedCount is the number of holes filled. */
FCloseHolesResult CloseHoles(FDynamicMesh3& Mesh, const FCloseHolesOptions& Options = {}, FProgressCancel* Progress = nullptr);
} // namespace UE::Geometry
