// The stamp images on their own: the capture's nearest-sample fill with its 8-pixel reach and
// transparent border, and the radial blend of an edited image over a capture for the blend
// settings the panel offers (inner radius, falloff, centre), checked pixel by pixel; and the
// upright surface frame the stamp is laid in.

#include "Tools/StampEdit/QKStampImages.h"
#include "Tools/StampEdit/QKStampSurfaceFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// A square image of one colour. FColor's four bytes lie in memory as B, G, R, A, which is the
// BGRA8 pixel layout, so each pixel can be copied whole.
FImage Filled(int32 Size, FColor Color)
{
    FImage Image(Size, Size, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (size_t Pixel = 0; Pixel < size_t(Size) * Size; ++Pixel)
        std::memcpy(&Image.RawData[Pixel * 4], &Color, 4);
    return Image;
}
// Reads one pixel back from tightly packed rows. Nothing checks X and Y, so callers must stay
// inside the image.
FColor At(const FImage& Image, int32 X, int32 Y)
{
    FColor Color;
    std::memcpy(&Color, &Image.RawData[(size_t(Y) * Image.SizeX + X) * 4], 4);
    return Color;
}
// The generated colour is larger than the captured one in red, green and blue, so any true mix
// lies strictly between them; the falloff case below relies on that.
const FColor CapturedColor(10, 20, 30, 255);
const FColor GeneratedColor(200, 100, 50, 255);
} // namespace

