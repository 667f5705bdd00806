// Image samples for the texture tools and cell transforms for the grid tools.

#include "ZVCellTransformConversion.h"
#include "ZVImageSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// 3 x 2 pixels, red in the lowest byte.
const uint32 Image[6] = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF0000A0, 0xFF0000B0, 0xFF0000C0};

// One lookup in the 3 x 2 image: the coordinate, the filter, whether the call accepts it and the
// colour written. Rows that expect a refusal also expect opaque black, because the output is set
// in that case too.
struct FSampleCase
{
    const char* Name;
    double U, V;
    bool bNearest;
    bool bExpected;
    uint32 ExpectedColor;
};

void PrintTo(const FSampleCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class ZVSampleImageRGBA8 : public ::testing::TestWithParam<FSampleCase>
{
};

TEST_P(ZVSampleImageRGBA8, GivesThePixelUnderTheCoordinateOrOpaqueBlack)
{
    const FSampleCase& Case = GetParam();
    // A start value that no case expects, so a call that leaves the output unwritten fails the
    // comparison.
    uint32 Color = 0x12345678;
    EXPECT_EQ(SampleImageRGBA8(Image, 3, 2, FVector2d(Case.U, Case.V), Color, Case.bNearest), Case.bExpected);
    EXPECT_EQ(Color, Case.ExpectedColor);
}

// Every ordered comparison with NaN is false, so a range check of the form "below 0 or above 1"
// would let it through; the NotANumber case covers that.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// SecondRow: 0.5 x 3 = 1.5 gives column 1 and 0.75 x 2 = 1.5 gives row 1, which is pixel 4, 0xB0.
// Bilinear samples measure from pixel centres: v = 0.25 falls on the centre of row 0 and gives
// 0x20 unblended, while v = 0.5 lies halfway between the rows, so (0x20 + 0xB0) / 2 = 0x68.
INSTANTIATE_TEST_SUITE_P(
    Coordinates, ZVSampleImageRGBA8,
    ::testing::Values(FSampleCase{"BelowZero", -0.0001, 0.5, true, false, 0xFF000000}, FSampleCase{"AboveOne", 0.5, 1.0001, true, false, 0xFF000000},
                      FSampleCase{"NotANumber", NaN, 0.5, false, false, 0xFF000000}, FSampleCase{"Origin", 0, 0, true, true, 0xFF000010},
                      FSampleCase{"SecondRow", 0.5, 0.75, true, true, 0xFF0000B0},
                      // u = 1 and v = 1 stay on the last column and row.
                      FSampleCase{"FarCorner", 1, 1, true, true, 0xFF0000C0}, FSampleCase{"RightEdge", 1, 0, true, true, 0xFF000030},
                      FSampleCase{"BilinearPixelCentre", 0.5, 0.25, false, true, 0xFF000020},
                      FSampleCase{"BilinearBetweenRows", 0.5, 0.5, false, true, 0xFF000068}),
    [](const auto& Info) { return Info.param.Name; });

TEST(ZVSampleImageRGBA8, EmptyImageIsRefused)
{
    // Starts as transparent black, so the opaque black expected below must have been written by
    // the refused call. A missing image and a zero width are refused alike.
    uint32 Color = 0;
    EXPECT_FALSE(SampleImageRGBA8(nullptr, 3, 2, FVector2d(0.5, 0.5), Color, true));
    EXPECT_EQ(Color, 0xFF000000u);
    EXPECT_FALSE(SampleImageRGBA8(Image, 0, 2, FVector2d(0.5, 0.5), Color, true));
}

TEST(ZVConvertCellTransformToSequence, AppendsOneTransformPerOperationInOrder)
{
    ZV::ModelGridCellTransform Cell;
    ASSERT_TRUE(Cell.AppendTranslation(ZV::Vector3d(1, 2, 3)));
    // A quarter turn about Z. The order matters: (1, 0, 0) moves to (2, 2, 3), turns to (-2, 2, 3)
    // and scales to (-4, 4, -3); any other order would end elsewhere.
    ASSERT_TRUE(Cell.AppendRotation(ZV::Quaterniond(0, 0, std::sqrt(0.5), std::sqrt(0.5))));
    ASSERT_TRUE(Cell.AppendScale(ZV::Vector3d(2, 2, -1)));

    UE::Geometry::FTransformSequence3d Sequence;
    Sequence.Append(UE::Geometry::FTransformSRT3d());  // appended to, not replaced
    ConvertCellTransformToSequence(Cell, Sequence);
    ASSERT_EQ(Sequence.Num(), 4);
    const auto& T = Sequence.GetTransforms();
    // Index 0 is the transform that was there before, so the three operations sit at 1 to 3. Each
    // one may set only its own part and must leave the others at identity.
    EXPECT_EQ(T[1].GetTranslation(), FVector3d(1, 2, 3));
    EXPECT_TRUE(T[1].GetRotation().IsIdentity());
    EXPECT_EQ(T[1].GetScale(), FVector3d(1, 1, 1));
    EXPECT_NEAR(T[2].GetRotation().Z, std::sqrt(0.5), 1e-12);
    EXPECT_EQ(T[2].GetTranslation(), FVector3d(0, 0, 0));
    EXPECT_EQ(T[2].GetScale(), FVector3d(1, 1, 1));
    EXPECT_EQ(T[3].GetScale(), FVector3d(2, 2, -1));
    EXPECT_TRUE(T[3].GetRotation().IsIdentity());

    // The sequence places points as the cell transform does.
    const FVector3d Point = Sequence.TransformPosition(FVector3d(1, 0, 0));
    const ZV::Vector3d Expected = Cell.TransformPoint(ZV::Vector3d(1, 0, 0));
    EXPECT_NEAR(Point.X, Expected.x, 1e-12);
    EXPECT_NEAR(Point.Y, Expected.y, 1e-12);
    EXPECT_NEAR(Point.Z, Expected.z, 1e-12);
}

TEST(ZVConvertCellTransformToSequence, OperationsOfOtherKindsAppendNothing)
{
    ZV::ModelGridCellTransform Cell;
    // Raises the count without appending, so both counted operations keep their default kind and
    // the conversion has to pass over them.
    Cell.NumOperations = 2;  // two None operations
    UE::Geometry::FTransformSequence3d Sequence;
    ConvertCellTransformToSequence(Cell, Sequence);
    EXPECT_EQ(Sequence.Num(), 0);
}
}
