#pragma once

// The quality pass of the label patch's plane pieces. A triangulation of outlines alone has points
// only on the outlines, so it fans long slivers from the glyphs to the region's border. This pass
// makes the triangulation Delaunay by edge flips and then inserts the circumcentre of every triangle
// whose smallest angle is below about 20 degrees (circumradius over shortest edge above sqrt(2)),
// which grades the triangles from the glyphs' fine outlines to the region's coarse border. Edges
// between pieces (a glyph's face and the base around it) are kept, and split at their middle where a
// circumcentre would come too close to them or lie beyond them, so the pieces still meet edge to
// edge; border edges (edges of one triangle) are never flipped or split, so the patch still fits
// the hole it fills.

#include "Math/IndexTypes.h"
#include "Math/Vector2D.h"

#include <cstdint>
#include <vector>

namespace QK
{
/** Refines Triangles (indices into Points, either winding), each in the piece Pieces holds for it,
    in place; new points are appended to Points, at most MaxNewPoints of them (a few more where a
    split finishes). The result is counter-clockwise. Unchanged when the triangles do not form a
    manifold surface. */
void RefinePlanarTriangulation(std::vector<FVector2d>& Points, std::vector<UE::Geometry::FIndex3i>& Triangles, std::vector<int32_t>& Pieces,
                               int32_t MaxNewPoints);
} // namespace QK
