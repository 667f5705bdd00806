#pragma once

// The static-mesh build: turns mesh descriptions into a static mesh asset's render mesh. The corners
// around a vertex that carry the same normal, UV and colour share one set of values, so the render
// mesh shares vertices wherever the description has no seam; polygon groups become material ids,
// which name the asset's material slots.

#include "Engine/StaticMesh.h"
#include "MeshDescription/MeshDescription.h"

#include <vector>

/** What the build may do beyond the render mesh; the defaults are the usual run-time build. */
struct FBuildMeshDescriptionsParams
{
    /** Gives a render mesh that no description gave normals per-vertex normals. */
    bool bComputeMissingNormals = true;
};

/** Replaces StaticMesh's render mesh by the descriptions, appended in order. False, with the asset
    unchanged, when there is no description (or only null ones). */
bool BuildStaticMeshFromMeshDescriptions(UStaticMesh& StaticMesh, const std::vector<const FMeshDescription*>& Descriptions,
                                         const FBuildMeshDescriptionsParams& Params = FBuildMeshDescriptionsParams());
