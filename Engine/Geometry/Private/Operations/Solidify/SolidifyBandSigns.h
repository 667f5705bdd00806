// The solidifier's side-finding stage for the band: which side of the surface each voxel near the
// triangles lies on, with a handful of winding-number evaluations instead of one per voxel.
#pragma once

#include "SolidifyGrid.h"
#include "SolidifySampling.h"
#include "Util/ProgressCancel.h"

namespace UE::Geometry
{
class FFastWindingTree;
}

namespace UE::Geometry::Solidify
{
/** Band voxels of the Band blocks joined by segments that no triangle crosses form parts that lie on
    one side of the surface (the winding number changes across triangles only; near open borders,
    where it also bends smoothly, the blocks are Full and not handled here). Each part's side is read
    from the winding number at a few voxels spread over it; a part whose samples disagree is
    evaluated voxel by voxel. Writes the signed distances into Values and marks the voxels active.
    Returns the number of winding evaluations, or -1 when cancelled. */
int64_t SignBandVoxels(const FFastWindingTree& Winding, const FSampleSettings& Settings, FSampleGrid& Grid, FProgressCancel* Progress);
} // namespace UE::Geometry::Solidify
