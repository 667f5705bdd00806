// The appliers of the edit machine: how the collected targets of a hit become cell writes.
#include "ZorvaneGrid/ModelGridEditMachine.h"

#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridCellParams.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"
#include "ZorvaneGrid/ModelGridColorVariation.h"
#include "ZorvaneGrid/ModelGridOrientationSearch.h"

#include <algorithm>

namespace ZV
{

namespace
{

// Mirrored shaped cells carry the mirror flags of their copy; Z is never mirrored.
void SetMirrorFlags(ModelGridCell& cell, const ModelGridEditTarget& target)
{
    // A target that is not mirrored keeps whatever flags the cell brought along. For a mirrored
    // one the bits are set outright, not toggled.
    if (!IsShapedCellType(cell.CellType) || !(target.bMirroredX || target.bMirroredY))
        return;
    const auto setBit = [&cell](int bit, bool bValue) {
        cell.CellData = bValue ? (cell.CellData | (uint64_t(1) << bit)) : (cell.CellData & ~(uint64_t(1) << bit));
    };
    setBit(ModelGridCellParams::MirrorBitX, target.bMirroredX);
    setBit(ModelGridCellParams::MirrorBitY, target.bMirroredY);
    setBit(ModelGridCellParams::MirrorBitZ, false);
}

void ClearFaceColors(ModelGridCell& cell)
{
    for (ModelGridColor& color : cell.FaceColors)
        color = ModelGridColor();
}

// A target's face in the cell's own unrotated frame, with the faces a shape colours through
// its slope slot folded onto that slot.
uint8_t GetCellLocalFace(const ModelGridCell& cell, const Vector3d& cellDimensions, uint8_t face)
{
    if (!HasCellShape(cell.CellType))
        return face;
    ModelGridCellTransform transform;
    ModelGridCell::GetShapeTransform(cell, cellDimensions, transform, false);
    Vector3d normal;
    // Faces come in pairs per axis, the positive side first: face 3 gives axis 1 and -1, the -y
    // side. GetModelGridFaceOfNormal uses the same numbering.
    normal[face / 2] = (face % 2 == 0) ? 1.0 : -1.0;
    // Undo the operations last to first: rotations inversely, scales by their reciprocal.
    for (int i = transform.NumOperations - 1; i >= 0; --i)
    {
        const ModelGridCellTransform::Operation& op = transform.Operations[i];
        if (op.Kind == ModelGridCellTransform::EOperation::Rotate)
            normal = Quaterniond(op.X, op.Y, op.Z, op.W).InverseRotate(normal);
        else if (op.Kind == ModelGridCellTransform::EOperation::Scale)
        {
            const double sign = (op.X * op.Y * op.Z) < 0.0 ? -1.0 : 1.0;
            normal = (Vector3d(op.X * normal.x, op.Y * normal.y, op.Z * normal.z) * sign).Normalized(0x1p-52);
        }
    }
    // The normal may be slightly off an axis after the rotations, so the dominant axis decides.
    uint8_t local = GetModelGridFaceOfNormal(normal);
    // For example, a ramp's +y face shares slot 4 with its +z face, while a pyramid's +z face is
    // stored in slot 2.
    switch (cell.CellType)
    {
    case EModelGridCellType::Ramp:
        return local == 2 ? 4 : local;
    case EModelGridCellType::Corner:
        return (local == 0 || local == 2) ? 4 : local;
    case EModelGridCellType::Pyramid:
    case EModelGridCellType::Peak:
        return local == 4 ? 2 : local;
    default:
        return local;
    }
}

} // namespace

// Writes one given cell at the key and at its mirrored positions, whatever mode is active and
// without touching the stored hits. Initialize sets Grid and Editor together, so testing Grid
// covers both.
void ModelGridEditMachine::ApplyCellAtKey(const Vector3i& key, const ModelGridCell& cell)
{
    if (Grid == nullptr)
        return;
    Targets.clear();
    Targets.push_back({key});
    MirrorTargets();
    bool bChanged = false;
    for (const ModelGridEditTarget& target : Targets)
    {
        ModelGridCell written = cell;
        SetMirrorFlags(written, target);
        bChanged |= WriteCell(target.Key, written);
    }
    FinishApplying(bChanged);
}

// --- Appliers

void ModelGridEditMachine::ApplyTargets()
{
    // Mode codes are grouped by range. Below 200 the edit type chooses between erasing, replacing
    // and adding, with adding as the fallback; 200 to 249 recolor whole cells; 250 and above
    // recolor single faces.
    if (ActiveMode < 200)
    {
        if (EditType == ModelGridEditSettings::EditErase)
            EraseCells();
        else if (EditType == ModelGridEditSettings::EditReplace)
            ReplaceCells();
        else
            AddCells();
    }
    else if (ActiveMode < 250)
        PaintCells();
    else
        PaintFaces();
}

// The single path for storing a cell. Both bounds grow only when SetCell reports a change, so the
// caller's changed flag and the bounds stay in step.
bool ModelGridEditMachine::WriteCell(const Vector3i& key, const ModelGridCell& cell)
{
    if (!Editor->SetCell(key, cell))
        return false;
    ModeChangedBounds.Add(AxisBox3i(key, key));
    PendingChangedBounds.Add(AxisBox3i(key, key));
    return true;
}

// Sends one notification for the whole batch, however many cells changed. The targets are emptied
// first, so a callback that starts another edit finds no leftovers.
void ModelGridEditMachine::FinishApplying(bool bChanged)
{
    Targets.clear();
    if (bChanged && OnGridChanged)
        OnGridChanged();
}

// The secondary color is used as it is, without variation. A varied color gets alpha 255 whatever
// the variation returned.
ModelGridColor ModelGridEditMachine::GetPaintColor(const Vector3i& key)
{
    if (bUseSecondaryColor)
        return SecondaryColor;
    if (ColorVariation == nullptr)
        return PrimaryColor;
    ModelGridColor varied;
    ColorVariation->GetColor(varied, PrimaryColor, SecondaryColor, key);
    return {varied.R, varied.G, varied.B, 255};
}

// Without a variation the cell keeps the material it came with. With one, any material becomes a
// plain RGBA color, including per-face colors copied from a clone source.
void ModelGridEditMachine::ApplyVariedColor(ModelGridCell& cell, const Vector3i& key)
{
    if (ColorVariation == nullptr)
        return;
    ModelGridColor varied;
    ColorVariation->GetColor(varied, PrimaryColor, SecondaryColor, key);
    cell.MaterialType = EModelGridCellMaterialType::RGBAColor;
    cell.Color = {varied.R, varied.G, varied.B, 255};
    ClearFaceColors(cell);
}

// Swaps only the orientation bits of the cell data and keeps the rest. The data comes back
// unchanged for types without an orientation, when alignment is off, or while no view frame is
// set.
uint64_t ModelGridEditMachine::OrientToView(EModelGridCellType type, uint64_t cellData, const Vector3d& viewDirection) const
{
    if (!IsShapedCellType(type) || !bAlignOrientationToView || !bHasViewFrame)
        return cellData;
    uint8_t packed = 0;
    FindCellOrientationFacingView(type, ViewFrame.Rotation.Rotate(Vector3d::UnitZ()), viewDirection, packed);
    // The five orientation bits land in bits 3 to 7, so a packed value of 9 contributes 9 << 3 =
    // 72.
    return (cellData & ~ModelGridCellParams::OrientationMask) | (uint64_t(packed & 0x1F) << 3);
}

namespace
{

// Takes shape data from the template but replaces its material with one flat color, so face colors
// stored in a template do not reach the grid.
ModelGridCell MakeBaseCell(const ModelGridCell& templateCell, int32_t cellType, const ModelGridColor& color)
{
    ModelGridCell cell = templateCell;
    cell.CellType = EModelGridCellType(cellType);
    cell.MaterialType = EModelGridCellMaterialType::RGBAColor;
    cell.Color = color;
    ClearFaceColors(cell);
    return cell;
}

} // namespace

// Fills only valid keys that are still empty, so existing cells are left alone. The base cell is
// oriented once, from the normal of the current hit, and copied for each target.
void ModelGridEditMachine::AddCells()
{
    ModelGridCell base = MakeBaseCell(GetRawTemplateCell(CellType), CellType, PrimaryColor);
    base.CellData = OrientToView(base.CellType, base.CellData, CurrentHit.Normal);
    bool bChanged = false;
    for (const ModelGridEditTarget& target : Targets)
    {
        if (!Grid->IsValidKey(target.Key) || !Grid->IsCellEmpty(target.Key))
            continue;
        ModelGridCell cell = base;
        // Cloning takes the whole source cell, with its type, data and material, in place of the
        // template.
        if (FillOperation == ModelGridEditSettings::FillOperationClone && target.HasSourceKey())
        {
            bool bInside = false;
            cell = Grid->GetCellInfo(target.SourceKey, bInside);
        }
        // Has to come after the clone, which replaces the whole cell and would wipe the flags.
        SetMirrorFlags(cell, target);
        ApplyVariedColor(cell, target.Key);
        bChanged |= WriteCell(target.Key, cell);
    }
    FinishApplying(bChanged);
}

// Unlike AddCells it does not skip filled targets; each valid key receives the template cell in
// the primary color or a variation of it.
void ModelGridEditMachine::ReplaceCells()
{
    const ModelGridCell base = MakeBaseCell(GetRawTemplateCell(CellType), CellType, PrimaryColor);
    bool bChanged = false;
    for (const ModelGridEditTarget& target : Targets)
    {
        if (!Grid->IsValidKey(target.Key))
            continue;
        ModelGridCell cell = base;
        ApplyVariedColor(cell, target.Key);
        bChanged |= WriteCell(target.Key, cell);
    }
    FinishApplying(bChanged);
}

void ModelGridEditMachine::EraseCells()
{
    bool bChanged = false;
    // Erasing has its own editor call and bypasses WriteCell, so the two bounds are grown here,
    // again only for cells that really changed.
    for (const ModelGridEditTarget& target : Targets)
        if (Editor->EraseCell(target.Key))
        {
            ModeChangedBounds.Add(AxisBox3i(target.Key, target.Key));
            PendingChangedBounds.Add(AxisBox3i(target.Key, target.Key));
            bChanged = true;
        }
    FinishApplying(bChanged);
}

// Changes the material only: type and cell data are read from the grid and written back as they
// were. Empty cells and keys outside the grid are skipped.
void ModelGridEditMachine::PaintCells()
{
    // Stored indices must stay below 255, the value that reads as no index.
    const uint8_t materialIndex = uint8_t(std::clamp(PaintMaterialIndex, 0, 254));
    bool bChanged = false;
    for (const ModelGridEditTarget& target : Targets)
    {
        bool bInside = false;
        ModelGridCell cell = Grid->GetCellInfo(target.Key, bInside);
        if (!bInside || cell.CellType == EModelGridCellType::Empty)
            continue;
        if (PaintMaterialIndexMode != 0)
        {
            // A cell that already carries this index is left out, so painting over it again
            // neither writes nor notifies.
            if (cell.MaterialType == EModelGridCellMaterialType::RGBColorPlusIndex && cell.Color.A == materialIndex)
                continue;
            // Cells with per-face colors keep nothing useful in Color, as PaintFaces resets it, so
            // it starts from the default here. Other cells keep their RGB, and only the alpha byte
            // is taken over by the index.
            if (cell.MaterialType == EModelGridCellMaterialType::PerFaceColors)
                cell.Color = ModelGridColor();
            cell.MaterialType = EModelGridCellMaterialType::RGBColorPlusIndex;
            cell.Color.A = materialIndex;
        }
        else
        {
            const ModelGridColor color = GetPaintColor(target.Key);
            // Compares RGB only. With a variation active the color was drawn afresh for this cell,
            // so a second pass usually changes it again.
            if (cell.MaterialType == EModelGridCellMaterialType::RGBAColor && cell.Color.R == color.R &&
                cell.Color.G == color.G && cell.Color.B == color.B)
                continue;
            cell.MaterialType = EModelGridCellMaterialType::RGBAColor;
            cell.Color = color;
        }
        ClearFaceColors(cell);
        bChanged |= WriteCell(target.Key, cell);
    }
    FinishApplying(bChanged);
}

void ModelGridEditMachine::PaintFaces()
{
    // Chosen once for all targets; color variation does not apply to faces.
    const ModelGridColor color = bUseSecondaryColor ? SecondaryColor : PrimaryColor;
    bool bChanged = false;
    for (const ModelGridEditTarget& target : Targets)
    {
        bool bInside = false;
        ModelGridCell cell = Grid->GetCellInfo(target.Key, bInside);
        // The face test also guards the indexing of FaceColors below.
        if (!bInside || cell.CellType == EModelGridCellType::Empty || target.Face >= 6)
            continue;
        const uint8_t face = GetCellLocalFace(cell, Grid->CellDimensions, target.Face);
        if (cell.MaterialType == EModelGridCellMaterialType::PerFaceColors && cell.FaceColors[face] == color)
            continue;
        // Copies the old cell color to every face first, so that painting one face of a red cell
        // blue leaves the others red. This must happen before Color is reset.
        if (cell.MaterialType == EModelGridCellMaterialType::RGBAColor)
            for (ModelGridColor& faceColor : cell.FaceColors)
                faceColor = cell.Color;
        cell.MaterialType = EModelGridCellMaterialType::PerFaceColors;
        cell.Color = ModelGridColor();
        cell.FaceColors[face] = color;
        bChanged |= WriteCell(target.Key, cell);
    }
    FinishApplying(bChanged);
}

} // namespace ZV
