// FPolygon2d: a closed 2D polygon as an ordered list of points (the last joins the first).
// Counter-clockwise means positive signed area with X right and Y up.
#pragma once

#include "Math/AxisAlignedBox.h"
#include "Math/IndexTypes.h"
#include "Math/Vector2D.h"

#include <vector>

namespace UE::Geometry
{
class FPolygon2d
{
public:
    FPolygon2d() = default;
    explicit FPolygon2d(std::vector<FVector2d> InVertices) : Vertices(std::move(InVertices)) {}

    const std::vector<FVector2d>& GetVertices() const { return Vertices; }
    int32_t VertexCount() const { return int32_t(Vertices.size()); }
    const FVector2d& operator[](int32_t Index) const { return Vertices[size_t(Index)]; }
    FVector2d& operator[](int32_t Index) { return Vertices[size_t(Index)]; }
    void AppendVertex(const FVector2d& V) { Vertices.push_back(V); }
    void Reverse();
    double SignedArea() const;
    double Area() const { return std::abs(SignedArea()); }
    bool IsClockwise() const { return SignedArea() < 0; }
    double Perimeter() const;
    FAxisAlignedBox2d Bounds() const;
    void Translate(const FVector2d& Delta);
    void Scale(const FVector2d& Scale, const FVector2d& Origin);
    // Splits the polygon (simple, either winding) into N - 2 triangles with the engine's polygon
    // triangulator; the triangles have the polygon's own winding. A polygon it cannot clip (one that
    // crosses itself, or degenerate) gets a fan from its first point.
    void Triangulate(std::vector<FIndex3i>& TrianglesOut) const;

    // A regular polygon of Steps points on a circle, counter-clockwise from +X.
    static FPolygon2d MakeCircle(double Radius, int32_t Steps, double AngleShiftRadians = 0);
    static FPolygon2d MakeRectangle(const FVector2d& Center, double Width, double Height);

private:
    std::vector<FVector2d> Vertices;
};

/** Twice the signed area of a closed point list: positive when counter-clockwise. */
double SignedDoubleArea(const std::vector<FVector2d>& Points);

/** Whether Point lies inside the closed point list (even-odd rule). */
bool IsPointInsidePolygon(const std::vector<FVector2d>& Polygon, const FVector2d& Point);
} // namespace UE::Geometry
