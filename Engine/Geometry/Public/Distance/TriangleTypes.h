// TTriangle3: three corner points, with its normal (engine winding) and barycentric evaluation.
#pragma once

#include "Math/Vector.h"
#include "Math/VectorUtil.h"

namespace UE::Geometry
{
// Stores three corners and computes points, normal, centroid and area from them on each call, so
// nothing goes stale when a corner is edited.
template <typename T> struct TTriangle3
{
    UE::Math::TVector<T> V[3];

    TTriangle3() = default;
    TTriangle3(const UE::Math::TVector<T>& V0, const UE::Math::TVector<T>& V1, const UE::Math::TVector<T>& V2) : V{V0, V1, V2} {}
    // Weights are not normalised: they must sum to 1 for the result to lie in the triangle's
    // plane, as (0.5, 0.5, 0) gives the midpoint of V[0] and V[1].
    UE::Math::TVector<T> BarycentricPoint(T B0, T B1, T B2) const { return V[0] * B0 + V[1] * B1 + V[2] * B2; }
    UE::Math::TVector<T> BarycentricPoint(const UE::Math::TVector<T>& Bary) const { return BarycentricPoint(Bary.X, Bary.Y, Bary.Z); }
    UE::Math::TVector<T> Normal() const { return VectorUtil::Normal(V[0], V[1], V[2]); }
    // Dividing in T matters, since an integer 1 / 3 would be 0.
    UE::Math::TVector<T> Centroid() const { return (V[0] + V[1] + V[2]) * (T(1) / T(3)); }
    T Area() const { return VectorUtil::Area(V[0], V[1], V[2]); }
};

using FTriangle3d = TTriangle3<double>;
using FTriangle3f = TTriangle3<float>;
} // namespace UE::Geometry
