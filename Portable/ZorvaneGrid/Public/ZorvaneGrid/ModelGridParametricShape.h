#pragma once

#include "ZorvaneCore/Vector3.h"

#include <cstdint>

namespace ZV
{

// The geometry of the two parametric cell types, built per cell in the shape's local frame (low
// corner at the origin): vertices by their shape index and polygons over those indices, each with
// its face colour slot. A cut point that collapses onto a box corner (parameter 15) is not a vertex
// of its own: the polygons name the corner it coincides with.
struct ModelGridParametricShape
{
    static constexpr int MaxVertices = 10;
    static constexpr int MaxPolygons = 7;
    static constexpr int MaxCorners = 5;

    struct Polygon
    {
        int32_t NumCorners = 0;
        int32_t Corners[MaxCorners] = {};
        int32_t ColorSlot = 0;
    };

    Vector3d Positions[MaxVertices];
    // The vertices to emit, in emission order; collapsed cut points are left out.
    int32_t EmitOrder[MaxVertices] = {};
    int32_t NumEmitted = 0;
    Polygon Polygons[MaxPolygons];
    int32_t NumPolygons = 0;

    // Type 11, corner cut of the corner (sx, sy, sz) with depths a, b, c (0..15, each removing
    // (p + 1) / 16 of its edge). Vertices 3..9 are box corners, 0..2 the cut points; emitted 3..9, 0, 1, 2.
    static ModelGridParametricShape MakeCornerCut(const Vector3d& size, int a, int b, int c);
    // Type 12, chamfer of the edge (y = sy, z = sz) with depths a (along y) and b (along z);
    // emitted 0..9. With a = b = 15 it is the ramp.
    static ModelGridParametricShape MakeEdgeChamfer(const Vector3d& size, int a, int b);
};

} // namespace ZV
