/*
 * Transforms are checked against hand-worked points, against their matrix form and against their
 * own inverses. A few sample points are pushed through both sides of an identity, so two
 * transforms count as equal when they move points alike, even if their parts differ. Zero scale,
 * mirroring, singular matrices and empty boxes are covered as edge cases.
 */
#include "Math/MathTypes.h"

#include <gtest/gtest.h>

namespace
{
void ExpectVectorNear(const FVector& Actual, const FVector& Expected, double Tolerance = 1e-9)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance) << Actual.ToString();
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance) << Actual.ToString();
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance) << Actual.ToString();
}

const FVector SamplePoints[] = {{0, 0, 0}, {1, 2, 3}, {-5, 0.25, 9}, {100, -100, 50}};
} // namespace

TEST(MathTransform, AppliesScaleThenRotationThenTranslation)
{
    const FTransform T(FRotator(0, 90, 0), FVector(10, 0, 0), FVector(2, 3, 4));
    // Scale makes (1,0,0) into (2,0,0), yaw turns that to (0,2,0), and the translation adds 10 on
    // X.
    ExpectVectorNear(T.TransformPosition(FVector(1, 0, 0)), FVector(10, 2, 0));
    // Vectors skip the translation: (0,1,0) scales to (0,3,0) and yaw turns it to (-3,0,0).
    ExpectVectorNear(T.TransformVector(FVector(0, 1, 0)), FVector(-3, 0, 0));
    ExpectVectorNear(T.TransformPositionNoScale(FVector(1, 0, 0)), FVector(10, 1, 0));
    for (const FVector& P : SamplePoints)
    {
        ExpectVectorNear(T.InverseTransformPosition(T.TransformPosition(P)), P);
        ExpectVectorNear(FVector(T.ToMatrixWithScale().TransformPosition(P)), T.TransformPosition(P));
    }
}

TEST(MathTransform, ProductIsChildThenParent)
{
    const FTransform Child(FRotator(10, 30, 0), FVector(5, 0, 0), FVector(2));
    const FTransform Parent(FRotator(0, -45, 20), FVector(0, 100, -3), FVector(0.5));
    // Both scales are uniform. A parent with uneven scale over a rotated child would give a shear,
    // which separate rotation, translation and scale cannot hold, and the matrix comparison would
    // no longer match.
    const FTransform World = Child * Parent;
    for (const FVector& P : SamplePoints)
    {
        ExpectVectorNear(World.TransformPosition(P), Parent.TransformPosition(Child.TransformPosition(P)));
        ExpectVectorNear(FVector((Child.ToMatrixWithScale() * Parent.ToMatrixWithScale()).TransformPosition(P)), World.TransformPosition(P));
    }
    // The relative transform undoes the parent again.
    EXPECT_TRUE(World.GetRelativeTransform(Parent).Equals(Child, 1e-9));
    EXPECT_TRUE((Parent * Parent.Inverse()).IsIdentity(1e-9));
}

TEST(MathTransform, InverseHandlesZeroScaleWithoutNaN)
{
    const FTransform Flat(FQuat::Identity, FVector(1, 2, 3), FVector(1, 1, 0));
    const FTransform Inverse = Flat.Inverse();
    EXPECT_FALSE(Inverse.ContainsNaN());
    // Removing the translation leaves (1,1,5). The Z scale is 0, so the 5 cannot be recovered and
    // must become 0 instead of an infinity.
    ExpectVectorNear(Flat.InverseTransformPosition(FVector(2, 3, 8)), FVector(1, 1, 0));
}

TEST(MathTransform, MatrixRoundTripKeepsMirroring)
{
    struct FCase
    {
        FTransform Transform;
    };
    const FCase Cases[] = {
        {FTransform(FRotator(30, 60, 90), FVector(1, 2, 3), FVector(1, 2, 3))},
        {FTransform(FRotator(0, 45, 0), FVector(-4, 0, 0), FVector(-1, 1, 1))},
        {FTransform(FRotator(-80, 10, 5), FVector(0), FVector(2, -2, 0.5))},
    };
    for (const FCase& C : Cases)
    {
        const FTransform Back(C.Transform.ToMatrixWithScale());
        // A matrix does not tell which axis was mirrored, because a flip on one axis equals a flip
        // on another plus a rotation. Moved points are compared for that reason, not rotation and
        // scale separately.
        for (const FVector& P : SamplePoints) ExpectVectorNear(Back.TransformPosition(P), C.Transform.TransformPosition(P), 1e-8);
        // A negative determinant means mirrored, so its sign has to survive the round trip
        // whichever axis ends up carrying it.
        EXPECT_EQ(Back.GetDeterminant() < 0, C.Transform.GetDeterminant() < 0);
    }
}

TEST(MathTransform, MatrixInverseAndDeterminant)
{
    const FMatrix M = FScaleRotationTranslationMatrix(FVector(2, 3, 0.5), FRotator(20, 40, 60), FVector(7, -8, 9));
    // The determinant is the product of the scales, 2 * 3 * 0.5 = 3; rotation contributes 1 and
    // translation nothing.
    EXPECT_NEAR(M.Determinant(), 3.0, 1e-12);
    EXPECT_TRUE((M * M.Inverse()).Equals(FMatrix::Identity, 1e-12));
    for (const FVector& P : SamplePoints) ExpectVectorNear(M.InverseTransformPosition(FVector(M.TransformPosition(P))), P);
    // A singular matrix inverts to the identity rather than to infinities.
    EXPECT_EQ(FScaleMatrix(FVector(1, 0, 1)).Inverse(), FMatrix::Identity);
}

TEST(MathTransform, BoxTransformCoversEveryCorner)
{
    const FBox Box(FVector(-1, -2, -3), FVector(4, 5, 6));
    const FTransform T(FRotator(33, 71, -12), FVector(10, 20, 30), FVector(1, 2, 0.5));
    // After a rotation any of the eight corners may be the extreme one on an axis, so moving just
    // Min and Max would give a box that is too small.
    const FBox Moved = Box.TransformBy(T);
    const UE::Geometry::FAxisAlignedBox3d Exact = UE::Geometry::FAxisAlignedBox3d(Box).Transformed(T);
    EXPECT_TRUE(Moved.Min.Equals(Exact.Min, 1e-9));
    EXPECT_TRUE(Moved.Max.Equals(Exact.Max, 1e-9));
    // An empty box has no corners to move and must stay invalid, not turn into a box around the
    // translation.
    EXPECT_FALSE(FBox(ForceInit).TransformBy(T).IsValid);
}
