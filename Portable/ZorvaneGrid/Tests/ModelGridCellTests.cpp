/*
 * Checks how a cell's packed 64-bit parameter word turns into geometry: default words per type,
 * field extraction, size and offset fractions, and the scale, translation, rotation and mirror
 * steps built from them. Shape tests follow one path: Shaped puts a hand-written word into a cell,
 * ShapeTransform asks GetShapeTransform for the operations, and the test then looks at the
 * resulting bounds, a transformed point or the operation list. The last tests drive
 * ModelGridCellTransform directly, for merging, parity, capacity and normals. The tests share no
 * state, so their order does not matter.
 */
#include "ZorvaneGrid/ModelGridCell.h"
#include "ZorvaneGrid/ModelGridCellParams.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"

#include <gtest/gtest.h>

using namespace ZV;

namespace
{
// Compares per component with an absolute tolerance of 1e-12, because rotated results carry
// rounding error that exact equality would reject.
void ExpectNear(const Vector3d& actual, const Vector3d& expected, const std::string& what = "")
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

// Replaces the whole word after MakeDefault, so no default size bits survive. The type also passes
// through MakeDefault's fallback: 13 arrives here as type 1.
ModelGridCell Shaped(EModelGridCellType type, uint64_t word)
{
    ModelGridCell cell = ModelGridCell::MakeDefault(type);
    cell.CellData = word;
    return cell;
}

// Starts from an empty transform, so NumOperations afterwards counts just what GetShapeTransform
// appended.
ModelGridCellTransform ShapeTransform(const ModelGridCell& cell, const Vector3d& dimensions, bool bFullSize = false)
{
    ModelGridCellTransform transform;
    ModelGridCell::GetShapeTransform(cell, dimensions, transform, bFullSize);
    return transform;
}

// Axis-aligned bounds of the unit cell [0, d] after the transform.
std::pair<Vector3d, Vector3d> TransformedCellBounds(const ModelGridCellTransform& transform, const Vector3d& d)
{
    // The bounds start inverted, so the first corner replaces both ends on each axis.
    Vector3d low(1e9, 1e9, 1e9), high(-1e9, -1e9, -1e9);
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of corner pick 0 or the full dimension per axis, so 5 (binary 101) is
        // (d.x, 0, d.z). All eight corners are needed because a rotation or mirror changes which
        // ones are extreme.
        const Vector3d p = transform.TransformPoint({corner & 1 ? d.x : 0, corner & 2 ? d.y : 0, corner & 4 ? d.z : 0});
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    }
    return {low, high};
}
} // namespace

TEST(ModelGridCell, DefaultCellOfEveryType)
{
    struct Case
    {
        uint32_t Type;
        uint32_t ExpectedType;
        uint64_t Word;
    };
    // Types 0, 2 and 13 fall back to type 1 with its all-ones 32-bit word. The words for 11 and 12
    // also carry cut values of 7 from bit 48 upward: three of them for 11, two for 12.
    const Case cases[] = {{0, 1, 0xFFFFFFFF},   {1, 1, 0xFFFFFFFF},   {2, 1, 0xFFFFFFFF},          {4, 4, 0xFF7000},
                          {5, 5, 0xFFF000},     {8, 8, 0xFFF000},     {10, 10, 0xFFF000},          {11, 11, 0x777000000FFF000},
                          {12, 12, 0x77000000FFF000}, {13, 1, 0xFFFFFFFF}};
    for (const Case& c : cases)
    {
        const ModelGridCell cell = ModelGridCell::MakeDefault(static_cast<EModelGridCellType>(c.Type));
        EXPECT_EQ(uint32_t(cell.CellType), c.ExpectedType) << c.Type;
        EXPECT_EQ(cell.CellData, c.Word) << c.Type;
        EXPECT_EQ(cell.MaterialType, EModelGridCellMaterialType::RGBAColor);
        EXPECT_EQ(cell.Color, (ModelGridColor{255, 255, 255, 255}));
        for (const ModelGridColor& face : cell.FaceColors)
            EXPECT_EQ(face, ModelGridColor{});
    }
    // The two defaults differ in the Z size alone: index 15 is the full cell, while the slab's
    // index 7 gives (7 + 1) / 16, half the height.
    EXPECT_EQ(MakeDefaultShapedCellParams(), 0xFFF000u);
    EXPECT_EQ(MakeDefaultSlabCellParams(), 0xFF7000u);
    EXPECT_TRUE(IsShapedCellType(EModelGridCellType::Slab));
    EXPECT_TRUE(IsShapedCellType(EModelGridCellType::CutCorner));
    EXPECT_FALSE(IsShapedCellType(EModelGridCellType::Filled));
    EXPECT_FALSE(IsShapedCellType(EModelGridCellType::ParametricCornerCut));
}

