// OrientConsistently: the repair step that makes every connected part wind its triangles the same
// way (neighbours traverse their shared edge in opposite directions) and then, optionally, face
// outward: by the part's signed volume (closed parts) or by probing its winding number just off the
// surface on both sides (open parts too).
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Repair/MeshRepairResult.h"
#include "Util/ProgressCancel.h"

namespace UE::Geometry
{
enum class EOrientOutwardMethod : uint8_t
{
    None,          // only make each part consistent (its first triangle keeps its winding)
    SignedVolume,  // flip parts whose enclosed volume is negative
    WindingNumber  // flip parts whose enclosed side (by the part's winding number) lies in front of the surface
};

struct FOrientConsistentlyOptions
{
    EOrientOutwardMethod Outward = EOrientOutwardMethod::SignedVolume;
    /** Probes per part for the winding-number method (spread over its triangles). */
    int32_t WindingProbes = 16;
};

struct FOrientConsistentlyResult : FMeshRepairResult
{
    /** Parts whose surface cannot be wound consistently (a Moebius strip); they are left partly as they were. */
    int32_t NonOrientableParts = 0;
};

/** ChangedCount is the number of triangles flipped. Attribute overlays follow each flip. */
FOrientConsistentlyResult OrientConsistently(FDynamicMesh3& Mesh, const FOrientConsistentlyOptions& Options = {}, FProgressCancel* Progress = nullptr);
} // namespace UE::Geometry
