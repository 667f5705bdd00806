// PackUVCharts: places flat charts into the unit square without overlap, all at one common scale (so
// texel density stays even), each turned by a multiple of 90 degrees and moved, never mirrored. Charts
// are rasterised on a grid and placed by shape, lowest position first, so that irregular charts nest
// into each other's free space; a gutter of empty cells keeps them apart. The grid width is searched
// for the layout that fills the square best.
#pragma once

#include "Math/IndexTypes.h"
#include "Math/Vector2D.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
struct FUVChart
{
    std::vector<FVector2d> UVs;        // chart-local vertices
    std::vector<FIndex3i> Triangles;    // indices into UVs
};

struct FUVChartPackOptions
{
    /** Texture size the gutter is measured in, and the gutter between charts in its texels. */
    int32_t TextureResolution = 256;
    double GutterTexels = 1.0;
    /** Raster cells per texel: finer rasters pack tighter and take longer. */
    int32_t CellsPerTexel = 2;
};

/** Rewrites every chart's UVs in place into [0, 1]². Returns the packing efficiency (sum of UV
    triangle areas over the square), 0 when no chart has area (then nothing is moved). */
double PackUVCharts(std::vector<FUVChart>& Charts, const FUVChartPackOptions& Options = FUVChartPackOptions());

/** Turns the chart about its centre to the rotation of its smallest-area bounding rectangle, the
    longer side along U. */
void AlignUVChartToMinimalBox(FUVChart& Chart);
} // namespace UE::Geometry
