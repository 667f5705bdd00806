// The geometric tests the remesher's edits are accepted or refused by: triangle normals and areas
// before and after a move, valence targets, smoothing weights. Plain inline functions on positions,
// with the mesh's own winding (the normal of (A, B, C) is (C - A) x (B - A)).
#pragma once

#include "Math/Vector.h"
#include "Math/VectorUtil.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry::RemeshPredicates
{
// Twice the area times the unit normal.
inline FVector3d AreaNormal(const FVector3d& A, const FVector3d& B, const FVector3d& C) { return (C - A) ^ (B - A); }

// A triangle is tiny when its area is below this fraction of the area of an equilateral triangle of
// the target edge length.
constexpr double TinyAreaFraction = 1e-3;
inline double TinyDoubleAreaThreshold(double TargetEdgeLength) { return TinyAreaFraction * 0.8660254037844386 * TargetEdgeLength * TargetEdgeLength; }

// True when moving a triangle's corner turns its normal by more than the allowed amount (or makes
// it degenerate). A triangle that was degenerate before has no normal to keep, so any move is fine
// as long as the result is not degenerate too.
inline bool TurnsNormal(const FVector3d& OldAreaNormal, const FVector3d& NewAreaNormal, double MinNormalDot, double MinDoubleArea)
{
    const double NewLen = NewAreaNormal.Size();
    if (NewLen <= MinDoubleArea) return true;
    const double OldLen = OldAreaNormal.Size();
    if (OldLen <= 0) return false;
    return (OldAreaNormal | NewAreaNormal) < MinNormalDot * OldLen * NewLen;
}

// The cosine of the smallest interior angle of a triangle (larger is thinner); 1 for a degenerate one.
inline double MinAngleCos(const FVector3d& A, const FVector3d& B, const FVector3d& C)
{
    const auto CosAt = [](const FVector3d& O, const FVector3d& P, const FVector3d& Q) {
        const FVector3d U = P - O, V = Q - O;
        const double Len = std::sqrt(U.SizeSquared() * V.SizeSquared());
        return Len > 0 ? (U | V) / Len : 1.0;
    };
    return std::max({CosAt(A, B, C), CosAt(B, C, A), CosAt(C, A, B)});
}
// Pairs whose thinnest angle is below 20 degrees are worth a flip for quality alone.
constexpr double QualityFlipMinAngleCos = 0.9396926207859084;

// The regular valence of a vertex: 6 inside, 4 on an open boundary.
inline int32_t TargetValence(bool bBoundary) { return bBoundary ? 4 : 6; }
inline int32_t ValenceDeviation(int32_t Valence, int32_t Target) { return (Valence - Target) * (Valence - Target); }

// The cotangent of the angle at O in triangle (O, P, Q), clamped to stay finite.
inline double Cotangent(const FVector3d& O, const FVector3d& P, const FVector3d& Q)
{
    const FVector3d U = P - O, V = Q - O;
    const double CrossLen = (U ^ V).Size();
    return std::clamp((U | V) / std::max(CrossLen, 1e-12), -1e3, 1e3);
}

// tan(angle / 2) of the angle at O between directions to P and Q (mean-value weights).
inline double TanHalfAngle(const FVector3d& O, const FVector3d& P, const FVector3d& Q)
{
    const FVector3d U = Normalized(P - O), V = Normalized(Q - O);
    const double CosA = std::clamp(U | V, -1.0, 1.0);
    return std::sqrt(std::max(0.0, (1.0 - CosA) / (1.0 + CosA + 1e-12)));
}
} // namespace UE::Geometry::RemeshPredicates
