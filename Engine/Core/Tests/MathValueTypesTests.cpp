/*
 * Small value types are checked here: colours, boxes, frames and vector helpers. Colours go
 * through byte, linear and HSV forms and back, and boxes through the engine and geometry types,
 * which must agree on what empty means. Frames are tested by building points from their own axes,
 * so the expected local coordinates are known in advance. Degenerate input, such as grey colours,
 * single-point boxes, parallel rays and tiny vectors, has its own expectations.
 */
#include "Math/MathTypes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace UE::Geometry;

TEST(MathColor, SRGBBytesRoundTrip)
{
    for (int I = 0; I < 256; ++I)
    {
        // The channels get different values so that a swapped channel shows up. Red, green and
        // alpha run through all 256 bytes, blue through 0 to 127.
        const FColor C(uint8_t(I), uint8_t(255 - I), uint8_t(I / 2), uint8_t(I));
        EXPECT_EQ(FLinearColor(C).ToFColor(true), C) << I;
        // Reinterpreting skips the sRGB curve, so the way back must skip it too, hence false here
        // and true above.
        EXPECT_EQ(C.ReinterpretAsLinear().ToFColor(false), C) << I;
    }
    // 128 / 255 is about 0.502 as a plain fraction; the sRGB curve brings it down to about 0.216.
    EXPECT_NEAR(FLinearColor(FColor(128, 128, 128)).R, 0.2158605f, 1e-6f);
    // Out-of-range channels clamp to 255 and 0, and 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(FLinearColor(2.0f, -1.0f, 0.5f, 1.0f).ToFColor(false), FColor(255, 0, 128, 255));
}

TEST(MathColor, ColorBytesAreStoredBlueGreenRedAlpha)
{
    const FColor C(0x11, 0x22, 0x33, 0x44);
    uint8_t Bytes[4];
    // Copying the raw bytes checks the layout in memory, which reading the fields by name would
    // not show.
    std::memcpy(Bytes, &C, 4);
    EXPECT_EQ(Bytes[0], 0x33);
    EXPECT_EQ(Bytes[1], 0x22);
    EXPECT_EQ(Bytes[2], 0x11);
    EXPECT_EQ(Bytes[3], 0x44);
    EXPECT_EQ(C.ToPackedARGB(), 0x44112233u);
    EXPECT_EQ(FColor(0x44112233u), C);
}

TEST(MathColor, HSVRoundTrip)
{
    // The grey entry has no hue and zero saturation, so the conversion must cope with equal
    // channels.
    const FLinearColor Colors[] = {{1, 0, 0, 1}, {0.2f, 0.7f, 0.4f, 0.5f}, {0.9f, 0.1f, 0.8f, 1}, {0.3f, 0.3f, 0.3f, 1}};
    for (const FLinearColor& C : Colors) EXPECT_TRUE(C.LinearRGBToHSV().HSVToLinearRGB().Equals(C, 1e-5f)) << C.ToString();
    EXPECT_TRUE(FLinearColor(120, 1, 1, 1).HSVToLinearRGB().Equals(FLinearColor::Green, 1e-6f));
}

TEST(MathBoxes, EmptyBoxesStayEmptyAndConvert)
{
    FAxisAlignedBox3d Box;
    EXPECT_TRUE(Box.IsEmpty());
    EXPECT_EQ(Box.DiagonalLength(), 0.0);
    // Growing an empty box must not make it a real one.
    Box.Expand(5.0);
    EXPECT_TRUE(Box.IsEmpty());
    EXPECT_FALSE(FBox(Box).IsValid);
    EXPECT_TRUE(FAxisAlignedBox3d(FBox(ForceInit)).IsEmpty());

    Box.Contain(FVector(1, 2, 3));
    EXPECT_FALSE(Box.IsEmpty());
    // One point makes a box with no volume that still is not empty, so volume cannot serve as the
    // emptiness test.
    EXPECT_EQ(Box.Volume(), 0.0);
    Box.Contain(FVector(-1, 0, 5));
    // The corners are now (-1,0,3) and (1,2,5), whose midpoint is (0,1,4).
    EXPECT_EQ(Box.Center(), FVector(0, 1, 4));
    EXPECT_TRUE(Box.Contains(FVector(1, 2, 3)));
    // Only X lies outside, by 3 - 1 = 2, so the squared distance is 4.
    EXPECT_EQ(Box.DistanceSquared(FVector(3, 1, 4)), 4.0);
    EXPECT_TRUE(Box.Intersect(FAxisAlignedBox3d(FVector(10), FVector(11))).IsEmpty());

    FBox Engine(ForceInit);
    Engine += FVector(1, 2, 3);
    Engine += FVector(-1, 0, 5);
    EXPECT_TRUE(Engine.IsValid);
    EXPECT_EQ(FAxisAlignedBox3d(Engine), Box);
    EXPECT_FALSE(Engine.Overlap(FBox(FVector(10), FVector(11))).IsValid);
}

