#pragma once

// The geometry of a mesh label: the region of the target surface under the label, unwrapped into
// the label plane by the exponential map, and the patch that replaces it, in which the glyph
// shapes are cut into the region and raised (or sunk) with side walls. The patch's outer border
// runs through exactly the region's border vertices, so that it can be welded back into the hole
// the region leaves.

#include "DynamicMesh/DynamicMesh3.h"
#include "Generators/ExtrudedPolygonsGenerator.h"
#include "Math/Frame3.h"

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace QK
{
struct FLabelRegion
{
    /** Target triangles under the label. */
    std::unordered_set<int32_t> Triangles;
    /** Those triangles as a mesh of their own, UV layer 0 holding each vertex's label-plane position. */
    UE::Geometry::FDynamicMesh3 Mesh;
    /** The label-plane position of each vertex of Mesh, by vertex id. */
    std::vector<FVector2d> VertexUV;
    /** The target vertex each vertex of Mesh was copied from, by vertex id. */
    std::vector<int32_t> TargetVertex;
};

/** The region under a label of TextMin..TextMax (label-plane box) at LabelFrame on Target, grown from
    SeedTriangle: the exponential map is computed out to 1.5 × the box's diagonal; triangles connected
    to the seed join while any of their mapped vertices lies in the box grown by Margin, or their mapped
    box overlaps it. Empty when the seed is not a triangle. */
FLabelRegion BuildLabelRegion(const UE::Geometry::FDynamicMesh3& Target, const UE::Geometry::FFrame3d& LabelFrame,
                              int32_t SeedTriangle, const FVector2d& TextMin, const FVector2d& TextMax, double Margin);

enum class ELabelOffset : uint8_t
{
    /** Text vertices move along the surface normal under them. */
    AlongSurfaceNormals,
    /** Text vertices move along one direction. */
    AlongDirection,
};

struct FLabelPatch
{
    UE::Geometry::FDynamicMesh3 Mesh;
    /** Patch triangles that belong to the glyphs (their raised or sunk faces). */
    std::unordered_set<int32_t> TextTriangles;
    /** (patch vertex, target vertex) for every patch vertex on the region's border: the seam along
        which the patch is welded into the hole the region leaves. */
    std::vector<std::pair<int32_t, int32_t>> SeamVertices;
};

/** The patch for Region with the glyph Shapes (label-plane coordinates): the region's outline and
    the glyph outlines triangulated, mapped back onto the region's surface, text faces moved by
    Height (along Direction, or the surface normals) and joined to the rest by walls. The plane
    pieces are graded into well-shaped triangles (no fans of slivers from the glyphs to the border). Each glyph
    region gets its own triangle group (1, 2, ...), the rest group 0. An empty mesh when the region
    has no triangle or its outline cannot be triangulated with the glyphs inside. */
FLabelPatch BuildLabelPatch(const FLabelRegion& Region, const std::vector<UE::Geometry::FPolygonWithHoles2d>& Shapes,
                            double Height, ELabelOffset Offset, const FVector3d& Direction);
} // namespace QK
