// FPatchBasedMeshUVGenerator: a complete automatic UV layout of a mesh. The surface is split into
// patches grown from evenly spread seeds by normal similarity, each patch is flattened by the
// discrete exponential map (or projected onto its mean plane where that is better), patches are cut
// in two where their flattening folds or stretches too much and merged with neighbours while the
// merged flattening stays under the merging threshold; the charts are then turned to their smallest
// bounding rectangles and packed into the unit square. No UV triangle is flipped or degenerate
// unless its 3D triangle is; charts never overlap.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshOverlay.h"
#include "Util/ProgressCancel.h"

#include <cstdint>

namespace UE::Geometry
{
class FPatchBasedMeshUVGenerator
{
public:
    /** Number of patches grown at the start (before cutting and merging). */
    int32_t TargetPatchCount = 100;
    /** When on, patch growth is slowed by normal deviation from the patch's mean normal, by PatchNormalWeight. */
    bool bNormalWeightedPatches = true;
    double PatchNormalWeight = 1.0;
    /** Patches with fewer triangles are merged into their best neighbour right after growth. */
    int32_t MinPatchSize = 2;
    /** Largest chart distortion (area-weighted mean stretch, 1 = isometric) a merge may produce. */
    double MergingThreshold = 1.5;
    /** Largest perimeter² / (4π area) of a merged chart (1 = a disc). */
    double CompactnessThreshold = 9999999.0;
    /** Largest mean normal deviation, in degrees, of a merged chart. */
    double MaxNormalDeviationDeg = 45.0;
    /** A chart whose flattening stretches more than this on average is cut in two. */
    double MaxChartDistortion = 2.0;
    /** Normal smoothing while flattening: rounds and per-round strength. */
    int32_t NormalSmoothingRounds = 0;
    double NormalSmoothingAlpha = 0.25;
    /** Turn each chart to its smallest bounding rectangle before packing. */
    bool bAutoAlignPatches = true;
    /** Pack the charts into the unit square; when off they keep mesh-unit coordinates side by side. */
    bool bAutoPack = true;
    /** Texture size the gutter is measured in, and the gutter width in its texels. */
    int32_t PackingTextureResolution = 256;
    double PackingGutterWidth = 1.0;

    struct FResult
    {
        bool bSuccess = false;
        bool bCancelled = false;
        int32_t NumCharts = 0;
        /** Sum of UV triangle areas over the unit square (packed layouts only). */
        double PackingEfficiency = 0;
    };

    /** Replaces every element and triangle of UVOverlay (an overlay of Mesh) with the new layout;
        triangles of zero 3D area get elements too. Works on meshes with free ids. On cancellation
        the overlay is left as it was. */
    FResult AutoComputeUVs(const FDynamicMesh3& Mesh, FDynamicMeshUVOverlay& UVOverlay, FProgressCancel* Progress = nullptr) const;
};
} // namespace UE::Geometry
