// The solidifier's sampling stages: finding the blocks away from the band where the winding field
// changes side (from a coarse lattice at block corners), then evaluating the voxels that need values.
#pragma once

#include "SolidifyGrid.h"
#include "Util/ProgressCancel.h"

namespace UE::Geometry
{
class FFastWindingTree;
} // namespace UE::Geometry

namespace UE::Geometry::Solidify
{
struct FSampleSettings
{
    double WindingThreshold = 0.5;
    bool bThicken = false;
    double Thickness = 0.0;
    /** The band's half width in voxels (as MarkBand used it). */
    double BandWidthCells = 1.0;
};

/** Evaluates the winding number at every block corner and marks as Full (allocating them) the blocks
    outside the band whose corners do not all lie clearly on one side of the threshold. Corners in
    the grid's margin count as outside. False when cancelled. */
bool MarkCrossingBlocks(const FFastWindingTree& Winding, const FSampleSettings& Settings, FSampleGrid& Grid, FProgressCancel* Progress);

/** Fills the values of every allocated block: voxels of Full blocks from their own winding number
    (band voxels as the signed distance, the others from the winding number alone), band voxels of
    the other blocks by the sides of their parts (SignBandVoxels), margin voxels the outside
    background; the rest stays inactive for the flood. Returns the number of winding evaluations,
    or -1 when cancelled. */
int64_t SampleBlocks(const FFastWindingTree& Winding, const FSampleSettings& Settings, FSampleGrid& Grid, FProgressCancel* Progress);
} // namespace UE::Geometry::Solidify
