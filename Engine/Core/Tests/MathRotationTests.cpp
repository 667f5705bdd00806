/*
 * Rotators, quaternions and rotation matrices must describe the same turn, and the cases here pin
 * the signs and the order they share. Hand-worked axis cases fix the conventions first, then a
 * table of sample rotators goes through the conversions and back. Where several sets of angles can
 * mean one rotation, quaternions or rotated vectors are compared instead of angles. Further cases
 * cover composition order, turning one vector onto another, and the ranges that angles are wrapped
 * into.
 */
#include "Math/MathTypes.h"

#include <gtest/gtest.h>

namespace
{
// Compares component by component, so a failure shows which axis is off while the message prints
// the whole vector. EXPECT does not stop the test, so the remaining cases of a loop still run.
void ExpectVectorNear(const FVector& Actual, const FVector& Expected, double Tolerance = 1e-9)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance) << Actual.ToString();
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance) << Actual.ToString();
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance) << Actual.ToString();
}

// Rotators chosen to hit every branch of the matrix-to-quaternion conversion and the gimbal cases.
const FRotator SampleRotators[] = {
    {0, 0, 0},       {10, 20, 30},   {-45, 135, 60}, {80, -170, -20}, {0, 180, 0},  {179, 0, 0},
    {0, 0, 179},     {30, 90, 179},  {-89.5, 10, 5}, {89.9, 45, 0},   {90, 30, 0},  {-90, -60, 0},
    {0, -179.5, 90}, {12, 250, -300}};
} // namespace

TEST(MathRotation, RotatorAxesFollowEngineConventions)
{
    struct FCase
    {
        FRotator Rotator;
        FVector Input;
        FVector Expected;
    };
    // The last case shows the order: pitch leaves (0,1,0) alone because it turns about that axis,
    // then yaw takes it to (-1,0,0). With yaw first the result would be (0,0,-1).
    const FCase Cases[] = {
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},   // yaw turns forward towards right
        {{90, 0, 0}, {1, 0, 0}, {0, 0, 1}},   // pitch lifts the nose
        {{0, 0, 90}, {0, 1, 0}, {0, 0, -1}},  // roll dips the right side
        {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}},
        {{0, 90, 90}, {0, 1, 0}, {0, 0, -1}}, // roll is applied before yaw
        {{90, 90, 0}, {0, 1, 0}, {-1, 0, 0}}, // pitch is applied before yaw
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Rotator.ToString());
        ExpectVectorNear(C.Rotator.RotateVector(C.Input), C.Expected);
        ExpectVectorNear(FRotationMatrix(C.Rotator).TransformVector(C.Input), C.Expected);
        ExpectVectorNear(FQuatRotationMatrix(C.Rotator.Quaternion()).TransformVector(C.Input), C.Expected);
    }
    // The roll of 45 cannot show in either vector, because roll is applied first and turns about
    // the forward axis itself.
    ExpectVectorNear(FRotator(30, 60, 45).Vector(), FRotator(30, 60, 45).Quaternion().GetForwardVector());
}

TEST(MathRotation, RotatorQuatAndMatrixAgree)
{
    for (const FRotator& R : SampleRotators)
    {
        SCOPED_TRACE(R.ToString());
        const FQuat Q = R.Quaternion();
        const FMatrix M = FRotationMatrix(R);
        EXPECT_NEAR(Q.Size(), 1.0, 1e-12);
        EXPECT_TRUE(FQuatRotationMatrix(Q).Equals(M, 1e-12));
        EXPECT_TRUE(FQuat(M).Equals(Q, 1e-9));
        // Back to a rotator: the angles may differ, the rotation may not.
        const FRotator Back = Q.Rotator();
        // At a pitch of 90 degrees yaw and roll turn about the same line, so many angle pairs give
        // one rotation and the quaternions have to be compared.
        EXPECT_TRUE(Back.Quaternion().Equals(Q, 1e-7)) << Back.ToString();
        EXPECT_TRUE(M.Rotator().Quaternion().Equals(Q, 1e-7));
    }
}

