// Extrusion of plane polygons with holes into one closed, outward-facing solid: each shape's caps
// are triangulated (holes included) by the one polygon triangulator, and side walls join the caps
// along every outline. Used for 3D text, whose glyphs are such shapes.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Vector2D.h"

#include <vector>

namespace UE::Geometry
{
/** One plane shape: an outer outline and the outlines of its holes (any winding, no closing repeat). */
struct FPolygonWithHoles2d
{
    std::vector<FVector2d> Outer;
    std::vector<std::vector<FVector2d>> Holes;
};

/** Appends the solid of every shape, from z = 0 to z = Depth (Depth > 0), to MeshOut; each shape's
    triangles get their own triangle group when MeshOut has groups. Shapes whose caps cannot be
    triangulated (crossing or touching outlines), outlines of fewer than three distinct points and
    a non-positive Depth are skipped. Returns the number of shapes extruded. */
int32_t ExtrudePolygonsWithHoles(const std::vector<FPolygonWithHoles2d>& Shapes, double Depth, FDynamicMesh3& MeshOut);
} // namespace UE::Geometry
