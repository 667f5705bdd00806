#include "Math/MathTypes.h"

#include <gtest/gtest.h>

namespace
{
// World X forward, Y right, Z up to view X right, Y up, Z forward.
const FMatrix ViewAxes(FPlane(0, 0, 1, 0), FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 0, 1));

FVector4 Project(const FMatrix& ViewProjection, const FVector& Point) { return ViewProjection.TransformFVector4(FVector4(Point, 1.0)); }
} // namespace

TEST(MathProjection, ReversedZMapsNearToOneAndFarToZero)
{
    struct FCase
    {
        double Near, Far;
    };
    const FCase Cases[] = {{10, 10000}, {1, 100}};
    for (const FCase& C : Cases)
    {
        const FMatrix P = FReversedZPerspectiveMatrix(FMath::DegreesToRadians(45.0), 1600.0, 900.0, C.Near, C.Far);
        const auto Depth = [&P](double Z) {
            const FVector4 Clip = P.TransformFVector4(FVector4(0, 0, Z, 1));
            return Clip.Z / Clip.W;
        };
        EXPECT_NEAR(Depth(C.Near), 1.0, 1e-12);
        EXPECT_NEAR(Depth(C.Far), 0.0, 1e-12);
        EXPECT_GT(Depth(C.Near * 2), Depth(C.Near * 3)); // depth falls with distance
        EXPECT_LT(P.M[3][3], 1.0);                      // how callers tell perspective from orthographic
    }
    // Near == far means an infinite far plane: depth tends to zero, never below.
    const FMatrix Infinite = FReversedZPerspectiveMatrix(FMath::DegreesToRadians(45.0), 1.0, 1.0, 10.0);
    const FVector4 FarClip = Infinite.TransformFVector4(FVector4(0, 0, 1e12, 1));
    EXPECT_GT(FarClip.Z / FarClip.W, 0.0);
    EXPECT_LT(FarClip.Z / FarClip.W, 1e-10);
}

TEST(MathProjection, CameraLooksAlongXWithYRightAndZUp)
{
    const FVector Eye(-500, 0, 100);
    const FRotator CameraRotation(0, 0, 0);
    const FMatrix View = FTranslationMatrix(-Eye) * FInverseRotationMatrix(CameraRotation) * ViewAxes;
    const FMatrix Proj = FReversedZPerspectiveMatrix(FMath::DegreesToRadians(45.0), 800.0, 800.0, 10.0);
    const FMatrix ViewProj = View * Proj;

    const FVector4 Ahead = Project(ViewProj, Eye + FVector(100, 0, 0));
    EXPECT_NEAR(Ahead.X / Ahead.W, 0.0, 1e-12);
    EXPECT_NEAR(Ahead.Y / Ahead.W, 0.0, 1e-12);
    EXPECT_GT(Ahead.W, 0.0);
    const FVector4 Right = Project(ViewProj, Eye + FVector(100, 10, 0));
    EXPECT_GT(Right.X / Right.W, 0.0);
    const FVector4 Up = Project(ViewProj, Eye + FVector(100, 0, 10));
    EXPECT_GT(Up.Y / Up.W, 0.0);
    // The 45 degree half angle puts a point at 45 degrees to the right on the edge of the image.
    const FVector4 Edge = Project(ViewProj, Eye + FVector(100, 100, 0));
    EXPECT_NEAR(Edge.X / Edge.W, 1.0, 1e-12);

    // The look-from matrix builds the same view.
    EXPECT_TRUE(FLookFromMatrix(Eye, FVector(1, 0, 0), FVector(0, 0, 1)).Equals(View, 1e-12));
}

TEST(MathProjection, ReversedZOrthoMapsRangeToOneThroughZero)
{
    const double ZScale = 1.0 / 1000.0, ZOffset = 0.0;
    const FMatrix P = FReversedZOrthoMatrix(200.0, 100.0, ZScale, ZOffset);
    EXPECT_NEAR(P.TransformFVector4(FVector4(0, 0, 0, 1)).Z, 1.0, 1e-12);
    EXPECT_NEAR(P.TransformFVector4(FVector4(0, 0, 1000, 1)).Z, 0.0, 1e-12);
    EXPECT_NEAR(P.TransformFVector4(FVector4(200, 100, 0, 1)).X, 1.0, 1e-12);
    EXPECT_NEAR(P.TransformFVector4(FVector4(200, 100, 0, 1)).Y, 1.0, 1e-12);
    EXPECT_GE(P.M[3][3], 1.0);
}