TEST(MathRotation, QuatToRotatorKeepsPlainAngles)
{
    // These pitches lie strictly between -90 and 90 and the other angles within -180 to 180, so
    // the angles are unique and can be compared directly.
    const FRotator Plain[] = {{10, 20, 30}, {-45, 135, 60}, {0, -90, 0}, {60, 0, -120}};
    for (const FRotator& R : Plain) EXPECT_TRUE(R.Quaternion().Rotator().Equals(R, 1e-9)) << R.ToString();
}

TEST(MathRotation, QuatProductAppliesRightOperandFirst)
{
    const FQuat Yaw(FVector(0, 0, 1), FMath::DegreesToRadians(90.0));
    const FQuat Pitch = FRotator(90, 0, 0).Quaternion();
    const FVector V(1, 0, 0);
    ExpectVectorNear((Yaw * Pitch).RotateVector(V), Yaw.RotateVector(Pitch.RotateVector(V)));
    // Pitch lifts (1,0,0) to (0,0,1), which a yaw about Z leaves in place. Swapped, yaw gives
    // (0,1,0), which lies on the pitch axis and stays there.
    ExpectVectorNear((Yaw * Pitch).RotateVector(V), FVector(0, 0, 1));
    ExpectVectorNear((Pitch * Yaw).RotateVector(V), FVector(0, 1, 0));
    ExpectVectorNear(Yaw.UnrotateVector(Yaw.RotateVector(FVector(3, -2, 7))), FVector(3, -2, 7));
    // Matrices compose in the opposite written order: row vectors go through the left factor first.
    EXPECT_TRUE((FQuatRotationMatrix(Pitch) * FQuatRotationMatrix(Yaw)).Equals(FQuatRotationMatrix(Yaw * Pitch), 1e-12));
}

TEST(MathRotation, FindBetweenHandlesParallelAndOppositeVectors)
{
    // Opposite vectors have a zero cross product and so no unique turning axis. The loop therefore
    // checks where the first vector lands, not which quaternion was chosen.
    const FVector Pairs[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}}, {{0, 0, 1}, {0, 0, -1}}, {{1, 0, 0}, {-1, 0, 0}},
                                {{0.6, 0.8, 0}, {-0.6, -0.8, 0}}, {{0, 3, 4}, {1, 1, 1}}};
    for (const auto& Pair : Pairs)
    {
        const FQuat Q = FQuat::FindBetweenVectors(Pair[0], Pair[1]);
        EXPECT_NEAR(Q.Size(), 1.0, 1e-12);
        ExpectVectorNear(Q.RotateVector(Pair[0].GetSafeNormal()), Pair[1].GetSafeNormal(), 1e-9);
    }
}

TEST(MathRotation, VectorRotationPointsForwardAlongVector)
{
    const FVector Directions[] = {{1, 0, 0}, {0, -2, 0}, {1, 1, 1}, {-3, 0.5, -2}};
    for (const FVector& D : Directions)
    {
        ExpectVectorNear(D.Rotation().Vector(), D.GetSafeNormal());
        ExpectVectorNear(D.ToOrientationQuat().GetAxisX(), D.GetSafeNormal());
        // A direction fixes pitch and yaw but says nothing about roll, which has to come out as 0.
        EXPECT_NEAR(D.Rotation().Roll, 0.0, 1e-12);
    }
}

TEST(MathRotation, RotatorNormalisation)
{
    EXPECT_DOUBLE_EQ(FRotator::NormalizeAxis(270.0), -90.0);
    // The lower end wraps to the upper one, so the normalised range excludes -180 and includes
    // 180.
    EXPECT_DOUBLE_EQ(FRotator::NormalizeAxis(-180.0), 180.0);
    EXPECT_DOUBLE_EQ(FRotator::ClampAxis(-90.0), 270.0);
    EXPECT_DOUBLE_EQ(FRotator::ClampAxis(720.0), 0.0);
    // By whole turns, 370 - 360 = 10, -190 + 360 = 170 and 540 - 360 = 180.
    EXPECT_TRUE(FRotator(370, -190, 540).GetNormalized().Equals(FRotator(10, 170, 180)));
    const FRotator R(20, 40, 60);
    // Negating the three angles is not an inverse in general, since the order of the turns must be
    // reversed too. The product with the original shows whether the rotation is really undone.
    EXPECT_TRUE((R.Quaternion() * R.GetInverse().Quaternion()).IsIdentity(1e-9));
}