TEST(ModelGridCellParams, FieldsOfTheParameterWord)
{
    namespace P = ModelGridCellParams;
    // direction 3, rotation 2, Thirds, sizes X 0xA Y 0xB Z 0xC, offsets 1, 2, 31, mirror Y, cuts 4, 5, 6
    const uint64_t word = 0x06'54'1F'22'01'BA'C1'98ull;
    // Reading the bytes from the low end: 0x98 is 10 011 000 in binary, rotation 2 above direction
    // 3 above three bits outside both fields. 0xC1 holds Z size 0xC and mode 1, and 0xBA holds Y
    // and X sizes. The next three bytes are the X, Y and Z offsets, five bits each with a mirror
    // flag just above, so 0x22 is offset 2 plus the Y mirror. 0x54 and 0x06 are the cuts.
    EXPECT_EQ(P::GetDirection(word), ModelGridAxisDirection::MinusX);
    EXPECT_EQ(P::GetRotation(word), ModelGridAxisRotation::OneEighty);
    EXPECT_EQ(P::GetDimensionType(word), ModelGridDimensionType::Thirds);
    EXPECT_EQ(P::GetSizeIndex(word, 0), 0xA);
    EXPECT_EQ(P::GetSizeIndex(word, 1), 0xB);
    EXPECT_EQ(P::GetSizeIndex(word, 2), 0xC);
    EXPECT_EQ(P::GetOffsetIndex(word, 0), 1);
    EXPECT_EQ(P::GetOffsetIndex(word, 1), 2);
    EXPECT_EQ(P::GetOffsetIndex(word, 2), 31);
    EXPECT_FALSE(P::GetMirrorFlag(word, 0));
    EXPECT_TRUE(P::GetMirrorFlag(word, 1));
    EXPECT_EQ(P::GetCutA(word), 4);
    EXPECT_EQ(P::GetCutB(word), 5);
    EXPECT_EQ(P::GetCutC(word), 6);
    EXPECT_EQ(P::GetDimensionType(0x200), ModelGridDimensionType::Quarters) << "only mode 1 is Thirds";
    // Only bits 3 to 7 may change: 0x48 is direction 1 in bits 3 to 5 plus rotation 1 in bits 6
    // and 7, and every other field must survive.
    EXPECT_EQ(P::WithOrientation(word, ModelGridAxisDirection::PlusY, ModelGridAxisRotation::Ninety), (word & ~0xF8ull) | 0x48);
}

