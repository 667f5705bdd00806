// The boolean's orientation predicates on points so nearly collinear or coplanar that the floating-point
// filter cannot decide: large integer coordinates (exact as doubles, but whose products are not) one
// unit off a line or plane, checked against the determinant computed in 128-bit integers.
#include "Operations/Boolean/ExactPredicates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace
{
using namespace UE::Geometry;
using Int = __int128;

int SignOf(Int Value) { return Value > 0 ? 1 : (Value < 0 ? -1 : 0); }

struct FPoint
{
    int64_t X, Y, Z;
    FVector3d ToVector() const { return FVector3d(double(X), double(Y), double(Z)); }
};

int ReferenceOrient3D(const FPoint& A, const FPoint& B, const FPoint& C, const FPoint& D)
{
    const Int Ux = B.X - A.X, Uy = B.Y - A.Y, Uz = B.Z - A.Z, Vx = C.X - A.X, Vy = C.Y - A.Y, Vz = C.Z - A.Z;
    const Int Wx = D.X - A.X, Wy = D.Y - A.Y, Wz = D.Z - A.Z;
    return SignOf(Wx * (Uy * Vz - Uz * Vy) + Wy * (Uz * Vx - Ux * Vz) + Wz * (Ux * Vy - Uy * Vx));
}

TEST(BooleanPredicates, NearlyDegenerateConfigurationsGetTheExactSign)
{
    // A plane spanned by short steps (about 2^25) from A, and a fourth point about 2^50 away on it, nudged
    // by one unit: every coordinate and difference is exact, but the filter's error bound (relative to
    // the products of the long and short differences) is far larger than what a unit nudge changes.
    std::mt19937_64 Rng(11);
    std::uniform_int_distribution<int64_t> Big(int64_t(1) << 39, int64_t(1) << 40), Step(-(1 << 20), 1 << 20), Count(-32, 32);
    std::uniform_int_distribution<int64_t> Far(-(1 << 29), 1 << 29), Nudge(-1, 1);
    int32_t Signs[3] = {0, 0, 0};
    for (int32_t Case = 0; Case < 2000; ++Case)
    {
        // Points on the plane through A spanned by integer steps P and Q, the last one nudged by a unit.
        const FPoint A{Big(Rng), Big(Rng), Big(Rng)};
        const FPoint P{Step(Rng), Step(Rng), Step(Rng)}, Q{Step(Rng), Step(Rng), Step(Rng)};
        const int64_t I = Count(Rng), J = Count(Rng), K = Far(Rng), L = Far(Rng);
        const FPoint B{A.X + I * P.X, A.Y + I * P.Y, A.Z + I * P.Z};
        const FPoint C{A.X + J * Q.X, A.Y + J * Q.Y, A.Z + J * Q.Z};
        const FPoint D{A.X + K * P.X + L * Q.X + Nudge(Rng), A.Y + K * P.Y + L * Q.Y + Nudge(Rng), A.Z + K * P.Z + L * Q.Z};
        const int Expected = ReferenceOrient3D(A, B, C, D);
        ASSERT_EQ(BooleanPredicates::Orient3D(A.ToVector(), B.ToVector(), C.ToVector(), D.ToVector()), Expected) << "case " << Case;
        ++Signs[Expected + 1];
        // The same points seen along Z: a 2D orientation of (nearly) collinear points when Q is dropped.
        const FPoint E{A.X + K * P.X + Nudge(Rng), A.Y + K * P.Y + Nudge(Rng), 0};
        const Int Det2 = Int(B.X - A.X) * Int(E.Y - A.Y) - Int(B.Y - A.Y) * Int(E.X - A.X);
        ASSERT_EQ(BooleanPredicates::Orient2D(FVector2d(double(A.X), double(A.Y)), FVector2d(double(B.X), double(B.Y)),
                                              FVector2d(double(E.X), double(E.Y))),
                  SignOf(Det2))
            << "case " << Case;
    }
    EXPECT_GT(Signs[0], 0);
    EXPECT_GT(Signs[1], 0) << "exactly coplanar cases must come up";
    EXPECT_GT(Signs[2], 0);
}
} // namespace
