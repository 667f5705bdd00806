/*
 * Builds the vertices and face polygons of a box with one corner or one edge cut away, sized by s
 * with its low corner at the origin. Both makers fill the positions, swap cut points that reach a
 * box corner for that corner, list the vertices in use, then add the polygons. Polygons are wound
 * so that the cross product of successive edges points into the solid, and new ones must keep to
 * this.
 */
#include "ZorvaneGrid/ModelGridParametricShape.h"

#include "ZorvaneGrid/ModelGridCell.h"
#include "ZorvaneGrid/ModelGridCellParams.h"

#include <initializer_list>

namespace ZV
{

namespace
{
constexpr int FullCut = 15;

// Appends at the shape's running count, so the order of calls is the polygon order. The caller
// must stay within the fixed arrays.
void AddPolygon(ModelGridParametricShape& shape, std::initializer_list<int32_t> corners, ModelGridFaceSlot slot)
{
    ModelGridParametricShape::Polygon& polygon = shape.Polygons[shape.NumPolygons++];
    for (int32_t corner : corners)
        polygon.Corners[polygon.NumCorners++] = corner;
    polygon.ColorSlot = static_cast<int32_t>(slot);
}

void Emit(ModelGridParametricShape& shape, int32_t vertex)
{
    shape.EmitOrder[shape.NumEmitted++] = vertex;
}
} // namespace

ModelGridParametricShape ModelGridParametricShape::MakeCornerCut(const Vector3d& s, int a, int b, int c)
{
    using Slot = ModelGridFaceSlot;
    ModelGridParametricShape shape;
    Vector3d* p = shape.Positions;
    p[3] = {0, 0, 0};
    p[4] = {s.x, 0, 0};
    p[5] = {0, s.y, 0};
    p[6] = {0, 0, s.z};
    p[7] = {s.x, s.y, 0};
    p[8] = {s.x, 0, s.z};
    p[9] = {0, s.y, s.z};
    // Points 0, 1 and 2 slide from the corner at s back along the x, y and z edges, by the
    // fractions for a, b and c.
    p[0] = {s.x * (1 - ModelGridCellParams::GetCutFraction(a)), s.y, s.z};
    p[1] = {s.x, s.y * (1 - ModelGridCellParams::GetCutFraction(b)), s.z};
    p[2] = {s.x, s.y, s.z * (1 - ModelGridCellParams::GetCutFraction(c))};

    // A full cut lands exactly on the corner at the other end of its edge.
    const int32_t v0 = (a & 0xF) == FullCut ? 9 : 0;
    const int32_t v1 = (b & 0xF) == FullCut ? 8 : 1;
    const int32_t v2 = (c & 0xF) == FullCut ? 7 : 2;
    for (int32_t v = 3; v <= 9; ++v)
        Emit(shape, v);
    // A replaced cut point has an index above 2 and was emitted with the box corners, so it is
    // skipped here.
    for (int32_t v : {v0, v1, v2})
        if (v <= 2)
            Emit(shape, v);

    AddPolygon(shape, {v0, v2, v1}, Slot::Cut);
    // Full cuts repeat neighbouring corners: with b and c full this is 4, 8, 8, 7, 7, in effect
    // the triangle 4, 8, 7.
    AddPolygon(shape, {4, 8, v1, v2, 7}, Slot::PlusX);
    AddPolygon(shape, {5, 7, v2, v0, 9}, Slot::PlusY);
    AddPolygon(shape, {6, 9, v0, v1, 8}, Slot::PlusZ);
    AddPolygon(shape, {3, 5, 9, 6}, Slot::MinusX);
    AddPolygon(shape, {3, 6, 8, 4}, Slot::MinusY);
    AddPolygon(shape, {3, 4, 7, 5}, Slot::MinusZ);
    return shape;
}

ModelGridParametricShape ModelGridParametricShape::MakeEdgeChamfer(const Vector3d& s, int a, int b)
{
    using Slot = ModelGridFaceSlot;
    ModelGridParametricShape shape;
    // The edge along x at the far y and z is removed: a sets how far the cut runs back in y, b how
    // far down in z. With s.y 4 and a fraction of 0.25, h is 3.
    const double h = s.y * (1 - ModelGridCellParams::GetCutFraction(a));
    const double zCut = s.z * (1 - ModelGridCellParams::GetCutFraction(b));
    Vector3d* p = shape.Positions;
    p[0] = {0, 0, 0};
    p[1] = {s.x, 0, 0};
    p[2] = {0, s.y, 0};
    p[3] = {0, 0, s.z};
    p[4] = {s.x, s.y, 0};
    p[5] = {s.x, 0, s.z};
    p[6] = {0, h, s.z};
    p[7] = {s.x, h, s.z};
    p[8] = {0, s.y, zCut};
    p[9] = {s.x, s.y, zCut};

    const bool bFullA = (a & 0xF) == FullCut;
    const bool bFullB = (b & 0xF) == FullCut;
    const int32_t v6 = bFullA ? 3 : 6;
    const int32_t v7 = bFullA ? 5 : 7;
    const int32_t v8 = bFullB ? 2 : 8;
    const int32_t v9 = bFullB ? 4 : 9;
    for (int32_t v = 0; v <= 5; ++v)
        Emit(shape, v);
    if (!bFullA)
    {
        Emit(shape, 6);
        Emit(shape, 7);
    }
    if (!bFullB)
    {
        Emit(shape, 8);
        Emit(shape, 9);
    }

    // The polygon count stays the same for full cuts. With b full, the PlusY face becomes 2, 4, 4,
    // 2 and has no area, but is still added.
    AddPolygon(shape, {v6, v8, v9, v7}, Slot::Cut);
    AddPolygon(shape, {2, 4, v9, v8}, Slot::PlusY);
    AddPolygon(shape, {3, v6, v7, 5}, Slot::PlusZ);
    AddPolygon(shape, {0, 2, v8, v6, 3}, Slot::MinusX);
    AddPolygon(shape, {1, 5, v7, v9, 4}, Slot::PlusX);
    AddPolygon(shape, {0, 3, 5, 1}, Slot::MinusY);
    AddPolygon(shape, {0, 1, 4, 2}, Slot::MinusZ);
    return shape;
}

} // namespace ZV
