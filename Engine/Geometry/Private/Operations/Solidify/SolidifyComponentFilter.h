// The solidifier's filtering stage on its output: parts that lie inside other parts (and the inner
// walls of cavities, which face inward) and parts too small to keep.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

namespace UE::Geometry::Solidify
{
/** Removes the connected parts of Mesh (closed, outward-facing) that are enclosed by the others when
    bRemoveEnclosed, and those whose absolute volume is below MinVolume. ProbeOffset is how far off
    a part's surface its enclosure is probed. Returns the number of parts removed; the mesh is
    compacted when any went. */
int32_t RemoveFilteredComponents(FDynamicMesh3& Mesh, bool bRemoveEnclosed, double MinVolume, double ProbeOffset);
} // namespace UE::Geometry::Solidify
