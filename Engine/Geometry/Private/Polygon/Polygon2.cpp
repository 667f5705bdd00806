/*
 * Works on a polygon as a closed ring of vertices, where the last one joins back to the first
 * without being stored twice. Area and perimeter come from one pass over the ring's edges, and the
 * sign of the area gives the winding. Triangulation delegates to a per-thread triangulator and
 * falls back to a fan. Two free functions do the area and containment tests on bare point lists.
 */
#include "Polygon/Polygon2.h"

#include "Polygon/PolygonWithHolesTriangulator.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
void FPolygon2d::Reverse() { std::reverse(Vertices.begin(), Vertices.end()); }

double FPolygon2d::SignedArea() const
{
    double Sum = 0;
    const size_t N = Vertices.size();
    for (size_t I = 0; I < N; ++I) Sum += Vertices[I] ^ Vertices[(I + 1) % N];
    return 0.5 * Sum;
}

double FPolygon2d::Perimeter() const
{
    double Sum = 0;
    const size_t N = Vertices.size();
    for (size_t I = 0; I < N; ++I) Sum += FVector2d::Distance(Vertices[I], Vertices[(I + 1) % N]);
    return Sum;
}

FAxisAlignedBox2d FPolygon2d::Bounds() const
{
    FAxisAlignedBox2d Box;
    for (const FVector2d& V : Vertices) Box.Contain(V);
    return Box;
}

void FPolygon2d::Translate(const FVector2d& Delta)
{
    for (FVector2d& V : Vertices) V += Delta;
}

void FPolygon2d::Scale(const FVector2d& Scale, const FVector2d& Origin)
{
    // Scales per axis about Origin, which stays put; one negative factor mirrors the ring and so
    // flips its winding.
    for (FVector2d& V : Vertices) V = (V - Origin) * Scale + Origin;
}

void FPolygon2d::Triangulate(std::vector<FIndex3i>& TrianglesOut) const
{
    TrianglesOut.clear();
    const int32_t N = VertexCount();
    if (N < 3) return;
    // One triangulator serves every polygon of the engine; a polygon it cannot clip (one that crosses
    // itself, say) still gets a fan, so callers always receive N - 2 triangles.
    thread_local FPolygonWithHolesTriangulator Triangulator;
    const std::vector<int32_t> LoopStarts = {0, N};
    // A reported success with the wrong triangle count is rejected too.
    if (Triangulator.Triangulate(Vertices, LoopStarts, 0, 0.0, TrianglesOut) && TrianglesOut.size() == size_t(N - 2))
        return;
    TrianglesOut.clear();
    // For N = 5 the fan is (0,1,2), (0,2,3), (0,3,4).
    for (int32_t I = 1; I + 1 < N; ++I) TrianglesOut.emplace_back(0, I, I + 1);
}

FPolygon2d FPolygon2d::MakeCircle(double Radius, int32_t Steps, double AngleShiftRadians)
{
    FPolygon2d Circle;
    for (int32_t I = 0; I < Steps; ++I)
    {
        const double Angle = AngleShiftRadians + 2.0 * UE_DOUBLE_PI * double(I) / double(Steps);
        Circle.AppendVertex(FVector2d(Radius * std::cos(Angle), Radius * std::sin(Angle)));
    }
    return Circle;
}

FPolygon2d FPolygon2d::MakeRectangle(const FVector2d& Center, double Width, double Height)
{
    const double W = Width * 0.5, H = Height * 0.5;
    return FPolygon2d({Center + FVector2d(-W, -H), Center + FVector2d(W, -H), Center + FVector2d(W, H), Center + FVector2d(-W, H)});
}
// Positive for counter-clockwise points: (0,0), (2,0), (2,1) sum to 0 + 2 + 0 = 2, twice the area
// of 1.
double SignedDoubleArea(const std::vector<FVector2d>& Points)
{
    double Sum = 0.0;
    for (size_t I = 0, N = Points.size(); I < N; ++I)
    {
        const FVector2d& A = Points[I];
        const FVector2d& B = Points[(I + 1) % N];
        Sum += A.X * B.Y - B.X * A.Y;
    }
    return Sum;
}

bool IsPointInsidePolygon(const std::vector<FVector2d>& Polygon, const FVector2d& Point)
{
    bool bInside = false;
    for (size_t I = 0, N = Polygon.size(), J = N - 1; I < N; J = I++)
    {
        const FVector2d& A = Polygon[I];
        const FVector2d& B = Polygon[J];
        // Each edge crossed to the right of the point flips the result. Differing comparisons
        // imply A.Y != B.Y, so the division is never by zero, and a vertex level with the point
        // isn't counted twice when the ring passes through it.
        if ((A.Y > Point.Y) != (B.Y > Point.Y) && Point.X < (B.X - A.X) * (Point.Y - A.Y) / (B.Y - A.Y) + A.X)
            bInside = !bInside;
    }
    return bInside;
}
} // namespace UE::Geometry
