// Lasso polygons. Containment counts the signed crossings of a horizontal ray with the polygon's
// edges, which gives the same integer winding number as summing the angles the edges subtend, at a
// fraction of the cost; rows of edges keep each query to the edges that can cross its ray.

#include "Tools/Selection/QKLassoPolygonTest.h"

#include <algorithm>
#include <cmath>

namespace QK
{
namespace
{
constexpr double ExtensionLength = 10000.0;
constexpr double SideOffset = 1000.0;
constexpr int32 MaxRows = 4096;

FVector2d UnitDirection(const FVector2d& From, const FVector2d& To)
{
    const FVector2d D = To - From;
    const double Length = D.Size();
    return Length > 0.0 ? D * (1.0 / Length) : FVector2d(1, 0);
}

double SignedArea(const std::vector<FVector2d>& Points)
{
    double Sum = 0.0;
    for (size_t I = 0; I < Points.size(); ++I)
    {
        const FVector2d& P = Points[I];
        const FVector2d& Q = Points[(I + 1) % Points.size()];
        Sum += P.X * Q.Y - Q.X * P.Y;
    }
    return 0.5 * Sum;
}
} // namespace

void ExtendOpenLassoStroke(std::vector<FVector2d>& Stroke)
{
    if (Stroke.size() < 2)
        return;
    const double Side = SignedArea(Stroke) >= 0.0 ? SideOffset : -SideOffset;
    const FVector2d D0 = UnitDirection(Stroke[1], Stroke[0]);
    const FVector2d D1 = UnitDirection(Stroke[Stroke.size() - 2], Stroke.back());
    const FVector2d A = Stroke.front() + D0 * ExtensionLength;
    const FVector2d B = A + FVector2d(D0.Y, -D0.X) * Side;
    const FVector2d C = Stroke.back() + D1 * ExtensionLength;
    // Both offsets must lie on the same side of the stroke: the end's outward direction is the
    // opposite of the start's, so its perpendicular is taken the other way round.
    const FVector2d D = C - FVector2d(D1.Y, -D1.X) * Side;
    std::vector<FVector2d> Polygon;
    Polygon.reserve(Stroke.size() + 5);
    Polygon.push_back(B);
    Polygon.push_back(A);
    Polygon.insert(Polygon.end(), Stroke.begin(), Stroke.end());
    Polygon.push_back(C);
    Polygon.push_back(D);
    Polygon.push_back(B);
    Stroke = std::move(Polygon);
}

FLassoPixelProjection::FLassoPixelProjection(const FViewCameraState& InCamera, const FIntPoint& ViewportSize)
    : Camera(InCamera), Forward(InCamera.Forward()), Right(InCamera.Right()), Up(InCamera.Up())
{
    if (ViewportSize.X > 0 && ViewportSize.Y > 0)
    {
        Width = double(ViewportSize.X);
        Height = double(ViewportSize.Y);
    }
    TanHalfFOV = std::tan(Camera.HorizontalFOVDegrees * 0.5 * UE_DOUBLE_PI / 180.0);
}

bool FLassoPixelProjection::Project(const FVector& WorldPoint, FVector2d& OutPixel) const
{
    const FVector Offset = WorldPoint - Camera.Position;
    const double AlongRight = Offset | Right;
    const double AlongUp = Offset | Up;
    double NdcX = 0;
    double NdcY = 0;
    if (Camera.bIsOrthographic)
    {
        const double HalfWidth = std::max(Camera.OrthoWorldCoordinateWidth * 0.5, 1e-8);
        NdcX = AlongRight / HalfWidth;
        NdcY = AlongUp / HalfWidth * (Width / Height);
    }
    else
    {
        const double Depth = Offset | Forward;
        if (Depth <= 1e-8)
            return false;
        NdcX = AlongRight / (Depth * TanHalfFOV);
        NdcY = AlongUp / (Depth * TanHalfFOV * Height / Width);
    }
    // The viewport's rays pass through pixel centres: pixel p spans [p, p + 1).
    OutPixel = FVector2d((NdcX + 1.0) * 0.5 * Width - 0.5, (1.0 - NdcY) * 0.5 * Height - 0.5);
    return true;
}

FLassoPolygonTest::FLassoPolygonTest(const std::vector<FVector2d>& Polygon)
{
    if (Polygon.size() < 3)
        return;
    double MaxY = Polygon[0].Y;
    MinY = Polygon[0].Y;
    MinX = MaxX = Polygon[0].X;
    for (size_t I = 0; I < Polygon.size(); ++I)
    {
        const FVector2d& A = Polygon[I];
        const FVector2d& B = Polygon[(I + 1) % Polygon.size()];
        if (A.Y != B.Y)
            Edges.push_back({A, B});
        MinY = std::min(MinY, A.Y);
        MaxY = std::max(MaxY, A.Y);
        MinX = std::min(MinX, A.X);
        MaxX = std::max(MaxX, A.X);
    }
    const int32 RowCount = std::clamp(int32(std::ceil(MaxY - MinY)) + 1, 1, MaxRows);
    RowHeight = std::max((MaxY - MinY) / RowCount, 1e-9);
    Rows.resize(size_t(RowCount));
    for (int32 EdgeIndex = 0; EdgeIndex < int32(Edges.size()); ++EdgeIndex)
    {
        const FEdge& Edge = Edges[size_t(EdgeIndex)];
        const int32 First = std::clamp(int32((std::min(Edge.A.Y, Edge.B.Y) - MinY) / RowHeight), 0, RowCount - 1);
        const int32 Last = std::clamp(int32((std::max(Edge.A.Y, Edge.B.Y) - MinY) / RowHeight), 0, RowCount - 1);
        for (int32 Row = First; Row <= Last; ++Row)
            Rows[size_t(Row)].push_back(EdgeIndex);
    }
}

bool FLassoPolygonTest::Contains(const FVector2d& Point) const
{
    // A pixel of margin keeps the early answer clear of the rounding of the crossings near the edge.
    if (Rows.empty() || Point.X < MinX - 1.0 || Point.X > MaxX + 1.0)
        return false;
    // Compared before the conversion, which then truncates a non-negative value exactly: no floor
    // call for each of a mesh's million vertices.
    const double RowValue = (Point.Y - MinY) / RowHeight;
    if (!(RowValue >= 0.0) || RowValue >= double(Rows.size()))
        return false;
    const int32 Row = int32(RowValue);
    int32 Winding = 0;
    for (int32 EdgeIndex : Rows[size_t(Row)])
    {
        const FEdge& Edge = Edges[size_t(EdgeIndex)];
        const bool bUpward = Edge.A.Y <= Point.Y && Edge.B.Y > Point.Y;
        const bool bDownward = Edge.B.Y <= Point.Y && Edge.A.Y > Point.Y;
        if (!bUpward && !bDownward)
            continue;
        const double T = (Point.Y - Edge.A.Y) / (Edge.B.Y - Edge.A.Y);
        if (Edge.A.X + T * (Edge.B.X - Edge.A.X) > Point.X)
            Winding += bUpward ? 1 : -1;
    }
    return Winding != 0;
}
} // namespace QK
