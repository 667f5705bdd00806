// The first crossing is the one found first while walking the stroke from its start: for each new
// segment every earlier, non-adjacent segment is tested. Strokes are a few hundred points, so the
// quadratic scan costs well under a millisecond, and it finds the loop the user closed first.

#include "Polygon/PolylineClosing.h"

#include <cmath>
#include <optional>

namespace UE::Geometry
{
namespace
{
double Cross(const FVector2d& A, const FVector2d& B) { return A.X * B.Y - A.Y * B.X; }

/** The crossing point of segments AB and CD when they cross at interior points of both. */
std::optional<FVector2d> SegmentCrossing(const FVector2d& A, const FVector2d& B, const FVector2d& C, const FVector2d& D)
{
    const FVector2d R = B - A;
    const FVector2d S = D - C;
    const double Denominator = Cross(R, S);
    if (std::abs(Denominator) < 1e-12)
        return std::nullopt;
    const double T = Cross(C - A, S) / Denominator;
    const double U = Cross(C - A, R) / Denominator;
    if (T <= 0.0 || T >= 1.0 || U <= 0.0 || U >= 1.0)
        return std::nullopt;
    return A + R * T;
}
} // namespace

bool ClosePolylineLoop(std::vector<FVector2d>& Points, double EndTolerance)
{
    if (Points.size() < 3)
        return false;
    if ((Points.front() - Points.back()).Size() < EndTolerance)
    {
        Points.pop_back();
        return Points.size() >= 3;
    }
    for (size_t Later = 2; Later + 1 < Points.size(); ++Later)
    {
        for (size_t Earlier = 0; Earlier + 1 < Later; ++Earlier)
        {
            const std::optional<FVector2d> Crossing =
                SegmentCrossing(Points[Earlier], Points[Earlier + 1], Points[Later], Points[Later + 1]);
            if (!Crossing)
                continue;
            std::vector<FVector2d> Loop;
            Loop.reserve(Later - Earlier + 1);
            Loop.push_back(*Crossing);
            for (size_t Index = Earlier + 1; Index <= Later; ++Index)
                Loop.push_back(Points[Index]);
            Points = std::move(Loop);
            return Points.size() >= 3;
        }
    }
    return false;
}
} // namespace UE::Geometry
