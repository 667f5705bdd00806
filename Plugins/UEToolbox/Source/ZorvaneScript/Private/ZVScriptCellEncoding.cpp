// The packing of script cell shapes into grid data words; see ZVScriptCellEncoding.h.

#include "ZVScriptCellEncoding.h"

#include <algorithm>

namespace
{
// Maps script cell types, colours and shapes to grid cells, and shapes back again. Shape fields
// are bit ranges of one 64-bit word, and packing and unpacking share these shifts, so a moved
// field stays in step on both sides. Note the order from the low end: dimensions lie as Z, X, Y
// but translations as X, Y, Z.
constexpr int DirectionShift = 3, RotationShift = 6, DimensionTypeShift = 8;
constexpr int DimZShift = 12, DimXShift = 16, DimYShift = 20;
constexpr int TransXShift = 24, TransYShift = 32, TransZShift = 40;

// Clears the field, then writes Value masked to Width, so an oversized value loses its high bits
// instead of spilling into the next field. Shift 6, Width 2 and Value 3 set 0xC0. Width must stay
// below 64, where the shift would be undefined.
uint64 PutBits(uint64 Word, int Shift, int Width, uint64 Value)
{
    const uint64 Mask = ((uint64(1) << Width) - 1) << Shift;
    return (Word & ~Mask) | ((Value << Shift) & Mask);
}

int32 GetBits(uint64 Word, int Shift, int Width)
{
    return int32((Word >> Shift) & ((uint64(1) << Width) - 1));
}
} // namespace

namespace ZVScript
{
EModelGridBPCellType ToScriptCellType(ZV::EModelGridCellType Type)
{
    const uint32 Value = uint32(Type);
    return Value <= 10 ? EModelGridBPCellType(Value) : EModelGridBPCellType::Unknown;
}

ZV::ModelGridCell MakeDefaultScriptCell(EModelGridBPCellType Type)
{
    // The number is carried over unchanged, so the script and grid enums have to agree value by
    // value.
    const ZV::EModelGridCellType GridType = ZV::EModelGridCellType(uint32(Type));
    return ZV::ModelGridCell::MakeDefault(ZV::IsShapedCellType(GridType) ? GridType : ZV::EModelGridCellType::Filled);
}

void SetScriptCellColor(ZV::ModelGridCell& Cell, const FColor& Color)
{
    // Set together with the colour, so that a cell which had another material type does not keep
    // it.
    Cell.MaterialType = ZV::EModelGridCellMaterialType::RGBAColor;
    Cell.Color = ZV::ModelGridColor{Color.R, Color.G, Color.B, Color.A};
}

uint64 PackCellTransform(uint64 Word, const FModelGridCellTransformV1& Transform)
{
    const bool bThirds = Transform.DimensionType == EModelGridBPDimensionType::Thirds;
    // 31 is the most a five-bit field holds; thirds stop earlier, so an offset of 40 is stored as
    // 23 there and as 31 otherwise.
    const int32 MaxTranslation = bThirds ? 23 : 31;
    auto Dimension = [](int32 Value) { return uint64(std::clamp(Value, 0, 15)); };
    // The clamp has to come before the unsigned cast: -1 becomes 0 here, whereas its masked low
    // five bits would read as 31.
    auto Offset = [&](int32 Value) { return uint64(std::clamp(Value, 0, MaxTranslation)); };

    Word = PutBits(Word, DirectionShift, 3, uint64(Transform.Orientation.AxisDirection));
    Word = PutBits(Word, RotationShift, 2, uint64(Transform.Orientation.AxisRotation));
    Word = PutBits(Word, DimensionTypeShift, 1, bThirds ? 1 : 0);
    Word = PutBits(Word, DimZShift, 4, Dimension(Transform.Dimensions.Z));
    Word = PutBits(Word, DimXShift, 4, Dimension(Transform.Dimensions.X));
    Word = PutBits(Word, DimYShift, 4, Dimension(Transform.Dimensions.Y));
    Word = PutBits(Word, TransXShift, 5, Offset(Transform.Translation.X));
    Word = PutBits(Word, TransYShift, 5, Offset(Transform.Translation.Y));
    Word = PutBits(Word, TransZShift, 5, Offset(Transform.Translation.Z));
    return Word;
}

FModelGridCellTransformV1 UnpackCellTransform(uint64 Word)
{
    FModelGridCellTransformV1 Transform;
    Transform.Orientation.AxisDirection = EModelGridBPAxisDirection(GetBits(Word, DirectionShift, 3));
    Transform.Orientation.AxisRotation = EModelGridBPAxisRotation(GetBits(Word, RotationShift, 2));
    Transform.DimensionType = EModelGridBPDimensionType(GetBits(Word, DimensionTypeShift, 2));
    // FIntVector takes X, Y, Z, which is not the order of the dimension fields in the word, so
    // each is fetched by its own shift.
    Transform.Dimensions = FIntVector(GetBits(Word, DimXShift, 4), GetBits(Word, DimYShift, 4), GetBits(Word, DimZShift, 4));
    Transform.Translation =
        FIntVector(GetBits(Word, TransXShift, 5), GetBits(Word, TransYShift, 5), GetBits(Word, TransZShift, 5));
    return Transform;
}
} // namespace ZVScript