TEST(StampBasedEditImages, CaptureTakesNearbySamplesAndLeavesTheRestTransparent)
{
    // Sample colours are linear and the image is sRGB, so the fill has to encode them. The two
    // samples sit four pixels apart to put pixel 12 exactly halfway.
    const ZV::Vector4f Red{1, 0, 0, 1}, Blue{0, 0, 1, 1};
    const std::vector<FQKStampSample> Samples = {{10, 10, Red}, {14, 10, Blue}};
    FImage Image(32, 32, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    // Filled with a non-zero byte first, so the zero pixels expected below prove that the fill
    // clears what it cannot reach.
    std::memset(Image.RawData.data(), 77, Image.RawData.size());
    ASSERT_TRUE(QK::FillStampImageFromSamples(Samples, Image));

    EXPECT_EQ(At(Image, 10, 10), FColor(255, 0, 0, 255)) << "a pixel on a sample takes its colour";
    EXPECT_EQ(At(Image, 14, 10), FColor(0, 0, 255, 255));
    const FColor Middle = At(Image, 12, 10); // equally far from both: the linear mean, encoded
    EXPECT_EQ(Middle.R, Middle.B);
    // Averaging the encoded bytes instead would give about 128, so the bound of 180 tells a linear
    // mean from an encoded one.
    EXPECT_GT(Middle.R, 180) << "the mean of 1 and 0 is 0.5 linear, 188 in sRGB";
    // The reach is inclusive: (10, 18) is exactly 8 from the red sample and about 8.9 from the
    // blue one. One row further down the distances are 9 and about 9.8, and the pixel stays empty.
    EXPECT_EQ(At(Image, 10, 18).A, 255) << "8 pixels away still reaches";
    EXPECT_EQ(At(Image, 10, 19), FColor(0, 0, 0, 0)) << "farther than 8 pixels from every sample";
    EXPECT_EQ(At(Image, 30, 30), FColor(0, 0, 0, 0));

    // Samples on the border keep their colour but not their alpha.
    FImage Small(8, 8, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    ASSERT_TRUE(QK::FillStampImageFromSamples({{0, 0, Red}, {4, 4, Red}}, Small));
    EXPECT_EQ(At(Small, 0, 0), FColor(255, 0, 0, 0));
    EXPECT_EQ(At(Small, 4, 4).A, 255);
    // Both an empty sample list and an image that is not BGRA8 are refused with false.
    EXPECT_FALSE(QK::FillStampImageFromSamples({}, Small));
    FImage WrongFormat(8, 8, ERawImageFormat::G8);
    EXPECT_FALSE(QK::FillStampImageFromSamples(Samples, WrongFormat));
}

TEST(StampBasedEditImages, BlendFollowsInnerRadiusFalloffAndCentre)
{
    const FImage Captured = Filled(64, CapturedColor);
    const FImage Generated = Filled(64, GeneratedColor);
    enum class EExpect { Captured, Generated, Between };
    struct FCase
    {
        const char* Name;
        // Filled in the order inner radius, falloff width, then the centre as fractions of the
        // side, so 0.5, 0.5 is the middle of the image.
        FQKStampBlend Blend;
        int32 X, Y;
        EExpect Expect;
    };
    // Distances are in half sides (32 pixels) from the centre to the pixel's middle.
    const FCase Cases[] = {
        {"no inner, no falloff: capture everywhere", {0.0f, 0.0f, 0.5f, 0.5f}, 32, 32, EExpect::Captured},
        {"defaults: the middle is generated", {0.5f, 0.4f, 0.5f, 0.5f}, 40, 32, EExpect::Generated},
        {"defaults: inside the falloff", {0.5f, 0.4f, 0.5f, 0.5f}, 55, 32, EExpect::Between},
        {"defaults: beyond inner + falloff", {0.5f, 0.4f, 0.5f, 0.5f}, 61, 32, EExpect::Captured},
        {"inner 1: the disc touches the sides", {1.0f, 0.0f, 0.5f, 0.5f}, 32, 3, EExpect::Generated},
        {"inner 1: the corners stay captured", {1.0f, 0.0f, 0.5f, 0.5f}, 4, 4, EExpect::Captured},
        {"centre in a corner: generated there", {0.5f, 0.0f, 0.0f, 0.0f}, 5, 5, EExpect::Generated},
        {"centre in a corner: captured across", {0.5f, 0.0f, 0.0f, 0.0f}, 40, 40, EExpect::Captured},
        {"negative values count as 0", {-1.0f, -1.0f, 0.5f, 0.5f}, 33, 33, EExpect::Captured},
    };
    // Pixel (55, 32) shows the measure: its middle is 23.5 and 0.5 pixels from the centre at 32,
    // about 0.73 half sides, which lies between the inner radius 0.5 and the outer limit 0.9.
    // Pixel (61, 32) is at about 0.92 and so beyond it.
    for (const FCase& Case : Cases)
    {
        // A new empty image for each case, so the size check shows that the blend sets up its own
        // output.
        FImage Preview;
        ASSERT_TRUE(QK::CompositeStampImages(Captured, Generated, Case.Blend, Preview)) << Case.Name;
        ASSERT_EQ(Preview.SizeX, 64);
        const FColor Pixel = At(Preview, Case.X, Case.Y);
        // Outside the falloff the colours are compared exactly: a weight of 0 or 1 must return the
        // source bytes without rounding drift.
        if (Case.Expect == EExpect::Captured)
            EXPECT_EQ(Pixel, CapturedColor) << Case.Name;
        else if (Case.Expect == EExpect::Generated)
            EXPECT_EQ(Pixel, GeneratedColor) << Case.Name;
        else
        {
            EXPECT_GT(Pixel.R, CapturedColor.R) << Case.Name;
            EXPECT_LT(Pixel.R, GeneratedColor.R) << Case.Name;
            EXPECT_GT(Pixel.G, CapturedColor.G) << Case.Name;
            EXPECT_LT(Pixel.G, GeneratedColor.G) << Case.Name;
        }
        // Alpha is cleared at the edge whatever the blend settings are. The case pixels keep clear
        // of that edge, since they are compared including alpha.
        EXPECT_EQ(At(Preview, 1, 32).A, 0) << Case.Name << ": the border is transparent";
        EXPECT_EQ(At(Preview, 32, 62).A, 0) << Case.Name;
    }
}

TEST(StampBasedEditImages, BlendWithoutAnEditOfTheSameSizeCopiesTheCapture)
{
    // Capture, preview and edit have three different sizes (16, 4 and 8), so the size of the
    // result tells which image it came from.
    const FImage Captured = Filled(16, CapturedColor);
    FImage Preview = Filled(4, GeneratedColor);
    ASSERT_TRUE(QK::CompositeStampImages(Captured, Filled(8, GeneratedColor), FQKStampBlend{}, Preview));
    EXPECT_EQ(Preview.SizeX, 16);
    // Comparing all the bytes also shows that this fallback adds no transparent border, unlike a
    // real blend.
    EXPECT_EQ(Preview.RawData, Captured.RawData);
    // An empty capture makes the blend fail. The preview still holds the copy from the call above,
    // which is what the next check compares against.
    EXPECT_FALSE(QK::CompositeStampImages(FImage(), Captured, FQKStampBlend{}, Preview));
    EXPECT_EQ(Preview.RawData, Captured.RawData) << "a failed blend leaves the preview";

    const FImage Start = QK::MakeStampStartImage();
    EXPECT_EQ(Start.SizeX, 1024);
    // Half-transparent grey begins at pixel 2; pixels 1 and 1022 of the 1024 belong to the
    // transparent border.
    EXPECT_EQ(At(Start, 2, 2), FColor(128, 128, 128, 128));
    EXPECT_EQ(At(Start, 1, 500), FColor(0, 0, 0, 0));
    EXPECT_EQ(At(Start, 1022, 1022), FColor(0, 0, 0, 0));
}

TEST(StampBasedEditImages, SurfaceFrameStandsUprightOnWallsAndTurnsWithTheRotation)
{
    // A wall facing -x and a floor facing +z (the floor's corners wind the other way round).
    UE::Geometry::FDynamicMesh3 Mesh;
    for (const FVector3d& P : {FVector3d(0, -1, -1), FVector3d(0, 1, -1), FVector3d(0, 1, 1), FVector3d(5, 0, 0), FVector3d(6, 0, 0),
                               FVector3d(5, 1, 0)})
        Mesh.AppendVertex(P);
    // Vertex IDs follow the order of appending: 0 to 2 lie in the plane x = 0, 3 to 5 in the plane
    // z = 0.
    const int32 Wall = Mesh.AppendTriangle(0, 1, 2);
    const int32 Floor = Mesh.AppendTriangle(3, 4, 5);
    ASSERT_GE(Wall, 0);
    ASSERT_GE(Floor, 0);

    const UE::Geometry::FFrame3d Upright = QK::MakeStampSurfaceFrame(Mesh, Wall, FVector3d(0, 0.3, -0.2));
    // The absolute value leaves the sign of the normal open; only its axis is checked.
    EXPECT_NEAR(std::abs(Upright.Z().X), 1.0, 1e-9) << "the frame's normal is the wall's";
    EXPECT_NEAR(Upright.Y().Z, 1.0, 1e-9) << "Y points up the wall";
    EXPECT_NEAR(Upright.Origin.Y, 0.3, 1e-12);

    const UE::Geometry::FFrame3d Turned = QK::MakeStampSurfaceFrame(Mesh, Wall, FVector3d(0, 0.3, -0.2), 90.0);
    EXPECT_NEAR((Turned.X() - Upright.Y()).Size(), 0.0, 1e-9) << "rotation 90 turns X to where Y was";

    // On the floor nothing is "up" in the tangent plane: the shortest rotation from +z stays.
    const UE::Geometry::FFrame3d Flat = QK::MakeStampSurfaceFrame(Mesh, Floor, FVector3d(5.2, 0.2, 0));
    // Built from Flat's own normal, so the comparison holds for either sign of it and only tests
    // the turn about that normal.
    const UE::Geometry::FFrame3d Shortest(FVector3d(5.2, 0.2, 0), Flat.Z());
    EXPECT_NEAR(std::abs(Flat.Z().Z), 1.0, 1e-9);
    EXPECT_NEAR((Flat.Y() - Shortest.Y()).Size(), 0.0, 1e-9);
}