TEST(ModelGridCellParams, SizeAndOffsetFractions)
{
    using P = ModelGridDimensionType;
    // Indices 2 to 12 are (n - 1) / 12, so index 5 is 4/12. The two smallest steps, 0.0125 and
    // 0.025, are mirrored below 1 as 0.975 and 0.9875.
    const double thirds[16] = {0.0125, 0.025, 1.0 / 12, 1.0 / 6, 0.25, 1.0 / 3, 5.0 / 12, 0.5, 7.0 / 12, 2.0 / 3, 0.75, 5.0 / 6, 11.0 / 12, 0.975, 0.9875, 1};
    for (int n = 0; n < 16; ++n)
    {
        EXPECT_DOUBLE_EQ(ModelGridCellParams::GetSizeFraction(n, P::Quarters), (n + 1) / 16.0);
        EXPECT_DOUBLE_EQ(ModelGridCellParams::GetSizeFraction(n, P::Thirds), thirds[n]);
    }
    // Offsets run in 32nds for Quarters and in 24ths for Thirds. Thirds indices above 24 would
    // leave the cell, so 30/24 is capped at 1.
    EXPECT_DOUBLE_EQ(ModelGridCellParams::GetOffsetFraction(31, P::Quarters), 31.0 / 32);
    EXPECT_DOUBLE_EQ(ModelGridCellParams::GetOffsetFraction(12, P::Thirds), 0.5);
    EXPECT_DOUBLE_EQ(ModelGridCellParams::GetOffsetFraction(30, P::Thirds), 1.0);
}

