#pragma once

// How script cell descriptions become grid cells and back: the shape fields packed into a shaped
// cell's data word (with their clamps), the colour written into every script-made cell, and the
// script view of a grid cell type (types above 10 read as Unknown).

#include "ZVScriptTypes.h"

#include "ZorvaneGrid/ModelGridCell.h"

namespace ZVScript
{
/** The script type of a grid type: itself up to 10, Unknown above. */
EModelGridBPCellType ToScriptCellType(ZV::EModelGridCellType Type);

/** The grid's default cell of a script type: shaped types keep theirs, every other value gives a
    Filled cell. */
ZV::ModelGridCell MakeDefaultScriptCell(EModelGridBPCellType Type);

/** Sets RGBAColor with the colour's bytes. */
void SetScriptCellColor(ZV::ModelGridCell& Cell, const FColor& Color);

/** Packs direction, rotation, the thirds bit, dimensions (0..15) and translation (0..31, or 0..23
    in thirds) into the shape bits of Word; the other bits stay as they are. */
uint64 PackCellTransform(uint64 Word, const FModelGridCellTransformV1& Transform);

/** The shape fields of a data word, as PackCellTransform wrote them. */
FModelGridCellTransformV1 UnpackCellTransform(uint64 Word);
} // namespace ZVScript
