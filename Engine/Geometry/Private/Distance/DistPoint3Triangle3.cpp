#include "Distance/DistPoint3Triangle3.h"

namespace UE::Geometry
{
// Walks the Voronoi regions of the triangle (three vertices, three edges, the face) and returns the
// closest point in the first region that contains the projection of P.
FVector3d FDistPoint3Triangle3d::ClosestPoint(const FVector3d& P, const FVector3d& A, const FVector3d& B, const FVector3d& C, FVector3d& Bary)
{
    const FVector3d AB = B - A, AC = C - A, AP = P - A;
    const double D1 = AB | AP, D2 = AC | AP;
    if (D1 <= 0 && D2 <= 0)
    {
        Bary = FVector3d(1, 0, 0);
        return A;
    }
    const FVector3d BP = P - B;
    const double D3 = AB | BP, D4 = AC | BP;
    if (D3 >= 0 && D4 <= D3)
    {
        Bary = FVector3d(0, 1, 0);
        return B;
    }
    const double VC = D1 * D4 - D3 * D2;
    if (VC <= 0 && D1 >= 0 && D3 <= 0)
    {
        const double V = D1 / (D1 - D3);
        Bary = FVector3d(1 - V, V, 0);
        return A + AB * V;
    }
    const FVector3d CP = P - C;
    const double D5 = AB | CP, D6 = AC | CP;
    if (D6 >= 0 && D5 <= D6)
    {
        Bary = FVector3d(0, 0, 1);
        return C;
    }
    const double VB = D5 * D2 - D1 * D6;
    if (VB <= 0 && D2 >= 0 && D6 <= 0)
    {
        const double W = D2 / (D2 - D6);
        Bary = FVector3d(1 - W, 0, W);
        return A + AC * W;
    }
    const double VA = D3 * D6 - D5 * D4;
    if (VA <= 0 && (D4 - D3) >= 0 && (D5 - D6) >= 0)
    {
        const double W = (D4 - D3) / ((D4 - D3) + (D5 - D6));
        Bary = FVector3d(0, 1 - W, W);
        return B + (C - B) * W;
    }
    const double Sum = VA + VB + VC;
    if (Sum <= 0)
    {
        // Degenerate triangle: every region test failed; fall back to its first corner.
        Bary = FVector3d(1, 0, 0);
        return A;
    }
    const double Denominator = 1.0 / Sum;
    const double V = VB * Denominator, W = VC * Denominator;
    Bary = FVector3d(1 - V - W, V, W);
    return A + AB * V + AC * W;
}

double FDistPoint3Triangle3d::GetSquared()
{
    ClosestTrianglePoint = ClosestPoint(Point, Triangle.V[0], Triangle.V[1], Triangle.V[2], TriangleBaryCoords);
    return (ClosestTrianglePoint - Point).SizeSquared();
}
} // namespace UE::Geometry
