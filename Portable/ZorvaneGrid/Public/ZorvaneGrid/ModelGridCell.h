#pragma once

#include "ZorvaneCore/Vector3.h"
#include "ZorvaneGrid/ModelGridOrientation.h"

#include <cstdint>

namespace ZV
{

class ModelGridCellTransform;

// Stored as 16 bits per cell. A cell is empty exactly when its type is Empty; every other value,
// named or not, counts as occupied. Values 2 and 3 are unused.
enum class EModelGridCellType : uint32_t
{
    Empty = 0,
    Filled = 1,
    Slab = 4,
    Ramp = 5,
    Corner = 6,
    Pyramid = 7,
    Peak = 8,
    Cylinder = 9,
    CutCorner = 10,
    ParametricCornerCut = 11,   // corner cut with depths a, b, c
    ParametricEdgeChamfer = 12  // edge chamfer with depths a, b
};

enum class EModelGridCellMaterialType : int32_t
{
    RGBAColor = 0,
    RGBColorPlusIndex = 1,  // the fourth colour byte is a material index 0..254
    PerFaceColors = 8
};

// Four colour bytes. As one little-endian 32-bit word (the colour word) R is the low byte.
struct ModelGridColor
{
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    uint8_t A = 0;

    constexpr uint32_t ToWord() const { return uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16 | uint32_t(A) << 24; }
    static constexpr ModelGridColor FromWord(uint32_t word)
    {
        return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    }
    friend constexpr bool operator==(const ModelGridColor&, const ModelGridColor&) = default;
};

inline constexpr int ModelGridNumFaceColors = 8;

// Face colour slots of a cell in its own unrotated frame; slot 6 is the cut or chamfer face.
enum class ModelGridFaceSlot : int32_t
{
    PlusX = 0,
    MinusX = 1,
    PlusY = 2,
    MinusY = 3,
    PlusZ = 4,
    MinusZ = 5,
    Cut = 6
};

// The cell record passed to and returned by every cell operation of a grid.
struct ModelGridCell
{
    EModelGridCellType CellType = EModelGridCellType::Empty;
    // Shape parameter word of shaped cells (see ModelGridCellParams.h); the grid does not read it.
    uint64_t CellData = 0;
    EModelGridCellMaterialType MaterialType = EModelGridCellMaterialType::RGBAColor;
    // Zero when MaterialType is PerFaceColors.
    ModelGridColor Color;
    // Used when MaterialType is PerFaceColors, zero otherwise; index = face slot.
    ModelGridColor FaceColors[ModelGridNumFaceColors] = {};

    friend bool operator==(const ModelGridCell&, const ModelGridCell&) = default;

    // The default cell of a type: the type's default shape word, RGBAColor white (255, 255, 255, 255),
    // zero face colours. Slab 0xFF7000; 5..10 0xFFF000; 11 0x777000000FFF000; 12 0x77000000FFF000;
    // any other type gives a Filled cell with CellData 0xFFFFFFFF.
    static ModelGridCell MakeDefault(EModelGridCellType type);

    // |R^-1 v| per component, R the rotation of the orientation: the extents a box of size v has
    // in the shape's local frame.
    static Vector3d GetLocalExtents(const Vector3d& v, ModelGridAxisDirection direction, ModelGridAxisRotation rotation);

    // Builds the shape transform of a cell of type 4..12 into `transform` (appending to it); other
    // types leave it untouched. `bFullSize` ignores the word's size fields and uses the whole cell.
    static void GetShapeTransform(const ModelGridCell& cell, const Vector3d& cellDimensions, ModelGridCellTransform& transform,
                                  bool bFullSize);

    // Turns the orientation of a cell of type 4..9 by quarter turns about grid axis 0 (X), 1 (Y)
    // or 2 (Z) and returns true. Other types, or an axis outside 0..2, return false and change nothing.
    static bool RotateOrientation(ModelGridCell& cell, int axis, int quarterTurns);
};

// True for the shaped types 4 (Slab) to 10 (CutCorner).
constexpr bool IsShapedCellType(EModelGridCellType type)
{
    return uint32_t(type) >= uint32_t(EModelGridCellType::Slab) && uint32_t(type) <= uint32_t(EModelGridCellType::CutCorner);
}

// True for every type whose CellData holds a shape (4..12).
constexpr bool HasCellShape(EModelGridCellType type)
{
    return uint32_t(type) >= uint32_t(EModelGridCellType::Slab) && uint32_t(type) <= uint32_t(EModelGridCellType::ParametricEdgeChamfer);
}

} // namespace ZV