TEST(MathFrames, FramePointsAndPlanes)
{
    const FFrame3d Frame(FVector(10, 20, 30), FRotator(25, 70, -40).Quaternion());
    const FVector P(3, -7, 12);
    EXPECT_TRUE(Frame.FromFramePoint(Frame.ToFramePoint(P)).Equals(P, 1e-9));
    EXPECT_TRUE(Frame.ToFramePoint(Frame.Origin + Frame.Z() * 4.0).Equals(FVector(0, 0, 4), 1e-9));
    // The 9 along Z is the height above the plane and is dropped, leaving (2, 3).
    const FVector2d UV = Frame.ToPlaneUV(Frame.Origin + Frame.X() * 2.0 + Frame.Y() * 3.0 + Frame.Z() * 9.0);
    EXPECT_TRUE(UV.Equals(FVector2d(2, 3), 1e-9));
    EXPECT_TRUE(Frame.FromPlaneUV(UV).Equals(Frame.Origin + Frame.X() * 2.0 + Frame.Y() * 3.0, 1e-9));

    FVector Hit;
    // ASSERT stops the test on a miss, because Hit is read next. Axis 2 picks the plane normal to
    // Z: the ray starts 5 above it and lands one unit along X.
    ASSERT_TRUE(Frame.RayPlaneIntersection(Frame.Origin + Frame.Z() * 5.0 + Frame.X(), -Frame.Z(), 2, Hit));
    EXPECT_TRUE(Hit.Equals(Frame.Origin + Frame.X(), 1e-9));
    EXPECT_FALSE(Frame.RayPlaneIntersection(Frame.Origin + Frame.Z(), Frame.Z(), 2, Hit)); // plane behind the ray
    EXPECT_FALSE(Frame.RayPlaneIntersection(Frame.Origin + Frame.Z(), Frame.X(), 2, Hit)); // parallel
}

TEST(MathFrames, FrameFromNormalAndConstrainedAlignment)
{
    const FVector Normal = FVector(1, 2, 2).GetSafeNormal();
    FFrame3d Frame(FVector(0), Normal);
    EXPECT_TRUE(Frame.Z().Equals(Normal, 1e-12));

    const FVector Target = FVector(0, 1, 0);
    // Target is not perpendicular to the normal, so X cannot reach it by turning about Z. The best
    // it can do is Target's projection into the plane, worked out below.
    Frame.ConstrainedAlignAxis(0, Target, Frame.Z());
    EXPECT_TRUE(Frame.Z().Equals(Normal, 1e-12)); // only turned about the normal
    const FVector Projected = (Target - Normal * (Target | Normal)).GetSafeNormal();
    EXPECT_TRUE(Frame.X().Equals(Projected, 1e-9));

    FFrame3d Aligned;
    Aligned.AlignAxis(2, FVector(0, 0, -1));
    EXPECT_TRUE(Aligned.Z().Equals(FVector(0, 0, -1), 1e-12));
}

TEST(MathVectors, SafeNormalsAndTriangleWinding)
{
    // A length of 1e-5 counts as too short and gives the zero vector, while 1e-3 is still
    // normalised.
    EXPECT_EQ(FVector(0, 0, 1e-5).GetSafeNormal(), FVector::ZeroVector);
    EXPECT_TRUE(FVector(0, 0, 1e-3).GetSafeNormal().Equals(FVector(0, 0, 1)));
    FVector V(3, 4, 0);
    // Normalize changes V in place and returns the length it had before.
    EXPECT_DOUBLE_EQ(Normalize(V), 5.0);
    EXPECT_TRUE(V.Equals(FVector(0.6, 0.8, 0)));
    EXPECT_EQ((FVector(1, 0, 0) ^ FVector(0, 1, 0)), FVector(0, 0, 1));
    // Triangles wound clockwise when seen from +Z (X forward, Y right) face +Z.
    EXPECT_TRUE(VectorUtil::Normal(FVector(0, 0, 0), FVector(0, 1, 0), FVector(1, 0, 0)).Equals(FVector(0, 0, 1)));
    // The weights follow the order of the corners: 0.5 * (0,0,0) + 0.25 * (1,0,0) + 0.25 * (0,1,0)
    // gives the point back.
    const FVector Bary = VectorUtil::BarycentricCoords(FVector(0.25, 0.25, 0), FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0));
    EXPECT_TRUE(Bary.Equals(FVector(0.5, 0.25, 0.25), 1e-12));
}
