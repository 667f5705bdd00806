#include "Polygon/Polygon2.h"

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
    for (FVector2d& V : Vertices) V = (V - Origin) * Scale + Origin;
}

void FPolygon2d::Triangulate(std::vector<FIndex3i>& TrianglesOut) const
{
    TrianglesOut.clear();
    const int32_t N = VertexCount();
    if (N < 3) return;
    const double Orientation = SignedArea() >= 0 ? 1.0 : -1.0;
    std::vector<int32_t> Remaining(static_cast<size_t>(N));
    for (int32_t I = 0; I < N; ++I) Remaining[size_t(I)] = I;
    const auto Cross = [this](int32_t A, int32_t B, int32_t C) { return (Vertices[size_t(B)] - Vertices[size_t(A)]) ^ (Vertices[size_t(C)] - Vertices[size_t(A)]); };
    const auto Inside = [&](int32_t P, int32_t A, int32_t B, int32_t C) {
        return Orientation * Cross(A, B, P) >= 0 && Orientation * Cross(B, C, P) >= 0 && Orientation * Cross(C, A, P) >= 0;
    };
    // Each pass clips one ear; a full pass without an ear (a degenerate remainder) clips the flattest corner.
    while (Remaining.size() > 3)
    {
        const size_t M = Remaining.size();
        size_t Ear = M;
        for (size_t I = 0; I < M && Ear == M; ++I)
        {
            const int32_t A = Remaining[(I + M - 1) % M], B = Remaining[I], C = Remaining[(I + 1) % M];
            if (Orientation * Cross(A, B, C) <= 0) continue;
            bool bEmpty = true;
            for (size_t K = 0; K < M && bEmpty; ++K)
            {
                const int32_t P = Remaining[K];
                if (P == A || P == B || P == C) continue;
                bEmpty = !Inside(P, A, B, C);
            }
            if (bEmpty) Ear = I;
        }
        if (Ear == M) Ear = 0;
        TrianglesOut.emplace_back(Remaining[(Ear + M - 1) % M], Remaining[Ear], Remaining[(Ear + 1) % M]);
        Remaining.erase(Remaining.begin() + std::ptrdiff_t(Ear));
    }
    TrianglesOut.emplace_back(Remaining[0], Remaining[1], Remaining[2]);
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
        if ((A.Y > Point.Y) != (B.Y > Point.Y) && Point.X < (B.X - A.X) * (Point.Y - A.Y) / (B.Y - A.Y) + A.X)
            bInside = !bInside;
    }
    return bInside;
}
} // namespace UE::Geometry