TEST(ModelGridCellShape, TransformsPlaceTheShapeInsideItsCell)
{
    struct Case
    {
        const char* Name;
        uint64_t Word;
        Vector3d Dimensions;
        Vector3d Low, High;
    };
    // An offset is limited to the room the size leaves. In OffsetClampedToTop the slab is 0.5 high
    // and asks for 31/32, so it stops at 0.5. In OffsetWithinRoom the height is 4/16 of 4, which
    // is 1, and the offset is 4/32 of 4, which is 0.5, giving 0.5 to 1.5. RotatedNonCubic checks
    // that a turned full-size shape is refitted to the 1 x 2 x 3 cell instead of swapping its
    // extents.
    const Case cases[] = {
        {"FullSize", 0xFFF000, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}},
        {"SlabOnTheFloor", 0xFF7000, {2, 2, 2}, {0, 0, 0}, {2, 2, 1}},
        {"OffsetClampedToTop", 0x1F'00'00'FF'70'00ull, {1, 1, 1}, {0, 0, 0.5}, {1, 1, 1}},
        {"OffsetWithinRoom", 0x04'00'00'FF'30'00ull, {1, 1, 4}, {0, 0, 0.5}, {1, 1, 1.5}},
        // Thirds: size index 0 is 0.0125 of the cell; offset 30/24 clamps to the top.
        {"ThirdsTiny", 0x1E'00'00'FF'01'00ull, {1, 1, 1}, {0, 0, 0.9875}, {1, 1, 1}},
        // (PlusX, Ninety) turns local +Z to grid +Y: a half-height slab becomes half-depth in Y, about the centre.
        {"RotatedSlab", 0xFF7000 | (2 << 3) | (1 << 6), {1, 1, 1}, {0, 0, 0}, {1, 0.5, 1}},
        {"RotatedNonCubic", 0xFFF000 | (1 << 3), {1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
        {"MirroredZ", 0x20'00'00'FF'70'00ull, {1, 1, 1}, {0, 0, 0.5}, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        const ModelGridCellTransform transform = ShapeTransform(Shaped(EModelGridCellType::Slab, c.Word), c.Dimensions);
        const auto [low, high] = TransformedCellBounds(transform, c.Dimensions);
        ExpectNear(low, c.Low, std::string(c.Name) + " low");
        ExpectNear(high, c.High, std::string(c.Name) + " high");
    }
}

TEST(ModelGridCellShape, UnrotatedWordsGiveOnlyScaleAndTranslation)
{
    const ModelGridCellTransform transform = ShapeTransform(Shaped(EModelGridCellType::Ramp, 0xFFF000), {1, 1, 1});
    // Unit scale and zero translation are still stored, so an unrotated shape has exactly two
    // operations in this order.
    ASSERT_EQ(transform.NumOperations, 2);
    EXPECT_EQ(transform.Operations[0].Kind, ModelGridCellTransform::EOperation::Scale);
    EXPECT_EQ(Vector3d(transform.Operations[0].X, transform.Operations[0].Y, transform.Operations[0].Z), Vector3d(1, 1, 1));
    EXPECT_EQ(transform.Operations[1].Kind, ModelGridCellTransform::EOperation::Translate);
    EXPECT_EQ(Vector3d(transform.Operations[1].X, transform.Operations[1].Y, transform.Operations[1].Z), Vector3d(0, 0, 0));
    EXPECT_FALSE(transform.bParity);
}

TEST(ModelGridCellShape, RotationAndMirrorTurnAboutTheCentre)
{
    // Ramp turned to (PlusX, Ninety): its local +Z (the rising axis) points along grid +Y.
    const ModelGridCellTransform turned = ShapeTransform(Shaped(EModelGridCellType::Ramp, 0xFFF000 | (2 << 3) | (1 << 6)), {1, 1, 1});
    // Rotation needs a move to the centre and one back. Adjacent translations fold into one, so
    // the offset takes no extra slot.
    EXPECT_EQ(turned.NumOperations, 4) << "the offset and the centring move merge";
    ExpectNear(turned.TransformNormal({0, 0, 1}), {0, 1, 0});
    // The cell centre must be a fixed point, otherwise a turned shape would swing out of its cell.
    ExpectNear(turned.TransformPoint({0.5, 0.5, 0.5}), {0.5, 0.5, 0.5});

    constexpr uint64_t X = 1ull << ModelGridCellParams::MirrorBitX, Y = 1ull << ModelGridCellParams::MirrorBitY,
                       Z = 1ull << ModelGridCellParams::MirrorBitZ;
    struct MirrorCase
    {
        uint64_t Flags;
        bool bParity;
    };
    // Each mirror reverses handedness, so parity is set for an odd number of flags and cancels out
    // for two.
    const MirrorCase mirrors[] = {{X, true}, {X | Y, false}, {Y | Z, false}, {X | Y | Z, true}};
    for (const MirrorCase& m : mirrors)
    {
        const ModelGridCellTransform transform = ShapeTransform(Shaped(EModelGridCellType::Corner, 0xFFF000 | m.Flags), {1, 1, 1});
        EXPECT_EQ(transform.bParity, m.bParity) << std::hex << m.Flags;
    }
    const ModelGridCellTransform mirroredX = ShapeTransform(Shaped(EModelGridCellType::Corner, 0xFFF000 | X), {2, 2, 2});
    // Mirroring about the centre of a cell 2 wide maps x to 2 - x, so the origin corner lands at x
    // = 2.
    ExpectNear(mirroredX.TransformPoint({0, 0, 0}), {2, 0, 0});
}

TEST(ModelGridCellShape, FullSizeIgnoresSizesButKeepsOffsetsInside)
{
    // Size index 3 would give a height of 0.25 and offset 10 a lift of 0.3125. With bFullSize the
    // shape fills the cell, no room is left, and the offset clamps to 0.
    const ModelGridCell slab = Shaped(EModelGridCellType::Slab, 0x0A'00'00'FF'30'00ull);
    const auto [low, high] = TransformedCellBounds(ShapeTransform(slab, {1, 1, 1}, true), {1, 1, 1});
    ExpectNear(low, {0, 0, 0});
    ExpectNear(high, {1, 1, 1});
}

TEST(ModelGridCellShape, TypesWithoutShapeLeaveTheTransformAlone)
{
    for (EModelGridCellType type : {EModelGridCellType::Empty, EModelGridCellType::Filled, static_cast<EModelGridCellType>(13)})
    {
        // The transform holds a translation beforehand, so both a wrongly appended scale and a
        // wrongly cleared list would change the count.
        ModelGridCellTransform transform;
        transform.AppendTranslation({1, 2, 3});
        ModelGridCell::GetShapeTransform(Shaped(type, 0xFFF000 | (1 << 3)), {1, 1, 1}, transform, false);
        EXPECT_EQ(transform.NumOperations, 1);
    }
    // IsShapedCellType is false for ParametricCornerCut, yet it still gets a scale and a
    // translation from GetShapeTransform.
    for (EModelGridCellType type : {EModelGridCellType::ParametricCornerCut, EModelGridCellType::ParametricEdgeChamfer})
        EXPECT_EQ(ShapeTransform(ModelGridCell::MakeDefault(type), {1, 1, 1}).NumOperations, 2);
}

TEST(ModelGridCellTransform, MergesAndParity)
{
    ModelGridCellTransform transform;
    transform.AppendTranslation({1, 0, 0});
    transform.AppendTranslation({0, 2, 0});
    transform.AppendScale({2, 2, 2});
    transform.AppendScale({-1, 1, 1});
    // Neighbouring operations of one kind combine: translation (1, 2, 0), then scale (-2, 2, 2).
    // The point (0, 0, 1) moves to (1, 2, 1) and scales to (-2, 4, 2).
    EXPECT_EQ(transform.NumOperations, 2);
    EXPECT_TRUE(transform.bParity);
    ExpectNear(transform.TransformPoint({0, 0, 1}), {-2, 4, 2});
    transform.AppendScale({1, -1, 1});
    EXPECT_FALSE(transform.bParity);

    // Components are in x, y, z, w order, so z becomes 2 / sqrt(8). Unlike translations and
    // scales, the two rotations appended here keep separate slots, 2 and 3.
    transform.AppendRotation(Quaterniond(0, 0, 2, 2));
    EXPECT_NEAR(transform.Operations[2].Z, std::sqrt(0.5), 1e-15) << "stored normalised";
    transform.AppendRotation(Quaterniond(0, 0, 0, 1e-20));
    EXPECT_EQ(transform.Operations[3].W, 0.0) << "a near-zero rotation is stored as zero";

    transform.Reset();
    EXPECT_EQ(transform.NumOperations, 0);
    EXPECT_FALSE(transform.bParity);
}

TEST(ModelGridCellTransform, RefusesOperationsBeyondItsCapacity)
{
    ModelGridCellTransform transform;
    // Kinds alternate because repeats of one kind would merge and never fill the array.
    for (int i = 0; i < ModelGridCellTransform::MaxOperations; ++i)
        EXPECT_TRUE(i % 2 ? transform.AppendScale({1, 1, 2}) : transform.AppendTranslation({1, 0, 0}));
    // A full transform reports false and keeps its existing operations.
    EXPECT_FALSE(transform.AppendRotation(Quaterniond()));
    EXPECT_EQ(transform.NumOperations, ModelGridCellTransform::MaxOperations);
}

TEST(ModelGridCellTransform, NormalsFollowTheInverseTransposeOfScales)
{
    ModelGridCellTransform transform;
    transform.AppendScale({1, 3, 1});
    const Vector3d diagonal = transform.TransformNormal(Vector3d(1, 1, 0).Normalized());
    // Normals divide by the scale: (1, 1, 0) becomes (1, 1/3, 0), which is parallel to (3, 1, 0).
    // Multiplying instead would tilt it the wrong way.
    ExpectNear(diagonal, Vector3d(3, 1, 0).Normalized());
    transform.AppendTranslation({5, 5, 5});
    transform.AppendScale({-1, 1, 1});
    ExpectNear(transform.TransformNormal({1, 0, 0}), {-1, 0, 0}, "a mirror turns the normal with the face");
    transform.Reset();
    // A zero scale has no inverse, so a normal along that axis comes back as the zero vector
    // instead of infinity or NaN.
    transform.AppendScale({0, 1, 1});
    ExpectNear(transform.TransformNormal({1, 0, 0}), {0, 0, 0});
}
